// Shapes and pictures of a report.
#include "ReportComponents.h"

#include <algorithm>

namespace {

QPen MakePen(const TQePen& P, bool MinimumWidth) {
    int W = P.Width;
    if (MinimumWidth && W < 1)
        W = 1;
    QPen Pen(P.Style == Qt::NoPen ? QColor(Qt::transparent) : P.Color);
    Pen.setStyle(P.Style);
    Pen.setWidth(W);
    Pen.setJoinStyle(Qt::MiterJoin);
    return Pen;
}

}  // namespace

TQeShape::TQeShape(TReportForm* Owner) : tQeControl(Owner) {
    Width = 65;
    Height = 65;
}

void TQeShape::PrintOut(const TRect& R, const QString& /*Text*/) {
    TPageShape Out;
    Out.Pen = MakePen(Pen, true);
    Out.Brush = QBrush(Brush.Color, Brush.Style);
    int W = R.Width(), H = R.Height();
    const int S = std::min(W, H);
    int X = R.Left, Y = R.Top;
    if (Shape == stSquare || Shape == stRoundSquare || Shape == stCircle) {
        X = R.Left + (W - S) / 2;
        Y = R.Top + (H - S) / 2;
        W = H = S;
    }
    // Outlines are drawn inside the box as the platform's rectangle calls
    // do: the box's right and bottom edges are exclusive.
    Out.Box = QRect(X, Y, std::max(0, W - 1), std::max(0, H - 1));
    switch (Shape) {
    case stRectangle:
    case stSquare:
        if (W > 1 && H > 1) {
            Out.Kind = TPageShape::Rectangle;
        } else {
            Out.Kind = TPageShape::Line;
            Out.Segment = W > 1 ? QLine(X, Y, X + W - 1, Y) : QLine(X, Y, X, Y + H - 1);
        }
        break;
    case stRoundRect:
    case stRoundSquare:
        Out.Kind = TPageShape::RoundRect;
        Out.Radius = (S / 4) / 2.0;
        break;
    case stEllipse:
    case stCircle: Out.Kind = TPageShape::Ellipse; break;
    }
    QePrinter().GetCanvas()->Draw(std::move(Out));
}

tQeImage::tQeImage(TReportForm* Owner) : tQeControl(Owner) {
    Width = 100;
    Height = 100;
}

void tQeImage::SetAutoSize(bool Value) {
    if (Value == Autosize)
        return;
    Autosize = Value;
    if (Value && !Picture.isNull()) {
        Width = Picture.width();
        Height = Picture.height();
    }
}

void tQeImage::SetPicture(const QImage& Value) {
    Picture = Value;
    if (Autosize && !Picture.isNull()) {
        Width = Picture.width();
        Height = Picture.height();
    }
}

void tQeImage::PrintOut(const TRect& R, const QString& /*Text*/) {
    TPageCanvas& C = *QePrinter().GetCanvas();
    if (Picture.isNull()) {
        // The frame takes the canvas's brush, which no drawing leaves set.
        TPageShape Frame;
        Frame.Pen = MakePen(FFramePen, false);
        Frame.Box = QRect(R.Left, R.Top, std::max(0, R.Width() - 1), std::max(0, R.Height() - 1));
        C.Draw(std::move(Frame));
        return;
    }
    if (Stretch) {
        C.Draw(TPageImage{QRectF(R.ToQRect()), Picture, false, QRect()});
        return;
    }
    const int DX = Center ? (Width - Picture.width()) / 2 : 0;
    const int DY = Center ? (Height - Picture.height()) / 2 : 0;
    // The control's box, with the picture at its place in it, is stretched
    // over R; what the picture leaves uncovered stays white. Drawn straight
    // onto the page: a buffer of the control's size could be any size.
    const double SX = double(R.Width()) / std::max(1, Width);
    const double SY = double(R.Height()) / std::max(1, Height);
    C.Draw(TPageImage{QRectF(R.Left + DX * SX, R.Top + DY * SY, Picture.width() * SX, Picture.height() * SY), Picture,
                      true, R.ToQRect()});
}
