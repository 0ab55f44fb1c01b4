// The viewer form's life cycle: its controls, the settings file, showing,
// resizing and closing.
#include "ViewerForm.h"

#include "PrintEngine.h"
#include "ProgressWindow.h"
#include "SettingsFile.h"
#include "SyncProgressWindow.h"
#include "ViewerInternals.h"
#include "files/RegularFile.h"
#include "settings/ProfileFile.h"
#include "ui/BusyState.h"
#include "charset/SystemCharset.h"
#include "ui/UiServices.h"
#include "widgets/Fonts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

using namespace viewer_internal;

TViewerForm* ViewerForm = nullptr;
QImage CopyBitmaps[3];
bool FlatButtons = true;


namespace {

const QString SettingsFile = ViewerSettingsFile;
const QString ViewerSection = QStringLiteral("Quenby Viewer");
const QString WindowSection = QStringLiteral("Viewer Window");
const QString RulesSection = QStringLiteral("Rules");
const QString DirectorySection = QStringLiteral("Directory Window");

// An 8 x 8 arrow: red with a black outline on olive.
QImage MakeArrow(bool right) {
    static const char* const rows[8] = {
        "....K...", "....KK..", "KKKKKRK.", "KRRRRRRK", "KKKKKRK.", "....KK..", "....K...", "........",
    };
    QImage img(8, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const char c = rows[y][right ? x : 7 - x];
            img.setPixel(x, y, c == 'K' ? qRgb(0, 0, 0) : c == 'R' ? qRgb(255, 0, 0) : qRgb(128, 128, 0));
        }
    return img;
}

class THeaderBox : public QWidget {
public:
    explicit THeaderBox(TViewerForm* form) : QWidget(form), FForm(form) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        try {
            FForm->HeaderPaint(p);
        } catch (...) {
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        const QPoint p = e->position().toPoint();
        ui::Guarded(FForm, [&] { FForm->HeaderMouseDown(p.x(), p.y()); });
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        // The second press of a double click is a press as well.
        mousePressEvent(e);
        FForm->OpenFileClick();
    }

private:
    TViewerForm* FForm;
};

QLabel* StatusPanel(QWidget* parent, int width, Qt::Alignment align) {
    auto* l = new QLabel(parent);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setLineWidth(1);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setGeometry(0, 1, width, 17);
    return l;
}

}  // namespace

TViewerForm::TViewerForm(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Quenby Viewer"));
    resize(615, 200);
    setFont(TFontSpec().ToQFont());
    // The status panels and the pane headers paint in the form's font:
    // the first result they describe need not pay for its glyphs.
    ui::PrepareGlyphs(this);
    setAttribute(Qt::WA_DeleteOnClose, false);

    // Form components.
    Header = new THeaderBox(this);
    Header->setFixedHeight(22);

    auto* middle = new QWidget(this);
    ThumbnailPanel = new QWidget(middle);
    ThumbnailPanel->setFixedWidth(28);
    CursorPtr = new QLabel(ThumbnailPanel);
    CursorPtr->setGeometry(0, 0, 9, 9);
    CursorPtr->hide();

    LineViewPanel = new QWidget(this);
    LineViewPanel->setFixedHeight(45);
    LDControlPanel = new QWidget(LineViewPanel);
    LDControlPanel->setFixedWidth(81);
    LDColumnDisplay = new QLabel(LDControlPanel);
    LDColumnDisplay->move(8, 16);
    LineViewHolder = new QFrame(LineViewPanel);
    LineViewHolder->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* lineViewLayout = new QHBoxLayout(LineViewPanel);
    lineViewLayout->setContentsMargins(0, 0, 0, 0);
    lineViewLayout->setSpacing(0);
    lineViewLayout->addWidget(LDControlPanel);
    lineViewLayout->addWidget(LineViewHolder, 1);

    StatusBar = new QWidget(this);
    StatusBar->setFixedHeight(18);
    LineNum1 = StatusPanel(StatusBar, 49, Qt::AlignLeft);
    Info1 = StatusPanel(StatusBar, 100, Qt::AlignLeft);
    Summary = StatusPanel(StatusBar, 147, Qt::AlignHCenter);
    LineNum2 = StatusPanel(StatusBar, 43, Qt::AlignLeft);
    Info2 = StatusPanel(StatusBar, 95, Qt::AlignLeft);
    ScrollBar = new QScrollBar(Qt::Horizontal, StatusBar);
    ScrollBar->setGeometry(0, 0, 149, 17);
    ScrollBar->setPageStep(8);
    ScrollBar->setFocusPolicy(Qt::NoFocus);
    connect(ScrollBar, &QScrollBar::valueChanged, this, [this](int pos) { ScrollBarScroll(pos); });

    // 1. The platform.
    DetectWindowsVersion();

    // 2. Thumbnail strip.
    FThumbnail = new TLongScroll(ThumbnailPanel);
    FThumbnail->setGeometry(0, 0, 43, ThumbnailPanel->height());
    // The strip fills its panel's height, whenever the layout settles it.
    ThumbnailPanel->installEventFilter(this);
    FThumbnail->OnPaint = [this](QPainter& p, const QRect& clip) { ThumbnailPaint(p, clip); };
    FThumbnail->OnMouseDown = [this](QMouseEvent* e) {
        ui::Guarded(this, [&] { ThumbnailMouseDown(e->position().toPoint().y()); });
    };
    FThumbnail->OnMouseMove = [this](QMouseEvent* e) {
        ui::Guarded(this, [&] { ThumbnailMouseMove(e->position().toPoint().y()); });
    };
    FThumbnail->OnMouseUp = [this](QMouseEvent*) { ThumbnailMouseUp(); };

    // 3. Row list.
    FListBox = new TDblListBox(middle);
    FListBox->SetItemHeight(16);
    FListBox->OnDrawItem = [this](QPainter& p, int index, const QRect& rect, TOwnerDrawState state) {
        ListBoxDrawItem(p, index, rect, state);
    };
    FListBox->OnVScroll = [this] { ListBoxVScroll(); };
    FListBox->OnClick = [this] { ui::Guarded(this, [this] { ListBoxClick(); }); };
    FListBox->OnDblClick = [this] { ui::Guarded(this, [this] { ListBoxDblClick(); }); };
    FListBox->OnKeyDown = [this](int& key, Qt::KeyboardModifiers shift) {
        ui::Guarded(this, [&] { ListBoxKeyDown(key, shift); });
    };
    FListBox->OnKeyPress = [this](char& key) { ui::Guarded(this, [&] { ListBoxKeyPress(key); }); };
    FListBox->OnMouseDown = [this](Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift,
                                   int x, int y, bool dbl) {
        ui::Guarded(this, [&] { ListBoxMouseDown(button, buttons, shift, x, y, dbl); });
    };
    FListBox->OnMouseMove = [this](int x, int y) { ListBoxMouseMove(x, y); };
    FListBox->OnMouseUp = [this] { ListBoxMouseUp(); };
    auto* middleLayout = new QHBoxLayout(middle);
    middleLayout->setContentsMargins(0, 0, 0, 0);
    middleLayout->setSpacing(0);
    middleLayout->addWidget(ThumbnailPanel);
    middleLayout->addWidget(FListBox, 1);

    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(0);
    formLayout->addWidget(Header);
    formLayout->addWidget(middle, 1);
    formLayout->addWidget(LineViewPanel);
    formLayout->addWidget(StatusBar);

    // 4. Line-details view.
    FLineView = new TScrollCanvas(LineViewHolder);
    FLineView->setFrameShape(QFrame::NoFrame);
    {
        QPalette pal = FLineView->viewport()->palette();
        pal.setColor(QPalette::Window, ToQColor(clBtnFace));
        FLineView->viewport()->setPalette(pal);
    }
    auto* holderLayout = new QHBoxLayout(LineViewHolder);
    holderLayout->setContentsMargins(4, 4, 4, 4);
    holderLayout->addWidget(FLineView);
    FLineView->OnClick = [this] { LineViewClick(); };
    FLineView->OnDblClick = [this] { ui::Guarded(this, [this] { LineViewDblClick(); }); };
    FLineView->OnMouseDown = [this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y, bool) {
        ui::Guarded(this, [&] { LineViewMouseDown(x, y); });
    };
    FLineView->OnPaint = [this](QPainter& canvas) { LineViewPaint(canvas); };
    // The line details hold only the columns in view: scrolling brings others.
    connect(FLineView->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { FormatLineDetails(); });

    // 5. Copy arrows.
    CopyBitmaps[1] = MakeArrow(true);
    CopyBitmaps[2] = MakeArrow(false);

    // 6. The engine.
    FComparison = std::make_unique<TTextComparison>();
    FComparison->OnProgress = [this](TTextComparison* sender, int c1, int c2, int l1, int l2, int s1, int s2,
                                     int need, bool& abort) {
        ComparisonProgress(sender, c1, c2, l1, l2, s1, s2, need, abort);
    };
    // The progress window paints a report every 15 ms at most: the millions
    // a long search would make over tries it passes by are of no use to it.
    FComparison->CoalesceSkippedProgress = true;

    // The progress windows live as long as the viewer.
    if (!SyncProgress) SyncProgress = new TSyncProgress(this);
    if (!ShowProgress) ShowProgress = new TShowProgress(this);
    // A window closing while the viewer's work runs cancels it as the
    // progress windows' Cancel does.
    connect(&ui::TBusyState::Instance(), &ui::TBusyState::CancelAsked, this, [] { CancelRequested = true; });

    // 7 to 9. Settings, gutter and strip, row height.
    {
        TProfileFile ini(SettingsFile);
        ReadSettings(ini);
        ShowGutterBtnClick();
        ThumbnailBtnClick();
    }
}

TViewerForm::~TViewerForm() {
    FreeAttachedStreams();
    for (int side = 1; side <= 2; ++side) {
        delete FSides[side].Stream;
        FSides[side].Stream = nullptr;
    }
    if (SyncProgress && SyncProgress->parent() == this) SyncProgress = nullptr;
    if (ShowProgress && ShowProgress->parent() == this) ShowProgress = nullptr;
    if (ViewerForm == this) ViewerForm = nullptr;
}

void TViewerForm::FreeAttachedStreams() {
    QIODevice* s1 = FComparison->Stream1();
    QIODevice* s2 = FComparison->Stream2();
    FComparison->LoadStream1(nullptr);
    FComparison->LoadStream2(nullptr);
    delete s1;
    if (s2 != s1) delete s2;
}

// ---- settings file ---------------------------------------------------------

void TViewerForm::ReadSettings(const TProfileFile& ini) {
    // Whole values: the rules dialog writes a rules string of any length.
    auto text = [&ini](const QString& section, const QString& key, const QString& def) {
        return ini.ReadString(section, key, def);
    };
    auto number = [&](const QString& section, const QString& key, int def) {
        int v = 0;
        return ParseProfileInteger(text(section, key, QString()), v) ? v : def;
    };

    FWindowPos = text(ViewerSection, QStringLiteral("WindowPos"), QString());
    TFontSpec font = FListFont;
    StringToFont(text(ViewerSection, QStringLiteral("Font"), QStringLiteral("Courier New;9")), font);
    SetListFont(font);
    FSimilarColor = number(ViewerSection, QStringLiteral("SimilarColor"), 0xFF0000);
    FDifferentColor = number(ViewerSection, QStringLiteral("DifferentColor"), 0x0000FF);
    FMissingColor = number(ViewerSection, QStringLiteral("MissingColor"), 0xC0C0C0);
    FMissingStyle = uint8_t(number(ViewerSection, QStringLiteral("MissingStyle"), 2));
    FHorizLines = number(ViewerSection, QStringLiteral("HorizLines"), 0) != 0;
    FDiffSelectStyle = number(ViewerSection, QStringLiteral("DiffSelectStyle"), 0);
    FReportFont1 = text(WindowSection, QStringLiteral("ReportFont1"), QStringLiteral("Arial;10"));
    FReportFont2 = text(WindowSection, QStringLiteral("ReportFont2"), QStringLiteral("Courier;10"));
    FReportStyle = number(WindowSection, QStringLiteral("ReportStyle"), 0);
    FComparison->Rules->LoadFromString(text(RulesSection, QStringLiteral("Default"), QString()).toLatin1().toStdString());
    // So that the rules dialog writes back the key read here.
    FComparison->Rules->Name = "Default";
    FlatButtons = number(DirectorySection, QStringLiteral("FlatButtons"), 1) != 0;
}

void TViewerForm::WriteSettings(TProfileFile& ini) {
    ini.WriteString(ViewerSection, QStringLiteral("WindowPos"), WindowPosToString(this));
    ini.WriteString(ViewerSection, QStringLiteral("Font"), FontToString(FListFont));
    ini.WriteInteger(ViewerSection, QStringLiteral("SimilarColor"), FSimilarColor);
    ini.WriteInteger(ViewerSection, QStringLiteral("DifferentColor"), FDifferentColor);
    ini.WriteInteger(ViewerSection, QStringLiteral("MissingColor"), FMissingColor);
    ini.WriteInteger(ViewerSection, QStringLiteral("MissingStyle"), FMissingStyle);
    ini.WriteBool(ViewerSection, QStringLiteral("HorizLines"), FHorizLines);
    ini.WriteInteger(ViewerSection, QStringLiteral("DiffSelectStyle"), FDiffSelectStyle);
}

void TViewerForm::SetListFont(const TFontSpec& font) {
    FListFont = font;
    QFont f = font.ToQFont();
    // Columns are placed at whole multiples of a character's width (the
    // rules' column markers, the line details' columns, sideways scrolling).
    // Fully hinted, a fixed-pitch font's characters are whole pixels wide;
    // otherwise they are a fraction wider and the text drifts off its
    // columns, by a character every 40 or so at the default size.
    f.setHintingPreference(QFont::PreferFullHinting);
    FListBox->setFont(f);
    // The rows paint in this font only once texts are shown: a first drop
    // need not pay for its glyphs.
    ui::PrepareGlyphs(FListBox);
    QPalette pal = FListBox->palette();
    pal.setColor(QPalette::Text, ToQColor(font.Color));
    FListBox->setPalette(pal);
    // The row height always follows the list font.
    FListBox->SetItemHeight(f.pixelSize() + 4);
}

// ---- life cycle ------------------------------------------------------------

void TViewerForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Only a show of the form itself, not the reappearance of the panel it
    // is docked in.
    if (!FShowPending) return;
    FShowPending = false;
    ui::Guarded(this, [this] { FormShow(); });
}

void TViewerForm::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (isHidden()) FShowPending = true;
}

void TViewerForm::FormShow() {
    RestoreWindowPos(this, FWindowPos);
    FGutterWidth = 0;
    FTextOffset = 0;
    FVisibleRows = FListBox->viewport()->height() / FListBox->ItemHeight();
    // The row list is the form's active control. Docked, the form is no
    // window of its own: it must not take the keyboard from the control of
    // the main window the user is working in (the tree whose click showed it).
    const QWidget* focus = QApplication::focusWidget();
    if (isWindow() || !focus || focus->window() != window()) FListBox->setFocus();
    LineNum1->clear();
    LineNum2->clear();
    FLinkAnchor1 = FLinkAnchor2 = -1;
    CurrentSide = 1;
    FDividerOffset = 0;
    FDraggingDivider = false;

    FLineView->horizontalScrollBar()->setTracking(true);
    LDControlPanel->setFixedWidth(QFontMetrics(LDColumnDisplay->font()).horizontalAdvance(QStringLiteral("col=xxxxxx")) +
                                  LDColumnDisplay->x());

    repaint();
    {
        BusyCursor busy;
        LoadAndCompare();
    }

    FAppActivate = connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) AppActivate();
    });
    setAcceptDrops(true);
    UpdateLineNumbers();
    UpdateEditState();
}

void TViewerForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FormResize();
}

void TViewerForm::FormResize() {
    FListBox->viewport()->update();
    const int tWidth = std::max(1, QFontMetrics(FListBox->font()).horizontalAdvance(u'T'));
    // A list too narrow for the formula still steps by one column.
    ScrollBar->setPageStep(std::max(1, (FListBox->viewport()->width() / 2) / tWidth - 4));
    FVisibleRows = FListBox->viewport()->height() / FListBox->ItemHeight();
    LayoutStatusBar();
    if (WindowsVersion >= 2 && WindowsVersion <= 4) {
        const int scrollExtent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        FThumbnail->resize(scrollExtent + 30, FThumbnail->height());
        ThumbnailPanel->setFixedWidth(FThumbnail->width() + 6);
        LineViewPanel->setFixedHeight(2 * (FListBox->ItemHeight() + 2) + 9 + scrollExtent);
    }
    FThumbnail->resize(FThumbnail->width(), ThumbnailPanel->height());
    SyncThumbnail();
}

void TViewerForm::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && isWindow() && (windowState() & Qt::WindowMinimized))
        WMSysCommand();
}

void TViewerForm::WMSysCommand() {
    if (FMinimizing) return;
    FMinimizing = true;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != this) w->showMinimized();
    FMinimizing = false;
}

void TViewerForm::closeEvent(QCloseEvent* e) {
    if (ui::IsBusy()) {
        // Work that drains the event queue is still using the engine: it is
        // cancelled, and the form closes once it has ended. However often
        // the user asks meanwhile, that is one close.
        ui::TBusyState::Instance().RequestCancel();
        e->ignore();
        if (!FCloseWhenIdle)
            FCloseWhenIdle =
                connect(&ui::TBusyState::Instance(), &ui::TBusyState::BusyChanged, this, [this](bool busy) {
                    if (busy) return;
                    disconnect(std::exchange(FCloseWhenIdle, {}));
                    close();
                });
        return;
    }
    bool canClose = true;
    ui::Guarded(this, [&] { canClose = FormCloseQuery(); });
    if (!canClose) {
        e->ignore();
        return;
    }
    ui::Guarded(this, [this] { FormClose(); });
    e->accept();
}

bool TViewerForm::FormCloseQuery() {
    bool canClose = true;
    try {
        UpdateModifiedStatus();
        int r = mrNo;
        for (int side = 1; side <= 2; ++side)
            if (FSides[side].Modified && r != mrCancel) r = SaveSide(side, false);
        canClose = r != mrCancel;
    } catch (const std::exception& e) {
        canClose = true;
        const QString text = charset::Decode(e.what()) + QStringLiteral("\r\rExit viewer anyway?");
        if (ui::ShowMessage(this, text, ui::TMsgIcon::Question, ui::mbYes | ui::mbNo) != ui::TMsgResult::Yes)
            canClose = false;
    }
    return canClose;
}

// Nothing is written: no edit of a side reaches its file.
int TViewerForm::SaveSide(int, bool) { return mrNo; }

void TViewerForm::FormClose() {
    setAcceptDrops(false);
    disconnect(FAppActivate);
    {
        BusyCursor busy;
        FListBox->Clear();
        FreeAttachedStreams();
        FComparison->Clear();
    }
    FWindowPos = WindowPosToString(this);
    TProfileFile ini(SettingsFile);
    WriteSettings(ini);
    FListBox->Clear();
}

void TViewerForm::AppActivate() {
    // The time stamps are read and nothing is done with them yet.
    for (int side = 1; side <= 2; ++side) {
        if (FSides[side].FileName.isEmpty()) continue;
        // Whatever the name leads to by now: a pipe must not hold up the
        // activation.
        const files::TRegularFile f(FSides[side].OpenName().toStdString());
        if (!f.IsOpen()) continue;
        (void)f.Status().st_mtim;
    }
}
