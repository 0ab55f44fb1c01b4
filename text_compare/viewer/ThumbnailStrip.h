// The thumbnail strip's control: a picture of Range pixel rows, shown from
// row Position on, with its own vertical scroll bar. Ranges beyond what a
// 16-bit scroll bar can carry are divided down (FDivisor rows per bar unit).
#pragma once

#include <QWidget>

#include <functional>

class QMouseEvent;
class QPainter;
class QScrollBar;

// Shifts the contents of rect on the painter's device by dy rows and fills
// the uncovered band with fillColor; exposed receives that band (empty for
// dy = 0).
void ScrollAndFill(QImage& canvas, const QRect& rect, int dy, const QColor& fillColor, QRect& exposed);

class TLongScroll : public QWidget {
    Q_OBJECT
public:
    explicit TLongScroll(QWidget* parent = nullptr);

    int Range() const { return FRange; }
    void SetRange(int value);
    int Position() const { return FPosition; }
    void SetPosition(int value);
    void ScrollTo(int value, bool repaint);
    void ScrollByDelta(int delta);

    // The scroll-bar codes of the platform, as the bar's actions map to them.
    enum TScrollCode { SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBPOSITION, SB_THUMBTRACK, SB_OTHER };
    void WMVScroll(TScrollCode code, int barPos);

    // The part of the control left of its scroll bar.
    QRect ClientRect() const;
    QScrollBar* VertBar() const { return FBar; }
    int Divisor() const { return FDivisor; }
    int BarRange() const { return FBarRange; }
    int ToBar(int v) const { return v / FDivisor; }
    int FromBar(int p) const { return p * FDivisor; }

    // Paints onto the client area, already filled with the control's colour;
    // clip is the area being painted.
    std::function<void(QPainter& p, const QRect& clip)> OnPaint;
    std::function<void()> OnVScroll;
    std::function<void(QMouseEvent* e)> OnMouseDown, OnMouseMove, OnMouseUp;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void UpdateScrollBar();
    void CalcDivisor();
    void SetBarInfo();

    QScrollBar* FBar;
    int FRange = 1000;
    int FPosition = 0;
    int FDivisor = 1;
    int FBarRange = 1;
};
