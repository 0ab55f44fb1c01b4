// The canvas report controls draw a page on. In direct mode every drawing
// goes straight onto the printer's painter; otherwise it is kept as a small
// record of what was asked, in page pixels, and the page is drawn from its
// records whenever it is shown or printed.
//
// Pages were once recorded as vector pictures; a record replays with the
// painter calls such a picture made, so that a page looks and prints as it
// always did, down to the pixel. Text is kept as text and laid out when it is
// replayed, as a picture of it would be: recording lays nothing out.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QLine>
#include <QPen>
#include <QPicture>
#include <QRect>
#include <QString>

#include <memory>
#include <variant>
#include <vector>

class QPainter;

// A box filled with a colour.
struct TPageFill {
    QRect Box;
    QColor Color;
};

// Text in its box, with Qt's text flags, cut off at the box.
struct TPageText {
    QRect Box;
    QFont Font;
    QColor Color;
    QString Text;
    int Flags = 0;
    // How far below its box a picture put the text: the fraction of the
    // font's ascent, which a picture's replay counted twice. Font metrics
    // come in 64ths of a pixel, which a float holds exactly.
    float Drop = 0;
};

// An outline filled with a brush, or a line.
struct TPageShape {
    enum TKind { Rectangle, Line, RoundRect, Ellipse };
    TKind Kind = Rectangle;
    QRect Box;         // all but Line
    QLine Segment;     // Line
    qreal Radius = 0;  // RoundRect: the corners' radius
    QPen Pen;
    QBrush Brush = Qt::NoBrush;
};

// A picture stretched over Target; when OnWhite, cut off at Box over a
// white ground.
struct TPageImage {
    QRectF Target;
    QImage Image;
    bool OnWhite = false;
    QRect Box;
};

// Text that only a picture of it shows as pictures always did (wrapped,
// decorated, any character beyond plain ASCII): laid out when recorded and
// kept as that picture besides what was asked. Report texts are plain nearly
// always.
struct TPagePicture {
    struct TRecorded {
        QPicture Picture;
        TPageText Asked;
    };
    std::shared_ptr<const TRecorded> Recorded;
};

using TPageOp = std::variant<TPageFill, TPageText, TPageShape, TPageImage, TPagePicture>;

class TPageCanvas {
public:
    // Records every drawing into Ops (not owned), for a page of that size.
    TPageCanvas(std::vector<TPageOp>& Ops, int PageWidth, int PageHeight)
        : FOps(&Ops), FPageWidth(PageWidth), FPageHeight(PageHeight) {}
    // Draws every drawing straight onto Painter (not owned).
    explicit TPageCanvas(QPainter& Painter) : FPainter(&Painter) {}

    void Draw(TPageOp Op);
    void FillRect(const QRect& Box, const QColor& Color) { Draw(TPageFill{Box, Color}); }

private:
    std::vector<TPageOp>* FOps = nullptr;
    QPainter* FPainter = nullptr;
    int FPageWidth = 0, FPageHeight = 0;
};

// Draws one record onto P as it was asked for, leaving P's state as it was.
void DrawPageOp(QPainter& P, const TPageOp& Op);

// Draws a page of that size from its records stretched over Target on P.
void ReplayPage(QPainter& P, const QRectF& Target, int PageWidth, int PageHeight, const std::vector<TPageOp>& Ops);
