// The print engine's drawing half: a spooled page drawn on any painter at the
// device's resolution, and printing a range of pages on the printer.
#include "PrintEngine.h"

#include "charset/SystemCharset.h"

#include "ui/UiServices.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QWidget>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// The byte that opens a two-byte style code inside a field: ESC followed by a letter or digit that
// changes the font or colour of the text after it.
constexpr uint8_t Esc = 27;

// Device positions are kept well inside an int, whatever the page values.
int ClampToDevice(int64_t V) { return int(std::clamp<int64_t>(V, -(int64_t(1) << 30), int64_t(1) << 30)); }

// A font whose cell (ascent + descent) is Cell device units high: the line
// heights were laid out for cell heights, and a font sized by its em would
// reach into the line below.
QFont DeviceFont(const TFontSpec& Source, int Cell, QPaintDevice* Device) {
    QFont F(Source.Name);
    F.setBold(Source.Bold);
    F.setItalic(Source.Italic);
    F.setStrikeOut(false);
    // The pixel size must be positive; callers clamp too, but the font is only sized here.
    Cell = std::clamp(Cell, 1, 100000);
    F.setPixelSize(Cell);
    // Measured on the target device, since metrics and hinting differ between screen and printer.
    const qreal Measured = QFontMetricsF(F, Device).height();
    if (Measured > Cell)
        F.setPixelSize(std::max(1, int(std::floor(qreal(Cell) * Cell / Measured))));
    return F;
}

}  // namespace

// ---- scaling -------------------------------------------------------------------

int TTwReport::ScaleToDeviceX(int64_t V) const {
    // A scale of 10 means 100 pixels per inch, one device unit per hundredth, so only the offset
    // applies.
    if (FScale.x() == 10)
        return ClampToDevice(V - FOffset.x());
    // V is in hundredths, so pixels are V * (ppi / 10) / 10, rounded. For example, at 600 dpi
    // (scale 60), V = 100 gives (6000 + 5) / 10 = 600, before the offset.
    return ClampToDevice((V * FScale.x() + 5) / 10 - FOffset.x());
}

int TTwReport::ScaleToDeviceY(int64_t V) const {
    if (FScale.y() == 10)
        return ClampToDevice(V - FOffset.y());
    return ClampToDevice((V * FScale.y() + 5) / 10 - FOffset.y());
}

// W is in thousandths of an inch, so pixels are scale * W / 100 and never less than 1. For
// example, a scale of 60 and W = 10 give (600 + 5) / 100 = 6 pixels.
int TTwReport::RulePenWidth(int W) const {
    return ClampToDevice(std::max<int64_t>(1, (int64_t(FScale.x()) * W + 5) / 100));
}

// Turns every width of -1 into a real width, so later calls find nothing left to share.
void TTwReport::ResolveStarWidths() {
    for (TPrintLayout& L : Layouts) {
        // The usable width between the margins, less every fixed column; it goes negative when the
        // fixed columns exceed it.
        int64_t Free = int64_t(PageWidth - RightMargin) - LeftMargin;
        int Shares = 0;
        for (int I = 0; I < L.ColumnCount; ++I) {
            if (L.Columns[size_t(I)].Width == -1)
                ++Shares;
            else
                Free -= L.Columns[size_t(I)].Width;
        }
        for (int I = 0; I < L.ColumnCount && Shares > 0; ++I) {
            TPrintColumn& Col = L.Columns[size_t(I)];
            if (Col.Width != -1)
                continue;
            // Each share takes the remaining width divided by the remaining shares, so the
            // rounding remainder falls to the last share. For example, 400 over three shares gives
            // 133, 133 and 134.
            const int64_t Share = Free / Shares;
            // With at most 50 columns, widths bounded to a 64th of the int range keep their sums
            // within int.
            Col.Width = int(std::clamp<int64_t>(Share, INT_MIN / 64, INT_MAX / 64));
            Free -= Share;
            --Shares;
        }
    }
}

// The font number is 1-based here; GetFont throws std::out_of_range for a number outside the list.
int TTwReport::TextWidth(int FontNumber, QByteArrayView Text) const {
    const TFontSpec& Source = Fonts->GetFont(FontNumber - 1);
    const QString Decoded = charset::Decode(std::string_view(Text.data(), size_t(Text.size())));
    // Hinting makes small cells a little wider than their share: measured at
    // a printer's resolution and at the coarsest one, the wider counts.
    qreal Widest = 0;
    // Scale 60 stands for a 600 dpi printer and 10 for a 100 dpi device.
    for (const int Scale : {60, 10}) {
        // The cell in device pixels. For example, a height of 12 at scale 60 gives (720 + 5) / 10
        // = 72.
        const int64_t Cell = (int64_t(Scale) * std::abs(int64_t(Source.Height())) + 5) / 10;
        const QFont F = DeviceFont(Source, int(std::clamp<int64_t>(Cell, 1, 100000)), nullptr);
        // Pixels back to hundredths: at scale 60, every 6 pixels are one hundredth.
        Widest = std::max(Widest, QFontMetricsF(F).horizontalAdvance(Decoded) * 10 / Scale);
    }
    // Rounded up so that a column sized by it never clips the text; the cap matches the width
    // bound in ResolveStarWidths.
    return int(std::min<qreal>(std::ceil(Widest), INT_MAX / 64));
}

// ---- drawing -------------------------------------------------------------------

void TTwReport::DrawPage(QPainter& Canvas, const QPoint& Offset, const QPoint& Scale) {
    FOffset = Offset;
    FScale = Scale;
    Canvas.setPen(QPen(Qt::black, 1));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.setBackgroundMode(Qt::TransparentMode);
    // The shares of "*" columns are fixed by the first page drawn.
    ResolveStarWidths();
    // No page is loaded, so there is nothing to draw; the star widths are still resolved.
    if (PageNumber == 0)
        return;

    const std::vector<uint8_t>& B = PageBuffer;
    const size_t End = B.size();
    int64_t Y = TopMargin;
    size_t P = 2;  // after the page start
    while (P < End) {
        // An 'A' record moves the position: two bytes, low byte first, read as a signed value
        // measured from the top of the paper.
        if (B[P] == 'A') {
            if (P + 2 >= End)
                break;
            // For example, bytes 0x2C and 0x01 give 300, which is three inches down.
            Y = int16_t(uint16_t(B[P + 1] | (B[P + 2] << 8)));
            P += 3;
            continue;
        }
        const bool IsRule = B[P] == 'U';
        if (IsRule)
            ++P;
        if (P >= End)
            break;
        // Each line or rule record carries its layout number, 1 to 32, then a body that ends at a
        // NUL.
        const int L = B[P++];
        // The record's own NUL ends it, whatever it holds.
        const size_t Start = P;
        while (P < End && B[P] != 0)
            ++P;
        if (P >= End)
            break;  // cut off: nothing trustworthy follows
        const QByteArrayView Body(reinterpret_cast<const char*>(B.data() + Start), qsizetype(P - Start));
        ++P;
        // A skipped record does not advance Y.
        if (L < 1 || L > MaxLayouts)
            continue;  // no layout of ours: not a record we wrote
        const TPrintLayout& Lay = Layouts[size_t(L - 1)];
        // A rule takes one hundredth of height; a text line takes its layout's height.
        const int64_t H = IsRule ? 1 : Lay.Height;
        const int64_t Bottom = Y + H - 1;
        if (IsRule) {
            // The first two body bytes are the first and last column, 1-based. A shorter body
            // draws nothing, yet Y still moves down by one.
            if (Body.size() >= 2) {
                const int First = uint8_t(Body[0]);
                const int Last = uint8_t(Body[1]);
                QPen Pen(Qt::black, RulePenWidth(Lay.PenWidth));
                Pen.setCapStyle(Qt::FlatCap);
                Canvas.setPen(Pen);
                int64_t X = LeftMargin;
                for (int I = 1; I <= Lay.ColumnCount; ++I) {
                    const TPrintColumn& Col = Lay.Columns[size_t(I - 1)];
                    const int64_t X2 = X + Col.Width;
                    // Spacer columns keep their width but get no rule.
                    if (Col.Kind != ckSpacer && First <= I && I <= Last)
                        Canvas.drawLine(ScaleToDeviceX(X), ScaleToDeviceY(Y), ScaleToDeviceX(X2),
                                        ScaleToDeviceY(Y));
                    X = X2;
                }
            }
        } else {
            // Clamped to a quarter of the int range so the ±1 used by the vertical rules cannot
            // overflow.
            const QRect LineRect(QPoint(LeftMargin, int(std::clamp<int64_t>(Y, INT_MIN / 4, INT_MAX / 4))),
                                 QPoint(PageWidth - RightMargin,
                                        int(std::clamp<int64_t>(Bottom, INT_MIN / 4, INT_MAX / 4))));
            DrawTextLine(Canvas, LineRect, Body.first(std::min<qsizetype>(Body.size(), MaxLineText)), L);
        }
        // The next record starts directly below this one, at Y + H.
        Y = Bottom + 1;
    }
}

// Columns are laid out from the left margin. Each non-spacer column takes the next field, split at
// a TAB or at the second separator (a '~' when TildeForTab is set, otherwise TAB again). A spacer
// column takes no field.
void TTwReport::DrawTextLine(QPainter& Canvas, const QRect& LineRect, QByteArrayView Text, int Layout) {
    const TPrintLayout& Lay = Layouts[size_t(Layout - 1)];
    const char Separator2 = TildeForTab ? '~' : '\t';
    const qsizetype TextEnd = Text.size();
    qsizetype P = 0;
    int LastFont = -1;
    // The canvas font, as the previous column left it (style codes included).
    QFont Font = Canvas.font();
    QColor TextColor = Qt::black;
    // Text sits 4 hundredths inside each column edge. For example, a column 200 wide starting at
    // 100 draws from 104 to 296, puts its rule at 300, and the next column starts at 304.
    int64_t X = int64_t(LineRect.left()) + 4;
    const int Top = LineRect.top();
    const int Bottom = LineRect.bottom();

    auto VerticalRule = [&](int64_t At) {
        QPen Pen(Qt::black, RulePenWidth(Lay.PenWidth));
        Pen.setCapStyle(Qt::FlatCap);
        Canvas.setPen(Pen);
        Canvas.drawLine(ScaleToDeviceX(At), ScaleToDeviceY(int64_t(Top) - 1), ScaleToDeviceX(At),
                        ScaleToDeviceY(int64_t(Bottom) + 1));
    };

    for (int I = 0; I < Lay.ColumnCount; ++I) {
        const TPrintColumn& Col = Lay.Columns[size_t(I)];
        QByteArrayView Field;
        if (Col.Kind != ckSpacer) {
            const qsizetype Start = P;
            while (P < TextEnd && Text[P] != '\t' && Text[P] != Separator2)
                ++P;
            Field = Text.sliced(Start, P - Start);
            if (P < TextEnd)
                ++P;
        }
        const int64_t Right = X + Col.Width - 8;
        if (I == 0 && Lay.LeftRule)
            VerticalRule(X - 4);
        // Font 0, or the same font as the previous column, keeps the current font along with any
        // style codes applied to it.
        if (Col.Font != 0 && Col.Font != LastFont) {
            const TFontSpec& Source = Fonts->GetFont(Col.Font - 1);
            const int64_t Cell = (int64_t(FScale.y()) * std::abs(int64_t(Source.Height())) + 5) / 10;
            Font = DeviceFont(Source, int(std::clamp<int64_t>(Cell, 1, 100000)), Canvas.device());
            ColumnFontColor = Source.Color;
            TextColor = ToQColor(Source.Color);
            LastFont = Col.Font;
        }
        if (!Field.isEmpty()) {
            int Left = ScaleToDeviceX(X);
            const int DevTop = ScaleToDeviceY(Top);
            const int DevRight = ScaleToDeviceX(Right);
            const int DevBottom = ScaleToDeviceY(Bottom);
            const Qt::Alignment HAlign = Col.Kind == ckCentre  ? Qt::AlignHCenter
                                         : Col.Kind == ckRight ? Qt::AlignRight
                                                               : Qt::AlignLeft;
            qsizetype S = 0;
            const qsizetype FieldEnd = Field.size();
            // Draws the field one segment at a time, with each segment ending at an ESC. A segment
            // is clipped to the column and starts where the previous one ended.
            for (;;) {
                qsizetype E = S;
                while (E < FieldEnd && uint8_t(Field[E]) != Esc)
                    ++E;
                const QByteArrayView Bytes = Field.sliced(S, E - S);
                const QString Segment = charset::Decode(std::string_view(Bytes.data(), size_t(Bytes.size())));
                Canvas.setFont(Font);
                const int Width = int(std::ceil(QFontMetricsF(Font, Canvas.device()).horizontalAdvance(Segment)));
                // Zero or negative rectangles come from columns narrower than their margins;
                // nothing is drawn for them.
                if (!Segment.isEmpty() && DevRight > Left && DevBottom > DevTop) {
                    const QRect R(Left, DevTop, DevRight - Left, DevBottom - DevTop);
                    Canvas.save();
                    Canvas.setClipRect(R, Qt::IntersectClip);
                    Canvas.setPen(TextColor);
                    Canvas.drawText(QRectF(R), int(Qt::AlignBottom | HAlign | Qt::TextSingleLine), Segment);
                    Canvas.restore();
                }
                // A 6-hundredth hatched strip straddles the right text edge, from Right - 2 to
                // Right + 4.
                if (Col.Overflow && int64_t(Left) + Width > DevRight) {
                    const int HatchLeft = ScaleToDeviceX(Right - 2);
                    const int HatchRight = ScaleToDeviceX(Right + 4);
                    if (HatchRight > HatchLeft && DevBottom > DevTop)
                        Canvas.fillRect(QRect(HatchLeft, DevTop, HatchRight - HatchLeft, DevBottom - DevTop),
                                        QBrush(Qt::black, Qt::BDiagPattern));
                }
                if (E >= FieldEnd)
                    break;
                Left = ClampToDevice(int64_t(Left) + Width);
                // Stops once the column is full, or when an ESC is the field's last byte, which is
                // then dropped.
                if (Left > DevRight || E + 1 >= FieldEnd)
                    break;
                // Skips the ESC and its code letter.
                S = E + 2;
                switch (Field[E + 1]) {
                case 'B': Font.setBold(true); break;
                case 'b': Font.setBold(false); break;
                case 'I': Font.setItalic(true); break;
                case 'i': Font.setItalic(false); break;
                case 'S': Font.setStrikeOut(true); break;
                case 's': Font.setStrikeOut(false); break;
                case 'c': TextColor = ToQColor(ColumnFontColor); break;
                case '1': TextColor = ToQColor(AltColor1); break;
                case '2': TextColor = ToQColor(AltColor2); break;
                case '3': TextColor = ToQColor(AltColor3); break;
                default: S = E + 1; break;  // no code: the character is text
                }
            }
        }
        if (Col.RuleAfter)
            VerticalRule(Right + 4);
        X = Right + 8;
    }
    // The next line starts from this font, as the comment at its start describes.
    Canvas.setFont(Font);
}

// ---- printing ------------------------------------------------------------------

void TTwReport::PrintPages(int FromPage, int ToPage) {
    QPrinter& P = Printer();
    P.setDocName(Title);
    QPainter Canvas;
    if (!Canvas.begin(&P))
        throw std::runtime_error("Printing failed: the printer could not be started.");
    bool Failed = false;
    try {
        // The painter's origin is the printable area's corner; the pages are
        // laid out from the paper's corner, whatever paper the printer holds.
        QPoint Offset;
        // A full-page painter already has the paper's corner as its origin.
        if (!P.fullPage()) {
            const QRectF Paper = P.paperRect(QPrinter::DevicePixel);
            const QRectF Printable = P.pageRect(QPrinter::DevicePixel);
            Offset = QPoint(qRound(Printable.left() - Paper.left()), qRound(Printable.top() - Paper.top()));
        }
        // The same scale that DrawPage expects; for example, 600 dpi gives 60.
        const QPoint Scale(P.logicalDpiX() / 10, P.logicalDpiY() / 10);
        for (int Page = FromPage; Page <= ToPage; ++Page) {
            LoadPage(Page);
            DrawPage(Canvas, Offset, Scale);
            // No page break follows the last page, so no blank sheet is ejected.
            if (Page != ToPage && !P.newPage()) {
                Failed = true;
                break;
            }
        }
    } catch (...) {
        // The job is cancelled before the exception goes on, so an unfinished document is not sent
        // to print.
        P.abort();
        if (Canvas.isActive())
            Canvas.end();
        throw;
    }
    const bool Ended = Canvas.end();
    // Printing the whole job again on its own could give the user copies they
    // never asked for: say once that it failed and leave the rest to them.
    if (Failed || !Ended || P.printerState() == QPrinter::Error)
        ui::ShowError(qobject_cast<QWidget*>(parent()),
                      QStringLiteral("The printer reported an error: the report may not have been printed completely."));
}

void TTwReport::Print(bool ShowDialog) {
    if (PageCount < 1)
        return;
    // The spool is checked before any printer setting changes.
    CheckSpool();
    QPrinter& P = Printer();
    P.setPageOrientation(Orientation);
    // Any value other than -1 must be a valid index into the installed printers' names.
    if (DefaultPrinter != -1) {
        const QStringList Names = QPrinterInfo::availablePrinterNames();
        if (DefaultPrinter < 0 || DefaultPrinter >= Names.size())
            throw std::out_of_range("Printer index out of range");
        P.setPrinterName(Names[DefaultPrinter]);
    }
    if (!ShowDialog) {
        PrintPages(1, PageCount);
        return;
    }
    QPrintDialog Dialog(&P, qobject_cast<QWidget*>(parent()));
    Dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    Dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    Dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    Dialog.setMinMax(1, PageCount);
    // The dialog opens on all pages, whatever range the printer held from an earlier job.
    P.setPrintRange(QPrinter::AllPages);
    P.setFromTo(1, PageCount);
    if (ui::ExecDialog(Dialog) != QDialog::Accepted)
        return;
    int First = 1, Last = PageCount;
    // A start of 0 becomes 1, and an end of 0 or past the report becomes the last page. For
    // example, 3 to 99 on 10 pages prints 3 to 10, while a range of 12 to 10 prints nothing.
    if (P.printRange() == QPrinter::PageRange) {
        First = std::max(1, P.fromPage());
        Last = P.toPage() > 0 ? std::min(PageCount, P.toPage()) : PageCount;
    }
    // Copies are the printer's business: the dialog has handed them to it.
    if (First <= Last)
        PrintPages(First, Last);
}
