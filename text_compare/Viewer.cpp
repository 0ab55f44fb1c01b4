/*
 * Shows two text files side by side, aligned line by line by a TTextComparison engine.
 * LoadAndCompare reads each side into a memory buffer and hands both buffers to the engine, then
 * RunComparison aligns them and BuildDisplay fills the row list, where each row holds one result
 * line index and a flag for where a matching or differing block begins. Row painting, the
 * thumbnail strip, the status panels and the two-line detail view all read the engine by that line
 * index, and FEngineBusy stops them reading while an alignment lets the event queue drain.
 * Settings are read from the profile file in the constructor and written back in FormClose. The
 * next and previous difference, go-to-line and thumbnail handlers end in GoToItem, while
 * Link1Click pins one line per side and re-aligns the files around that pair.
 */
#include "Viewer.h"

#include "Progress.h"
#include "GoLine.h"
#include "SyncProg.h"
#include "ClipDlg.h"
#include "streams/ComponentStream.h"
#include "profile/ProfileFile.h"
#include "ui/UiServices.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QBuffer>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QFrame>
#include <QMouseEvent>
#include <QRadioButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

// Cleared by the destructor when it points to the form being destroyed.
TViewerForm* ViewerForm = nullptr;
// Indexed by a line's mark value in ListBoxDrawItem; the constructor fills entries 1 and 2 with
// the right and left arrows, and entry 0 stays empty.
QImage CopyBitmaps[3];
// Read from the directory window's section with a default of 1, so it stays true unless the file
// holds 0.
bool FlatButtons = true;

namespace {

// ReadSettings reads all four sections below, but WriteSettings writes back only the viewer
// section.
const QString SettingsFile = QStringLiteral("QUENBY.INI");
const QString ViewerSection = QStringLiteral("Quenby Viewer");
const QString WindowSection = QStringLiteral("Viewer Window");
const QString RulesSection = QStringLiteral("Rules");
const QString DirectorySection = QStringLiteral("Directory Window");
// Values are read with a buffer of 2048 characters, its end included.
constexpr int MaxValueLength = 2047;

// The screen cursor: the hourglass while long work runs, else the default.
void SetBusyCursor(bool busy) {
    // Busy swaps the cursor on top of Qt's override stack instead of pushing a new one, so
    // repeated calls leave one entry. Not busy pops every entry, including any pushed elsewhere.
    if (busy) {
        if (QApplication::overrideCursor())
            QApplication::changeOverrideCursor(Qt::WaitCursor);
        else
            QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
    }
}

// Shows the hourglass for the lifetime of a scope. Its destructor empties the whole override
// stack, so when an inner BusyCursor ends, the default cursor returns even though an outer one is
// still alive.
struct BusyCursor {
    BusyCursor() { SetBusyCursor(true); }
    ~BusyCursor() { SetBusyCursor(false); }
};

// An 8 x 8 arrow: red with a black outline on olive.
QImage MakeArrow(bool right) {
    // Each character picks a colour: 'K' black, 'R' red, anything else olive. The left arrow reads
    // each row mirrored, so for x = 0 it takes rows[y][7]. Row 7 is all '.', which puts olive in
    // the bottom-left pixel; ListBoxDrawItem reads that pixel as its transparent colour.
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

// Builds a rectangle from edges whose right and bottom lie outside it: LTRB(5, 0, 30, 10) is 25
// pixels wide and 10 high.
QRect LTRB(int l, int t, int r, int b) { return QRect(l, t, r - l, b - t); }

// Maps each byte to one character, so any byte sequence converts and the length is kept.
QString SegmentText(const std::string& s) { return QString::fromLatin1(s.data(), qsizetype(s.size())); }

// The strip above the list that shows the two file names. Painting and presses go to the form,
// which decides the side from the list's geometry.
class THeaderBox : public QWidget {
public:
    explicit THeaderBox(TViewerForm* form) : QWidget(form), FForm(form) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Anything thrown while painting is dropped here, so the paint event always returns.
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
        // The press handler has already set CurrentSide from the pointer's half, so OpenFileClick
        // runs with the side that was double-clicked.
        FForm->OpenFileClick();
    }

private:
    TViewerForm* FForm;
};

// A sunken panel 17 pixels high at y = 1. Only its width is fixed here; LayoutStatusBar later
// moves it and sizes its neighbours.
QLabel* StatusPanel(QWidget* parent, int width, Qt::Alignment align) {
    auto* l = new QLabel(parent);
    l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    l->setLineWidth(1);
    l->setAlignment(align | Qt::AlignVCenter);
    l->setGeometry(0, 1, width, 17);
    return l;
}

}  // namespace

// Builds the widget tree first (header, thumbnail and row list, line-details panel, status bar),
// then wires the callbacks and only then reads the settings, because SetListFont and the rules
// loader need FListBox and FComparison to exist.
TViewerForm::TViewerForm(QWidget* parent) : QWidget(parent) {
    setWindowTitle(QStringLiteral("Quenby Viewer"));
    resize(615, 200);
    setFont(TFontSpec().ToQFont());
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
    // ScrollBarScroll ignores a value equal to FHorzShift. Code that sets the value itself either
    // blocks the signal or has already stored the shift.
    connect(ScrollBar, &QScrollBar::valueChanged, this, [this](int pos) { ScrollBarScroll(pos); });

    // 1. The platform.
    DetectWindowsVersion();

    // 2. Thumbnail strip.
    FThumbnail = new TLongScroll(ThumbnailPanel);
    // The strip's width is later recomputed by FormResize for some WindowsVersion values. Its
    // height always follows the panel, through FormResize and the event filter.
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
    // A first value only: SetListFont, called from ReadSettings, replaces it with the font's pixel
    // size plus 4.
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

    // 5. Copy arrows.
    CopyBitmaps[1] = MakeArrow(true);
    CopyBitmaps[2] = MakeArrow(false);

    // 6. The engine.
    FComparison = std::make_unique<TTextComparison>();
    // The engine reports its progress through this callback during Execute; ComparisonProgress may
    // set abort to stop the alignment.
    FComparison->OnProgress = [this](TTextComparison* sender, int c1, int c2, int l1, int l2, int s1, int s2,
                                     int need, bool& abort) {
        ComparisonProgress(sender, c1, c2, l1, l2, s1, s2, need, abort);
    };

    // The progress windows live as long as the viewer.
    if (!SyncProgress) SyncProgress = new TSyncProgress(this);
    if (!ShowProgress) ShowProgress = new TShowProgress(this);

    // 7 to 9. Settings, gutter and strip, row height.
    {
        // With the engine still empty, ShowGutterBtnClick finds no line numbers, so the gutter
        // starts one '1' wide. ThumbnailBtnClick repaints and lays out the status panels.
        TProfileFile ini(SettingsFile);
        ReadSettings(ini);
        ShowGutterBtnClick();
        ThumbnailBtnClick();
    }
}

TViewerForm::~TViewerForm() {
    // Deletes the buffers the engine holds, then any side buffer that LoadSide created but
    // LoadAndCompare has not yet handed over.
    FreeAttachedStreams();
    for (int side = 1; side <= 2; ++side) {
        delete FSides[side].Stream;
        FSides[side].Stream = nullptr;
    }
    if (SyncProgress && SyncProgress->parent() == this) SyncProgress = nullptr;
    if (ShowProgress && ShowProgress->parent() == this) ShowProgress = nullptr;
    if (ViewerForm == this) ViewerForm = nullptr;
}

// Detaches both devices from the engine before deleting them, so the engine never keeps a deleted
// pointer. When both sides share one device it is deleted only once.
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
    // Cuts every value to MaxValueLength characters, as if read into a 2048-character buffer.
    auto text = [&ini](const QString& section, const QString& key, const QString& def) {
        return ini.ReadString(section, key, def).left(MaxValueLength);
    };
    // A missing, empty or unparsable value gives the default; for example, an empty SimilarColor
    // gives 0xFF0000.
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
    // Narrowed to a byte. ListBoxDrawItem treats 1 as a hatch, 2 as a solid fill in FMissingColor
    // and any other value as the plain background.
    FMissingStyle = uint8_t(number(ViewerSection, QStringLiteral("MissingStyle"), 2));
    FHorizLines = number(ViewerSection, QStringLiteral("HorizLines"), 0) != 0;
    FDiffSelectStyle = number(ViewerSection, QStringLiteral("DiffSelectStyle"), 0);
    FReportFont1 = text(WindowSection, QStringLiteral("ReportFont1"), QStringLiteral("Arial;10"));
    FReportFont2 = text(WindowSection, QStringLiteral("ReportFont2"), QStringLiteral("Courier;10"));
    FReportStyle = number(WindowSection, QStringLiteral("ReportStyle"), 0);
    // The rules text is taken as Latin-1, so each character becomes one byte for the engine.
    FComparison->Rules->LoadFromString(text(RulesSection, QStringLiteral("Default"), QString()).toLatin1().toStdString());
    // So that the rules dialog writes back the key read here.
    FComparison->Rules->Name = "Default";
    FlatButtons = number(DirectorySection, QStringLiteral("FlatButtons"), 1) != 0;
}

// Writes only the viewer section; the report fonts, report style, rules and FlatButtons are read
// but not written here.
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

// Stores the spec, so that WriteSettings saves it, and applies the font and text colour to the row
// list.
void TViewerForm::SetListFont(const TFontSpec& font) {
    FListFont = font;
    const QFont f = font.ToQFont();
    FListBox->setFont(f);
    QPalette pal = FListBox->palette();
    pal.setColor(QPalette::Text, ToQColor(font.Color));
    FListBox->setPalette(pal);
    // The row height always follows the list font.
    FListBox->SetItemHeight(f.pixelSize() + 4);
}

// ---- life cycle ------------------------------------------------------------

void TViewerForm::showEvent(QShowEvent* e) {
    // hideEvent arms FShowPending, so the load-and-compare in FormShow runs once for each explicit
    // show.
    QWidget::showEvent(e);
    // Only a show of the form itself, not the reappearance of the panel it
    // is docked in.
    if (!FShowPending) return;
    FShowPending = false;
    ui::Guarded(this, [this] { FormShow(); });
}

void TViewerForm::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // isHidden is true only when this widget itself was hidden, not when an ancestor was, so
    // hiding the panel that docks the form does not arm a reload.
    if (isHidden()) FShowPending = true;
}

// Every explicit show resets the sides, the anchors and the divider, then reloads both files and
// compares them again.
void TViewerForm::FormShow() {
    RestoreWindowPos(this, FWindowPos);
    FGutterWidth = 0;
    FTextOffset = 0;
    // Whole rows only: a 250-pixel viewport with 16-pixel rows gives 15.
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
    // Makes the panel wide enough for the label at its x position to show "col=" and six digits.
    LDControlPanel->setFixedWidth(QFontMetrics(LDColumnDisplay->font()).horizontalAdvance(QStringLiteral("col=xxxxxx")) +
                                  LDColumnDisplay->x());

    // Paints the form at once, before the busy cursor and the load that may take a long time.
    repaint();
    {
        BusyCursor busy;
        LoadAndCompare();
    }

    // The connection is kept so FormClose can disconnect it; AppActivate then runs each time the
    // application becomes active.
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

// Recomputes everything that depends on the list's viewport size: the horizontal page step, the
// number of visible rows, the status panels and the thumbnail strip.
void TViewerForm::FormResize() {
    FListBox->viewport()->update();
    // Column widths across the form are measured by the advance of 'T' (or 't' in the line view),
    // so fonts that are not fixed-width only come close.
    const int tWidth = std::max(1, QFontMetrics(FListBox->font()).horizontalAdvance(u'T'));
    // A list too narrow for the formula still steps by one column.
    ScrollBar->setPageStep(std::max(1, (FListBox->viewport()->width() / 2) / tWidth - 4));
    FVisibleRows = FListBox->viewport()->height() / FListBox->ItemHeight();
    LayoutStatusBar();
    // For WindowsVersion values 2 to 4, the strip, its panel and the line-details panel are sized
    // from the style's scroll bar extent; the details panel holds two rows of ItemHeight + 2 plus
    // 9 pixels plus that extent.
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
    // Reacts only when the form is a window of its own and has just been minimized; a docked form
    // never gets here.
    if (e->type() == QEvent::WindowStateChange && isWindow() && (windowState() & Qt::WindowMinimized))
        WMSysCommand();
}

// Minimizes every other visible top-level widget along with the form. FMinimizing stops a nested
// call from starting a second pass while the first is still running.
void TViewerForm::WMSysCommand() {
    if (FMinimizing) return;
    FMinimizing = true;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != this) w->showMinimized();
    FMinimizing = false;
}

void TViewerForm::closeEvent(QCloseEvent* e) {
    // The handler is heap-allocated so the lambda can disconnect itself after its first not-busy
    // signal; after that it deletes the connection and calls close again.
    if (ui::IsBusy()) {
        // Work that drains the event queue is still using the engine: close
        // once it has ended.
        e->ignore();
        auto* conn = new QMetaObject::Connection;
        *conn = connect(&ui::TBusyState::Instance(), &ui::TBusyState::BusyChanged, this, [this, conn](bool busy) {
            if (busy) return;
            disconnect(*conn);
            delete conn;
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

// Asks each modified side in turn to save. Once a side answers mrCancel the rest are skipped and
// the close is refused.
bool TViewerForm::FormCloseQuery() {
    bool canClose = true;
    try {
        UpdateModifiedStatus();
        // Starts at mrNo, so a side with no changes leaves r as it is; SaveSide returns mrNo, so
        // the loop never refuses the close on its own.
        int r = mrNo;
        for (int side = 1; side <= 2; ++side)
            if (FSides[side].Modified && r != mrCancel) r = SaveSide(side, false);
        canClose = r != mrCancel;
    } catch (const std::exception& e) {
        canClose = true;
        const QString text = QString::fromLocal8Bit(e.what()) + QStringLiteral("\r\rExit viewer anyway?");
        if (ui::ShowMessage(this, text, ui::TMsgIcon::Question, ui::mbYes | ui::mbNo) != ui::TMsgResult::Yes)
            canClose = false;
    }
    return canClose;
}

// Nothing is written: no edit of a side reaches its file.
int TViewerForm::SaveSide(int, bool) { return mrNo; }

// Clears the rows before freeing the engine's texts, because painting a row reads the engine by
// the row's line index.
void TViewerForm::FormClose() {
    setAcceptDrops(false);
    disconnect(FAppActivate);
    {
        BusyCursor busy;
        FListBox->Clear();
        FreeAttachedStreams();
        FComparison->Clear();
    }
    // The window position is captured here, while the form's geometry still holds, and
    // WriteSettings then saves it.
    FWindowPos = WindowPosToString(this);
    TProfileFile ini(SettingsFile);
    WriteSettings(ini);
    FListBox->Clear();
}

void TViewerForm::AppActivate() {
    // The time stamps are read and nothing is done with them yet.
    for (int side = 1; side <= 2; ++side) {
        if (FSides[side].FileName.isEmpty()) continue;
        QFile f(FSides[side].FileName);
        if (!f.open(QIODevice::ReadOnly)) continue;
        (void)f.fileTime(QFileDevice::FileModificationTime);
    }
}

// ---- loading and running ---------------------------------------------------

namespace {

// A failure while loading a file, named as the error box shows it.
struct ELoadError {
    // Carries the name of the failure, which LoadSide shows below the file name.
    QString ClassName;
};

}  // namespace

// Leaves the side with either a fresh read-only buffer or no stream at all. An empty file name
// gives no stream, and the engine is then given nullptr for that side.
void TViewerForm::LoadSide(int side) {
    TViewerSide& s = FSides[side];
    s.ReadOnly = false;
    s.Editable = true;
    delete s.Stream;
    s.Stream = nullptr;
    if (s.FileName.isEmpty()) return;

    const QFileInfo info(s.FileName);
    // A file that cannot be found counts as read-only.
    s.ReadOnly = !info.exists() || !(info.permissions() & QFileDevice::WriteOwner);
    if (s.ReadOnly) s.Editable = false;
    // The buffer is assigned to the side before reading so both error handlers can delete it
    // through s.Stream.
    auto* buffer = new QBuffer;
    s.Stream = buffer;

    try {
        QFile f(s.FileName);
        if (!f.open(QIODevice::ReadOnly)) throw ELoadError{QStringLiteral("EFOpenError")};
        s.FileTime = f.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch();
        const QString suffix = info.suffix().toLower();
        // A file with the suffix "dfm" or "~df" (any case) is turned into text by
        // cstream::FormFileToText; its conversion error is reported under the stream error's class
        // name.
        s.IsFormFile = suffix == QLatin1String("dfm") || suffix == QLatin1String("~df");
        QByteArray bytes = f.readAll();
        if (f.error() != QFileDevice::NoError) throw ELoadError{QStringLiteral("EReadError")};
        f.close();
        if (s.IsFormFile) {
            try {
                const std::string text = cstream::FormFileToText(std::string_view(bytes.constData(), size_t(bytes.size())));
                bytes = QByteArray(text.data(), qsizetype(text.size()));
            } catch (const cstream::EComponentStreamError& e) {
                throw ELoadError{QString::fromLatin1(e.ClassName())};
            }
        }
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
    } catch (const ELoadError& e) {
        // LoadSide runs under the BusyCursor of FormShow or ReloadFiles, so the cursor is dropped
        // for the message box and put back afterwards. The side then has no stream, and the
        // comparison goes on without it.
        SetBusyCursor(false);
        ui::ShowMessage(this, QStringLiteral("Error loading %1\r\r%2").arg(DoubleAmpersands(s.FileName), e.ClassName),
                        ui::TMsgIcon::Error, ui::mbOK);
        delete s.Stream;
        s.Stream = nullptr;
        SetBusyCursor(true);
    } catch (const std::bad_alloc&) {
        SetBusyCursor(false);
        ui::ShowMessage(this, QStringLiteral("Error loading %1\r\rEOutOfMemory").arg(DoubleAmpersands(s.FileName)),
                        ui::TMsgIcon::Error, ui::mbOK);
        delete s.Stream;
        s.Stream = nullptr;
        SetBusyCursor(true);
    }
}

// The engine takes over the new buffers and FreeAttachedStreams deletes them later. Nulling the
// side pointers keeps LoadSide and the destructor from deleting them a second time.
void TViewerForm::LoadAndCompare() {
    FSegments1 = TSegments();
    FSegments2 = TSegments();
    LoadSide(1);
    LoadSide(2);
    FreeAttachedStreams();
    FComparison->LoadStream1(FSides[1].Stream);
    FComparison->LoadStream2(FSides[2].Stream);
    FSides[1].Stream = FSides[2].Stream = nullptr;
    RunComparison();
    FThumbnail->update();
    SyncThumbnail();
    UpdateModifiedStatus();
}

void TViewerForm::ReloadFiles() {
    // The running alignment reads the attached texts: they stay.
    if (ui::IsBusy()) return;
    BusyCursor busy;
    FListBox->Clear();
    FreeAttachedStreams();
    FComparison->Clear();
    LoadAndCompare();
}

// Takes at most two names. The drop point picks the side for the first one: in the header the
// halves meet at the list's middle, and in the list at the divider. A drop elsewhere keeps
// CurrentSide.
void TViewerForm::WMDropFiles(const QStringList& names, const QPoint& globalPos) {
    const int n = std::min<int>(2, int(names.size()));
    if (n == 0) return;
    activateWindow();
    raise();
    const int half = FListBox->viewport()->width() / 2;
    const QPoint inHeader = Header->mapFromGlobal(globalPos);
    const QPoint inList = FListBox->viewport()->mapFromGlobal(globalPos);
    if (Header->rect().contains(inHeader)) {
        const int x = Header->mapTo(this, inHeader).x();
        const int listLeft = FListBox->viewport()->mapTo(this, QPoint(0, 0)).x();
        CurrentSide = x < listLeft + half ? 1 : 2;
    } else if (FListBox->viewport()->rect().contains(inList)) {
        CurrentSide = inList.x() < half + FDividerOffset ? 1 : 2;
    }
    // Names alternate sides: two files dropped on the right half go first to side 2 and then to
    // side 1.
    int s = CurrentSide;
    bool taken = false;
    for (int i = 0; i < n; ++i) {
        // Refusing to lose a modified side stops the loop, but names already taken stay and still
        // trigger the reload.
        if (FSides[s].Modified &&
            ui::ShowMessage(this, QStringLiteral("Lose modifications?"), ui::TMsgIcon::Question, ui::mbYes | ui::mbNo) !=
                ui::TMsgResult::Yes)
            break;
        FSides[s].FileName = names[i];
        taken = true;
        s = 3 - s;
    }
    if (taken) ReloadFiles();
}

bool TViewerForm::eventFilter(QObject* watched, QEvent* e) {
    // Reacts only to resizes that change the strip's height, then moves the strip so the box of
    // visible rows stays in view.
    if (watched == ThumbnailPanel && e->type() == QEvent::Resize && FThumbnail->height() != ThumbnailPanel->height()) {
        FThumbnail->resize(FThumbnail->width(), ThumbnailPanel->height());
        SyncThumbnail();
    }
    // Returns the base result, so the panel's own resize handling still runs.
    return QWidget::eventFilter(watched, e);
}

void TViewerForm::dragEnterEvent(QDragEnterEvent* e) {
    // Only drags that carry URLs are accepted, so only those can reach dropEvent.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TViewerForm::dropEvent(QDropEvent* e) {
    e->acceptProposedAction();
    // A drop while an alignment or a display build runs is not taken: the
    // texts being read must stay.
    if (ui::IsBusy()) return;
    QStringList names;
    for (const QUrl& url : e->mimeData()->urls()) {
        if (names.size() == 2) break;
        // Stops at two entries. A URL that is not a local file is passed on as its full string.
        names << (url.isLocalFile() ? url.toLocalFile() : url.toString());
    }
    const QPoint global = mapToGlobal(e->position().toPoint());
    ui::Guarded(this, [&] { WMDropFiles(names, global); });
}

// Runs the alignment and then rebuilds every row from the top. FEngineBusy is set for the whole of
// Execute, so painting and navigation leave the engine alone while progress callbacks drain the
// event queue.
void TViewerForm::RunComparison() {
    ui::TBusyGuard busy;
    CancelRequested = false;
    int result = 0;
    // Rows painted while the alignment lets the event queue drain must not
    // make the engine's readers load other chunks under its feet.
    FEngineBusy = true;
    try {
        result = FComparison->Execute();
    } catch (...) {
        FEngineBusy = false;
        SyncProgress->hide();
        throw;
    }
    FEngineBusy = false;
    SyncProgress->hide();
    // An Execute result of -1 makes both sides uneditable, so BeginLineEdit refuses on either
    // side.
    if (result == -1) FSides[1].Editable = FSides[2].Editable = false;
    FMaxLineLength = FComparison->MaxLineLength;
    // The line view can scroll across the longest line: 200 columns of an 8-pixel 't' gives a
    // range of 1600 pixels.
    FLineView->SetHorzRange(QFontMetrics(FListBox->font()).horizontalAdvance(u't') * FMaxLineLength);
    BuildDisplay(0);
}

void TViewerForm::ComparisonProgress(TTextComparison*, int count1, int count2, int lastLine1, int lastLine2,
                                     int searchLine1, int searchLine2, int matchNeed, bool& abort) {
    // Small comparisons run without a window and cannot be cancelled.
    if (count1 + count2 < 500) return;
    SyncProgress->SetTotal1(count1);
    SyncProgress->SetTotal2(count2);
    SyncProgress->SetPosition1(lastLine1);
    SyncProgress->SetPosition2(lastLine2);
    SyncProgress->SetSearchFront1(searchLine1);
    SyncProgress->SetSearchFront2(searchLine2);
    SyncProgress->Need = matchNeed;
    SyncProgress->UpdateBars();
    // When the window first appears, the hourglass goes away so the user can reach its cancel
    // control.
    if (!SyncProgress->isVisible()) {
        SyncProgress->show();
        SetBusyCursor(false);
    }
    // Lets clicks and repaints through. A CancelRequested raised meanwhile is passed back to the
    // engine as abort.
    QCoreApplication::processEvents();
    if (CancelRequested) abort = true;
}

// ---- display rows ----------------------------------------------------------

void TViewerForm::BuildDisplay(int topRow) {
    ui::TBusyGuard busy;
    CancelRequested = false;
    const int count = FComparison->Count();
    const bool withProgress = count > 2000;

    // Ends the list update, and hides the progress window if it was shown, even when the loop is
    // left by an exception.
    struct EndBuild {
        TViewerForm* form;
        bool withProgress;
        ~EndBuild() {
            form->FListBox->EndUpdate();
            if (withProgress) ShowProgress->hide();
        }
    };
    FListBox->BeginUpdate();
    int sections = 0;
    {
        EndBuild end{this, withProgress};
        CalcGutterWidth();
        if (withProgress) {
            ShowProgress->setWindowTitle(QStringLiteral("Formatting Text for Display..."));
            ShowProgress->SetFileName(QString());
            ShowProgress->show();
        }
        FListBox->Clear();
        FHorzShift = 0;
        bool inMatch = true;
        int lastPercent = -1;
        for (int i = 0; i < count; ++i) {
            const TLineKind kind = FComparison->LineKind(i);
            const bool blockStart = (kind == lkMatch) != inMatch;
            if (blockStart) {
                if (kind != lkMatch) ++sections;
                inMatch = !inMatch;
            }
            FListBox->AddLine(blockStart, i);
            if (withProgress) {
                // Progress moves in whole percents, so 5000 lines update the window and drain
                // events once every 50 lines.
                const int percent = int((int64_t(i) + 1) * 100 / count);
                if (percent != lastPercent) {
                    lastPercent = percent;
                    ShowProgress->SetFileName(QStringLiteral("%1 % complete").arg(percent));
                    QCoreApplication::processEvents();
                }
            }
            if (CancelRequested) break;
        }
        // A cancelled build leaves only part of the rows, and editing is turned off on both sides.
        if (CancelRequested) FSides[1].Editable = FSides[2].Editable = false;
    }
    FListBox->SetTopIndex(topRow);

    const int w = std::max(1, QFontMetrics(FListBox->font()).horizontalAdvance(u'T'));
    // The longest line minus the columns that fit in one half, plus 1, and never below 50. With
    // 200 columns, an 800-pixel viewport, a text offset of 30 and 8-pixel columns: 200 - 740 / 16
    // + 1 = 155.
    int maxShift = FMaxLineLength - (FListBox->viewport()->width() - 2 * FTextOffset) / (2 * w) + 1;
    if (maxShift < 50) maxShift = 50;
    {
        // A shrinking maximum pulls the bar's value down with it; the rows
        // start from the first column whatever the bar showed before.
        const QSignalBlocker quiet(ScrollBar);
        ScrollBar->setMaximum(maxShift);
        ScrollBar->setValue(FHorzShift);
    }

    QString summary;
    // A one-sided result has no summary text.
    if (!FComparison->OneSided)
        summary = sections == 0 ? QStringLiteral("Files match") : QStringLiteral("%1 section(s) different").arg(sections);
    Summary->setText(summary);

    Header->update();
    // Four strip rows more than the lines, so the last lines can be scrolled into view.
    FThumbnail->SetRange(count + 4);
    LayoutStatusBar();
}

// Uses the highest line number on either side, taken from the last result line that has one (0
// means no line on that side). 1234 lines gives 4 digits and a gutter five '1's wide, and the text
// starts 4 pixels past the gutter.
void TViewerForm::CalcGutterWidth() {
    int n = 0;
    const int count = FComparison->Count();
    for (int i = count - 1; i >= 0; --i)
        if (int v = FComparison->LineNumber1(i); v != 0) {
            n = v;
            break;
        }
    for (int i = count - 1; i >= 0; --i)
        if (int v = FComparison->LineNumber2(i); v != 0) {
            n = std::max(n, v);
            break;
        }
    int digits = 0;
    for (int v = n; v > 0; v /= 10) ++digits;
    FGutterWidth = QFontMetrics(FListBox->font()).horizontalAdvance(u'1') * (digits + 1);
    FTextOffset = FGutterWidth + 4;
}

void TViewerForm::ShowGutterBtnClick() {
    CalcGutterWidth();
    FListBox->viewport()->update();
}

void TViewerForm::ThumbnailBtnClick() {
    FListBox->viewport()->update();
    Header->update();
    LayoutStatusBar();
}

void TViewerForm::ScrollBarScroll(int scrollPos) {
    if (scrollPos == FHorzShift) return;
    FHorzShift = scrollPos;
    FListBox->viewport()->update();
}

void TViewerForm::HeaderPaint(QPainter& p) {
    const int left = FListBox->mapTo(this, QPoint(0, 0)).x();
    // Passes the list's left edge and viewport width, so the headers line up with the two halves
    // of the rows.
    DrawPaneHeaders(Header, p, left, FListBox->viewport()->width(), FSides[1].FileName, FSides[2].FileName, true);
}

// Lays the panels out from the list's left edge: line number, info and summary up to just before
// the middle, then the second line number and info, then the scroll bar to the right end. With the
// list at x 28 and 600 pixels wide, the middle is 330, the summary runs from 180 and is 148 wide,
// and the bar starts at 478 and is 152 wide.
void TViewerForm::LayoutStatusBar() {
    const int l = FListBox->mapTo(this, QPoint(0, 0)).x();
    const int w = FListBox->viewport()->width();
    const int mid = w / 2 + l + 2;
    LineNum1->move(l, 1);
    Info1->setGeometry(LineNum1->geometry().right() + 1 + 1, 1, 100, 17);
    const int summaryLeft = Info1->geometry().right() + 1 + 2;
    Summary->setGeometry(summaryLeft, 1, std::max(0, mid - 2 - summaryLeft), 17);
    LineNum2->move(mid + 2, 1);
    Info2->setGeometry(LineNum2->geometry().right() + 1 + 1, 1, 100, 17);
    const int barLeft = Info2->geometry().right() + 1 + 2;
    ScrollBar->setGeometry(barLeft, 0, std::max(0, w + l - barLeft + 2), 17);
}

// Paints one row in both halves: background, gutters, fills for absent sides, rule column markers,
// text segments, the divider and copy arrows.
void TViewerForm::ListBoxDrawItem(QPainter& p, int index, const QRect& rect, TOwnerDrawState state) {
    const int L = rect.left(), T = rect.top(), R = rect.left() + rect.width(), B = rect.top() + rect.height();
    const QPalette& pal = FListBox->palette();
    const QFontMetrics fm(p.font());

    // 1. The rules' columns.
    const TRulesObject& rules = *FComparison->Rules;
    const int startCol = rules.StartColumn();
    // A stop column before the start column means no stop column at all.
    const int stopCol = rules.StopColumn() < startCol ? INT_MAX : rules.StopColumn();
    // A tab stop of 0 or below counts as 1.
    const int tabSize = rules.TabStop == 0 ? 1 : std::max(1, int(rules.TabStop));

    // 2. Background.
    const QColor background = state.Selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base);
    p.fillRect(rect, background);
    const QColor selectedColor = state.Selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);

    // 3. The row's result line.
    const int line = index < FListBox->Count() ? FListBox->LineIndex(index) : -1;
    // While the engine aligns, or for a row with no valid line, only the background is painted.
    if (FEngineBusy || line < 0 || line >= FComparison->Count()) return;
    const uint8_t mark = FComparison->LineMark(line);
    const TLineKind kind = FComparison->LineKind(line);
    // Each side has its own reader, so the first text stays valid while the
    // second is fetched.
    const char* text1 = FComparison->LineText1(line);
    const char* text2 = FComparison->LineText2(line);
    const bool has1 = text1 != nullptr, has2 = text2 != nullptr;

    // 4. Where the halves meet.
    const int mid = R / 2 + FDividerOffset;

    // 5. Gutters.
    QColor brush = background;
    if (FGutterWidth > 0) {
        brush = ToQColor(clBtnFace);
        p.setPen(ToQColor(clBtnText));
        auto gutter = [&](int left, int number) {
            const QRect g = LTRB(left, T, left + FGutterWidth, B);
            p.fillRect(g, brush);
            const QString s = QString::number(number);
            p.save();
            p.setClipRect(g);
            p.drawText(QPoint(left + FGutterWidth - 4 - fm.horizontalAdvance(s), T + 1 + fm.ascent()), s);
            p.restore();
        };
        gutter(L, FComparison->LineNumber1(line));
        gutter(mid + 2, FComparison->LineNumber2(line));
    }

    // 6. Absent sides.
    const bool leftAbsent = mark == emCopyToLeft ? !has2 : !has1;
    const bool rightAbsent = mark == emCopyToRight ? !has1 : !has2;
    auto fillAbsent = [&](const QRect& r) {
        if (FMissingStyle == 1) {
            const TColor window = ColorToRGB(clWindow);
            // The inverse of the window colour, taking the lowest byte as red, hatched in diagonal
            // lines.
            const QColor inverse(255 - (window & 0xFF), 255 - ((window >> 8) & 0xFF), 255 - ((window >> 16) & 0xFF));
            p.fillRect(r, QBrush(inverse, Qt::BDiagPattern));
        } else if (FMissingStyle == 2) {
            p.fillRect(r, ToQColor(FMissingColor));
        } else {
            p.fillRect(r, brush);
        }
    };
    if (leftAbsent) fillAbsent(LTRB(L, T, mid - 3, B));
    if (rightAbsent) fillAbsent(LTRB(mid + 2, T, R, B));

    // 7. Lines in grey, or silver on a white form.
    const QColor formColor = palette().color(QPalette::Window);
    // Silver when the form's colour equals the list's base colour or is white, grey otherwise.
    const QColor lineColor = formColor == pal.color(QPalette::Base) || formColor == QColor(Qt::white)
                                 ? QColor(192, 192, 192)
                                 : QColor(128, 128, 128);
    p.setPen(lineColor);

    // 8. Block starts.
    if (FHorizLines && FListBox->IsBlockStart(index)) p.drawLine(L, T, R - 1, T);

    // 9. The rules' column markers.
    const int tw = fm.horizontalAdvance(u'T');
    // The start column marker is drawn only while that column is right of the horizontal shift.
    // With start column 5, no shift, 8-pixel columns and a text offset of 30, it falls at x = 29 +
    // 32 = 61 in the left half and 61 past mid + 2 in the right.
    if (startCol - 1 > FHorzShift) {
        const int x = FTextOffset - 1 + (startCol - 1 - FHorzShift) * tw;
        p.drawLine(x, T, x, B - 1);
        p.drawLine(mid + 2 + x, T, mid + 2 + x, B - 1);
    }
    // The 64-bit product keeps a stop column far left of the shift from overflowing. The left-half
    // line is drawn only while it is left of the middle, and the right-half line only while x is
    // positive.
    if (stopCol >= startCol && stopCol < INT_MAX && int64_t(stopCol - FHorzShift) * tw > -int64_t(R)) {
        const int x = FTextOffset - 1 + (stopCol - FHorzShift) * tw;
        if (x < mid) p.drawLine(x, T, x, B - 1);
        if (x > 0) p.drawLine(mid + 2 + x, T, mid + 2 + x, B - 1);
    }

    // 10. The focused row when it is not selected.
    if (state.Focused && !state.Selected) {
        p.setPen(pal.color(QPalette::Highlight));
        p.drawLine(L, T + 1, R - 1, T + 1);
        p.drawLine(L, B - 1, R - 1, B - 1);
    }

    // 11. Segments.
    TSegments seg1, seg2;
    // A column is at least a pixel wide: no more columns than the row has
    // pixels can show, whatever the tab stop.
    FormatLinePair(text1, text2, kind, startCol, stopCol, FHorzShift, tabSize, ' ', ' ', seg1,
                   seg2, FMaxLineLength, std::max(0, R - L) + 1);

    // 12. Colours by kind.
    QColor kindColor = pal.color(QPalette::Text);
    // Kinds lkMinor and lkDifferent take FSimilarColor, while lines present on one side only take
    // FDifferentColor.
    if (kind == lkMinor || kind == lkDifferent) kindColor = ToQColor(FSimilarColor);
    if (kind == lkOnly1 || kind == lkOnly2) kindColor = ToQColor(FDifferentColor);
    const QColor diffColor = ToQColor(FDifferentColor);

    // 13 and 14. The halves.
    {
        // A copy to the left shows the right-hand text in the left half; an anchor highlight is
        // never drawn on a half that was replaced.
        const bool replaced = mark == emCopyToLeft;
        DrawSegments(p, replaced ? seg2 : seg1, LTRB(L + FTextOffset, T, mid - 3, B), false,
                     !replaced && line == FLinkAnchor1, state.Selected, mark == emDelete1, replaced, mark == emEdited1,
                     kindColor, diffColor, selectedColor);
    }
    {
        const bool replaced = mark == emCopyToRight;
        DrawSegments(p, replaced ? seg1 : seg2, LTRB(mid + 2 + FTextOffset, T, R, B), false,
                     !replaced && line == FLinkAnchor2, state.Selected, mark == emDelete2, replaced, mark == emEdited2,
                     kindColor, diffColor, selectedColor);
    }

    // 15. The divider, through the empty area below the last row.
    const int dividerBottom = index == FListBox->Count() - 1 ? std::max(B, FListBox->viewport()->height()) : B;
    if (dividerBottom > B) p.fillRect(LTRB(L, B, R, dividerBottom), pal.color(QPalette::Base));
    // Six one-pixel columns from mid - 3 to mid + 2 shade the divider as a raised bar.
    const TColor dividerColors[6] = {clBtnFace, clBtnHighlight, clBtnFace, clBtnFace, clBtnShadow, clWindowFrame};
    for (int k = 0; k < 6; ++k) {
        p.setPen(ToQColor(dividerColors[k]));
        p.drawLine(mid - 3 + k, T, mid - 3 + k, dividerBottom - 1);
    }

    // 16. Copy arrows.
    if (mark == emCopyToRight || mark == emCopyToLeft) {
        // A copy of the arrow, whose bottom-left colour is replaced by the row's background, drawn
        // so it ends 4 pixels above the row's bottom.
        QImage arrow = CopyBitmaps[mark].copy();
        const QRgb transparent = arrow.pixel(0, arrow.height() - 1);
        for (int y = 0; y < arrow.height(); ++y)
            for (int x = 0; x < arrow.width(); ++x)
                if (arrow.pixel(x, y) == transparent) arrow.setPixel(x, y, background.rgb());
        p.drawImage(QPoint(mid - 4, B - 4 - arrow.height()), arrow);
    }
}

// Picks one colour by priority: anchor green, selection, deleted grey, replaced teal, edited
// green, else the kind colour. Only when none of these applies are segments 0 and 4 grey and
// segment 2 in diffColor. With fill, the rectangle shrinks to the text's width and one row and is
// filled first, as the line view needs.
void TViewerForm::DrawSegments(QPainter& p, const TSegments& segments, QRect rect, bool fill, bool anchor,
                               bool selected, bool deleted, bool replaced, bool edited, const QColor& lineColor,
                               const QColor& diffColor, const QColor& selectedColor) {
    QColor color = lineColor;
    if (anchor)
        color = QColor(0, 255, 0);
    else if (selected)
        color = selectedColor;
    else if (deleted)
        color = QColor(128, 128, 128);
    else if (replaced)
        color = QColor(0, 128, 128);
    else if (edited)
        color = QColor(0, 128, 0);
    const bool emphasised = anchor || selected || deleted || replaced || edited;

    p.save();
    QFont f = p.font();
    f.setStrikeOut(deleted);
    p.setFont(f);
    const QFontMetrics fm(f);
    QString text[5];
    int widths[5];
    int total = 0;
    for (int k = 0; k < 5; ++k) {
        text[k] = SegmentText(segments.Seg[k]);
        widths[k] = fm.horizontalAdvance(text[k]);
        total += widths[k];
    }
    int x = rect.left();
    const int y = rect.top() + 1;
    if (fill) {
        rect = QRect(rect.left(), rect.top(), total, FListBox->ItemHeight());
        p.fillRect(rect, ToQColor(clBtnHighlight));
    }
    // The clip narrows to the half's rectangle, so text never runs into the other half or the
    // divider; restore undoes it along with the font.
    p.setClipRect(rect, Qt::IntersectClip);
    const QColor grey(128, 128, 128);
    for (int k = 0; k < 5; ++k) {
        if (text[k].isEmpty()) continue;
        QColor c = color;
        if (!emphasised) {
            if (k == 0 || k == 4)
                c = grey;
            else if (k == 2)
                c = diffColor;
        }
        p.setPen(c);
        p.drawText(QPoint(x, y + fm.ascent()), text[k]);
        x += widths[k];
    }
    p.restore();
}

// ---- status panels ---------------------------------------------------------

void TViewerForm::UpdateModifiedStatus() {
    FSides[1].Modified = FSides[2].Modified = false;
    const int count = FComparison->Count();
    for (int i = 0; i < count; ++i) {
        const int m = FComparison->LineMark(i) & 127;
        if (m == 2 || m == 3 || m == 7) FSides[1].Modified = true;
        if (m == 1 || m == 4 || m == 8) FSides[2].Modified = true;
    }
    auto state = [](const TViewerSide& side) {
        if (side.ReadOnly) return QStringLiteral("Read-only");
        if (side.Modified) return QStringLiteral("Modified");
        return QString();
    };
    Info1->setText(state(FSides[1]));
    Info2->setText(state(FSides[2]));
}

// A line number of 0 means the side has no line there and leaves its panel blank.
void TViewerForm::UpdateLineNumbers() {
    const int row = FListBox->ItemIndex();
    if (row < 0 || FListBox->Count() < 1) return;
    const int i = FListBox->LineIndex(row);
    if (FEngineBusy || i >= FComparison->Count()) return;
    SyncThumbnail();
    auto lineNumberText = [](int n) { return n == 0 ? QString() : QString::number(n); };
    LineNum1->setText(lineNumberText(FComparison->LineNumber1(i)));
    LineNum2->setText(lineNumberText(FComparison->LineNumber2(i)));
}

// ---- thumbnail strip -------------------------------------------------------

void TViewerForm::ThumbnailBox(int& top, int& bottom) const {
    const TDblListBox* l = FListBox;
    const int p = FThumbnail->Position();
    const int topIndex = l->TopIndex();
    // Without a valid top row the box covers the strip's top FVisibleRows + 2 rows.
    if (topIndex < 0 || topIndex >= l->Count()) {
        top = 0;
        bottom = FVisibleRows + 2;
        return;
    }
    const int first = l->LineIndex(topIndex);
    // A list squeezed below one row's height (the collapsed panel) still
    // frames its top row rather than reading the row before it.
    const int lastRow = std::max(topIndex, std::min(topIndex + FVisibleRows - 1, l->Count() - 1));
    const int last = l->LineIndex(lastRow);
    top = first - p;
    bottom = last - p + 3;
}

void TViewerForm::SyncThumbnail() {
    UpdateThumbnailPosition();
    FThumbnail->update();
}

// Scrolls the strip just enough to bring the box into view. When the box is taller than the strip,
// it follows the current line instead and keeps it at least three rows from an edge.
void TViewerForm::UpdateThumbnailPosition() {
    const int h = FThumbnail->height();
    const int p = FThumbnail->Position();
    int top = 0, bottom = 0;
    ThumbnailBox(top, bottom);
    if (top <= 0 && bottom >= h - 1) {
        // The list shows more lines than the strip has rows: follow the
        // current row, never past the box.
        if (FListBox->ItemIndex() < 0 || FListBox->Count() < 1) return;
        const int c = FListBox->LineIndex(FListBox->ItemIndex()) - p + 1;
        if (c >= top && c - 3 < 0)
            FThumbnail->SetPosition(p + std::max(c - 3, top));
        else if (c <= bottom && c + 3 >= h)
            FThumbnail->SetPosition(p + std::min(c + 3, bottom) - h + 1);
        return;
    }
    if (top < 0)
        FThumbnail->SetPosition(p + top);
    else if (bottom >= h)
        FThumbnail->SetPosition(p + bottom - h + 1);
}

// Draws the visible-rows box, a sunken frame round the whole result, one pixel row per line
// coloured by kind (the left half 9 to 17 for the first file, the right 17 to 25 for the second)
// and an arrow at the current line.
void TViewerForm::ThumbnailPaint(QPainter& p, const QRect& clip) {
    const int pos = FThumbnail->Position();
    const int count = FEngineBusy ? 0 : FComparison->Count();

    // 1. The rows the list shows.
    int boxTop = 0, boxBottom = 0;
    ThumbnailBox(boxTop, boxBottom);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(LTRB(5, boxTop, 30, boxBottom).adjusted(0, 0, -1, -1));

    // 2. The sunken edge round the whole comparison.
    int edgeTop = std::max(-16, -pos);
    // The frame is clipped to 16 rows beyond the strip at each end.
    int edgeBottom = std::min(FThumbnail->height() + 16, count + 2 - pos);
    p.setPen(ToQColor(clBtnShadow));
    p.drawLine(8, edgeTop, 25, edgeTop);
    p.drawLine(8, edgeTop, 8, edgeBottom - 1);
    p.setPen(ToQColor(clBtnHighlight));
    p.drawLine(25, edgeTop, 25, edgeBottom - 1);
    p.drawLine(8, edgeBottom - 1, 25, edgeBottom - 1);

    // 3. One pixel row per aligned line, only where painting is needed.
    const int first = std::max(0, pos + clip.top() - 1);
    const int last = std::min(count - 1, pos + clip.top() + clip.height() - 1);
    const QColor similar = ToQColor(FSimilarColor), different = ToQColor(FDifferentColor),
                 shadow = ToQColor(clBtnShadow);
    auto mark = [&p](const QColor& c, int x0, int x1, int y) {
        p.setPen(c);
        p.drawLine(x0, y, x1 - 1, y);
    };
    for (int i = first; i <= last; ++i) {
        const int y = i - pos + 1;
        switch (FComparison->LineKind(i)) {
        case lkMinor: mark(similar, 9, 25, y); break;
        case lkDifferent: mark(different, 9, 25, y); break;
        case lkOnly1:
            mark(different, 9, 17, y);
            mark(shadow, 17, 25, y);
            break;
        case lkOnly2:
            mark(shadow, 9, 17, y);
            mark(different, 17, 25, y);
            break;
        default: break;
        }
    }

    // 4. The arrow at the current line.
    if (FListBox->ItemIndex() >= 0 && FListBox->Count() > 0) {
        // The tip at column 7 of row 3: a triangle stretched to the full width.
        static const char* const shape[8] = {
            ".K......", ".KKK....", ".KTTKK..", ".KTTTTKK", ".KTTKK..", ".KKK....", ".K......", "........",
        };
        // Row 3 of the shape, the tip, lands at line - pos + 1, the same row the line's mark uses.
        const int y0 = FListBox->LineIndex(FListBox->ItemIndex()) - pos - 2;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const char c = shape[y][x];
                if (c == '.') continue;  // the olive ground is transparent
                p.setPen(c == 'K' ? QColor(0, 0, 0) : QColor(0, 128, 128));
                p.drawPoint(x, y0 + y);
            }
    }
}

// Turns a strip row into a line index by position + y - 1, clamped to the result, then selects the
// first row at or past that line, or the last row if none is.
void TViewerForm::ThumbnailMoveList(int y) {
    // While the engine aligns, its result no longer matches the rows.
    if (FEngineBusy) return;
    const int count = FComparison->Count();
    if (FListBox->Count() == 0 || count == 0) return;
    const int line = std::clamp(FThumbnail->Position() + y - 1, 0, count - 1);
    int row = FListBox->Count() - 1;
    for (int r = 0; r < FListBox->Count(); ++r)
        if (FListBox->LineIndex(r) >= line) {
            row = r;
            break;
        }
    GoToItem(row, false);
}

void TViewerForm::ThumbnailMouseDown(int y) {
    FThumbTracking = true;
    ThumbnailMoveList(y);
}

void TViewerForm::ThumbnailMouseMove(int y) {
    if (FThumbTracking) ThumbnailMoveList(y);
}

void TViewerForm::ThumbnailMouseUp() { FThumbTracking = false; }

// ---- navigation ------------------------------------------------------------

void TViewerForm::GoToItem(int row, bool positionOnly) {
    TDblListBox* l = FListBox;
    if (l->Count() == 0) return;
    row = std::clamp(row, 0, l->Count() - 1);
    const bool far = row < l->TopIndex() + 3 || row > l->TopIndex() + FVisibleRows - 3;
    // Ends the list update if an exception leaves early; the normal path disarms it and ends the
    // update itself.
    struct Update {
        TDblListBox* l;
        bool on;
        ~Update() {
            if (on) l->EndUpdate();
        }
    } update{l, far};
    if (far) l->BeginUpdate();
    l->ClearSelection();
    l->SetSelected(row, true);
    l->SetItemIndex(row);
    if (far) l->SetTopIndex(std::max(0, row - 3));
    // Position only: the row becomes current but is not left selected.
    if (positionOnly) l->SetSelected(row, false);
    if (far) {
        update.on = false;
        l->EndUpdate();
    }
    UpdateLineNumbers();
    UpdateEditState();
}

// From the current row, walks block start to block start until it finds a block that does not
// match; -1 when the current row is the last or no such block follows.
int TViewerForm::FindNextDifference() const {
    const TDblListBox* l = FListBox;
    const int c = l->ItemIndex(), last = l->Count() - 1;
    if (c >= last) return -1;
    int r = c;
    bool found = false;
    do {
        ++r;
        while (!l->IsBlockStart(r) && r < last) ++r;
        if (!l->IsBlockStart(r)) return -1;
        found = FComparison->LineKind(l->LineIndex(r)) != lkMatch;
    } while (!found && r != last);
    return found ? r : -1;
}

// Backs up first to the start of the current block, so that block is never returned, then steps
// through earlier block starts. Row 0 is checked whether or not it starts a block.
int TViewerForm::FindPrevDifference() const {
    const TDblListBox* l = FListBox;
    int r = l->ItemIndex();
    if (r > 0)
        while (!l->IsBlockStart(r) && r > 0) --r;
    for (;;) {
        --r;
        if (r < 0) return -1;
        while (!l->IsBlockStart(r) && r > 0) --r;
        if (FComparison->LineKind(l->LineIndex(r)) != lkMatch) return r;
    }
}

void TViewerForm::NextBtnClick() {
    const int r = FindNextDifference();
    if (r >= 0)
        GoToItem(r, FDiffSelectStyle == 0);
    else
        ui::ShowMessage(this, QStringLiteral("Next difference not found"), ui::TMsgIcon::Warning, ui::mbOK);
}

void TViewerForm::PrevBtnClick() {
    const int r = FindPrevDifference();
    if (r >= 0)
        GoToItem(r, FDiffSelectStyle == 0);
    else
        ui::ShowMessage(this, QStringLiteral("Previous difference not found"), ui::TMsgIcon::Warning, ui::mbOK);
}

void TViewerForm::GoToBtnClick() {
    int target = 0, side = 1;
    {
        TGoToLine dialog(this);
        // Any result other than 1 leaves the view unchanged.
        if (ui::ExecDialog(dialog) != 1) return;
        target = dialog.LineNumber;
        side = dialog.LeftSide->isChecked() ? 1 : 2;
    }
    const TDblListBox* l = FListBox;
    auto lineNumber = [&](int r) {
        const int i = l->LineIndex(r);
        return side == 1 ? FComparison->LineNumber1(i) : FComparison->LineNumber2(i);
    };
    // Binary search over rows by the chosen side's line number, which rises with the row except
    // for rows with no line on that side (0). A 0 ends the search, and the rest of the range lo to
    // hi is then scanned row by row.
    int lo = 0, hi = l->Count() - 1, n = 0, r = 0;
    bool found = false;
    while (lo <= hi && !found) {
        r = (lo + hi) / 2;
        n = lineNumber(r);
        found = n == target;
        if (found) break;
        if (n == 0) break;
        if (n < target)
            lo = r + 1;
        else
            hi = r - 1;
    }
    if (!found && n == 0)
        for (r = lo; r <= hi; ++r)
            if (lineNumber(r) == target) {
                found = true;
                break;
            }
    if (found)
        GoToItem(r, false);
    else
        ui::ShowMessage(this, QStringLiteral("Line number not found"), ui::TMsgIcon::Warning, ui::mbOK);
}

// Sets FHorzShift before the bar, so the bar's valueChanged finds nothing new and the repaint is
// done here.
void TViewerForm::ScrollLeftBy(int n) {
    if (FHorzShift <= 0) return;
    FHorzShift = std::max(0, FHorzShift - n);
    ScrollBar->setValue(FHorzShift);
    FListBox->viewport()->update();
}

void TViewerForm::ScrollRightBy(int n) {
    const int cw = std::max(1, QFontMetrics(FListBox->font()).horizontalAdvance(u'T'));
    // The same limit as in BuildDisplay without the floor of 50; the bar's maximum is raised when
    // the limit goes past it.
    int limit = FMaxLineLength - (FListBox->viewport()->width() - 2 * FTextOffset) / (2 * cw) + 1;
    if (ScrollBar->maximum() < limit) ScrollBar->setMaximum(limit);
    if (limit < 0) limit = 0;
    if (FHorzShift >= limit) return;
    const int shift = std::min(FHorzShift + n, limit);
    if (shift == FHorzShift) return;
    FHorzShift = shift;
    ScrollBar->setValue(FHorzShift);
    FListBox->viewport()->update();
}

// ---- line details ----------------------------------------------------------

void TViewerForm::UpdateEditState() { UpdateLineDetails(); }

// Refreshes the two-line detail view for the current row, taking whole texts with no horizontal
// shift, up to the scroll range plus the wider of the view and its screen.
void TViewerForm::UpdateLineDetails() {
    // Each detail line is two pixels taller than a list row; the mouse handler splits the two
    // sides at this height.
    FLineHeight = FListBox->ItemHeight() + 2;
    const int row = FListBox->ItemIndex();
    if (row < 0 || FListBox->Count() < 1) return;
    const int i = FListBox->LineIndex(row);
    // While the engine aligns, its result no longer matches the rows.
    if (FEngineBusy || i >= FComparison->Count()) return;
    const TRulesObject& rules = *FComparison->Rules;
    const int startCol = rules.StartColumn();
    const int stopCol = rules.StopColumn() < startCol ? INT_MAX : rules.StopColumn();
    const int tabSize = rules.TabStop == 0 ? 1 : std::max(1, int(rules.TabStop));
    FCurrentLine = i;
    FCurrentMark = FComparison->LineMark(i);
    FCurrentKind = FComparison->LineKind(i);
    FColumn = 0;
    LDColumnDisplay->clear();
    const char* text1 = FComparison->LineText1(i);
    const char* text2 = FComparison->LineText2(i);
    // The whole line, whatever the row list's horizontal shift, as far as
    // the view can scroll and be widened (a column is at least a pixel).
    const QScreen* screen = FLineView->screen();
    const int viewWidth = std::max(FLineView->viewport()->width(), screen ? screen->geometry().width() : 0);
    FormatLinePair(text1, text2, FCurrentKind, startCol, stopCol, 0, tabSize, ' ', ' ', FSegments1, FSegments2,
                   FMaxLineLength, int(std::min<int64_t>(INT_MAX - 1, int64_t(FLineView->horizontalScrollBar()->maximum()) + viewWidth + 1)));
    FLineView->viewport()->update();
}

void TViewerForm::LineViewPaint(QPainter& canvas) {
    const int hpos = FLineView->horizontalScrollBar()->value();
    const int h = FLineHeight;
    canvas.setFont(FListBox->font());
    const int cw = QFontMetrics(canvas.font()).horizontalAdvance(u't');
    canvas.setBrush(ToQColor(clBtnHighlight));

    QColor lineColor = FListBox->palette().color(QPalette::Text);
    if (FCurrentKind == lkMinor || FCurrentKind == lkDifferent) lineColor = ToQColor(FSimilarColor);
    if (FCurrentKind == lkOnly1 || FCurrentKind == lkOnly2) lineColor = ToQColor(FDifferentColor);
    const QColor diffColor = ToQColor(FDifferentColor);

    QRect r = FLineView->viewport()->rect();
    // Moves the text left by the scroll value; the left side fills the first line and the right
    // side the second, one FLineHeight lower.
    r.setLeft(r.left() - hpos + 1);
    {
        // A line replaced by the other side's shows that side's text.
        const bool replaced = FCurrentMark == emCopyToLeft;
        DrawSegments(canvas, replaced ? FSegments2 : FSegments1, r, true, !replaced && FCurrentLine == FLinkAnchor1,
                     false, FCurrentMark == emDelete1, replaced, FCurrentMark == emEdited1, lineColor, diffColor,
                     lineColor);
    }
    r.setTop(r.top() + h);
    {
        const bool replaced = FCurrentMark == emCopyToRight;
        DrawSegments(canvas, replaced ? FSegments1 : FSegments2, r, true, !replaced && FCurrentLine == FLinkAnchor2,
                     false, FCurrentMark == emDelete2, replaced, FCurrentMark == emEdited2, lineColor, diffColor,
                     lineColor);
    }

    const QColor shadow = ToQColor(clBtnShadow);
    canvas.setBrush(Qt::NoBrush);
    // The clicked column gets a box through both lines, from (FColumn - 1) to FColumn column
    // widths, less the scroll.
    if (FColumn != 0) {
        const int x0 = (FColumn - 1) * cw - hpos, x1 = FColumn * cw - hpos;
        canvas.setPen(shadow);
        canvas.drawLine(x1, 0, x1, 2 * h - 1);
        canvas.drawLine(x1, 2 * h - 1, x0, 2 * h - 1);
        canvas.drawLine(x0, 2 * h - 1, x0, 0);
        canvas.drawLine(x0, 0, x1, 0);
    }
    canvas.setPen(shadow);
    canvas.drawLine(0, h, FLineView->viewport()->width(), h);
}

void TViewerForm::LineViewMouseDown(int x, int y) {
    const int hpos = FLineView->horizontalScrollBar()->value();
    const int cw = std::max(1, QFontMetrics(FListBox->font()).horizontalAdvance(u't'));
    // Columns count from 1: with 8-pixel columns, a scroll of 16 and x = 20, the column is 36 / 8
    // + 1 = 5.
    FColumn = (x + hpos) / cw + 1;
    FEditSide = y > FLineHeight ? 2 : 1;
    FLineView->viewport()->update();
    LDColumnDisplay->setText(QStringLiteral("col=%1").arg(FColumn));
    LDColumnDisplay->adjustSize();
}

void TViewerForm::BeginLineEdit() {
    // Does nothing for a side that is read-only or was made uneditable by a failed or cancelled
    // run.
    if ((FEditSide == 1 && !FSides[1].Editable) || (FEditSide == 2 && !FSides[2].Editable)) return;
    // No line editor follows: the column display goes for good.
    FColumn = 0;
    LDColumnDisplay->hide();
    LDColumnDisplay->clear();
}

void TViewerForm::LineViewDblClick() { BeginLineEdit(); }

void TViewerForm::EditLeftClick() {
    FEditSide = 1;
    BeginLineEdit();
}

void TViewerForm::EditRightClick() {
    FEditSide = 2;
    BeginLineEdit();
}

void TViewerForm::LineDetailsBtnClick() { UpdateEditState(); }

void TViewerForm::LineDetails1Click() { LineDetailsBtnClick(); }

// ---- row copy and side selection -------------------------------------------

void TViewerForm::CopytoClipboard1Click() { CopySelectionToClipboard(); }

// Copies the selected rows' texts in row order: choice 1 takes the left side, 2 the right and 3
// both, joined by a tab, with the texts' own tabs turned to spaces. 0 means the dialog was
// cancelled.
void TViewerForm::CopySelectionToClipboard() {
    // While the engine aligns, its texts must not be read.
    if (FEngineBusy) return;
    int choice = 0;
    {
        TClipboardDlg dialog(this);
        ui::ExecDialog(dialog);
        choice = dialog.Choice;
    }
    if (choice == 0) return;

    // Characters stop being added at the limit. A tab or line end may still run past it and is cut
    // off before the copy.
    constexpr size_t CopyLimit = 200000;
    std::string text;
    auto add = [&](const char* line) {
        for (; *line && text.size() < CopyLimit; ++line) text += choice == 3 && *line == '\t' ? ' ' : *line;
    };
    std::vector<int> rows;
    for (const QModelIndex& index : FListBox->selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    for (int row : rows) {
        if (text.size() >= CopyLimit) break;
        const int i = FListBox->LineIndex(row);
        const char* left = choice != 2 ? FComparison->LineText1(i) : nullptr;
        const char* right = choice != 1 ? FComparison->LineText2(i) : nullptr;
        // Rows with no text on the chosen sides add nothing, not even a line end.
        if (!left && !right) continue;
        if (left) add(left);
        if (choice == 3) text += '\t';
        if (right) add(right);
        text += "\r\n";
    }
    if (text.size() > CopyLimit) text.resize(CopyLimit);
    // Each byte becomes one Latin-1 character on the clipboard.
    QApplication::clipboard()->setText(QString::fromLatin1(text.data(), qsizetype(text.size())));
}

void TViewerForm::HeaderMouseDown(int x, int) {
    // The header's halves, without the divider offset.
    const int formX = Header->mapTo(this, QPoint(x, 0)).x();
    const int listLeft = FListBox->mapTo(this, QPoint(0, 0)).x();
    // A press exactly on the middle counts as the left side.
    const int side = formX > FListBox->viewport()->width() / 2 + listLeft ? 2 : 1;
    if (side == CurrentSide) return;
    CurrentSide = side;
    Header->update();
    UpdateEditState();
}

// ---- row input and manual linking ------------------------------------------

namespace {

// The Ctrl key's state as of the row list's input being handled.
bool IsCtrlDown(const TDblListBox* list) { return list->InputModifiers() & Qt::ControlModifier; }

}  // namespace

void TViewerForm::ListBoxKeyDown(int& key, Qt::KeyboardModifiers shift) {
    // Only Shift, Ctrl and Alt count, so extra modifiers such as the keypad flag do not break the
    // comparisons below.
    shift &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    TDblListBox* l = FListBox;
    if ((key == Qt::Key_C || key == Qt::Key_Insert) && shift == Qt::ControlModifier) {
        key = 0;
        CopySelectionToClipboard();
        return;
    }
    if (key == Qt::Key_Menu) {
        if (l->ItemIndex() < 0) return;
        // The menu key acts like a right click on the current side, 10 pixels in and 2 pixels
        // above the current row's bottom: with an 800-pixel viewport, side 2 gives x = 410.
        const int x = (l->viewport()->width() / 2) * (CurrentSide - 1) + 10;
        const int y = (l->ItemIndex() - l->TopIndex() + 1) * l->ItemHeight() - 2;
        ListBoxMouseDown(Qt::RightButton, Qt::RightButton, Qt::NoModifier, x, y);
        return;
    }
    if (key != Qt::Key_Left && key != Qt::Key_Right) return;
    const bool right = key == Qt::Key_Right;
    if (shift == Qt::NoModifier) {
        CurrentSide = right ? 2 : 1;
        Header->update();
        key = 0;
    } else if (shift == Qt::AltModifier) {
        // Alt moves the divider by 100 pixels per press, with no limit.
        FDividerOffset += right ? 100 : -100;
        Header->update();
        l->viewport()->update();
        key = 0;
    } else if (shift == Qt::ControlModifier) {
        const int tWidth = std::max(1, QFontMetrics(l->font()).horizontalAdvance(u'T'));
        // Ctrl scrolls by the same amount as the scroll bar's page step.
        const int n = (l->viewport()->width() / 2) / tWidth - 4;
        if (right)
            ScrollRightBy(n);
        else
            ScrollLeftBy(n);
        key = 0;
    }
}

void TViewerForm::ListBoxKeyPress(char& key) {
    switch (key) {
    case 27:
        // Cancel ends only a modal form, and the viewer never runs modally.
        break;
    // Space sets or clears the link anchor on the current side at the last clicked row.
    case ' ': Link1Click(); break;
    // Enter starts an edit on the side the keyboard is on.
    case 13:
        FEditSide = CurrentSide;
        BeginLineEdit();
        break;
    default: break;
    }
}

void TViewerForm::ListBoxClick() {
    // Link1Click anchors at this row.
    LastRow = FListBox->ItemIndex();
    UpdateLineNumbers();
    FThumbnail->update();
    UpdateEditState();
}

// Selects the whole differing block around the current row, from its block start to the row before
// the next block start. Ctrl keeps the rows already selected, and matching rows are ignored.
void TViewerForm::ListBoxDblClick() {
    TDblListBox* l = FListBox;
    const int r = l->ItemIndex();
    if (r < 0 || FEngineBusy || FComparison->LineKind(l->LineIndex(r)) == lkMatch) return;
    {
        struct Update {
            TDblListBox* l;
            ~Update() { l->EndUpdate(); }
        } update{l};
        l->BeginUpdate();
        int first = r, last = r;
        while (first > 0 && !l->IsBlockStart(first)) --first;
        while (last < l->Count() - 1 && !l->IsBlockStart(last + 1)) ++last;
        if (!IsCtrlDown(l)) l->ClearSelection();
        l->SelectRange(first, last);
    }
    UpdateLineNumbers();
    UpdateEditState();
}

void TViewerForm::ListBoxMouseDown(Qt::MouseButton, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x,
                                   int y, bool dbl) {
    TDblListBox* l = FListBox;
    const int w = l->viewport()->width();
    const int mid = w / 2 + FDividerOffset;
    // A press within 2 pixels of the divider goes to the divider; only a plain left press without
    // a double click starts a drag.
    FOverDivider = mid - 2 <= x && x <= mid + 2;
    if (FOverDivider)
        l->viewport()->setCursor(Qt::SplitHCursor);
    else
        l->viewport()->unsetCursor();
    shift &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (FOverDivider) {
        if (buttons == Qt::LeftButton && shift == Qt::NoModifier && !dbl) {
            FDraggingDivider = true;
            FDragStartX = x;
            FDragStartOffset = FDividerOffset;
        }
        return;
    }
    // The undisplaced middle decides the side.
    const int side = x <= w / 2 ? 1 : 2;
    if (side != CurrentSide) {
        CurrentSide = side;
        Header->update();
    }
    // A right click moves the selection to the row under the pointer and then acts as a click.
    if ((buttons & Qt::RightButton) && l->Count() > 0) {
        l->SelectAt(x, y);
        ListBoxClick();
    }
}

void TViewerForm::ListBoxMouseMove(int x, int) {
    TDblListBox* l = FListBox;
    const int w = l->viewport()->width();
    if (FDraggingDivider) {
        // The divider moves by the pointer's travel since the press. The repaint covers everything
        // from the further left of the old and new divider edges, or the whole viewport when the
        // rows do not fill it.
        int left = w / 2 + FDividerOffset - 3;
        FDividerOffset = FDragStartOffset + x - FDragStartX;
        left = std::min(left, w / 2 + FDividerOffset - 3);
        const int height = l->viewport()->height();
        // The last row's divider runs through the empty area below the rows.
        if ((l->Count() - l->TopIndex()) * l->ItemHeight() < height)
            l->viewport()->update();
        else
            l->viewport()->update(QRect(left, 0, std::max(0, w - left), height));
        return;
    }
    const int mid = w / 2 + FDividerOffset;
    FOverDivider = mid - 2 <= x && x <= mid + 2;
    if (FOverDivider)
        l->viewport()->setCursor(Qt::SplitHCursor);
    else
        l->viewport()->unsetCursor();
}

void TViewerForm::ListBoxMouseUp() { FDraggingDivider = false; }

void TViewerForm::ListBoxVScroll() { SyncThumbnail(); }

// Sets or clears an anchor on the current side at LastRow: the same line again, or a row with no
// text on that side, clears it. Once both sides hold an anchor, the engine re-aligns with that
// pair of lines matched.
void TViewerForm::Link1Click() {
    // Linking re-aligns: not while other work uses the engine.
    if (ui::IsBusy() || FEngineBusy) return;
    TDblListBox* l = FListBox;
    const int s = CurrentSide == 2 ? 2 : 1;
    int offset = 0, number = 0;
    if (LastRow >= 0 && LastRow < l->Count()) {
        offset = LastRow - l->TopIndex();
        const int i = l->LineIndex(LastRow);
        // Binds to the anchor of the side being linked, so the assignments below change that
        // field.
        int& anchor = s == 1 ? FLinkAnchor1 : FLinkAnchor2;
        const bool hasLine = (s == 1 ? FComparison->LineText1(i) : FComparison->LineText2(i)) != nullptr;
        if (anchor == i || !hasLine) {
            anchor = -1;
        } else {
            anchor = i;
            number = s == 1 ? FComparison->LineNumber1(i) : FComparison->LineNumber2(i);
        }
    }

    if (FLinkAnchor1 != -1 && FLinkAnchor2 != -1) {
        l->viewport()->repaint();
        struct Update {
            TDblListBox* l;
            ~Update() { l->EndUpdate(); }
        } update{l};
        l->BeginUpdate();
        {
            ui::TBusyGuard busy;
            BusyCursor cursor;
            // Clears the busy flag and both anchors and hides the progress window, even if
            // AlignManually throws.
            struct EndAlign {
                TViewerForm* form;
                ~EndAlign() {
                    form->FEngineBusy = false;
                    SyncProgress->hide();
                    form->FLinkAnchor1 = form->FLinkAnchor2 = -1;
                }
            } end{this};
            CancelRequested = false;
            FEngineBusy = true;
            FComparison->AlignManually(FLinkAnchor1, FLinkAnchor2);
        }
        BuildDisplay(l->TopIndex());
        // After the rebuild, the first row whose line number on the linked side reaches the
        // anchored number is selected and kept at its old distance from the top.
        int row = l->Count() - 1;
        for (int r = 0; r < l->Count(); ++r) {
            const int i = l->LineIndex(r);
            if ((s == 1 ? FComparison->LineNumber1(i) : FComparison->LineNumber2(i)) >= number) {
                row = r;
                break;
            }
        }
        if (row >= 0) {
            // The row keeps its distance from the top.
            l->SetTopIndex(std::max(0, row - offset));
            l->SetSelected(row, true);
            l->SetItemIndex(row);
        }
    } else {
        l->viewport()->update();
    }
    FThumbnail->update();
}
