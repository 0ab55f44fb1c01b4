// The band engine: walks the report's bands page by page, printing headers,
// details with their group links and footers into one page recording each.
#include "ReportComponents.h"

#include <QPainter>

#include <algorithm>
#include <climits>

void TQeReport::BuildPages(tPages& Pages) {
    TQePrinter& P = QePrinter();
    P.SetPreview(true);
    P.SetPaperSize(Papersize);
    P.SetOrientation(Orientation);
    P.SetPages(&Pages);
    P.BeginDoc();
    struct TEnd {
        TQePrinter& P;
        // The document ends however the rendering ends, and the caller's
        // list is never drawn into again.
        ~TEnd() {
            P.EndDoc();
            P.SetPages(nullptr);
        }
    } End{P};
    ResetFields();
    Generate();
}

void TQeReport::Generate() {
    tBandList Sorted;
    if (Owner())
        for (const auto& C : Owner()->Components())
            if (auto* B = dynamic_cast<tQeBand*>(C.get()))
                Sorted.AddSorted(B);
    for (auto* L : {&FTitleBands, &FPageHeaderBands, &FDetailHeaderBands, &FDetailBands, &FDetailFooterBands,
                    &FPageFooterBands, &FReportFooterBands})
        L->clear();
    int G = 0;
    const tQeBand* Previous = nullptr;
    const auto& Bands = Sorted.Items();
    for (std::size_t I = 0; I < Bands.size(); ++I) {
        tQeBand* B = Bands[I];
        const int Position = static_cast<int>(I);
        switch (B->BandType) {
        case qer_Title: FTitleBands.push_back(B); break;
        case qer_PageHeader: FPageHeaderBands.push_back(B); break;
        case qer_PageFooter: FPageFooterBands.push_back(B); break;
        case qer_ReportFooter: FReportFooterBands.push_back(B); break;
        case qer_DetailHeader:
            B->Tag = Position + 1;
            G = Position + 1;
            FDetailHeaderBands.push_back(B);
            break;
        case qer_Detail:
            if (!(Previous && Previous->BandType == qer_DetailHeader))
                G = Position + 1;
            B->Tag = G;
            FDetailBands.push_back(B);
            break;
        case qer_DetailFooter:
            if (Previous && Previous->BandType == qer_Detail)
                B->Tag = G;
            FDetailFooterBands.push_back(B);
            break;
        case qer_NewPage: FDetailBands.push_back(B); break;
        case qer_GroupHeader:
        case qer_GroupFooter: break;
        }
        Previous = B;
    }
    FPageBottom = QePrinter().GetPageHeight();
    for (tQeBand* B : FPageFooterBands)
        FPageBottom -= ScaleY(B->Height);
    FCurY = 99999;
    FFirstPage = true;
    for (tQeBand* B : FTitleBands)
        PrintBand(B);
    for (tQeBand* B : FDetailBands) {
        PrintDetailHeaders(B->Tag);
        PrintBand(B);
        PrintDetailFooters(B->Tag);
    }
    for (tQeBand* B : FReportFooterBands)
        PrintBand(B);
    PrintPageFooters();
}

void TQeReport::PrintBand(tQeBand* Band) {
    if (Band->BandType == qer_NewPage) {
        PrintPageFooters();
        return;
    }
    if (Band->FPrinting)
        return;
    Band->FPrinting = true;
    struct TDone {
        tQeBand* B;
        ~TDone() { B->FPrinting = false; }
    } Done{Band};
    bool More = false;
    do {
        TQeDetailLink* Link = Band->FDetailLink;
        const int Rows = BandRows(Band);
        // A band taller than any page starts where it is, when there is room
        // left: a new page would not hold it either.
        if (FCurY + Rows > FPageBottom && !(FitsNoPage(*Band, Rows) && FCurY < FPageBottom)) {
            PrintPageFooters();
            StartPage();
            if (Band->BandType == qer_Detail) {
                PrintDetailHeaders(Band->Tag);
                if (Link) {
                    Link->GroupChanged(false);
                    if (Link->GroupHeader)
                        PrintBand(Link->GroupHeader);
                }
            }
        }
        if (Link && Link->GroupChanged(false) && Link->GroupHeader)
            PrintBand(Link->GroupHeader);
        if (FCurY + Rows > FPageBottom && FitsNoPage(*Band, Rows))
            DrawBandAcrossPages(Band, Rows);
        else
            DrawBand(Band);
        if (Link && Link->GroupChanged(true) && Link->GroupFooter)
            PrintBand(Link->GroupFooter);
        More = Band->BandType == qer_Detail && BandHasMore(Band);
    } while (More);
}

void TQeReport::PrintPageFooters() {
    FCurY = FPageBottom;
    for (tQeBand* B : FPageFooterBands)
        DrawBand(B);
}

void TQeReport::StartPage() {
    if (!FFirstPage)
        QePrinter().NewPage();
    FFirstPage = false;
    FCurY = 0;
    for (tQeBand* B : FPageHeaderBands)
        DrawBand(B);
    FBodyTop = FCurY;
}

void TQeReport::PrintDetailHeaders(int Tag) {
    if (Tag == 0)
        return;
    for (tQeBand* B : FDetailHeaderBands)
        if (B->Tag == Tag)
            PrintBand(B);
}

void TQeReport::PrintDetailFooters(int Tag) {
    if (Tag == 0)
        return;
    for (tQeBand* B : FDetailFooterBands)
        if (B->Tag == Tag)
            PrintBand(B);
}

bool TQeReport::BandHasMore(tQeBand* Band) {
    bool Any = false;
    for (TQeVisual* C : Band->Children())
        if (auto* Ctl = dynamic_cast<tQeControl*>(C))
            Any = Ctl->HasMore() || Any;
    return Any;
}

// The rectangle a control of Band takes on the page, the band's own
// rectangle being R.
TRect TQeReport::ControlRect(TQeVisual& C, const TRect& R) const {
    TRect CR{ScaleX(C.Left), ScaleY(C.Top), ScaleX(C.Left + C.Width), ScaleY(C.Top + C.Height)};
    if (auto* L = dynamic_cast<TQeLabel*>(&C))
        L->AdjustPrintRect(CR);
    CR.Left += R.Left;
    CR.Right += R.Left;
    CR.Top += R.Top;
    CR.Bottom += R.Top;
    return CR;
}

TRect TQeReport::BandRect(const tQeBand& Band, int Top) const {
    return TRect{ScaleX(Band.Left) + LeftMarginPx(), Top, ScaleX(Band.Width) - RightMarginPx(),
                 Top + ScaleY(Band.Height) - 1};
}

namespace {

TRect Union(const TRect& A, const TRect& B) {
    return TRect{std::min(A.Left, B.Left), std::min(A.Top, B.Top), std::max(A.Right, B.Right),
                 std::max(A.Bottom, B.Bottom)};
}

}  // namespace

int TQeReport::BandRows(tQeBand* Band) {
    if (Band->ClipMode != cm_Expand)
        return ScaleY(Band->Height);
    // A band that grows to hold its controls takes the rows of its tallest
    // control, which then finds the room it needs on the page as a whole.
    // Its controls are measured once for the room and the drawing.
    FMeasured.Band = Band;
    FMeasured.Top = FCurY;
    FMeasured.Rects.clear();
    TRect R = BandRect(*Band, FCurY);
    for (TQeVisual* C : Band->Children())
        if (dynamic_cast<tQeControl*>(C)) {
            FMeasured.Rects.push_back(ControlRect(*C, R));
            if (const TRect U = Union(R, FMeasured.Rects.back()); !U.IsEmpty())
                R = U;
        }
    return R.Bottom + 1 - FCurY;
}

void TQeReport::DrawBand(tQeBand* Band) {
    // Measured for the room it takes, and nothing measured since: its
    // controls show the same row, only the band may have moved down.
    const bool Measured = FMeasured.Band == Band;
    const int Shift = FCurY - FMeasured.Top;
    FMeasured.Band = nullptr;
    std::size_t Next = 0;
    TRect R = BandRect(*Band, FCurY);
    if (Band->AltColor) {
        if (Band->FAltToggle)
            QePrinter().GetCanvas()->FillRect(R.ToQRect(), Band->Color);
        Band->FAltToggle = !Band->FAltToggle;
    }
    for (TQeVisual* C : Band->Children()) {
        auto* Ctl = dynamic_cast<tQeControl*>(C);
        if (!Ctl)
            continue;
        TRect CR;
        if (Measured && Next < FMeasured.Rects.size()) {
            CR = FMeasured.Rects[Next++];
            CR.Top += Shift;
            CR.Bottom += Shift;
        } else {
            CR = ControlRect(*C, R);
        }
        switch (Band->ClipMode) {
        case cm_Clip: {
            const TRect X{std::max(R.Left, CR.Left), std::max(R.Top, CR.Top), std::min(R.Right, CR.Right),
                          std::min(R.Bottom, CR.Bottom)};
            if (!X.IsEmpty())
                Ctl->Print(X);
            break;
        }
        case cm_Expand: {
            if (const TRect U = Union(R, CR); !U.IsEmpty())
                R = U;
            Ctl->Print(CR);
            break;
        }
        case cm_Overwrite: Ctl->Print(CR); break;
        }
    }
    FCurY = R.Bottom + 1;
}

bool TQeReport::FitsNoPage(const tQeBand& Band, int Rows) const {
    // Only a band that grows with what it holds: one drawn taller than a
    // page prints once, as it was drawn.
    return Band.ClipMode == cm_Expand && !FFirstPage && FPageBottom > FBodyTop && Rows > FPageBottom - FBodyTop;
}

// A band taller than a page goes on over as many pages as it needs, each
// with its footers and headers. Wrapped texts are parted between their
// lines, so that every line is printed whole on one page.
void TQeReport::DrawBandAcrossPages(tQeBand* Band, int Rows) {
    FMeasured.Band = nullptr;
    const bool Fill = Band->AltColor && Band->FAltToggle;
    if (Band->AltColor)
        Band->FAltToggle = !Band->FAltToggle;
    int Skip = 0;  // rows of the band printed on the pages before
    bool Fresh = FCurY == FBodyTop;  // nothing else on the page but its headers
    for (;;) {
        const int Top = FCurY - Skip;
        const TRect R = BandRect(*Band, Top);
        int Cut = FPageBottom;
        bool Overhang = false;
        if (Top + Rows > FPageBottom) {
            // The lowest row above the page's end that no line of any
            // wrapped text reaches across.
            for (int Above = INT_MAX; Cut != Above && Cut > FCurY;) {
                Above = Cut;
                for (TQeVisual* C : Band->Children())
                    if (auto* L = dynamic_cast<TQeLabel*>(C); L && L->WordWrap)
                        Cut = std::min(Cut, L->LineTopAt(ControlRect(*C, R), Cut));
            }
            if (Cut <= FCurY && Fresh) {
                // No such row on a whole page: each line that starts on
                // it is printed whole, reaching into the footers.
                Cut = FPageBottom;
                Overhang = true;
                if (Cut <= FCurY)
                    Cut = Top + Rows;
            }
        } else {
            Cut = Top + Rows;
        }
        if (Cut > FCurY) {
            if (Fill)
                QePrinter().GetCanvas()->FillRect(
                    TRect{R.Left, FCurY, R.Right, std::min(Cut, Top + Rows) - 1}.ToQRect(), Band->Color);
            for (TQeVisual* C : Band->Children()) {
                auto* Ctl = dynamic_cast<tQeControl*>(C);
                if (!Ctl)
                    continue;
                const TRect CR = ControlRect(*C, R);
                if (auto* L = dynamic_cast<TQeLabel*>(C); L && L->WordWrap) {
                    L->PrintLines(CR, FCurY, Cut, Overhang ? INT_MAX : Cut);
                } else if (CR.Top >= FCurY && CR.Top < Cut) {
                    const TRect X{CR.Left, CR.Top, CR.Right, std::min(CR.Bottom, Cut)};
                    if (!X.IsEmpty())
                        Ctl->Print(X);
                }
            }
            Skip += Cut - FCurY;
        }
        if (Top + Rows <= Cut) {
            FCurY = Top + Rows;
            return;
        }
        PrintPageFooters();
        StartPage();
        if (Band->BandType == qer_Detail)
            PrintDetailHeaders(Band->Tag);
        Fresh = true;
    }
}
