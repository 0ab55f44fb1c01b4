/*
 * Report components that hand their text to the shared printer's page canvas as TPageText items.
 * Word-wrapped labels split their text into lines themselves, caching the split for the last text
 * and width and the measures of the last print font. A label can be measured, drawn whole, or
 * drawn only for the lines inside a span of y positions through PrintLines, and LineTopAt finds
 * where a line starts. Data fields step through row values added by name, system fields print
 * clock, page and counter values, and detail links report group changes. The report part keeps
 * paper settings and margins, adds row values to fields and scales to printer pixels.
 */
#include "ReportComponents.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>

// Printed by a data field that has no value for the current row and nothing to mirror.
QString NoValueText = QStringLiteral("~");

namespace {

TPageCanvas& Canvas() { return *QePrinter().GetCanvas(); }

// Only a to z change, so any other character must match exactly.
char16_t UpperAscii(char16_t C) { return C >= u'a' && C <= u'z' ? char16_t(C - 32) : C; }

// Names equal once their ASCII letters are upper case. Compared in place:
// every row of a report's fields is added by name.
bool SameName(const QString& A, const QString& B) {
    // Names of different lengths never match, and equal lengths are compared character by
    // character without making a copy.
    if (A.size() != B.size())
        return false;
    for (qsizetype I = 0; I < A.size(); ++I)
        if (UpperAscii(A[I].unicode()) != UpperAscii(B[I].unicode()))
            return false;
    return true;
}

}  // namespace

// The sign of Height is dropped and the size is scaled into pixels, kept at least 1.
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
    // The old parent no longer lists the component, and only a parentless component can count as
    // on the form.
    if (FParent) {
        auto& Siblings = FParent->FChildren;
        Siblings.erase(std::remove(Siblings.begin(), Siblings.end(), this), Siblings.end());
    }
    FParent = P;
    FOnForm = OnForm && !P;
    if (P)
        P->FChildren.push_back(this);
}

// ParentFont takes the parent's font, or the form's font for a top-level component on it, and
// otherwise falls back to the component's own.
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

// Bands stand only at the top level; any parent throws.
void tQeBand::SetParent(TQeVisual* P, bool OnForm) {
    if (P)
        throw std::runtime_error("This component must be placed on a tForm.");
    TQeVisual::SetParent(nullptr, OnForm);
}

// Controls go only on bands. A null parent only detaches a control, which is never marked as on
// the form.
void tQeControl::SetParent(TQeVisual* P, bool OnForm) {
    if ((P && !dynamic_cast<tQeBand*>(P)) || (!P && OnForm))
        throw std::runtime_error("This component must be placed on a tQeBand.");
    TQeVisual::SetParent(P, false);
}

// ---- text controls -------------------------------------------------------------

void tQeControl::Print(const TRect& R) {
    // Invisible controls draw nothing.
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

// The background is filled only inside the vertical window that PrintLines sets, so a partial
// print shades just its own part. PrintLines resets the window to INT_MIN and INT_MAX when it
// ends, so later prints fill all of R.
void TQeLabel::PrintOut(const TRect& R, const QString& /*Text*/) {
    if (!Transparent) {
        const TRect Shown{R.Left, std::max(R.Top, FLinesFrom), R.Right, std::min(R.Bottom, FLinesTo)};
        if (!Shown.IsEmpty())
            Canvas().FillRect(Shown.ToQRect(), Color);
    }
    TRect Box = R;
    DrawPrintText(Box, false);
}

void TQeLabel::DrawPrintText(TRect& R, bool Measure) {
    QString Text = GetPrintText();
    if (Measure && Text.isEmpty())
        Text = QStringLiteral(" ");
    const TQeFont& F = FontInUse();
    // QF refers to the label's cached print font and stays valid until PrintFont builds another.
    const QFont& QF = PrintFont(F, double(QePrinter().PixelsPerInchY()) / ScreenPixelsPerInch());
    const int Flags = Qt::AlignTop | Qt::TextExpandTabs;
    if (WordWrap) {
        // Each line is a text of its own: a line of plain letters is kept as
        // it was asked for, where a wrapped text is laid out when recorded.
        const TWrapped& W = Wrapped(Text, QF, R.Width());
        const qsizetype N = W.Lines.size();
        if (Measure) {
            // The measured height is one line spacing for each line but the last, plus the last
            // line's own height: three lines at spacing 20 with a last height of 18 give 58. The
            // width is kept.
            R.Bottom = R.Top + FFacts.LineSpacing * int(N - 1) + W.LastHeight;
            return;
        }
        const int Align = AlignmentFlag();
        for (qsizetype I = 0; I < N; ++I) {
            const int Top = R.Top + FFacts.LineSpacing * int(I);
            const int Height = I + 1 < N ? FFacts.LineSpacing : W.LastHeight;
            if (Top >= R.Bottom || Top >= FLinesTo || Top + Height > FLinesBottom)
                break;
            if (Top < FLinesFrom)
                continue;
            // The last visible line is cut at R.Bottom.
            const int Bottom = std::min(R.Bottom, Top + Height);
            Canvas().Draw(TPageText{QRect(R.Left, Top, R.Width(), Bottom - Top), QF, F.Color, W.Lines[I],
                                    Flags | Align});
        }
        return;
    }
    if (Measure) {
        const QFontMetrics M(QF);
        // Unbounded, as a measuring DrawText grows the rectangle.
        const QRect B = M.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Flags | Qt::AlignLeft, Text);
        // An unwrapped label takes the width and height of its text.
        R.Right = R.Left + B.width();
        R.Bottom = R.Top + B.height();
        return;
    }
    // The whole text goes as one item, aligned within R.
    Canvas().Draw(TPageText{R.ToQRect(), QF, F.Color, Text, Flags | AlignmentFlag()});
}

// From and To bound the tops of the lines drawn, and Bottom bounds their bottoms. The guard
// restores the full window even if Print throws.
void TQeLabel::PrintLines(const TRect& R, int From, int To, int Bottom) {
    FLinesFrom = From;
    FLinesTo = To;
    FLinesBottom = Bottom;
    struct TReset {
        TQeLabel* L;
        ~TReset() { L->FLinesFrom = INT_MIN, L->FLinesTo = L->FLinesBottom = INT_MAX; }
    } Reset{this};
    Print(R);
}

// Returns Y unchanged for unwrapped labels and for Y at or outside R's top and bottom. Otherwise a
// Y inside a line moves up to that line's top. With R.Top 100, spacing 20 and three lines, the
// last 18 high: Y 125 gives 120, Y 145 gives 140, and Y 159 lies below the last line and stays.
int TQeLabel::LineTopAt(const TRect& R, int Y) {
    if (!WordWrap || Y <= R.Top || Y >= R.Bottom)
        return Y;
    TRect M = R;
    // Measuring fills FWrap with this text's lines at R's width.
    DrawPrintText(M, true);
    // At least 1, so a zero spacing cannot divide by zero.
    const int Spacing = std::max(1, FFacts.LineSpacing);
    const int Line = (Y - R.Top) / Spacing;
    const int Top = R.Top + Line * Spacing;
    // Y falls between two lines, or within the last.
    const int LineCount = int(FWrap.Lines.size());
    const int Bottom = Line + 1 < LineCount ? Top + Spacing : Top + FWrap.LastHeight;
    if (Line >= LineCount || Y >= Bottom)
        return Y;
    return Top == Y ? Y : Top;
}

// Any alignment but right or centre is left.
int TQeLabel::AlignmentFlag() const {
    switch (Alignment) {
    case taRightJustify: return Qt::AlignRight;
    case taCenter: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;
    }
}

namespace {

// Printable ASCII only. A tab, carriage return or line feed makes a line not plain, and an empty
// text counts as plain.
bool IsAsciiLine(const QString& Text) {
    for (const QChar C : Text)
        if (C.unicode() < 0x20 || C.unicode() > 0x7E)
            return false;
    return true;
}

// The height a line of Text takes, measured as drawn text measures it.
int LineHeight(const QFont& Font, const QString& Text) {
    // The huge limit keeps the text on one line while it is measured.
    const QRect Limit(0, 0, 1 << 20, 1 << 20);
    return QFontMetrics(Font).boundingRect(Limit, Qt::AlignTop | Qt::AlignLeft | Qt::TextExpandTabs, Text).height();
}

}  // namespace

// The same text and width return the cached split. The result refers to a member, which changes on
// the next call with a different text or width.
const TQeLabel::TWrapped& TQeLabel::Wrapped(const QString& Text, const QFont& Font, int Width) {
    if (!FFacts.Known) {
        // Every row of a report is measured: what does not depend on its
        // letters is measured once for the font.
        const QFontMetricsF M(Font);
        // The widest printable ASCII advance bounds the width of any plain line.
        FFacts.WidestAscii = 0;
        for (char16_t C = 0x20; C <= 0x7E; ++C)
            FFacts.WidestAscii = std::max(FFacts.WidestAscii, M.horizontalAdvance(QChar(C)));
        FFacts.LineSpacing = QFontMetrics(Font).lineSpacing();
        FFacts.AsciiHeight = LineHeight(Font, QStringLiteral(" "));
        FFacts.Known = true;
    }
    // PrintFont sets FWrapWidth to -1 on a font change, so a new font never reuses old lines.
    if (Width == FWrapWidth && Text == FWrap.Text)
        return FWrap;
    FWrap.Text = Text;
    FWrapWidth = Width;
    FWrap.Lines.clear();
    const bool Ascii = IsAsciiLine(Text);
    // A line of plain letters that fits as wide as the widest of them fits
    // whatever they are: the rows of a report nearly all do.
    if ((Ascii && Text.size() * FFacts.WidestAscii <= Width) ||
        (!Text.contains(QLatin1Char('\n')) && !Text.contains(QLatin1Char('\r')) &&
         QFontMetricsF(Font).horizontalAdvance(Text) <= Width)) {
        // A plain text of 10 letters whose widest letter is 7.5 pixels fits a width of 80 as one
        // line without being measured. A text without line breaks that measures within the width
        // is also one line.
        FWrap.Lines.append(Text);
    } else {
        // A line feed starts a new line and a carriage return is a blank, as
        // drawn text takes them.
        QString Laid = Text;
        Laid.replace(QLatin1Char('\r'), QLatin1Char(' '));
        Laid.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout Layout(Laid, Font);
        QTextOption Option;
        // Between words where it can, and inside a word longer than the box,
        // so that no letter runs past its edge and is cut off.
        Option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        Layout.setTextOption(Option);
        Layout.beginLayout();
        for (QTextLine Line = Layout.createLine(); Line.isValid(); Line = Layout.createLine()) {
            // At least 1, so a zero or negative width still lays out lines.
            Line.setLineWidth(std::max(1, Width));
            QString LineText = Laid.mid(Line.textStart(), Line.textLength());
            // The separator that ends a line isn't drawn.
            if (LineText.endsWith(QChar::LineSeparator))
                LineText.chop(1);
            FWrap.Lines.append(LineText);
        }
        Layout.endLayout();
        // A layout with no lines still gives one empty line, so the last line used below always
        // exists.
        if (FWrap.Lines.isEmpty())
            FWrap.Lines.append(QString());
    }
    const QString& Last = FWrap.Lines.back();
    const bool LastAscii = FWrap.Lines.size() == 1 ? Ascii : IsAsciiLine(Last);
    // A plain last line uses the height of a blank, measured once; any other last line is
    // measured.
    FWrap.LastHeight = LastAscii ? FFacts.AsciiHeight : LineHeight(Font, Last);
    return FWrap;
}

// The font is rebuilt only when the scale or the font changes. The line split and the font
// measures depend on it, so both are invalidated at that point.
const QFont& TQeLabel::PrintFont(const TQeFont& F, double Scale) {
    if (FPrintFontScale != Scale || !(FPrintFontOf == F)) {
        FPrintFont = F.ToQFont(Scale);
        FPrintFontOf = F;
        FPrintFontScale = Scale;
        FWrapWidth = -1;
        FFacts.Known = false;
    }
    return FPrintFont;
}

// Only AutoSize labels change. Right-justified ones keep their right edge: 100 to 300 with a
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
    // One value or none serves every row. Otherwise the index moves on and stops at Count,
    // returning true while a row remains.
    const int Count = FValues.size();
    if (Count <= 1)
        return false;
    if (FIndex < Count)
        ++FIndex;
    return FIndex < Count;
}

QString TQeField::GetBaseName() const {
    QString Base = Name;
    while (Base.endsWith(QLatin1Char('_')))
        Base.chop(1);
    return Base;
}

// An underscore-suffixed name borrows the field of its base name. The base ends without an
// underscore, so mirroring stops after one step.
TQeField* TQeField::MirroredField() const {
    if (!Name.endsWith(QLatin1Char('_')) || !Owner())
        return nullptr;
    auto* F = dynamic_cast<TQeField*>(Owner()->FindComponent(GetBaseName()));
    return F == this ? nullptr : F;
}

// Past the end, a single value repeats and several values give NoValueText.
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

// Looks one row ahead. With no values and no mirror it returns Caption, not NoValueText.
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

// Counts rows for the counter without ever asking for another row.
bool TQeSysField::HasMore() {
    ++FCounter;
    return false;
}

// The clock is read on each call, so each drawing shows its own time. The counter prints FCounter
// plus one.
QString TQeSysField::GetPrintText() {
    const QLocale L = QLocale::system();
    const QDateTime Now = QDateTime::currentDateTime();
    const QString Time = L.toString(Now.time(), QLocale::LongFormat);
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
    // A null band is ignored; otherwise the band keeps a pointer back to its link.
    if (!Band)
        return;
    GroupBand = Band;
    Band->FDetailLink = this;
}

// Before drawing, the current value is compared with the last one and stored. After drawing, the
// last value is compared with the next row's, so a footer prints after a group's last row. This
// includes the final row when there are several rows, since its next text is NoValueText.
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
    // Two empty values are not a change.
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
    for (const auto& C : FComponents)
        if (SameName(C->Name, CompName))
            return C.get();
    return nullptr;
}

// The last report on the form is returned.
TQeReport* FindReport(const TReportForm& Form) {
    TQeReport* Result = nullptr;
    for (const auto& C : Form.Components())
        if (auto* R = dynamic_cast<TQeReport*>(C.get()))
            Result = R;
    return Result;
}

// Bands with equal Top keep the order they were added in.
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

// Margins outside zero to under the paper width in millimetres are ignored.
void TQeReport::SetLeftMarginMM(int Value) {
    if (Value >= 0 && Value < PaperMM(Papersize).Width)
        LeftMarginMM = Value;
}

void TQeReport::SetRightMarginMM(int Value) {
    if (Value >= 0 && Value < PaperMM(Papersize).Width)
        RightMarginMM = Value;
}

// A name that matches a component that is not a field is passed over and the search goes on. Names
// that match no field are ignored.
void TQeReport::AddFieldValue(const QString& FieldName, const QString& Value) {
    if (!Owner())
        return;
    for (const auto& C : Owner()->Components()) {
        if (!SameName(C->Name, FieldName))
            continue;
        if (auto* F = dynamic_cast<TQeField*>(C.get())) {
            F->FValues.append(Value);
            return;
        }
    }
}

// Rewinds every field before a rendering.
void TQeReport::ResetFields() {
    if (!Owner())
        return;
    for (const auto& C : Owner()->Components())
        if (auto* F = dynamic_cast<TQeField*>(C.get()))
            F->ResetIndex();
}

// ---- band engine -----------------------------------------------------------------

int TQeReport::ScaleX(int V) const {
    // The 64-bit product keeps the multiplication from overflowing int. At 600 printer and 96
    // screen pixels per inch, 96 becomes about 600.
    return RoundEven(double(std::int64_t(QePrinter().PixelsPerInchX()) * V) / ScreenPixelsPerInch() + 0.5);
}

int TQeReport::ScaleY(int V) const {
    return RoundEven(double(std::int64_t(QePrinter().PixelsPerInchY()) * V) / ScreenPixelsPerInch() + 0.5);
}

// Millimetres become printer pixels at 25.4 per inch, less the printer's X offset.
int TQeReport::LeftMarginPx() const {
    return RoundEven(double(QePrinter().PixelsPerInchX() * LeftMarginMM) / 25.4 + 0.5) - QePrinter().OffsetX();
}

int TQeReport::RightMarginPx() const {
    return RoundEven(double(QePrinter().PixelsPerInchX() * RightMarginMM) / 25.4 + 0.5);
}
