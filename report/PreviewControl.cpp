/*
 * Shows one page of its own page list at a time in a scroll area and prints a range of that list.
 * The page box sits in a sheet with a margin around it. PagePaint sizes the box from the page
 * target's page size times the zoom percent, then asks for a repaint. Painting fills the box white
 * and replays the current page's recording stretched over it. Clicks on the box step the zoom, and
 * Print replays pages onto a printer as one job while FPrinting is set.
 */
#include "PreviewControl.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QScrollBar>

#include <stdexcept>

namespace {
constexpr int PageMargin = 15;

// The magnifier over the page: a lens with a handle, hot spot in the lens.
QCursor LupeCursor() {
    // Built once on first use; the hot spot (11, 11) is the centre of the lens circle drawn at
    // 3..19.
    static const QCursor Cursor = [] {
        QPixmap Pix(32, 32);
        Pix.fill(Qt::transparent);
        QPainter P(&Pix);
        P.setRenderHint(QPainter::Antialiasing);
        P.setPen(QPen(Qt::white, 4));
        P.drawEllipse(QRectF(3, 3, 16, 16));
        P.drawLine(QPointF(17, 17), QPointF(28, 28));
        P.setPen(QPen(Qt::black, 2));
        P.setBrush(QColor(255, 255, 255, 160));
        P.drawEllipse(QRectF(3, 3, 16, 16));
        P.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap));
        P.drawLine(QPointF(17, 17), QPointF(28, 28));
        P.end();
        return QCursor(Pix, 11, 11);
    }();
    return Cursor;
}
}  // namespace

void TPaintBox::paintEvent(QPaintEvent*) {
    QPainter P(this);
    if (OnPaint)
        OnPaint(P);
}

void TPaintBox::mousePressEvent(QMouseEvent* E) {
    if (OnMouseDown)
        OnMouseDown(E->button());
}

tQePreview::tQePreview(QWidget* Parent) : QScrollArea(Parent) {
    FSheet = new QWidget;
    // The box's size only until the first PagePaint sizes it from the page target.
    FSheet->resize(823 + 2 * PageMargin, 1164 + 2 * PageMargin);
    FPaintBox = new TPaintBox(FSheet);
    FPaintBox->setGeometry(PageMargin, PageMargin, 823, 1164);
    FPaintBox->setCursor(LupeCursor());
    FPaintBox->OnPaint = [this](QPainter& P) { PaintPage(P); };
    FPaintBox->OnMouseDown = [this](Qt::MouseButton B) { PageMouseDown(B); };
    setWidget(FSheet);
    setWidgetResizable(false);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

tQePreview::~tQePreview() { FPages.ClearPages(); }

void tQePreview::PagePaint() {
    const TQePrinter& Target = QePrinter();
    // Example: at 150% a page 795 pixels wide gives 1192.5, which rounds to the even 1192.
    const int W = RoundEven(double(FScale) * Target.GetPageWidth() / 100.0);
    const int H = RoundEven(double(FScale) * Target.GetPageHeight() / 100.0);
    FSheet->resize(W + 2 * PageMargin, H + 2 * PageMargin);
    FPaintBox->setGeometry(PageMargin, PageMargin, W, H);
    FPaintBox->update();
}

void tQePreview::PaintPage(QPainter& P) {
    P.fillRect(FPaintBox->rect(), Qt::white);
    // FPageNo can lie outside the list when it is empty, which leaves the page plain white.
    if (FPageNo >= 1 && FPageNo <= GetPageCount())
        FPages.Page(FPageNo - 1)->StretchDraw(P, QRectF(FPaintBox->rect()));
}

void tQePreview::SetPageNo(int N) {
    if (N < 1 || N > GetPageCount())
        return;
    FPageNo = N;
    PagePaint();
}

void tQePreview::SetScale(int Percent) {
    // Zooms outside 25..200 are ignored and the scale stays as it was; an unchanged scale skips
    // the repaint.
    if (Percent < 25 || Percent > 200 || Percent == FScale)
        return;
    FScale = Percent;
    PagePaint();
}

void tQePreview::FirstPage() { SetPageNo(1); }

void tQePreview::LastPage() {
    if (GetPageCount() > 0)
        SetPageNo(GetPageCount());
}

void tQePreview::NextPage() {
    if (GetPageCount() > FPageNo) {
        ++FPageNo;
        PagePaint();
    }
}

void tQePreview::PriorPage() {
    if (FPageNo > 1) {
        --FPageNo;
        PagePaint();
    }
}

void tQePreview::PageMouseDown(Qt::MouseButton Button) {
    // Left steps up and right steps down through 50, 75, 100, 150 and 200. A typed zoom or an end
    // of that row keeps the scale, so SetScale repaints nothing, but OnMouseDown still runs.
    int Next = FScale;
    if (Button == Qt::LeftButton) {
        switch (FScale) {
        case 50: Next = 75; break;
        case 75: Next = 100; break;
        case 100: Next = 150; break;
        case 150: Next = 200; break;
        default: break;
        }
    } else if (Button == Qt::RightButton) {
        switch (FScale) {
        case 200: Next = 150; break;
        case 150: Next = 100; break;
        case 100: Next = 75; break;
        case 75: Next = 50; break;
        default: break;
        }
    }
    SetScale(Next);
    if (OnMouseDown)
        OnMouseDown(Button);
}

void tQePreview::Print(QPrinter& Printer, int FromPage, int ToPage) {
    // TDone clears the flag on every way out, the early return and any throw included.
    FPrinting = true;
    struct TDone {
        bool& Flag;
        ~TDone() { Flag = false; }
    } Done{FPrinting};
    if (GetPageCount() == 0)
        return;
    // If FromPage ends above ToPage, the job still starts but no page is drawn.
    FromPage = std::max(1, FromPage);
    ToPage = std::min(GetPageCount(), ToPage);
    Printer.setPageOrientation(QePrinter().Orientation() == poLandscape ? QPageLayout::Landscape
                                                                         : QPageLayout::Portrait);
    Printer.setDocName(Title);
    QPainter P;
    if (!P.begin(&Printer))
        throw std::runtime_error("Printing failed: the printer could not be started.");
    // The job ends however the pages end.
    struct TEndJob {
        QPainter& P;
        ~TEndJob() {
            if (P.isActive())
                P.end();
        }
    } EndJob{P};
    const QRectF Whole(0, 0, Printer.width(), Printer.height());
    for (int N = FromPage; N <= ToPage; ++N) {
        // The job's first page is already open, so only later pages ask for a new one.
        if (N > FromPage && !Printer.newPage())
            throw std::runtime_error("Printing failed: no new page.");
        FPages.Page(N - 1)->StretchDraw(P, Whole);
    }
}
