// The side-by-side text comparison viewer. Exactly one instance exists; the
// main window docks it into its lower panel.
#pragma once

#include "RowList.h"
#include "ThumbnailStrip.h"
#include "ScrollCanvas.h"
#include "LineReader.h"
#include "ViewerProcs.h"
#include "TextComparison.h"
#include "ui/EventPacer.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QMetaObject>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QFrame;
class QIODevice;
class QLabel;
class QScrollBar;
class TProfileFile;
class TTwReport;

// One side of the viewer: side 1 is the left pane, side 2 the right pane.
struct TViewerSide {
    QString FileName;             // as shown; empty for texts handed over by the main window
    // The name's bytes as the file system holds them, for a dropped file:
    // a name need not be text in the locale's character set.
    QByteArray Path;
    QIODevice* Stream = nullptr;  // the loaded text until it is attached to the engine
    bool ReadOnly = false;
    bool Modified = false;
    bool Editable = false;
    bool IsFormFile = false;
    int64_t FileTime = 0;

    // Names the file by its bytes; FileName shows them as the locale
    // decodes them.
    void SetFile(const QByteArray& path);
    // The bytes the file is opened by: Path while FileName still shows it,
    // else FileName in the platform's file-name encoding (a name given as
    // text).
    QByteArray OpenName() const;
    // The rows its text can settle, where the bytes the viewer holds of a
    // side cut it short of the lines the engine can place.
    int HeldRows = INT_MAX;
};

// Modal results of SaveSide.
constexpr int mrCancel = 2;
constexpr int mrNo = 7;

// Copy-mark arrows drawn on the divider: [1] to the right, [2] to the left.
extern QImage CopyBitmaps[3];
// Read from the settings; nothing consults it.
extern bool FlatButtons;

class TViewerForm : public QWidget {
    Q_OBJECT
public:
    explicit TViewerForm(QWidget* parent = nullptr);  // FormCreate
    ~TViewerForm() override;                          // FormDestroy

    // ---- life cycle ----
    void FormShow();
    void FormResize();
    void FormClose();
    bool FormCloseQuery();
    void WMSysCommand();  // minimise: the whole application instead

    // ---- settings file ----
    void ReadSettings(const TProfileFile& ini);
    void WriteSettings(TProfileFile& ini);
    // The row list's font; also sets the row height from it.
    void SetListFont(const TFontSpec& font);

    // ---- loading and running ----
    // Aligns the texts attached to FComparison and rebuilds the rows.
    void RunComparison();
    void LoadAndCompare();
    void ComparisonProgress(TTextComparison* sender, int count1, int count2, int lastLine1,
                            int lastLine2, int searchLine1, int searchLine2, int matchNeed, bool& abort);
    void AppActivate();
    void OpenFileClick() {}
    // Loads side 1 or 2 from its FileName into a new memory stream; none
    // when the user cancels the reading.
    void LoadSide(int side);
    // Progress of reading a side of Size bytes: the synchronisation window
    // from the first megabytes on; false once the user cancels.
    bool ReadingProgress(int side, int64_t read, int64_t size);
    // Frees the attached texts and loads and compares both files again.
    void ReloadFiles();
    // Files dropped at a point in screen coordinates: the first two go to
    // the side under the point and the other side.
    // Each file is named by the bytes of its name.
    void WMDropFiles(const QList<QByteArray>& paths, const QPoint& globalPos);
    void WMDropFiles(const QStringList& names, const QPoint& globalPos);
    // A modal result of the save: mrCancel stops a close.
    int SaveSide(int side, bool prompt);

    // ---- display rows ----
    void BuildDisplay(int topRow);
    void CalcGutterWidth();
    void HeaderPaint(QPainter& p);
    void ListBoxDrawItem(QPainter& p, int index, const QRect& rect, TOwnerDrawState state);
    // Draws one side's five segments from rect's top-left corner, clipped to
    // rect (left, top, right, bottom; right and bottom exclusive).
    void DrawSegments(QPainter& p, const TSegments& segments, QRect rect, bool fill, bool anchor,
                      bool selected, bool deleted, bool replaced, bool edited, const QColor& lineColor,
                      const QColor& diffColor, const QColor& selectedColor);
    void ShowGutterBtnClick();
    void ThumbnailBtnClick();
    void ScrollBarScroll(int scrollPos);

    // ---- status panels, thumbnail strip, line details ----
    void LayoutStatusBar();
    void UpdateLineNumbers();
    void UpdateModifiedStatus();
    void UpdateEditState();
    void SyncThumbnail();
    void UpdateThumbnailPosition();
    void ThumbnailPaint(QPainter& p, const QRect& clip);
    void ThumbnailMouseDown(int y);
    void ThumbnailMouseMove(int y);
    void ThumbnailMouseUp();

    // ---- navigation ----
    void GoToItem(int row, bool positionOnly);
    int FindNextDifference() const;
    int FindPrevDifference() const;
    void NextBtnClick();
    void PrevBtnClick();
    void GoToBtnClick();
    void ScrollLeftBy(int n);
    void ScrollRightBy(int n);

    // ---- line details ----
    void UpdateLineDetails();
    void FormatLineDetails();
    void SetLineViewRange();
    void LineViewPaint(QPainter& canvas);
    void LineViewClick() {}
    void LineViewMouseDown(int x, int y);
    void LineViewDblClick();
    void EditLeftClick();
    void EditRightClick();
    void BeginLineEdit();
    void LineDetailsBtnClick();
    void LineDetails1Click();

    // ---- row copy and side selection ----
    void CopySelectionToClipboard();
    void CopytoClipboard1Click();
    void HeaderMouseDown(int x, int y);

    // ---- row input and manual linking ----
    // Key is set to 0 when the handler consumes it.
    void ListBoxKeyDown(int& key, Qt::KeyboardModifiers shift);
    void ListBoxKeyPress(char& key);
    void ListBoxClick();
    void ListBoxDblClick();
    // Buttons are those held, the pressed one included; dbl marks the
    // press of a double click.
    void ListBoxMouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x,
                          int y, bool dbl = false);
    void ListBoxMouseMove(int x, int y);
    void ListBoxMouseUp();
    void ListBoxVScroll();
    void Link1Click();

    // ---- commands (complete operations that no control invokes) ----
    // The current row by its two line numbers and its distance from the
    // top, across a rebuild of the rows.
    void SavePosition();
    void RestorePosition();
    void RefreshBtnClick();
    void DisplayBtnClick();
    void ComparisonInfo1Click();
    // The comparison rules dialog on the engine's own rules; after OK the
    // texts are compared again under them (unless pending edits are kept).
    void RulesBtnClick();
    void SetPropertiesBtnClick();
    // Op: 0 undo, 1 copy right, 2 copy left, 3 delete left, 4 delete right.
    void EditSelectedLines(uint8_t op);
    void UndoEditClick();
    void CopyRightClick();
    void CopyLeftClick();
    void DeleteLeftClick();
    void DeleteRightClick();
    void ShowWhitespaceBtnClick();
    void Thumbnail1Click();
    void CloseBtnClick();
    void SaveBtnClick() {}
    void MakeBackupsClick() {}
    void FindBtnClick() {}
    void FindDialogFind() {}
    void ConfigureToolbar1Click() {}
    void ShowToolbarClick() {}
    void ShowStatusbarClick() {}
    void ShiftLeftBtnClick() {}
    void ShiftRightBtnClick() {}
    void ShowAllClick() {}
    void JustDifferencesClick() {}
    void JustMajorDifferencesClick() {}
    void JustMatchingTextClick() {}
    void ShowWhitespace1Click() {}
    void About1Click() {}
    // Reloads every side that has a file name and compares again; a side
    // without one (a text handed over by the main window) is compared again
    // from its attached text instead of being emptied.
    void CompareAgain();
    // Gutter, visible rows, line-details height and horizontal ranges after
    // the row list's font changed.
    void RecalcFontMetrics();
    // Set by CloseBtnClick; the docked viewer never runs modally.
    int ModalResult = 0;

    // ---- differences report (a complete operation that no control invokes) ----
    // Asks for the destination (printer, file, clipboard) and writes the
    // differing sections of the result, or all of them side by side.
    void ReportBtnClick();
    // The report's date and time; tests fix it.
    static std::function<QDateTime()> ReportClock;
    // The print engine while a report goes to the printer.
    std::unique_ptr<TTwReport> FReport;

    // ---- components ----
    QWidget* Header = nullptr;
    QWidget* ThumbnailPanel = nullptr;
    QLabel* CursorPtr = nullptr;
    QWidget* StatusBar = nullptr;
    QLabel* LineNum1 = nullptr;
    QLabel* Info1 = nullptr;
    QLabel* Summary = nullptr;
    QLabel* LineNum2 = nullptr;
    QLabel* Info2 = nullptr;
    QScrollBar* ScrollBar = nullptr;
    QWidget* LineViewPanel = nullptr;
    QWidget* LDControlPanel = nullptr;
    QLabel* LDColumnDisplay = nullptr;
    QFrame* LineViewHolder = nullptr;

    // ---- fields ----
    int FMaxLineLength = 0;
    int FHorzShift = 0;
    int FLinkAnchor1 = -1, FLinkAnchor2 = -1;
    TViewerSide FSides[3];  // [1] and [2]
    int FSavedRowOffset = 0, FSavedLine1 = 0, FSavedLine2 = 0;
    int FGutterWidth = 0, FTextOffset = 0;
    int FDividerOffset = 0;
    int FDragStartX = 0, FDragStartOffset = 0;
    bool FOverDivider = false, FDraggingDivider = false;
    bool FThumbTracking = false;
    int FVisibleRows = 0;
    TScrollCanvas* FLineView = nullptr;
    TSegments FSegments1, FSegments2;
    int FDetailsFirstCol = -1;  // column FSegments1/2 start at; -1 while they hold no pair
    int FCurrentLine = 0, FColumn = 0, FEditSide = 0, FLineHeight = 0;
    uint8_t FCurrentMark = 0, FCurrentKind = 0;
    TDblListBox* FListBox = nullptr;
    TLongScroll* FThumbnail = nullptr;
    std::unique_ptr<TTextComparison> FComparison;
    QString FWindowPos;
    TColor FSimilarColor = RGBColor(0, 0, 255);
    TColor FDifferentColor = RGBColor(255, 0, 0);
    TColor FMissingColor = RGBColor(192, 192, 192);
    uint8_t FMissingStyle = 2;
    bool FHorizLines = false;
    int FDiffSelectStyle = 0;
    int FReportStyle = 0;
    QString FReportFont1, FReportFont2;
    TFontSpec FListFont;
    // The engine is aligning: its texts must not be read meanwhile.
    bool FEngineBusy = false;
    // The result holds the whole comparison: the last alignment was neither
    // cancelled nor cut off at the line limit.
    bool FResultComplete = true;
    // The user cancelled the reading of a side.
    bool FLoadCancelled = false;
    // False from the moment new texts start loading until their rows are
    // built: the strip draws no result meanwhile, as the rows and the
    // summary show none.
    bool FResultShown = true;
    // When the alignment and the row build let the event queue drain.
    ui::TEventPacer FEventPacer;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct TReportRun;
    struct TReportWidths;
    // The widths of the report's fixed columns, from the print engine's fonts.
    TReportWidths ReportWidths() const;
    void RunReport();
    void WriteReportSection(TReportRun& run, int first, int last, int sectionClass);
    QByteArray ExpandReportTabs(const TReportRun& run, const char* s) const;
    void ReportPageHeader(TReportRun& run);
    static QByteArray ReportDateTime();
    // The visible-rows box of the thumbnail strip: top and bottom client rows.
    void ThumbnailBox(int& top, int& bottom) const;
    void ThumbnailMoveList(int y);
    void FreeAttachedStreams();
    // Clears the result and everything that describes it (rows, summary,
    // thumbnail, line details, line numbers, side states, link marks) and
    // has the pane headers name the sides' files: new texts are loading.
    void ForgetShownResult();
    bool FShowPending = true;
    bool FMinimizing = false;
    QMetaObject::Connection FAppActivate;
    // Set while a close waits for running work to end.
    QMetaObject::Connection FCloseWhenIdle;
};

extern TViewerForm* ViewerForm;
