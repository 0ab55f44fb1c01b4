#include "PreviewWindow.h"

#include "PreviewControl.h"
#include "ui/UiServices.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Outside any namespace, as the resource initialiser requires.
static void InitPreviewResources() { Q_INIT_RESOURCE(report); }

namespace {

QToolButton* SpeedButton(QWidget* Parent, const QIcon& Glyph, const QString& Hint) {
    auto* B = new QToolButton(Parent);
    B->setIcon(Glyph);
    B->setToolTip(Hint);
    B->setAutoRaise(true);
    B->setFocusPolicy(Qt::NoFocus);
    B->setFixedSize(25, 25);
    return B;
}

QToolButton* SpeedButton(QWidget* Parent, QStyle::StandardPixmap Glyph, const QString& Hint) {
    return SpeedButton(Parent, Parent->style()->standardIcon(Glyph), Hint);
}

}  // namespace

namespace {

// The page box's width as the form lays it out; a longer page count widens it.
constexpr int PageBoxWidth = 41;

}  // namespace

TfrmPreview::TfrmPreview(QWidget* Parent) : QWidget(Parent, Qt::Window) {
    InitPreviewResources();
    setAttribute(Qt::WA_DeleteOnClose);
    // The program ends when its main window closes, open previews or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(QStringLiteral("Preview"));
    resize(505, 434);

    ToolPanel = new QWidget(this);
    ToolPanel->setFixedHeight(29);
    auto* Bar = new QHBoxLayout(ToolPanel);
    Bar->setContentsMargins(2, 2, 2, 2);
    Bar->setSpacing(2);

    // The printer of the main window's report button.
    btnPrintNow = SpeedButton(ToolPanel, QIcon(QStringLiteral(":/report/print.png")), QStringLiteral("Print..."));
    Label1 = new QLabel(QStringLiteral("Zoom:"), ToolPanel);
    cbxScale = new QComboBox(ToolPanel);
    cbxScale->setEditable(true);
    // A typed zoom is applied, not added to the list.
    cbxScale->setInsertPolicy(QComboBox::NoInsert);
    cbxScale->addItems({QStringLiteral("200"), QStringLiteral("150"), QStringLiteral("100"), QStringLiteral("75"),
                        QStringLiteral("50")});
    // The list's own item, so that its highlight names the zoom shown.
    cbxScale->setCurrentIndex(cbxScale->findText(QStringLiteral("100")));
    cbxScale->setToolTip(QStringLiteral("Zoom Percent"));
    cbxScale->setFixedWidth(60);
    cbxScale->setFocusPolicy(Qt::ClickFocus);
    spbfirst = SpeedButton(ToolPanel, QStyle::SP_MediaSkipBackward, QStringLiteral("First Page"));
    spbPrev = SpeedButton(ToolPanel, QStyle::SP_MediaSeekBackward, QStringLiteral("Prior Page"));
    Panel1 = new QLabel(QStringLiteral("Panel1"), ToolPanel);
    Panel1->setFixedSize(PageBoxWidth, 21);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setAutoFillBackground(true);
    {
        QPalette Pal = Panel1->palette();
        Pal.setColor(QPalette::Window, Qt::white);
        Panel1->setPalette(Pal);
    }
    spbNext = SpeedButton(ToolPanel, QStyle::SP_MediaSeekForward, QStringLiteral("Next Page"));
    spbLast = SpeedButton(ToolPanel, QStyle::SP_MediaSkipForward, QStringLiteral("Last Page"));
    btnClose = new QPushButton(QStringLiteral("&Close"), ToolPanel);
    btnClose->setToolTip(QStringLiteral("Close Preview"));

    for (QWidget* W : std::initializer_list<QWidget*>{btnPrintNow, Label1, cbxScale, spbfirst, spbPrev, Panel1,
                                                      spbNext, spbLast, btnClose})
        Bar->addWidget(W);
    Bar->addStretch(1);

    Previewer = new tQePreview(this);
    Previewer->setFocusPolicy(Qt::NoFocus);
    auto* Main = new QVBoxLayout(this);
    Main->setContentsMargins(0, 0, 0, 0);
    Main->setSpacing(0);
    Main->addWidget(ToolPanel);
    Main->addWidget(Previewer, 1);

    connect(btnPrintNow, &QToolButton::clicked, this, [this] { btnPrintNowClick(); });
    connect(cbxScale, &QComboBox::currentTextChanged, this, [this] { cbxScaleChange(); });
    connect(spbfirst, &QToolButton::clicked, this, [this] { spbfirstClick(); });
    connect(spbPrev, &QToolButton::clicked, this, [this] { spbPrevClick(); });
    connect(spbNext, &QToolButton::clicked, this, [this] { spbNextClick(); });
    connect(spbLast, &QToolButton::clicked, this, [this] { spbLastClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    // A click on the page zooms without the box: the box follows.
    Previewer->OnMouseDown = [this](Qt::MouseButton) { UpdateZoomBox(); };

    // The window sees the keys before its controls do.
    for (QWidget* W : findChildren<QWidget*>())
        W->installEventFilter(this);

    show();
    cbxScale->setFocus();
}

void TfrmPreview::UpdatePageLabel() {
    const int Count = Previewer->GetPageCount();
    // Wide enough for the widest label of this preview's pages, so that no
    // page's number is cut off at the box's sides: as many of the widest
    // digit as the page count has, twice, and the slash.
    const QFontMetrics M(Panel1->font());
    int Digit = 0;
    for (char C = '0'; C <= '9'; ++C)
        Digit = std::max(Digit, M.horizontalAdvance(QLatin1Char(C)));
    const qsizetype Digits = QString::number(std::max(Count, Previewer->FPageNo)).size();
    const QString Text = QStringLiteral("%1/%2").arg(Previewer->FPageNo).arg(Count);
    const int TextWidth = std::max(int(2 * Digits) * Digit + M.horizontalAdvance(QLatin1Char('/')),
                                   M.horizontalAdvance(Text));
    const int Frame = Panel1->width() - Panel1->contentsRect().width();
    // A little air beside the digits, as the box has at two digits a side.
    Panel1->setFixedWidth(std::max(PageBoxWidth, TextWidth + Frame + 4));
    Panel1->setText(Text);
}

void TfrmPreview::UpdateZoomBox() {
    const QString Zoom = QString::number(Previewer->FScale);
    if (cbxScale->currentText() == Zoom)
        return;
    const QSignalBlocker Quiet(cbxScale);
    const int Item = cbxScale->findText(Zoom);
    if (Item >= 0)
        cbxScale->setCurrentIndex(Item);
    else
        cbxScale->setEditText(Zoom);
}

void TfrmPreview::ShowFirstPage() {
    Previewer->FirstPage();
    Previewer->PagePaint();
    UpdatePageLabel();
}

void TfrmPreview::spbfirstClick() {
    Previewer->FirstPage();
    UpdatePageLabel();
}

void TfrmPreview::spbPrevClick() {
    Previewer->PriorPage();
    UpdatePageLabel();
}

void TfrmPreview::spbNextClick() {
    Previewer->NextPage();
    UpdatePageLabel();
}

void TfrmPreview::spbLastClick() {
    Previewer->LastPage();
    UpdatePageLabel();
}

void TfrmPreview::btnCloseClick() { close(); }

void TfrmPreview::cbxScaleChange() {
    bool Ok = false;
    int Percent = cbxScale->currentText().trimmed().toInt(&Ok);
    if (!Ok)
        Percent = 100;
    Previewer->SetScale(Percent);
}

void TfrmPreview::btnPrintNowClick() {
    ui::Guarded(this, [this] {
        const int Count = Previewer->GetPageCount();
        QPrinter Printer(QPrinter::HighResolution);
        QPrintDialog Dialog(&Printer, this);
        Dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
        Dialog.setMinMax(1, std::max(1, Count));
        Printer.setFromTo(1, std::max(1, Count));
        if (ui::ExecDialog(Dialog) != QDialog::Accepted)
            return;
        int From = 1, To = Count;
        if (Printer.printRange() == QPrinter::PageRange && Printer.fromPage() > 0) {
            From = Printer.fromPage();
            To = Printer.toPage() > 0 ? Printer.toPage() : Count;
        }
        // Every copy is a print job of its own.
        const int Copies = std::max(1, Printer.copyCount());
        Printer.setCopyCount(1);
        Previewer->Title = windowTitle();
        for (int I = 0; I < Copies; ++I)
            Previewer->Print(Printer, From, To);
    });
}

void TfrmPreview::closeEvent(QCloseEvent* E) {
    if (Previewer->FPrinting) {
        QApplication::beep();
        E->ignore();
        return;
    }
    E->accept();
}

bool TfrmPreview::FormKeyDown(int Key) {
    auto Step = [](QScrollBar* Bar, int Delta) {
        Bar->setValue(std::clamp(Bar->value() + Delta, 0, Bar->maximum()));
    };
    switch (Key) {
    case Qt::Key_Escape: close(); return true;
    case Qt::Key_PageUp: spbPrevClick(); return true;
    case Qt::Key_PageDown: spbNextClick(); return true;
    case Qt::Key_End: spbLastClick(); return true;
    case Qt::Key_Home: spbfirstClick(); return true;
    case Qt::Key_Left: Step(Previewer->horizontalScrollBar(), -10); return true;
    case Qt::Key_Right: Step(Previewer->horizontalScrollBar(), 10); return true;
    case Qt::Key_Up: Step(Previewer->verticalScrollBar(), -10); return true;
    case Qt::Key_Down: Step(Previewer->verticalScrollBar(), 10); return true;
    default: return false;
    }
}

void TfrmPreview::keyPressEvent(QKeyEvent* E) {
    if (FormKeyDown(E->key()))
        E->accept();
    else
        QWidget::keyPressEvent(E);
}

bool TfrmPreview::eventFilter(QObject* Watched, QEvent* E) {
    // The open zoom list is a window of its own: its keys choose in the list
    // (Escape closes the list alone), as the user sees it.
    const bool InPopup =
        Watched->isWidgetType() && static_cast<QWidget*>(Watched)->window()->windowType() == Qt::Popup;
    if (!InPopup && E->type() == QEvent::KeyPress && FormKeyDown(static_cast<QKeyEvent*>(E)->key()))
        return true;
    return QWidget::eventFilter(Watched, E);
}
