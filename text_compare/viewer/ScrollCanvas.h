// A scroll box that paints its contents itself through OnPaint and can be
// scrolled by dragging with the left mouse button.
#pragma once

#include <QAbstractScrollArea>
#include <QCursor>

#include <functional>

class QPainter;

// Screen cursor slots shared by the whole program; a slot never set gives
// the arrow. 2 and 3 are the drag cursors installed by every TScrollCanvas.
QCursor ScreenCursor(int slot);
void SetScreenCursor(int slot, const QCursor& cursor);
constexpr int crScrollOff = 2;  // a drag is possible
constexpr int crScrollOn = 3;   // a drag is under way

class TScrollCanvas : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TScrollCanvas(QWidget* parent = nullptr);  // Create
    ~TScrollCanvas() override;

    // Applies DragView once the control's properties are all set: the
    // control's cursor shows that it can be dragged.
    void Loaded();
    // The horizontal extent of the contents in pixels; the scroll bar covers
    // what the client area cannot show.
    void SetHorzRange(int range);
    int HorzRange() const { return FHorzRange; }

    // Paints the view on the canvas it is given, which is set to the
    // control's font and has the control's colour as its brush.
    std::function<void(QPainter& canvas)> OnPaint;
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    // Client coordinates; dbl is set for the press of a double click.
    std::function<void(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y, bool dbl)> OnMouseDown;

    bool DragView = false;
    int FLastX = 0, FLastY = 0;
    bool FDragging = false;

protected:
    void PaintWindow(QPainter& canvas);
    void MouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y,
                   bool dbl);
    void MouseMove(int x, int y);
    void MouseUp();

    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void UpdateHorzBar();
    int FHorzRange = 0;
    bool FPressed = false;  // a press inside the control awaits its release (a click)
};
