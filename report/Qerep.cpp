/*
 * Renders a report laid out as bands on a form into the pages of the shared printer returned by
 * QePrinter(). Controls on bands produce their text through GetPrintText and draw it on the
 * printer canvas. Data fields step through row values added by name, and detail links watch a
 * field so that group header and footer bands print when its value changes. BuildPages opens the
 * document, rewinds the fields and runs Generate, which orders the bands by Top, sorts them by
 * kind and prints them. PrintBand breaks pages by comparing the running FCurY with FPageBottom,
 * the space left above the page footers.
 */
#include "Qerep.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <algorithm>

// Printed by a data field that has no value for the current row and nothing to mirror.
QString NoValueText = QStringLiteral("~");

namespace {

// All drawing here goes to the canvas of the one shared printer.
QPainter& Canvas() { return *QePrinter().GetCanvas(); }

// Only a to z are raised, so names compare case-blind for ASCII letters while any other character
// must match exactly.
QString UpperAscii(const QString& S) {
    QString R = S;
    for (QChar& C : R)
        if (C >= QLatin1Char('a') && C <= QLatin1Char('z'))
            C = QChar(C.unicode() - 32);
    return R;
}

}  // namespace

// The sign of Height is dropped and the size is scaled into pixels. It is kept at least 1, so a
// zero or tiny height still gives a usable font.
QFont TQeFont::ToQFont(double Scale) const {
    QFont F(Name);
    F.setPixelSize(std::max(1, RoundEven((Height < 0 ? -Height : Height) * Scale)));
    F.setBold(Bold);
    F.setItalic(Italic);
    F.setUnderline(Underline);
    F.setStrikeOut(StrikeOut);
    return F;
}

// ---- placing -------------------------------------------------------------------

void TQeVisual::SetParent(TQeVisual* P, bool OnForm) {
    // The component is first taken out of its old parent's child list, so it is never listed
    // twice. It counts as on the form only when it has no parent.
    if (FParent) {
        auto& Siblings = FParent->FChildren;
        Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
    }
    FParent = P;
    FOnForm = OnForm && !P;
    if (P)
        P->FChildren.push_back(this);
}

// With ParentFont set, the font comes from the nearest parent, or from the form for a top-level
// component on it. Otherwise, or when neither exists, the component's own font is used.
const TQeFont& TQeVisual::FontInUse() const {
    if (ParentFont) {
        if (FParent)
            return FParent->FontInUse();
        if (FOnForm && Owner())
            return Owner()->Font;
    }
    return Font;
}

tQeBand::tQeBand(TReportForm* Owner) : TQeVisual(Owner) { Color = Qt::white; }

// Bands stand only at the top level: any parent throws, and the form flag is passed on.
void tQeBand::SetParent(TQeVisual* P, bool OnForm) {
    if (P)
        throw std::runtime_error("This component must be placed on a tForm.");
    TQeVisual::SetParent(nullptr, OnForm);
}

// A control goes only on a band. A null parent is accepted only to detach it, never to put it on
// the form, and a control is never marked as on the form.
void tQeControl::SetParent(TQeVisual* P, bool OnForm) {
    if ((P && !dynamic_cast<tQeBand*>(P)) || (!P && OnForm))
        throw std::runtime_error("This component must be placed on a tQeBand.");
    TQeVisual::SetParent(P, false);
}

// ---- text controls -------------------------------------------------------------

void tQeControl::Print(const TRect& R) {
    // Invisible controls draw nothing; the text is fetched once and passed to PrintOut.
    if (!visible)
        return;
    const QString Text = GetPrintText();
    PrintOut(R, Text);
}

TQeLabel::TQeLabel(TReportForm* Owner) : tQeControl(Owner) {
    AutoSize = true;
    Transparent = true;
    Color = Qt::white;
}

// The Text argument is not used, because DrawPrintText reads the text again. The background is
// filled only for an opaque label.
void TQeLabel::PrintOut(const TRect& R, const QString& /*Text*/) {
    QPainter& C = Canvas();
    if (!Transparent)
        C.fillRect(R.ToQRect(), Color);
    TRect Box = R;
    DrawPrintText(Box, false);
}

// Serves both measuring and drawing. When measuring, an empty text is measured as one blank, so an
// empty label still takes one line's height. The font is scaled by printer over screen pixels per
// inch.
void TQeLabel::DrawPrintText(TRect& R, bool Measure) {
    QString Text = GetPrintText();
    if (Measure && Text.isEmpty())
        Text = QStringLiteral(" ");
    const TQeFont& F = FontInUse();
    const QFont QF = F.ToQFont(double(QePrinter().PixelsPerInchY()) / ScreenPixelsPerInch());
    int Flags = Qt::AlignTop | Qt::TextExpandTabs;
    if (WordWrap)
        Flags |= Qt::TextWordWrap;
    if (Measure) {
        const QFontMetrics M(QF);
        // Unbounded height, as a measuring DrawText grows the rectangle.
        const QRect Limit(0, 0, WordWrap ? std::max(1, R.Width()) : 1 << 20, 1 << 20);
        // A wrapped label keeps the width it was given and only its height follows the text; an
        // unwrapped one takes the width of its text.
        const QRect B = M.boundingRect(Limit, Flags | Qt::AlignLeft, Text);
        R.Right = R.Left + (WordWrap ? R.Width() : B.width());
        R.Bottom = R.Top + B.height();
        return;
    }
    switch (Alignment) {
    case taRightJustify: Flags |= Qt::AlignRight; break;
    case taCenter: Flags |= Qt::AlignHCenter; break;
    default: Flags |= Qt::AlignLeft; break;
    }
    QPainter& C = Canvas();
    // The painter state is saved and restored so font, pen and clip don't reach later drawing; the
    // clip keeps the text inside R.
    C.save();
    C.setFont(QF);
    C.setPen(F.Color);
    C.setClipRect(R.ToQRect(), Qt::IntersectClip);
    C.drawText(R.ToQRect(), Flags, Text);
    C.restore();
}

// Only AutoSize labels change. The text is measured from the origin and the rectangle resized to
// it, keeping the left edge, or the right edge for right-justified text: R from 100 to 300 with a
// measured width of 80 becomes 220 to 300.
void TQeLabel::AdjustPrintRect(TRect& R) {
    if (!AutoSize)
        return;
    TRect M{0, 0, R.Width(), R.Height()};
    DrawPrintText(M, true);
    int Left = R.Left;
    if (Alignment == taRightJustify)
        Left += R.Width() - M.Right;
    R = TRect{Left, R.Top, Left + M.Right, R.Top + M.Bottom};
}

// ---- data fields ---------------------------------------------------------------

bool TQeField::HasMore() {
    // One value or none never asks for another row, as that value serves every row. Otherwise the
    // index moves on and stops at Count: with three values, calls from index 0 return true, true,
    // then false and stay false.
    const int Count = FValues.size();
    if (Count <= 1)
        return false;
    if (FIndex < Count)
        ++FIndex;
    return FIndex < Count;
}

// All trailing underscores go: "Total__" gives "Total".
QString TQeField::GetBaseName() const {
    QString Base = Name;
    while (Base.endsWith(QLatin1Char('_')))
        Base.chop(1);
    return Base;
}

// A name ending in an underscore borrows the field of its base name on the same form. The base has
// no trailing underscore, so mirroring never goes more than one step.
TQeField* TQeField::MirroredField() const {
    if (!Name.endsWith(QLatin1Char('_')) || !Owner())
        return nullptr;
    auto* F = dynamic_cast<TQeField*>(Owner()->FindComponent(GetBaseName()));
    return F == this ? nullptr : F;
}

// Past the last row a single value keeps printing, while several values print NoValueText. A field
// with no values of its own prints its mirror's text.
QString TQeField::GetPrintText() {
    const int Count = FValues.size();
    if (Count > 0) {
        if (FIndex < Count)
            return FValues[FIndex];
        return Count == 1 ? FValues[0] : NoValueText;
    }
    if (TQeField* F = MirroredField())
        return F->GetPrintText();
    return NoValueText;
}

// Looks one row ahead for GroupChanged. With no values and no mirror it returns Caption, where
// GetPrintText would give NoValueText.
QString TQeField::GetNextText() {
    const int Count = FValues.size();
    if (Count > 0) {
        if (FIndex + 1 < Count)
            return FValues[FIndex + 1];
        return Count == 1 ? FValues[0] : NoValueText;
    }
    if (TQeField* F = MirroredField())
        return F->GetNextText();
    return Caption;
}

// ---- system fields ---------------------------------------------------------------

TQeSysField::TQeSysField(TReportForm* Owner) : TQeLabel(Owner) {
    AutoSize = true;
    Color = Qt::white;
    Transparent = true;
    SetDataType(qer_Time);
}

// Setting the type also resets Caption to that type's placeholder.
void TQeSysField::SetDataType(tQeSysDataType Value) {
    DataType = Value;
    UpdateCaption();
}

void TQeSysField::UpdateCaption() {
    switch (DataType) {
    case qer_Time: Caption = QStringLiteral("#hh:mm:ss#"); break;
    case qer_Date: Caption = QStringLiteral("#tt.mm.jjjj#"); break;
    case qer_DateTime: Caption = QStringLiteral("#tt.mm.jjjj hh:mm:ss#"); break;
    case qer_PageNum: Caption = QStringLiteral("#Page#"); break;
    case qer_Counter: Caption = QStringLiteral("#Counter#"); break;
    case qer_Count: Caption = QStringLiteral("#Count#"); break;
    case qer_FormName: Caption = QLatin1Char('#') + (Owner() ? Owner()->Name : QString()) + QLatin1Char('#'); break;
    }
}

// Counts the rows of its band for the counter, but never asks for another row itself, so it never
// keeps a detail band repeating.
bool TQeSysField::HasMore() {
    ++FCounter;
    return false;
}

// The clock is read on each call, so every drawing shows the time it was drawn. The counter shows
// FCounter plus one, so it prints 1 before any row has advanced.
QString TQeSysField::GetPrintText() {
    const QLocale L = QLocale::system();
    const QDateTime Now = QDateTime::currentDateTime();
    const QString Time = L.toString(Now.time(), QStringLiteral("HH:mm:ss"));
    switch (DataType) {
    case qer_Time: return Time;
    case qer_Date: return L.toString(Now.date(), QLocale::ShortFormat);
    case qer_DateTime: return L.toString(Now.date(), QLocale::ShortFormat) + QLatin1Char(' ') + Time;
    case qer_PageNum: return QString::number(QePrinter().GetPageNumber());
    case qer_Counter: return QString::number(FCounter + 1);
    case qer_Count: return QStringLiteral("E");
    case qer_FormName: return Owner() ? Owner()->Name : QString();
    }
    return QString();
}

// ---- detail links ----------------------------------------------------------------

void TQeDetailLink::SetGroupBand(tQeBand* Band) {
    // A null band is ignored. Otherwise the band gets a pointer back to this link, which is how
    // PrintBand finds it.
    if (!Band)
        return;
    GroupBand = Band;
    Band->FDetailLink = this;
}

// Before drawing (After false), the current value is compared with the last one seen and then
// stored; after drawing, the last value is compared with the next row's. With values A, A, B: row
// one changes from empty to A, so the header prints. After row two the next value B ends the
// group, so the footer prints. Row three changes to B, and after it the next text is NoValueText,
// so the last group ends too.
bool TQeDetailLink::GroupChanged(bool After) {
    if (!DataSource)
        return false;
    if (After) {
        // No group ends before a group value has been seen.
        if (FLastValue.isEmpty())
            return false;
        return FLastValue != DataSource->GetNextText();
    }
    const QString Current = DataSource->GetPrintText();
    bool Changed = false;
    // Two empty values are not a change, so a field that stays empty never starts a group.
    if (!FLastValue.isEmpty() || !Current.isEmpty())
        Changed = FLastValue != Current;
    FLastValue = Current;
    return Changed;
}

// ---- form ------------------------------------------------------------------------

TQeComponent* TReportForm::FindComponent(const QString& CompName) const {
    // Returns the first component whose name matches, ignoring ASCII case; an empty name matches
    // nothing.
    if (CompName.isEmpty())
        return nullptr;
    const QString Wanted = UpperAscii(CompName);
    for (const auto& C : FComponents)
        if (UpperAscii(C->Name) == Wanted)
            return C.get();
    return nullptr;
}

// When a form holds several reports, the last one in its component list is returned.
TQeReport* FindReport(const TReportForm& Form) {
    TQeReport* Result = nullptr;
    for (const auto& C : Form.Components())
        if (auto* R = dynamic_cast<TQeReport*>(C.get()))
            Result = R;
    return Result;
}

// Each band goes before the first band lying lower, so bands with equal Top keep the order they
// were added in.
void tBandList::AddSorted(tQeBand* Band) {
    auto It = std::find_if(FItems.begin(), FItems.end(), [&](tQeBand* B) { return B->Top > Band->Top; });
    FItems.insert(It, Band);
}

// ---- report: settings and fields -------------------------------------------------

void TQeReport::SetOrientation(TPrinterOrientation Value) {
    if (Value == Orientation)
        return;
    Orientation = Value;
    QePrinter().SetOrientation(Value);
}

void TQeReport::SetPapersize(tPapersize Value) {
    if (Value == Papersize)
        return;
    Papersize = Value;
    QePrinter().SetPaperSize(Value);
}

// A margin outside zero to just under the paper width in millimetres is ignored and the old margin
// kept.
void TQeReport::SetLeftMarginMM(int Value) {
    if (Value >= 0 && Value < PaperMM(Papersize).Width)
        LeftMarginMM = Value;
}

void TQeReport::SetRightMarginMM(int Value) {
    if (Value >= 0 && Value < PaperMM(Papersize).Width)
        RightMarginMM = Value;
}

// The value becomes one more row of the first data field matching the name, ignoring ASCII case;
// names that match no field are ignored.
void TQeReport::AddFieldValue(const QString& FieldName, const QString& Value) {
    if (!Owner())
        return;
    const QString Wanted = UpperAscii(FieldName);
    for (const auto& C : Owner()->Components()) {
        auto* F = dynamic_cast<TQeField*>(C.get());
        if (F && UpperAscii(F->Name) == Wanted) {
            F->FValues.append(Value);
            return;
        }
    }
}

// Rewinds every field so that a new rendering starts again at its first row.
void TQeReport::ResetFields() {
    if (!Owner())
        return;
    for (const auto& C : Owner()->Components())
        if (auto* F = dynamic_cast<TQeField*>(C.get()))
            F->ResetIndex();
}

// ---- band engine -----------------------------------------------------------------

int TQeReport::ScaleX(int V) const {
    // Turns screen pixels into printer pixels. The product is taken in 64 bits so that a large
    // value times the printer resolution cannot overflow int. At 600 printer and 96 screen pixels
    // per inch, 96 becomes about 600.
    return RoundEven(double(std::int64_t(QePrinter().PixelsPerInchX()) * V) / ScreenPixelsPerInch() + 0.5);
}

int TQeReport::ScaleY(int V) const {
    return RoundEven(double(std::int64_t(QePrinter().PixelsPerInchY()) * V) / ScreenPixelsPerInch() + 0.5);
}

// Millimetres become printer pixels at 25.4 per inch, less the printer's X offset: 20 mm at 600
// pixels per inch is about 472.4 before rounding and the offset.
int TQeReport::LeftMarginPx() const {
    return RoundEven(double(QePrinter().PixelsPerInchX() * LeftMarginMM) / 25.4 + 0.5) - QePrinter().OffsetX();
}

int TQeReport::RightMarginPx() const {
    return RoundEven(double(QePrinter().PixelsPerInchX() * RightMarginMM) / 25.4 + 0.5);
}

// The printer is set to preview into Pages and given paper and orientation before BeginDoc, so the
// document opens with them.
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

// Bands are gathered in order of Top and sorted by kind. A detail header takes its position plus
// one as Tag, and a detail right below a header shares that Tag, while other details start a group
// of their own. A detail footer right below a detail takes that detail's Tag. The plus one keeps
// Tag 0 free for details without headers or footers: header, detail and footer at positions 0 to 2
// all get Tag 1.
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
        // A new-page band goes with the details, so the break happens at its place among them.
        case qer_NewPage: FDetailBands.push_back(B); break;
        case qer_GroupHeader:
        // Group bands print only through a detail link.
        case qer_GroupFooter: break;
        }
        Previous = B;
    }
    // The page footers' space is kept free at the foot of every page.
    FPageBottom = QePrinter().GetPageHeight();
    for (tQeBand* B : FPageFooterBands)
        FPageBottom -= ScaleY(B->Height);
    // A position far below any page makes the first band start a page. StartPage adds no page the
    // first time, as BeginDoc opened one.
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
    // The last page gets its footers too.
    PrintPageFooters();
}

void TQeReport::PrintBand(tQeBand* Band) {
    // A new-page band only prints the footers. That leaves FCurY below FPageBottom, so the next
    // band starts a page.
    if (Band->BandType == qer_NewPage) {
        PrintPageFooters();
        return;
    }
    // FPrinting stops a band from printing again inside its own printing, for instance through
    // headers or group bands that lead back to it. The guard clears it however the call ends.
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
        // A band that would reach into the footer space closes the page and opens the next. A
        // detail band then repeats its detail headers and its group header, so the group goes on
        // under a heading.
        if (FCurY + ScaleY(Band->Height) > FPageBottom) {
            PrintPageFooters();
            StartPage();
            if (Band->BandType == qer_Detail) {
                PrintDetailHeaders(Band->Tag);
                if (Link) {
                    // Called to store the current value, so the check below finds no change and
                    // the group header isn't printed twice.
                    Link->GroupChanged(false);
                    if (Link->GroupHeader)
                        PrintBand(Link->GroupHeader);
                }
            }
        }
        if (Link && Link->GroupChanged(false) && Link->GroupHeader)
            PrintBand(Link->GroupHeader);
        DrawBand(Band);
        if (Link && Link->GroupChanged(true) && Link->GroupFooter)
            PrintBand(Link->GroupFooter);
        // Only detail bands repeat, and only while a control on them has another row.
        More = Band->BandType == qer_Detail && BandHasMore(Band);
    } while (More);
}

void TQeReport::PrintPageFooters() {
    // Footers are drawn from FPageBottom down, in the space kept for them.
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
}

void TQeReport::PrintDetailHeaders(int Tag) {
    // Tag 0 marks a band without detail headers or footers.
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

// Every control's HasMore runs: the call stands before the ||, so it is not skipped once a control
// has answered true, and all fields on the band move to the next row together.
bool TQeReport::BandHasMore(tQeBand* Band) {
    bool Any = false;
    for (TQeVisual* C : Band->Children())
        if (auto* Ctl = dynamic_cast<tQeControl*>(C))
            Any = Ctl->HasMore() || Any;
    return Any;
}

void TQeReport::DrawBand(tQeBand* Band) {
    // The band runs from its scaled Left plus the left margin to its scaled Width less the right
    // margin, and its Bottom is inclusive.
    TRect R{ScaleX(Band->Left) + LeftMarginPx(), FCurY, ScaleX(Band->Width) - RightMarginPx(),
            FCurY + ScaleY(Band->Height) - 1};
    // With AltColor, the band is filled only on draws where FAltToggle is set, and the toggle
    // flips on each draw, so rows are shaded in turn.
    if (Band->AltColor) {
        if (Band->FAltToggle)
            QePrinter().GetCanvas()->fillRect(R.ToQRect(), Band->Color);
        Band->FAltToggle = !Band->FAltToggle;
    }
    for (TQeVisual* C : Band->Children()) {
        auto* Ctl = dynamic_cast<tQeControl*>(C);
        if (!Ctl)
            continue;
        // Control edges are scaled from positions relative to the band. Labels may then resize to
        // their text before the rectangle is moved onto the band.
        TRect CR{ScaleX(C->Left), ScaleY(C->Top), ScaleX(C->Left + C->Width), ScaleY(C->Top + C->Height)};
        if (auto* L = dynamic_cast<TQeLabel*>(C))
            L->AdjustPrintRect(CR);
        CR.Left += R.Left;
        CR.Right += R.Left;
        CR.Top += R.Top;
        CR.Bottom += R.Top;
        switch (Band->ClipMode) {
        // Clip draws only the part inside the band and skips a control lying wholly outside it.
        case cm_Clip: {
            const TRect X{std::max(R.Left, CR.Left), std::max(R.Top, CR.Top), std::min(R.Right, CR.Right),
                          std::min(R.Bottom, CR.Bottom)};
            if (!X.IsEmpty())
                Ctl->Print(X);
            break;
        }
        // Expand grows the band to cover the control, so FCurY ends below it and the next band
        // does not overlap it.
        case cm_Expand: {
            const TRect U{std::min(R.Left, CR.Left), std::min(R.Top, CR.Top), std::max(R.Right, CR.Right),
                          std::max(R.Bottom, CR.Bottom)};
            if (!U.IsEmpty())
                R = U;
            Ctl->Print(CR);
            break;
        }
        case cm_Overwrite: Ctl->Print(CR); break;
        }
    }
    // Since Bottom is inclusive, the next band starts on the line just below.
    FCurY = R.Bottom + 1;
}
