// The page target: every report page is recorded at screen resolution and
// appended to a page list, which the preview shows, zooms and prints by
// replaying the recordings.
#pragma once

#include "PageCanvas.h"

#include <QPainter>

#include <memory>
#include <vector>

class QPrinter;

enum TPrinterOrientation { poPortrait, poLandscape };
enum tPapersize { qer_A4, qer_A5, qer_Legal, qer_Letter };

// Portrait width and height in whole millimetres.
struct TPaperMM {
    int Width;
    int Height;
};
TPaperMM PaperMM(tPapersize Size);

// The screen's logical pixels per inch that report geometry is measured in.
int ScreenPixelsPerInch();
// Tests fix the resolution; 0 goes back to the default.
void SetScreenPixelsPerInch(int Ppi);

// Windows-style rectangle: right and bottom are exclusive.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    QRect ToQRect() const { return QRect(Left, Top, Width(), Height()); }
    bool operator==(const TRect&) const = default;
};

// One recorded page: what was drawn on it, kept as drawing requests in page
// pixels. Text is kept as text and laid out when the page is shown or
// printed, as drawing it straight would lay it out; a page thus keeps a few
// bytes a line and replays in about the time of the drawing itself.
class TDrawMetaFile {
public:
    TDrawMetaFile(int Width, int Height);
    ~TDrawMetaFile();
    TDrawMetaFile(const TDrawMetaFile&) = delete;
    TDrawMetaFile& operator=(const TDrawMetaFile&) = delete;

    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    void SetActive(bool Value);
    bool Active() const { return FActive; }
    // The recording canvas while the page is open, else nullptr.
    TPageCanvas* Canvas() const { return FCanvas.get(); }

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    // What has been drawn on the page, in drawing order.
    const std::vector<TPageOp>& Ops() const { return FOps; }
    // Room for that many drawings while the page is recorded, so that
    // recording does not copy what it has kept each time it needs more.
    void ReserveOps(std::size_t Count) { FOps.reserve(Count); }
    // Replays the finished page stretched over Target.
    void StretchDraw(QPainter& P, const QRectF& Target) const;

private:
    std::vector<TPageOp> FOps;
    std::unique_ptr<TPageCanvas> FCanvas;
    bool FActive = false;
    int FWidth;
    int FHeight;
};

// The pages of one rendering, page 1 first; owns its pages.
class tPages {
public:
    int Count() const { return static_cast<int>(FItems.size()); }
    TDrawMetaFile* Page(int Index) const { return FItems.at(static_cast<std::size_t>(Index)).get(); }
    void Add(std::unique_ptr<TDrawMetaFile> Page) { FItems.push_back(std::move(Page)); }
    void ClearPages() { FItems.clear(); }

private:
    std::vector<std::unique_ptr<TDrawMetaFile>> FItems;
};

// Records pages (the mode every rendering of the program uses) or, in
// direct mode, draws them straight onto a printer.
class TQePrinter {
public:
    TQePrinter();
    virtual ~TQePrinter();

    void UpdatePageMetrics();
    void SetOrientation(TPrinterOrientation Value);
    TPrinterOrientation Orientation() const { return FOrientation; }
    void SetPaperSize(tPapersize Value) { FPaperSize = Value; }
    tPapersize PaperSize() const { return FPaperSize; }
    void SetPreview(bool Value) {
        FPreview = Value;
        UpdatePageMetrics();
    }
    bool Preview() const { return FPreview; }
    // The printer of direct mode (not owned); nullptr: a printer of the
    // target's own, made when first needed.
    void SetPrinter(QPrinter* Printer) { FPrinter = Printer; }
    QPrinter& Printer();
    // Pages are recorded into Pages from now on; nullptr returns to the
    // target's own list. The caller keeps ownership.
    void SetPages(tPages* Pages) { FPages = Pages ? Pages : &FOwnPages; }
    tPages* Pages() const { return FPages; }

    void BeginDoc();
    void NewPage();
    void EndDoc();
    TPageCanvas* GetCanvas();
    int GetPageWidth() const { return FPageWidth; }
    int GetPageHeight() const { return FPageHeight; }
    int GetPageNumber() const { return FPreview ? FPages->Count() : FDirectPageNo; }
    int GetPageCount() const { return FPreview ? FPages->Count() : 0; }
    int PixelsPerInchX() const { return FPixelsPerInchX; }
    int PixelsPerInchY() const { return FPixelsPerInchY; }
    int OffsetX() const { return FOffsetX; }
    int OffsetY() const { return FOffsetY; }

private:
    bool FPreview = true;
    tPages FOwnPages;
    tPages* FPages = &FOwnPages;
    TDrawMetaFile* FPage = nullptr;
    TPrinterOrientation FOrientation = poPortrait;
    int FOffsetX = 0, FOffsetY = 0;
    int FPageWidth = 0, FPageHeight = 0;
    int FPixelsPerInchY = 96, FPixelsPerInchX = 96;
    tPapersize FPaperSize = qer_A4;
    QPrinter* FPrinter = nullptr;
    std::unique_ptr<QPrinter> FOwnPrinter;
    std::unique_ptr<QPainter> FDirectPainter;
    std::unique_ptr<TPageCanvas> FDirectCanvas;
    int FDirectPageNo = 0;
};

// The single page target, made on first use.
TQePrinter& QePrinter();
// Frees it at the program's end (nothing but the object itself).
void FreeQePrinter();

// Halfway values go to the even neighbour.
int RoundEven(double V);
