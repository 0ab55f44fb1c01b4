/*
 * Shows a small non-modal window with a two-strip bar: the top strip is side 1 and the bottom
 * strip is side 2. Each strip marks the aligned lines in dark blue and the search reach beyond
 * them in a lighter blue. The setters turn line counts into bar pixels by a per-side scale and
 * record the pixel from which that strip must be redrawn. UpdateBars then invalidates only that
 * tail and resets the marks. Cancel only sets CancelRequested.
 */
#include "SyncProgressWindow.h"

#include "ViewerProcs.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QPainter>
#include <QPushButton>

#include <algorithm>

TSyncProgress* SyncProgress = nullptr;

namespace {

// The bar's area inside the framed panel; it hands its painting to the owner's BarPaint. It is
// opaque because BarPaint fills every pixel.
class TSyncBar : public QWidget {
public:
    TSyncBar(TSyncProgress* owner, QWidget* parent) : QWidget(parent), FOwner(owner) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        FOwner->BarPaint(p);
    }

private:
    TSyncProgress* FOwner;
};

}  // namespace

TSyncProgress::TSyncProgress(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setWindowTitle(QStringLiteral("Synchronizing Text..."));
    setModal(false);
    setFixedSize(277, 90);

    Panel = new QFrame(this);
    Panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    Panel->setLineWidth(1);
    Panel->setGeometry(8, 24, 260, 17);
    Bar = new TSyncBar(this, Panel);
    Bar->setGeometry(2, 2, 256, 13);

    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setGeometry(102, 56, 73, 23);
    CancelBtn->setCursor(Qt::ArrowCursor);
    CancelBtn->setAutoDefault(false);
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });
}

// Escape goes through the Cancel button, so it acts exactly as a click on it.
void TSyncProgress::reject() { CancelBtn->click(); }

// The window cannot be closed from its title bar; only Cancel ends the wait.
void TSyncProgress::closeEvent(QCloseEvent* e) { e->ignore(); }

void TSyncProgress::CancelBtnClick() { CancelRequested = true; }

void TSyncProgress::SetTotal(int value, int& total, int& scale, int& repaintFrom) {
    if (value == total) return;
    total = value;
    const int w = Bar->width();
    // Lines per bar pixel, to the nearest whole number.
    scale = (w / 2 + value) / w;
    if (scale <= 0) scale = 1;
    Changed = true;
    // A new scale moves every pixel, so the whole strip is redrawn.
    repaintFrom = 0;
}

void TSyncProgress::SetPosition(int value, int& position, int scale, int& pixel, int& repaintFrom) {
    if (value == position) return;
    position = value;
    const int x = value / scale;
    if (x != pixel) {
        // Redrawing from the old pixel covers both a forward move and a backward move.
        repaintFrom = pixel;
        pixel = x;
        Changed = true;
    }
}

void TSyncProgress::SetSearchFront(int value, int& front, int scale, int& pixel, int& repaintFrom) {
    if (value == front) return;
    front = value;
    const int x = value / scale;
    if (x != pixel) {
        // Keeps the lower start, so a position change recorded in the same round is still covered.
        repaintFrom = std::min(repaintFrom, pixel);
        pixel = x;
        Changed = true;
    }
}

void TSyncProgress::SetTotal1(int v) { SetTotal(v, Total1, Scale1, RepaintFrom1); }
void TSyncProgress::SetTotal2(int v) { SetTotal(v, Total2, Scale2, RepaintFrom2); }
void TSyncProgress::SetPosition1(int v) { SetPosition(v, Position1, Scale1, PositionPixel1, RepaintFrom1); }
void TSyncProgress::SetPosition2(int v) { SetPosition(v, Position2, Scale2, PositionPixel2, RepaintFrom2); }
void TSyncProgress::SetSearchFront1(int v) { SetSearchFront(v, SearchFront1, Scale1, SearchPixel1, RepaintFrom1); }
void TSyncProgress::SetSearchFront2(int v) { SetSearchFront(v, SearchFront2, Scale2, SearchPixel2, RepaintFrom2); }

void TSyncProgress::UpdateBars() {
    if (Changed) {
        const int w = Bar->width();
        const int h = Bar->height();
        // Rows 0 to 5 are side 1, row 6 is the separator, and rows 7 to the bottom are side 2.
        Bar->update(QRect(RepaintFrom1, 0, std::max(0, w - RepaintFrom1), 6));
        Bar->update(QRect(RepaintFrom2, 7, std::max(0, w - RepaintFrom2), std::max(0, h - 7)));
    }
    Changed = false;
    // With no further change, the next redraw begins at the further of the two marks.
    RepaintFrom1 = std::max(SearchPixel1, PositionPixel1);
    RepaintFrom2 = std::max(SearchPixel2, PositionPixel2);
}

void TSyncProgress::BarPaint(QPainter& p) {
    const int w = Bar->width();
    const int h = Bar->height();
    const QColor background = ToQColor(clBtnFace);
    const QColor aligned = QColor(0, 0, 128);
    const QColor searched = QColor(128, 128, 192);
    // Repaints the whole band: the search reach first, then the aligned part over its start.
    auto drawSide = [&](int top, int height, int positionPixel, int searchPixel) {
        p.fillRect(0, top, w, height, background);
        const int searchEnd = std::clamp(searchPixel, 0, w);
        const int positionEnd = std::clamp(positionPixel, 0, w);
        if (searchEnd > positionEnd) p.fillRect(positionEnd, top, searchEnd - positionEnd, height, searched);
        if (positionEnd > 0) p.fillRect(0, top, positionEnd, height, aligned);
    };
    drawSide(0, 6, PositionPixel1, SearchPixel1);
    p.fillRect(0, 6, w, 1, background);
    drawSide(7, h - 7, PositionPixel2, SearchPixel2);
}

void TSyncProgress::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}
