/*
 * Shows a picture of FRange pixel rows in a control of fixed height and scrolls through it from
 * FPosition, using its own vertical QScrollBar. Each bar action goes through WMVScroll to
 * ScrollByDelta or ScrollTo. Those clamp the position so that a full page stays inside the range,
 * then set the bar back with its signals blocked. The control then either repaints fully or shifts
 * its pixels. SetRange and resizes work out the bar's divisor again. Painting and mouse input go
 * to the owner's callbacks. ScrollAndFill moves an image band and paints the strip it uncovers.
 */
#include "ThumbnailStrip.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <climits>

void ScrollAndFill(QImage& canvas, const QRect& rect, int dy, const QColor& fillColor, QRect& exposed) {
    exposed = QRect();
    if (dy == 0) return;
    exposed = rect;
    // When |dy| is at most the height, only a band of |dy| rows is uncovered: with top 0, height
    // 100 and dy = 10 that is rows 0..9, and with dy = -10 it is rows 90..99. A larger move
    // uncovers all of rect.
    if (std::abs(dy) < rect.height() + 1) {
        if (dy < 0)
            exposed.setTop(rect.bottom() + 1 + dy);
        else
            exposed.setBottom(rect.top() + dy - 1);
    }
    // The source is copied first because the painter draws onto the same image it reads from.
    const QImage before = canvas.copy(rect);
    QPainter p(&canvas);
    p.setClipRect(rect);
    p.drawImage(rect.topLeft() + QPoint(0, dy), before);
    p.fillRect(exposed, fillColor);
}

TLongScroll::TLongScroll(QWidget* parent) : QWidget(parent), FBar(new QScrollBar(Qt::Vertical, this)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    FBar->setSingleStep(8);
    FBar->setFocusPolicy(Qt::NoFocus);
    connect(FBar, &QScrollBar::actionTriggered, this, [this](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub: WMVScroll(SB_LINEUP, 0); break;
        case QAbstractSlider::SliderSingleStepAdd: WMVScroll(SB_LINEDOWN, 0); break;
        case QAbstractSlider::SliderPageStepSub: WMVScroll(SB_PAGEUP, 0); break;
        case QAbstractSlider::SliderPageStepAdd: WMVScroll(SB_PAGEDOWN, 0); break;
        case QAbstractSlider::SliderMove: WMVScroll(SB_THUMBTRACK, FBar->sliderPosition()); break;
        default: WMVScroll(SB_OTHER, 0); break;
        }
        // The bar shows the position the strip took, not the one it asked for.
        FBar->setSliderPosition(ToBar(FPosition));
    });
    resize(42, 100);
    UpdateScrollBar();
}

QRect TLongScroll::ClientRect() const {
    return QRect(0, 0, std::max(0, width() - FBar->width()), height());
}

void TLongScroll::CalcDivisor() {
    FDivisor = 1;
    if (FRange < height())
        FBarRange = 1;
    else if (FRange > 32767) {
        // Keeps bar units under 32768: a range of 100000 gives divisor (100000/32768)*2 = 6 and a
        // bar range of 16666.
        FDivisor = (FRange / 32768) * 2;
        FBarRange = FRange / FDivisor;
    } else
        FBarRange = FRange;
}

void TLongScroll::SetBarInfo() {
    // A bar of range 0..BarRange-1 with a page of the control's height.
    const QSignalBlocker block(FBar);
    FBar->setPageStep(std::max(1, height()));
    FBar->setRange(0, std::max(0, FBarRange - height()));
    FBar->setValue(ToBar(FPosition));
}

void TLongScroll::UpdateScrollBar() {
    CalcDivisor();
    SetBarInfo();
}

void TLongScroll::resizeEvent(QResizeEvent* e) {
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    FBar->setGeometry(width() - extent, 0, extent, height());
    UpdateScrollBar();
    QWidget::resizeEvent(e);
}

void TLongScroll::WMVScroll(TScrollCode code, int barPos) {
    switch (code) {
    case SB_LINEUP: ScrollByDelta(-8); break;
    case SB_LINEDOWN: ScrollByDelta(8); break;
    case SB_PAGEUP: ScrollByDelta(-(height() - 2)); break;
    case SB_PAGEDOWN: ScrollByDelta(height() - 2); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
        // The position is taken as 16 bits; bar ranges kept under 32768 pass through unchanged.
        const int p = int(int16_t(barPos));
        int value;
        // The two ends map exactly: the top and the last full page, without the rounding of
        // FromBar.
        if (p == 0)
            value = 0;
        else if (p == FBarRange)
            value = height() >= FRange ? 0 : FRange - height();
        else
            value = FromBar(p);
        ScrollTo(value, true);
        break;
    }
    case SB_OTHER: break;
    }
    if (OnVScroll) OnVScroll();
}

void TLongScroll::ScrollByDelta(int delta) {
    int v;
    // An overflowing or negative sum clamps to the nearer end before the page check below.
    if (__builtin_add_overflow(FPosition, delta, &v) || v < 0) v = delta > 0 ? FRange - 1 : 0;
    // With range 1000 and height 100, position 880 plus 50 gives 930, which is pulled back to 900,
    // the start of the last page.
    if (v > (FRange - 1) - (height() - 1)) v = FRange <= height() ? 0 : FRange - height();
    SetPosition(v);
}

void TLongScroll::SetPosition(int value) {
    if (value != FPosition) ScrollTo(value, true);
}

void TLongScroll::ScrollTo(int value, bool repaint) {
    // Values outside the range are ignored, not clamped.
    if (value < 0 || value > FRange - 1) return;
    int pos = value;
    // Pulls back so that the page ends at the last row; a range shorter than the height ends at 0
    // through the max below.
    if (int64_t(value) + height() - 1 > int64_t(FRange) - 1) pos = FRange - height();
    pos = std::max(0, pos);
    if (pos == FPosition) return;
    const int old = FPosition;
    FPosition = pos;
    SetBarInfo();
    // A move of a page or more leaves no pixels worth keeping.
    if (repaint || std::abs(old - pos) >= height()) {
        update();
        return;
    }
    // A small move: only the uncovered band needs painting again.
    scroll(0, old - pos, ClientRect());
}

void TLongScroll::SetRange(int value) {
    if (value == FRange) return;
    // A negative range means unbounded.
    if (value < 0) value = INT_MAX;
    const int oldRange = FRange;
    FRange = value;
    if (int64_t(FPosition) + height() > FRange)
        ScrollTo(FRange - 1, true);
    else
        ScrollTo(FPosition, false);
    // Crossing the fit-in-one-page boundary changes what the whole view shows.
    if (FRange <= height() || oldRange <= height()) update();
    UpdateScrollBar();
}

void TLongScroll::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.fillRect(ClientRect(), palette().color(backgroundRole()));
    p.setClipRect(e->rect() & ClientRect());
    if (!OnPaint) return;
    // Painting never throws: what could not be drawn stays blank.
    try {
        OnPaint(p, e->rect() & ClientRect());
    } catch (...) {
    }
}

void TLongScroll::mousePressEvent(QMouseEvent* e) {
    if (OnMouseDown) OnMouseDown(e);
}
void TLongScroll::mouseMoveEvent(QMouseEvent* e) {
    if (OnMouseMove) OnMouseMove(e);
}
void TLongScroll::mouseReleaseEvent(QMouseEvent* e) {
    if (OnMouseUp) OnMouseUp(e);
}
