// Report components read from a report definition file, and the band engine
// that renders them page by page onto the page target.
//
// A report form is never shown: its components are plain objects that keep
// the geometry of the definition (screen pixels) and draw themselves on the
// page target's canvas.
#pragma once

#include "PageTarget.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QString>
#include <QStringList>

#include <climits>
#include <memory>
#include <stdexcept>
#include <vector>

enum tQeBandType {
    qer_Title,
    qer_PageHeader,
    qer_DetailHeader,
    qer_Detail,
    qer_DetailFooter,
    qer_PageFooter,
    qer_ReportFooter,
    qer_NewPage,
    qer_GroupHeader,
    qer_GroupFooter
};
enum tQeRulerType { qer_none, qer_cmH, qer_cmHV, qer_cmV };
enum tClipMode { cm_Clip, cm_Expand, cm_Overwrite };
enum tQeSysDataType { qer_Time, qer_Date, qer_DateTime, qer_PageNum, qer_Counter, qer_Count, qer_FormName };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TShapeType { stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle };

// The text of a data field that has no value for the current row.
extern QString NoValueText;

class TReportForm;
class tQeBand;

// Font as a definition file carries it.
struct TQeFont {
    QString Name = QStringLiteral("MS Sans Serif");
    int Height = -11;  // negative: character height in screen pixels
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    QColor Color = Qt::black;
    int Charset = 1;
    // Heights are screen pixels; Scale takes them to the target device.
    QFont ToQFont(double Scale = 1.0) const;
    bool operator==(const TQeFont&) const = default;
};

class TQeComponent {
public:
    explicit TQeComponent(TReportForm* Owner) : FOwner(Owner) {}
    virtual ~TQeComponent() = default;
    TReportForm* Owner() const { return FOwner; }
    QString Name;
    int Tag = 0;
    // Called once every component of the form has been read.
    virtual void Loaded() {}

private:
    TReportForm* FOwner;
};

// A component with a place on the form: bands and report controls.
class TQeVisual : public TQeComponent {
public:
    using TQeComponent::TQeComponent;
    int Left = 0, Top = 0, Width = 0, Height = 0;
    QColor Color = Qt::white;
    TQeFont Font;
    bool ParentFont = true;
    bool Enabled = true;
    // nullptr with OnForm set: the form itself is the parent.
    TQeVisual* Parent() const { return FParent; }
    bool OnForm() const { return FOnForm; }
    const std::vector<TQeVisual*>& Children() const { return FChildren; }
    // Parent is a visual component or, with OnForm, the form. Throws when
    // the class cannot live there.
    virtual void SetParent(TQeVisual* P, bool OnForm);
    const TQeFont& FontInUse() const;

protected:
    TQeVisual* FParent = nullptr;
    bool FOnForm = false;
    std::vector<TQeVisual*> FChildren;
};

class TQeDetailLink;

class tQeBand : public TQeVisual {
public:
    explicit tQeBand(TReportForm* Owner);
    void SetParent(TQeVisual* P, bool OnForm) override;
    tQeBandType BandType = qer_Title;
    bool AltColor = false;
    bool FAltToggle = false;
    TQeDetailLink* FDetailLink = nullptr;
    tQeRulerType Ruler = qer_cmHV;
    tClipMode ClipMode = cm_Clip;
    bool AlignTop = true;
    // Set while the band is being printed: a group link that leads back to
    // a band in print does not print it again.
    bool FPrinting = false;
};

class tQeControl : public TQeVisual {
public:
    using TQeVisual::TQeVisual;
    void SetParent(TQeVisual* P, bool OnForm) override;
    bool visible = true;
    QString Caption;
    virtual void Print(const TRect& R);
    virtual void PrintOut(const TRect& R, const QString& Text) = 0;
    virtual bool HasMore() { return false; }
    virtual QString GetPrintText() { return Caption; }
};

class TQeLabel : public tQeControl {
public:
    explicit TQeLabel(TReportForm* Owner);
    TAlignment Alignment = taLeftJustify;
    bool AutoSize = true;
    bool Transparent = true;
    bool WordWrap = false;
    void PrintOut(const TRect& R, const QString& Text) override;
    void AdjustPrintRect(TRect& R);
    // Draws the print text into R on the page canvas, or with Measure only
    // measures it: R's right and bottom then become the text's extent.
    void DrawPrintText(TRect& R, bool Measure);
    // Prints into R only the lines of the text that start between the page
    // rows From and To (To excluded) and end above Bottom.
    void PrintLines(const TRect& R, int From, int To, int Bottom);
    // The top of the line of the text in R that reaches from above Y to
    // below it, or Y when no line does.
    int LineTopAt(const TRect& R, int Y);

private:
    int FLinesFrom = INT_MIN, FLinesTo = INT_MAX, FLinesBottom = INT_MAX;
    int AlignmentFlag() const;
    // The lines Text takes in a box Width pixels wide when wrapped, and the
    // height of the last. Kept for the last text: a row is measured and then
    // drawn.
    struct TWrapped {
        QString Text;
        QStringList Lines;
        int LastHeight = 0;
    };
    const TWrapped& Wrapped(const QString& Text, const QFont& Font, int Width);
    TWrapped FWrap;
    int FWrapWidth = -1;
    // What the print font gives every line.
    struct TFontFacts {
        bool Known = false;
        qreal WidestAscii = 0;
        int LineSpacing = 0;
        int AsciiHeight = 0;
    } FFacts;

    // The font the label prints with at Scale. Made once for all its
    // printings: every page keeps the font of each text drawn on it, and
    // copies of one font share their data and what was looked up for it.
    const QFont& PrintFont(const TQeFont& F, double Scale);
    QFont FPrintFont;
    TQeFont FPrintFontOf;
    double FPrintFontScale = 0;
};

class TQeField : public TQeLabel {
public:
    using TQeLabel::TQeLabel;
    QStringList FValues;
    int FIndex = 0;
    bool HasMore() override;
    QString GetPrintText() override;
    virtual void ResetIndex() { FIndex = 0; }
    virtual void ClearValues() {
        FValues.clear();
        FIndex = 0;
    }
    QString GetNextText();
    QString GetBaseName() const;

private:
    TQeField* MirroredField() const;
};

class TQeSysField : public TQeLabel {
public:
    explicit TQeSysField(TReportForm* Owner);
    int FCounter = 0;
    tQeSysDataType DataType = qer_Time;
    void SetDataType(tQeSysDataType Value);
    void UpdateCaption();
    void Loaded() override { UpdateCaption(); }
    bool HasMore() override;
    QString GetPrintText() override;
};

struct TQePen {
    QColor Color = Qt::black;
    int Width = 1;
    Qt::PenStyle Style = Qt::SolidLine;
};
struct TQeBrush {
    QColor Color = Qt::white;
    Qt::BrushStyle Style = Qt::SolidPattern;
};

class TQeShape : public tQeControl {
public:
    explicit TQeShape(TReportForm* Owner);
    TQeBrush Brush;
    TQePen Pen;
    TShapeType Shape = stRectangle;
    void PrintOut(const TRect& R, const QString& Text) override;
};

class tQeImage : public tQeControl {
public:
    explicit tQeImage(TReportForm* Owner);
    // The picture when it is a bitmap; null for no picture or another kind.
    QImage Picture;
    bool Stretch = true;
    bool Center = true;
    bool Autosize = false;
    TQePen FFramePen{Qt::black, 1, Qt::DashDotLine};
    void SetAutoSize(bool Value);
    void SetPicture(const QImage& Value);
    void PrintOut(const TRect& R, const QString& Text) override;
};

class TQeDetailLink : public TQeComponent {
public:
    using TQeComponent::TQeComponent;
    QString FLastValue;
    tQeBand* GroupHeader = nullptr;
    tQeBand* GroupFooter = nullptr;
    tQeBand* GroupBand = nullptr;
    TQeField* DataSource = nullptr;
    void SetGroupBand(tQeBand* Band);
    bool GroupChanged(bool After);
};

class TQeReport : public TQeComponent {
public:
    explicit TQeReport(TReportForm* Owner) : TQeComponent(Owner) {}
    TPrinterOrientation Orientation = poPortrait;
    tPapersize Papersize = qer_A4;
    int LeftMarginMM = 0;
    int RightMarginMM = 0;
    QString ReportTitle;

    void SetOrientation(TPrinterOrientation Value);
    void SetPapersize(tPapersize Value);
    void SetLeftMarginMM(int Value);
    void SetRightMarginMM(int Value);

    void AddFieldValue(const QString& FieldName, const QString& Value);
    void ResetFields();
    // Renders every page into Pages (whose old pages are freed first).
    void BuildPages(tPages& Pages);

    int ScaleX(int V) const;
    int ScaleY(int V) const;
    int LeftMarginPx() const;
    int RightMarginPx() const;

    // Rendering state, meaningful while BuildPages runs.
    std::vector<tQeBand*> FTitleBands, FPageHeaderBands, FDetailHeaderBands, FDetailBands, FDetailFooterBands,
        FPageFooterBands, FReportFooterBands;
    int FCurY = 0;
    int FPageBottom = 0;
    bool FFirstPage = true;

    void Generate();
    void PrintBand(tQeBand* Band);
    void DrawBand(tQeBand* Band);
    void PrintPageFooters();
    void StartPage();
    void PrintDetailHeaders(int Tag);
    void PrintDetailFooters(int Tag);
    bool BandHasMore(tQeBand* Band);
    // The page rows Band takes when drawn at the current position.
    int BandRows(tQeBand* Band);
    // The first page row below the page headers.
    int FBodyTop = 0;

private:
    // The control rectangles of the band measured last, at page row Top.
    struct {
        const tQeBand* Band = nullptr;
        int Top = 0;
        std::vector<TRect> Rects;
    } FMeasured;
    bool FitsNoPage(const tQeBand& Band, int Rows) const;
    void DrawBandAcrossPages(tQeBand* Band, int Rows);
    TRect BandRect(const tQeBand& Band, int Top) const;
    TRect ControlRect(TQeVisual& C, const TRect& R) const;
};

// Bands ordered by Top; equal tops keep the order they were added in.
class tBandList {
public:
    void AddSorted(tQeBand* Band);
    const std::vector<tQeBand*>& Items() const { return FItems; }

private:
    std::vector<tQeBand*> FItems;
};

// The form a definition file is read into; owns its components in the
// order they were read.
class TReportForm {
public:
    QString Name;
    TQeFont Font;
    int ClientWidth = 0;
    const std::vector<std::unique_ptr<TQeComponent>>& Components() const { return FComponents; }
    template <class T>
    T* Add(std::unique_ptr<T> C) {
        T* Raw = C.get();
        FComponents.push_back(std::move(C));
        return Raw;
    }
    // First component of that name, any letter case; nullptr when none or
    // the name is empty.
    TQeComponent* FindComponent(const QString& CompName) const;

private:
    std::vector<std::unique_ptr<TQeComponent>> FComponents;
};

// The last report component of Form, or nullptr.
TQeReport* FindReport(const TReportForm& Form);

// Builds a form from a definition's component data ("TPF0" model). Throws
// std::runtime_error with the reader's text for an unknown class, property
// or value, and for a component placed where it cannot live.
std::unique_ptr<TReportForm> FormFromStream(std::string_view FileBytes);

// Reads FileName into a new form and finds its report component. False when
// the file does not exist (no message), cannot be read (its error text shown
// in an error box first) or holds no report component.
bool LoadReportForm(const QString& FileName, TQeReport*& Report, std::unique_ptr<TReportForm>& Form);
