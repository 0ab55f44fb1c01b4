#include "PageCanvas.h"

#include <QFontMetrics>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPicture>

#include <bitset>

namespace {

// Letters and signs of the Latin alphabets that come after ASCII, up to the
// end of Latin Extended-A: the same script as ASCII letters, and so one run
// with them as long as the font has them.
constexpr char16_t FirstLatin = 0xA0, LastLatin = 0x17F;

// Whether Font has each of those letters itself. A report uses a handful of
// fonts; asking costs more than recording a line.
const std::bitset<LastLatin - FirstLatin + 1>& LatinOf(const QFont& Font) {
    static QHash<QFont, std::bitset<LastLatin - FirstLatin + 1>> Known;
    auto It = Known.constFind(Font);
    if (It == Known.constEnd()) {
        const QFontMetrics M(Font);
        std::bitset<LastLatin - FirstLatin + 1> Has;
        for (char16_t C = FirstLatin; C <= LastLatin; ++C)
            Has[C - FirstLatin] = M.inFont(QChar(C));
        It = Known.insert(Font, Has);
    }
    return *It;
}

// Text a record replays exactly as a picture did: one line of Latin letters
// that the font has itself, with no line drawn through or under it. A
// picture kept each run of characters that a change of script or of font
// began at the place its recording laid it out, and drew decorations where
// the recording put them.
bool IsPlainText(const QString& Text, int Flags, const QFont& Font) {
    if (Flags & Qt::TextWordWrap)
        return false;
    if (Font.underline() || Font.strikeOut() || Font.overline())
        return false;
    for (const QChar C : Text) {
        const char16_t U = C.unicode();
        if (U >= 0x20 && U <= 0x7E)
            continue;
        if (U < FirstLatin || U > LastLatin || !LatinOf(Font)[U - FirstLatin])
            return false;
    }
    return true;
}

// A picture put a line of text at its recorded baseline less the font's
// whole-pixel ascent, and laid it out from there again: the text sits lower
// by the ascent's fraction.
float DropOf(const QFont& Font) {
    // A report uses a handful of fonts; measuring one takes longer than
    // recording a page.
    static QHash<QFont, float> Drops;
    auto It = Drops.constFind(Font);
    if (It == Drops.constEnd())
        It = Drops.insert(Font, float(QFontMetricsF(Font).ascent() - QFontMetrics(Font).ascent()));
    return *It;
}

void DrawTextIn(QPainter& P, const QRect& Box, int Flags, const QFont& Font, const QColor& Color,
                const QString& Text) {
    P.save();
    P.setFont(Font);
    P.setPen(Color);
    P.setClipRect(Box, Qt::IntersectClip);
    P.drawText(Box, Flags, Text);
    P.restore();
}

// A picture drew its text lines uncut and lowered by the drop, cut only at
// the box. Text taller than its box (a report's rows nearly always are) is
// thus cut once, not a second time by the text drawing itself. The cut
// replaces the last text's (clipping is off between a page's drawings);
// font and pen stay set for the next text: on a printer's page each saved
// and restored state, each clip set and dropped, is written out again with
// the pen and the transform.
void ReplayText(QPainter& P, const TPageText& T) {
    P.setFont(T.Font);
    P.setPen(T.Color);
    P.setClipRect(T.Box, Qt::ReplaceClip);
    P.drawText(QRectF(T.Box).translated(0, T.Drop), T.Flags | Qt::TextDontClip, T.Text);
}

// A picture kept a rectangle as its outline path, whose edges fall on other
// pixels than the rectangle's own when zoomed: a filled box can lose or gain a
// row, a rule one pixel high comes out lighter.
QPainterPath RectPath(const QRect& Box) {
    QPainterPath Outline;
    Outline.addRect(QRectF(Box));
    return Outline;
}

void FillOn(QPainter& P, const QRect& Box, const QColor& Color, bool AsPicture) {
    if (!AsPicture) {
        P.fillRect(Box, Color);
        return;
    }
    P.save();
    P.setPen(Qt::NoPen);
    P.setBrush(Color);
    P.drawPath(RectPath(Box));
    P.restore();
}

void DrawShapeOn(QPainter& P, const TPageShape& S, bool AsPicture) {
    P.save();
    P.setPen(S.Pen);
    P.setBrush(S.Brush);
    switch (S.Kind) {
    case TPageShape::Rectangle:
        if (AsPicture)
            P.drawPath(RectPath(S.Box));
        else
            P.drawRect(S.Box);
        break;
    case TPageShape::Line: P.drawLine(S.Segment); break;
    case TPageShape::RoundRect: P.drawRoundedRect(S.Box, S.Radius, S.Radius); break;
    case TPageShape::Ellipse: P.drawEllipse(S.Box); break;
    }
    P.restore();
}

void DrawImageOn(QPainter& P, const TPageImage& I, bool AsPicture) {
    if (!I.OnWhite) {
        P.drawImage(I.Target, I.Image);
        return;
    }
    P.save();
    P.setClipRect(I.Box, Qt::IntersectClip);
    FillOn(P, I.Box, Qt::white, AsPicture);
    P.drawImage(I.Target, I.Image);
    P.restore();
}

}  // namespace

void DrawPageOp(QPainter& P, const TPageOp& Op) {
    if (const auto* T = std::get_if<TPageText>(&Op))
        DrawTextIn(P, T->Box, T->Flags, T->Font, T->Color, T->Text);
    else if (const auto* F = std::get_if<TPageFill>(&Op))
        FillOn(P, F->Box, F->Color, false);
    else if (const auto* S = std::get_if<TPageShape>(&Op))
        DrawShapeOn(P, *S, false);
    else if (const auto* I = std::get_if<TPageImage>(&Op))
        DrawImageOn(P, *I, false);
    else if (const auto* Pic = std::get_if<TPagePicture>(&Op))
        DrawPageOp(P, Pic->Recorded->Asked);
}

// ---- recording and drawing straight ----------------------------------------------

void TPageCanvas::Draw(TPageOp Op) {
    if (FPainter) {
        DrawPageOp(*FPainter, Op);
        return;
    }
    if (!FOps)
        return;
    if (auto* T = std::get_if<TPageText>(&Op)) {
        if (IsPlainText(T->Text, T->Flags, T->Font)) {
            T->Drop = DropOf(T->Font);
        } else {
            auto Recorded = std::make_shared<TPagePicture::TRecorded>();
            QPicture& Picture = Recorded->Picture;
            const QRect Page(0, 0, FPageWidth, FPageHeight);
            Picture.setBoundingRect(Page);
            {
                QPainter Rec(&Picture);
                Rec.setClipRect(Page);
                Rec.setClipping(false);
                DrawPageOp(Rec, Op);
            }
            Picture.setBoundingRect(Page);
            Recorded->Asked = std::move(*T);
            Op = TPagePicture{std::move(Recorded)};
        }
    }
    FOps->push_back(std::move(Op));
}

// ---- replaying ---------------------------------------------------------------------

void ReplayPage(QPainter& P, const QRectF& Target, int PageWidth, int PageHeight, const std::vector<TPageOp>& Ops) {
    P.save();
    const QTransform Device = P.transform();
    P.translate(Target.topLeft());
    P.scale(Target.width() / PageWidth, Target.height() / PageHeight);
    // A page was always drawn uncut, its texts each cut at their own box
    // alone: a thin rule drawn through a clip comes out lighter when zoomed
    // out.
    P.setClipping(false);
    const QRect Page(0, 0, PageWidth, PageHeight);
    for (const TPageOp& Op : Ops) {
        if (const auto* T = std::get_if<TPageText>(&Op)) {
            ReplayText(P, *T);
            continue;
        }
        if (P.hasClipping())
            P.setClipping(false);
        if (const auto* F = std::get_if<TPageFill>(&Op)) {
            FillOn(P, F->Box, F->Color, true);
        } else if (const auto* S = std::get_if<TPageShape>(&Op)) {
            DrawShapeOn(P, *S, true);
        } else if (const auto* I = std::get_if<TPageImage>(&Op)) {
            DrawImageOn(P, *I, true);
        } else if (const auto* Pic = std::get_if<TPagePicture>(&Op)) {
            // Replaying a picture already scales it from its recording
            // resolution to the device's; the stretch takes that share out.
            P.save();
            P.setTransform(Device);
            P.translate(Target.topLeft());
            double DevX = 1, DevY = 1;
            if (const QPaintDevice* D = P.device()) {
                DevX = double(D->logicalDpiX()) / Pic->Recorded->Picture.logicalDpiX();
                DevY = double(D->logicalDpiY()) / Pic->Recorded->Picture.logicalDpiY();
            }
            P.scale(Target.width() / PageWidth / DevX, Target.height() / PageHeight / DevY);
            P.setClipRect(Page, Qt::IntersectClip);
            P.drawPicture(0, 0, Pic->Recorded->Picture);
            P.restore();
        }
    }
    P.restore();
}
