/*
 * Keeps program-wide cursor slots and implements a scroll area whose viewport is painted by the
 * OnPaint callback and can be panned by dragging. Qt mouse events become client coordinates and go
 * through MouseDown, MouseMove and MouseUp, which start, carry out and end a drag. A drag holds an
 * application override cursor from its press to its release. OnClick fires only for a left press
 * and a left release both inside the viewport.
 */
#include "ScrollCanvas.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>

#include <algorithm>
#include <map>

// Registers the viewer's resource collection so that the ":/cursors/" images can be found; it runs
// before every cursor load.
static void InitCursorResources() { Q_INIT_RESOURCE(viewer); }

namespace {

std::map<int, QCursor>& CursorSlots() {
    // A function-local static, so the map exists on first use whatever order static objects are
    // initialised in.
    static std::map<int, QCursor> cursors;
    return cursors;
}

QCursor LoadCursorResource(const char* name) {
    InitCursorResources();
    const QPixmap pixmap(QStringLiteral(":/cursors/%1.png").arg(QLatin1String(name)));
    if (pixmap.isNull()) return QCursor(Qt::ArrowCursor);
    // The hotspot is the image's centre, e.g. (16,16) for a 32 by 32 image; an image that cannot
    // be loaded gives the arrow instead.
    return QCursor(pixmap, pixmap.width() / 2, pixmap.height() / 2);
}

}  // namespace

QCursor ScreenCursor(int slot) {
    const auto it = CursorSlots().find(slot);
    return it == CursorSlots().end() ? QCursor(Qt::ArrowCursor) : it->second;
}

void SetScreenCursor(int slot, const QCursor& cursor) { CursorSlots()[slot] = cursor; }

TScrollCanvas::TScrollCanvas(QWidget* parent) : QAbstractScrollArea(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(true);
    SetScreenCursor(crScrollOff, LoadCursorResource("scrolloff"));
    SetScreenCursor(crScrollOn, LoadCursorResource("scrollon"));
}

TScrollCanvas::~TScrollCanvas() {
    // The drag cursor is the application's: it must not outlive the drag.
    if (FDragging) QApplication::restoreOverrideCursor();
}

void TScrollCanvas::Loaded() {
    if (DragView) viewport()->setCursor(ScreenCursor(crScrollOff));
}

void TScrollCanvas::SetHorzRange(int range) {
    FHorzRange = std::max(0, range);
    UpdateHorzBar();
}

void TScrollCanvas::UpdateHorzBar() {
    QScrollBar* bar = horizontalScrollBar();
    // Example: contents 1000 wide in a viewport 300 wide give a bar from 0 to 700, page 300 and
    // step 30; contents narrower than the viewport give range 0. The floor of 1 keeps page and
    // step above zero for a collapsed viewport.
    const int page = std::max(1, viewport()->width());
    bar->setPageStep(page);
    bar->setSingleStep(std::max(1, page / 10));
    bar->setRange(0, std::max(0, FHorzRange - page));
}

void TScrollCanvas::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    UpdateHorzBar();
}

void TScrollCanvas::paintEvent(QPaintEvent*) {
    QPainter canvas(viewport());
    PaintWindow(canvas);
}

void TScrollCanvas::PaintWindow(QPainter& canvas) {
    canvas.setFont(font());
    canvas.setBrush(viewport()->palette().color(viewport()->backgroundRole()));
    if (!OnPaint) return;
    try {
        OnPaint(canvas);
    } catch (...) {
        // Painting never throws: what was drawn so far stays.
    }
}

void TScrollCanvas::MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x,
                              int y, bool dbl) {
    // Only Shift, Ctrl and Alt count, so other modifier flags such as the keypad flag do not block
    // a drag.
    const Qt::KeyboardModifiers keys = shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (DragView && button == Qt::LeftButton && buttons == Qt::LeftButton && keys == Qt::NoModifier && !dbl) {
        FLastX = x;
        FLastY = y;
        // A drag whose release went elsewhere holds the cursor already.
        if (!FDragging) QApplication::setOverrideCursor(ScreenCursor(crScrollOn));
        FDragging = true;
    }
    // OnMouseDown hears of every press, whether or not it started a drag.
    if (OnMouseDown) OnMouseDown(button, shift, x, y, dbl);
}

void TScrollCanvas::MouseMove(int x, int y) {
    if (!FDragging) return;
    // Subtracting the movement makes the contents follow the pointer: moving 10 pixels right
    // lowers the value by 10, and the bar clamps it to its range.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - (x - FLastX));
    verticalScrollBar()->setValue(verticalScrollBar()->value() - (y - FLastY));
    viewport()->repaint();
    FLastX = x;
    FLastY = y;
}

void TScrollCanvas::MouseUp() {
    if (!FDragging) return;
    FDragging = false;
    QApplication::restoreOverrideCursor();
}

void TScrollCanvas::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    FPressed = e->button() == Qt::LeftButton;
    MouseDown(e->button(), e->buttons(), e->modifiers(), p.x(), p.y(), false);
}

void TScrollCanvas::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    // OnDblClick runs before MouseDown, which never starts a drag with dbl set. FPressed is not
    // set here, so the release that ends a double click raises no OnClick.
    if (e->button() == Qt::LeftButton && OnDblClick) OnDblClick();
    MouseDown(e->button(), e->buttons(), e->modifiers(), p.x(), p.y(), true);
}

void TScrollCanvas::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    MouseMove(p.x(), p.y());
}

void TScrollCanvas::mouseReleaseEvent(QMouseEvent* e) {
    // A left release counts as a click only after a left press and only inside the viewport;
    // releasing after dragging out of the control gives none.
    const bool click = FPressed && e->button() == Qt::LeftButton && viewport()->rect().contains(e->position().toPoint());
    FPressed = false;
    MouseUp();
    if (click && OnClick) OnClick();
}
