// Shapes and pictures of a report.
#include "ReportComponents.h"

#include <QPainter>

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
    QPainter& C = *QePrinter().GetCanvas();
    C.save();
    C.setPen(MakePen(Pen, true));
    C.setBrush(QBrush(Brush.Color, Brush.Style));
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
    const QRect Box(X, Y, std::max(0, W - 1), std::max(0, H - 1));
    switch (Shape) {
    case stRectangle:
    case stSquare:
        if (W > 1 && H > 1)
            C.drawRect(Box);
        else if (W > 1)
            C.drawLine(X, Y, X + W - 1, Y);
        else
            C.drawLine(X, Y, X, Y + H - 1);
        break;
    case stRoundRect:
    case stRoundSquare: {
        const int Corner = S / 4;
        C.drawRoundedRect(Box, Corner / 2.0, Corner / 2.0);
        break;
    }
    case stEllipse:
    case stCircle: C.drawEllipse(Box); break;
    }
    C.restore();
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
    QPainter& C = *QePrinter().GetCanvas();
    if (Picture.isNull()) {
        C.save();
        C.setPen(MakePen(FFramePen, false));
        C.drawRect(QRect(R.Left, R.Top, std::max(0, R.Width() - 1), std::max(0, R.Height() - 1)));
        C.restore();
        return;
    }
    if (Stretch) {
        C.drawImage(R.ToQRect(), Picture);
        return;
    }
    const int DX = Center ? (Width - Picture.width()) / 2 : 0;
    const int DY = Center ? (Height - Picture.height()) / 2 : 0;
    // The control's box, with the picture at its place in it, is stretched
    // over R; what the picture leaves uncovered stays white. Drawn straight
    // onto the page: a buffer of the control's size could be any size.
    const double SX = double(R.Width()) / std::max(1, Width);
    const double SY = double(R.Height()) / std::max(1, Height);
    C.save();
    C.setClipRect(R.ToQRect(), Qt::IntersectClip);
    C.fillRect(R.ToQRect(), Qt::white);
    C.drawImage(QRectF(R.Left + DX * SX, R.Top + DY * SY, Picture.width() * SX, Picture.height() * SY), Picture);
    C.restore();
}
