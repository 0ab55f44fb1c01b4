#include "PageTarget.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPrinter>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <iterator>
#include <stdexcept>

namespace {
int GScreenPpi = 0;
std::unique_ptr<TQePrinter> GPrinter;
}  // namespace

int RoundEven(double V) {
    // nearbyint follows the current rounding mode, which is to-nearest-even
    // unless someone changed it.
    // Setting the mode costs more than the rounding: every control of every
    // row printed is placed with it.
    const int Saved = std::fegetround();
    double R;
    if (Saved == FE_TONEAREST) {
        R = std::nearbyint(V);
    } else {
        std::fesetround(FE_TONEAREST);
        R = std::nearbyint(V);
        std::fesetround(Saved);
    }
    // Geometry from a definition file is outside input: keep it in range.
    constexpr double Limit = 1 << 30;
    return static_cast<int>(std::clamp(R, -Limit, Limit));
}

TPaperMM PaperMM(tPapersize Size) {
    switch (Size) {
    case qer_A5: return {148, 210};
    case qer_Legal: return {215, 355};
    case qer_Letter: return {215, 279};
    case qer_A4:
    default: return {210, 297};
    }
}

int ScreenPixelsPerInch() { return GScreenPpi > 0 ? GScreenPpi : 96; }
void SetScreenPixelsPerInch(int Ppi) { GScreenPpi = Ppi; }

// ---- TDrawMetaFile ------------------------------------------------------------

TDrawMetaFile::TDrawMetaFile(int Width, int Height) : FWidth(Width), FHeight(Height) { Open(); }

TDrawMetaFile::~TDrawMetaFile() { Close(); }

void TDrawMetaFile::SetActive(bool Value) {
    if (Value == FActive)
        return;
    FActive = Value;
    if (Value) {
        // A page opened again is recorded anew.
        FOps.clear();
        FCanvas = std::make_unique<TPageCanvas>(FOps, FWidth, FHeight);
    } else {
        FCanvas.reset();
        // Thousands of finished pages stay in memory while previewed: each
        // keeps no room beyond what it holds. Its drawings move over; a
        // vector would copy them, their fonts not promising a move without
        // failure.
        if (FOps.capacity() > FOps.size()) {
            std::vector<TPageOp> Exact;
            Exact.reserve(FOps.size());
            std::move(FOps.begin(), FOps.end(), std::back_inserter(Exact));
            FOps.swap(Exact);
        }
    }
}

void TDrawMetaFile::StretchDraw(QPainter& P, const QRectF& Target) const {
    if (FActive || FWidth <= 0 || FHeight <= 0)
        return;
    ReplayPage(P, Target, FWidth, FHeight, FOps);
}

// ---- TQePrinter ------------------------------------------------------------------

TQePrinter::TQePrinter() { UpdatePageMetrics(); }

TQePrinter::~TQePrinter() {
    if (FDirectPainter && FDirectPainter->isActive())
        FDirectPainter->end();
}

QPrinter& TQePrinter::Printer() {
    if (FPrinter)
        return *FPrinter;
    if (!FOwnPrinter)
        FOwnPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *FOwnPrinter;
}

void TQePrinter::UpdatePageMetrics() {
    if (!FPreview) {
        // The printer's own resolution and physical page; drawing starts at
        // its printable area, whose place on the paper is the offset.
        QPrinter& P = Printer();
        FPixelsPerInchX = P.logicalDpiX();
        FPixelsPerInchY = P.logicalDpiY();
        const QRectF Paper = P.paperRect(QPrinter::DevicePixel);
        const QRectF Printable = P.pageRect(QPrinter::DevicePixel);
        FPageWidth = RoundEven(Paper.width());
        FPageHeight = RoundEven(Paper.height());
        FOffsetX = RoundEven(Printable.left() - Paper.left());
        FOffsetY = RoundEven(Printable.top() - Paper.top());
        return;
    }
    // Recording: the page is the paper at screen resolution, with no
    // printing offset.
    FPixelsPerInchX = FPixelsPerInchY = ScreenPixelsPerInch();
    const TPaperMM Paper = PaperMM(FPaperSize);
    const int W = FOrientation == poPortrait ? Paper.Width : Paper.Height;
    const int H = FOrientation == poPortrait ? Paper.Height : Paper.Width;
    FPageWidth = RoundEven(double(W * FPixelsPerInchX) / 25.4);
    FPageHeight = RoundEven(double(H * FPixelsPerInchY) / 25.4);
    FOffsetX = FOffsetY = 0;
}

void TQePrinter::SetOrientation(TPrinterOrientation Value) {
    FOrientation = Value;
    if (!FPreview)
        Printer().setPageOrientation(Value == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    UpdatePageMetrics();
}

void TQePrinter::BeginDoc() {
    if (!FPreview) {
        FDirectPainter = std::make_unique<QPainter>();
        if (!FDirectPainter->begin(&Printer())) {
            FDirectPainter.reset();
            throw std::runtime_error("Printing failed: the printer could not be started.");
        }
        FDirectCanvas = std::make_unique<TPageCanvas>(*FDirectPainter);
        FDirectPageNo = 1;
        return;
    }
    FPage = nullptr;
    FPages->ClearPages();
}

void TQePrinter::NewPage() {
    if (!FPreview) {
        if (FDirectPainter && FDirectPainter->isActive() && Printer().newPage())
            ++FDirectPageNo;
        return;
    }
    auto Page = std::make_unique<TDrawMetaFile>(FPageWidth, FPageHeight);
    if (FPage) {
        // Pages of a report draw about as much as the one before.
        Page->ReserveOps(FPage->Ops().size());
        FPage->Close();
    }
    FPage = Page.get();
    FPages->Add(std::move(Page));
}

void TQePrinter::EndDoc() {
    if (!FPreview) {
        FDirectCanvas.reset();
        if (FDirectPainter && FDirectPainter->isActive())
            FDirectPainter->end();
        FDirectPainter.reset();
        return;
    }
    if (FPage)
        FPage->Close();
    FPage = nullptr;
}

TPageCanvas* TQePrinter::GetCanvas() {
    if (!FPreview) {
        if (!FDirectCanvas || !FDirectPainter || !FDirectPainter->isActive())
            throw std::runtime_error("QePrinter could not assign the Canvas");
        return FDirectCanvas.get();
    }
    if (!FPage || !FPage->Active())
        NewPage();
    if (!FPage || !FPage->Canvas())
        throw std::runtime_error("QePrinter could not assign the Canvas");
    return FPage->Canvas();
}

TQePrinter& QePrinter() {
    if (!GPrinter) {
        GPrinter = std::make_unique<TQePrinter>();
        // The program's end frees the page target once.
        static const bool Registered = [] {
            qAddPostRoutine(FreeQePrinter);
            return true;
        }();
        (void)Registered;
    }
    return *GPrinter;
}

void FreeQePrinter() { GPrinter.reset(); }
