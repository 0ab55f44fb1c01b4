// The viewer's print engine: a non-visual component that prints plain text
// reports in columns. The caller registers fonts, describes line layouts by
// short layout strings, starts a report and hands over lines one by one; the
// engine breaks them into pages, calls the heading and footer handlers, and
// keeps every page as a run of records in a temporary spool file, from which
// printing reads the pages back.
//
// Positions, widths and heights are hundredths of an inch on the paper
// (origin: its top left corner) unless a unit is named.
#pragma once

#include "graphics/FontDescription.h"

#include <QByteArrayView>
#include <QObject>
#include <QPageLayout>
#include <QPoint>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QPainter;
class QPrinter;
class QRect;

// A failure of the spool file; ErrorCode is the operating system's (errno).
class EPrintSpoolError : public std::runtime_error {
public:
    EPrintSpoolError(const std::string& Msg, int Code) : std::runtime_error(Msg), ErrorCode(Code) {}
    int ErrorCode;
};

// The fonts of a report. Layouts name them by number, 1 being the first.
class TFontList {
public:
    TFontList() = default;
    ~TFontList();
    TFontList(const TFontList&) = delete;
    TFontList& operator=(const TFontList&) = delete;

    int GetCount() const { return int(FFonts.size()); }
    // Index is 0-based; outside the list: std::out_of_range "List index out
    // of bounds (Index)".
    TFontSpec& GetFont(int Index);
    const TFontSpec& GetFont(int Index) const;
    // Appends a copy of Font (the caller keeps its own) and returns its index.
    int AddFont(const TFontSpec& Font);
    void Delete(int Index);
    // Deletes the fonts from the last to the first.
    void Clear();

private:
    // Held by pointer so that a font handed out stays put while others come.
    std::vector<std::unique_ptr<TFontSpec>> FFonts;
};

// Column kinds.
enum : uint16_t { ckLeft = 0, ckCentre = 1, ckRight = 2, ckSpacer = 128 };

struct TPrintColumn {
    int Font = 0;           // 1-based number in TTwReport::Fonts
    uint16_t Kind = ckLeft;
    int Width = 0;          // -1: a share of the width the fixed columns leave
    bool Overflow = false;  // text wider than the column gets a hatched marker
    bool RuleAfter = false; // vertical rule at the column's right edge
};

struct TPrintLayout {
    static constexpr int MaxColumns = 50;
    int Height = 0;       // line height: largest font height + 2
    int PenWidth = 0;     // rules, in thousandths of an inch
    int ColumnCount = 0;
    bool LeftRule = false;
    std::array<TPrintColumn, MaxColumns> Columns{};  // Columns[0] is the leftmost
};

class TTwReport : public QObject {
public:
    static constexpr int MaxLayouts = 32;
    // Longest line text kept in the spool; longer texts are cut.
    static constexpr int MaxLineText = 2047;

    explicit TTwReport(QObject* AOwner = nullptr);
    ~TTwReport() override;
    TTwReport(const TTwReport&) = delete;
    TTwReport& operator=(const TTwReport&) = delete;

    // ---- settings (set page size, margins and handlers before BeginReport) ----
    QString Title;  // print job title
    int LeftMargin = 100;
    int RightMargin = 100;
    int TopMargin = 50;
    int BottomMargin = 50;
    int FooterHeight = 0;  // reserved for the footer above the bottom margin
    int PageWidth = 850;
    int PageHeight = 1100;
    QPageLayout::Orientation Orientation = QPageLayout::Portrait;
    // Index into the machine's printers to select before printing; -1 keeps
    // the printer as it is.
    int DefaultPrinter = -1;
    // "~" separates fields like TAB (read when pages are drawn).
    bool TildeForTab = true;
    std::unique_ptr<TFontList> Fonts;
    TColor AltColor1 = RGBColor(0, 0, 255);      // ESC "1"
    TColor AltColor2 = RGBColor(255, 0, 0);      // ESC "2"
    TColor AltColor3 = RGBColor(128, 128, 128);  // ESC "3"
    // Called at the top of every page, to spool the heading lines.
    std::function<void(TTwReport* Sender)> OnHeading;
    // Called when a page is closed by the start of the next one (only while
    // FooterHeight is not 0), to spool the footer lines.
    std::function<void(TTwReport* Sender)> OnFooter;

    // ---- state (read only outside the engine) ----
    // While spooling, the page being filled; after LoadPage, the page loaded.
    int PageNumber = 0;
    int SpoolFile = -1;  // descriptor of the spool file
    bool SpoolOpen = false;
    std::vector<int64_t> PageSizes;     // spool bytes of each page
    std::vector<uint8_t> PageBuffer;    // the page read back by LoadPage
    bool TablesAllocated = false;
    int PageCount = 0;
    int PosY = 0;        // from the top margin
    int RoomHeight = 0;  // below the top margin, footer excluded
    bool InHeading = false;
    bool InFooter = false;
    // Layouts[N - 1] is layout N.
    std::array<TPrintLayout, MaxLayouts> Layouts{};
    // While a line is drawn: the colour of the current column's font.
    TColor ColumnFontColor = 0;

    // ---- spooling ----
    // Drops an earlier report, gives layout n (for each font n) one full-width
    // left column in font n, and opens an empty spool. Fonts first.
    void BeginReport();
    // Layout N (1 to 32) from a layout string. A bad number or a 51st column:
    // std::out_of_range, and the layout stays as it was.
    void SetLayout(int N, const QString& S);
    void NewPage();
    int RoomLeft() const { return RoomHeight - PosY; }
    // Begins a new page when Count lines of the layout do not fit.
    void EnsureRoom(int Layout, int Count);
    // Text holds the fields separated by TAB; it is spooled as bytes, cut at
    // MaxLineText, with any NUL turned into a space.
    void PrintLine(int Layout, QByteArrayView Text);
    // A rule under columns First to Last; negative numbers count from the end
    // (-1 is the last column). Dropped while no page exists.
    void PrintRule(int Layout, int First, int Last);
    // Moves to Y, measured from the top edge of the paper.
    void SetPosition(int16_t Y);
    // Reads page Page (kept within 1..PageCount) into PageBuffer.
    void LoadPage(int Page);

    // ---- drawing and printing ----
    // Draws the page in PageBuffer. Scale is the device's pixels per inch
    // divided by 10; Offset (device units) is subtracted from every position.
    void DrawPage(QPainter& Canvas, const QPoint& Offset, const QPoint& Scale);
    // Prints the report, through the print dialog when ShowDialog is set.
    // A report without pages prints nothing.
    void Print(bool ShowDialog);

    // The printer Print uses: the engine's own unless SetPrinter gave another
    // (not owned; nullptr returns to the engine's own).
    QPrinter& Printer();
    void SetPrinter(QPrinter* APrinter);

    // Layout N; std::out_of_range outside 1..32.
    TPrintLayout& Layout(int N);

    // The width Text takes, drawn in font FontNumber (1-based), in whole
    // hundredths of an inch rounded up: what a column needs besides its
    // margins, on a printer as on a coarse device.
    int TextWidth(int FontNumber, QByteArrayView Text) const;

private:
    void OpenSpool();
    void CloseSpool();
    void WriteRecord(const uint8_t* Data, size_t Size);
    void CheckSpool() const;

    void PrintPages(int FromPage, int ToPage);
    void DrawTextLine(QPainter& Canvas, const QRect& LineRect, QByteArrayView Text, int Layout);
    int ScaleToDeviceX(int64_t V) const;
    int ScaleToDeviceY(int64_t V) const;
    int RulePenWidth(int W) const;
    void ResolveStarWidths();

    QString FSpoolName;
    int64_t FWritePos = 0;     // end of the spooled data; reads never move it
    QString FSpoolError;       // set once a write failed: the spool is unusable
    int FSpoolErrorCode = 0;
    QPoint FOffset, FScale{10, 10};
    std::unique_ptr<QPrinter> FOwnPrinter;
    QPrinter* FPrinter = nullptr;
};
