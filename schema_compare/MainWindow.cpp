// The main window: its controls, log-on of the two schemas, the option panel,
// the tree commands (filter, expand and collapse) and the hand-off of a
// selection to the other tree and the viewer (whose panel's height is fitted
// in MainWindowViewerPanel.cpp).
#include "MainWindow.h"

#include "AboutBox.h"
#include "ElidedLabel.h"
#include "LogOnDialog.h"
#include "ResultTreeView.h"
#include "Secrets.h"
#include "TreeCommands.h"
#include "TreeReport.h"
#include "TreeSync.h"
#include "ViewerForm.h"
#include "charset/SystemCharset.h"
#include "widgets/Fonts.h"
#include "widgets/FormPanel.h"
#include "ui/UiServices.h"
#include "ui/BusyState.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStringEncoder>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

TfmMain* fmMain = nullptr;

namespace {

// Leading and trailing blanks and control characters off, nothing else.
QString TrimControls(const QString& S) {
    qsizetype B = 0, E = S.size();
    while (B < E && S[B].unicode() <= 0x20)
        ++B;
    while (E > B && S[E - 1].unicode() <= 0x20)
        --E;
    return S.mid(B, E - B);
}

// Typed text as the drivers take it: in the system's character set.
std::string Bytes(const QString& S) { return charset::Encode(S); }

// An embedded database is a file: its name goes down to the driver in the
// platform's file-name encoding, whatever the text character set is.
std::string DatabaseBytes(const QString& S) {
    const QByteArray Path = QFile::encodeName(S);
    return ora::IsEmbeddedDatabase(Path.toStdString()) ? Path.toStdString() : Bytes(S);
}

// Encodes the password as Bytes does, straight into Target (no buffer on the
// way that would keep it), and blanks the dialog's text in place.
void TakePassword(QString& Password, std::string& Target) {
    ora::WipeSecret(Target);
    charset::EncodeTo(Password, Target);
    Password.fill(QChar(u' '));
}

// Runs SetBusy(false) however the work in its scope ends.
struct TBusyCleanup {
    TfmMain* Main;
    ~TBusyCleanup() { Main->SetBusy(false); }
};

}  // namespace

// ---- TSplitterBar -----------------------------------------------------------

TSplitterBar::TSplitterBar(QWidget* Parent) : QWidget(Parent) {
    setCursor(Qt::SizeVerCursor);
    setFixedHeight(TfmMain::SplitterHeight);
}

void TSplitterBar::mousePressEvent(QMouseEvent* Event) {
    if (Event->button() != Qt::LeftButton || !CurrentHeight)
        return;
    FDragging = true;
    FStartY = qRound(Event->globalPosition().y());
    FStartHeight = CurrentHeight();
}

void TSplitterBar::mouseMoveEvent(QMouseEvent* Event) {
    if (FDragging && MoveTo)
        MoveTo(FStartHeight + FStartY - qRound(Event->globalPosition().y()));  // up makes the panel taller
}

void TSplitterBar::mouseReleaseEvent(QMouseEvent* Event) {
    if (FDragging && Event->button() == Qt::LeftButton) {
        mouseMoveEvent(Event);
        FDragging = false;
    }
}

// ---- construction -----------------------------------------------------------

TfmMain::TfmMain(QWidget* Parent) : QMainWindow(Parent) {
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QStringLiteral("Tavrel"));
    setFont(ui::FormFont(QStringLiteral("MS Sans Serif"), 8));
    ImageList1 = NodeImages();
    CreateLayout();
    CreateMenu();
    resize(DefaultWidth, DefaultHeight);
    setMinimumSize(MinWidth, MinHeight);
    // The window starts with empty trees and nothing to compare: the first
    // thing to do is to log on the first schema.
    btnLogOn1->setFocus(Qt::OtherFocusReason);
    connect(&ui::TBusyState::Instance(), &ui::TBusyState::BusyChanged, this, [this](bool Busy) {
        if (!Busy && FCloseRequested)
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
    });
    FormCreate();
}

TfmMain::~TfmMain() { FormDestroy(); }

QToolButton* TfmMain::MakeSpeedButton(int Left, const QString& Glyph, const QString& Hint) {
    auto* B = new QToolButton(pnlButtons);
    B->setAutoRaise(true);
    B->setGeometry(Left, 2, 32, 32);
    B->setIcon(QIcon(QStringLiteral(":/icons/btn_%1.png").arg(Glyph)));
    B->setIconSize(QSize(16, 16));
    B->setToolTip(Hint);
    B->setStatusTip(Hint);
    // A speed button takes no keyboard focus: the focus would otherwise start
    // on the first enabled one, Close, and a Space or Return would end the
    // program.
    B->setFocusPolicy(Qt::NoFocus);
    return B;
}

QCheckBox* TfmMain::MakeOptionBox(const QString& Caption, int Left, int Top, int Width) {
    auto* C = new QCheckBox(Caption, pnlTop);
    // A substitute font may be wider than the one the panel was laid out for.
    C->setGeometry(Left, Top, std::max(Width, C->sizeHint().width()), 17);
    connect(C, &QCheckBox::toggled, this, [this, C] { ui::Guarded(this, [&] { lstOptionsClick(C); }); });
    return C;
}

QFrame* TfmMain::MakeTreePanel(QWidget*& Header, QLabel*& Label, int LabelLeft, QPushButton*& LogOn,
                               const QString& LogOnCaption, const QString& LogOnName, const QString& LogOnHint,
                               QTreeWidget*& Tree) {
    auto* P = new QFrame(pnlTrees);
    P->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* L = new QVBoxLayout(P);
    L->setContentsMargins(1, 1, 1, 1);
    L->setSpacing(0);

    Header = new QWidget(P);
    Header->setFixedHeight(31);
    Header->installEventFilter(this);
    Label = new TElidedLabel(Header);  // as wide as PlaceHeader leaves it
    Label->move(LabelLeft, 8);
    LogOn = new QPushButton(LogOnCaption, Header);
    // The menu item carries this key; a second registration would make it
    // ambiguous and neither would fire.
    LogOn->setShortcut(QKeySequence());
    LogOn->setObjectName(LogOnName);
    LogOn->setFixedSize(71, 24);
    LogOn->setToolTip(LogOnHint);
    LogOn->setStatusTip(LogOnHint);
    QPushButton* B = LogOn;
    connect(LogOn, &QPushButton::clicked, this, [this, B] { ui::Guarded(this, [&] { btnLogOn1Click(B); }); });
    L->addWidget(Header);

    Tree = new TResultTreeView(P);
    Tree->setHeaderHidden(true);
    Tree->setColumnCount(1);
    Tree->setIndentation(19);
    Tree->setIconSize(QSize(16, 16));
    // Every row shows one line in the tree's font beside a 16 x 16 image, so
    // all rows are as high as the first. Told so, the tree finds a row's place
    // by multiplying instead of measuring every row above it.
    Tree->setUniformRowHeights(true);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree->setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette Pal = Tree->palette();  // the selection stays visible without the focus
    Pal.setColor(QPalette::Inactive, QPalette::Highlight, Pal.color(QPalette::Active, QPalette::Highlight));
    Pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 Pal.color(QPalette::Active, QPalette::HighlightedText));
    Tree->setPalette(Pal);
    L->addWidget(Tree, 1);
    return P;
}

void TfmMain::CreateLayout() {
    auto* Client = new QWidget(this);
    auto* ClientLayout = new QVBoxLayout(Client);
    ClientLayout->setContentsMargins(0, 0, 0, 0);
    ClientLayout->setSpacing(0);
    setCentralWidget(Client);

    pnlButtons = new QWidget(Client);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedHeight(36);
    pnlButtons->installEventFilter(this);
    btnCompare = MakeSpeedButton(2, QStringLiteral("compare"), QStringLiteral("Start schema compare. (Alt+M)"));
    btnExpand = MakeSpeedButton(34, QStringLiteral("expand"), QStringLiteral("Expand Trees. (Alt+X)"));
    btnExpand->setCheckable(true);
    btnDiff = MakeSpeedButton(66, QStringLiteral("diff"), QStringLiteral("Show only differences in the schemas. (Alt+D)"));
    btnReport = MakeSpeedButton(98, QStringLiteral("report"), QStringLiteral("Print Report"));
    btnClose = MakeSpeedButton(130, QStringLiteral("close"), QStringLiteral("Close and exit program.  (Alt+C)"));
    btnAbout = MakeSpeedButton(162, QStringLiteral("about"), QStringLiteral("About this Program. (Alt+B)"));
    btnShowOptions = MakeSpeedButton(561, QStringLiteral("options"), QStringLiteral("Show/Hide Options"));
    btnShowOptions->setCheckable(true);
    btnShowOptions->setChecked(true);
    btnCompare->setObjectName(QStringLiteral("btnCompare"));
    btnExpand->setObjectName(QStringLiteral("btnExpand"));
    btnDiff->setObjectName(QStringLiteral("btnDiff"));
    btnReport->setObjectName(QStringLiteral("btnReport"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnAbout->setObjectName(QStringLiteral("btnAbout"));
    btnShowOptions->setObjectName(QStringLiteral("btnShowOptions"));
    for (QToolButton* B : {btnCompare, btnExpand, btnDiff, btnReport})
        B->setEnabled(false);
    auto Wire = [this](QToolButton* B, void (TfmMain::*Handler)()) {
        connect(B, &QToolButton::clicked, this, [this, Handler] { ui::Guarded(this, [&] { (this->*Handler)(); }); });
    };
    Wire(btnCompare, &TfmMain::btnCompareClick);
    Wire(btnExpand, &TfmMain::btnExpandClick);
    Wire(btnDiff, &TfmMain::btnDiffClick);
    Wire(btnReport, &TfmMain::btnReportClick);
    Wire(btnClose, &TfmMain::btnCloseClick);
    Wire(btnAbout, &TfmMain::btnAboutClick);
    Wire(btnShowOptions, &TfmMain::btnShowOptionsClick);
    ClientLayout->addWidget(pnlButtons);

    pnlMiddle = new QWidget(Client);
    pnlMiddle->setObjectName(QStringLiteral("pnlMiddle"));
    pnlMiddle->installEventFilter(this);
    auto* Middle = new QVBoxLayout(pnlMiddle);
    Middle->setContentsMargins(0, 0, 0, 0);
    Middle->setSpacing(0);
    ClientLayout->addWidget(pnlMiddle, 1);

    pnlTop = new QFrame(pnlMiddle);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlTop->setFixedHeight(OptionPanelHeight);
    pnlTop->setAutoFillBackground(true);
    QPalette White = pnlTop->palette();
    White.setColor(QPalette::Window, Qt::white);
    pnlTop->setPalette(White);
    cbxTables = MakeOptionBox(QStringLiteral("Tables"), 6, 4);
    cbxColumns = MakeOptionBox(QStringLiteral("Columns"), 6, 20);
    cbxIndexes = MakeOptionBox(QStringLiteral("Indexes"), 6, 35);
    cbxViews = MakeOptionBox(QStringLiteral("Views"), 143, 4);
    cbxFunctions = MakeOptionBox(QStringLiteral("Functions"), 143, 20);
    cbxProcedures = MakeOptionBox(QStringLiteral("Procedures"), 143, 35);
    cbxTriggers = MakeOptionBox(QStringLiteral("Triggers"), 281, 4);
    cbxPackages = MakeOptionBox(QStringLiteral("Packages"), 281, 20);
    cbxPackageBodies = MakeOptionBox(QStringLiteral("Package Bodies"), 281, 35);
    cbxColConstraints = MakeOptionBox(QStringLiteral("Column Constraints"), 418, 4, 110);
    cbxPriKeys = MakeOptionBox(QStringLiteral("Primary Keys"), 418, 20);
    cbxForKeys = MakeOptionBox(QStringLiteral("Foreign Keys"), 418, 35);
    Middle->addWidget(pnlTop);

    pnlTrees = new QWidget(pnlMiddle);
    auto* Trees = new QHBoxLayout(pnlTrees);
    Trees->setContentsMargins(0, 0, 0, 0);
    Trees->setSpacing(0);
    pnlTree1 = MakeTreePanel(Panel1, lblSchema1, 8, btnLogOn1, QStringLiteral("&Log On"), QStringLiteral("btnLogOn1"),
                             QStringLiteral("Log on 1st Schema to compare."), TreeView1);
    pnlTree2 = MakeTreePanel(Panel4, lblSchema2, 9, btnLogOn2, QStringLiteral("Log O&n"), QStringLiteral("btnLogOn2"),
                             QStringLiteral("Log on 2nd schema to compare"), TreeView2);
    pnlTree1->setObjectName(QStringLiteral("pnlTree1"));
    pnlTree2->setObjectName(QStringLiteral("pnlTree2"));
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView2->setObjectName(QStringLiteral("TreeView2"));
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this] { QueueTreeChange(1); });
    connect(TreeView2, &QTreeWidget::currentItemChanged, this, [this] { QueueTreeChange(2); });
    Trees->addWidget(pnlTree1);
    Trees->addWidget(pnlTree2, 1);
    Middle->addWidget(pnlTrees, 1);

    Splitter3 = new TSplitterBar(pnlMiddle);
    Splitter3->setObjectName(QStringLiteral("Splitter3"));
    Splitter3->CurrentHeight = [this] { return FMemoPanelHeight; };
    Splitter3->MoveTo = [this](int Height) {
        SetMemoHeight(std::clamp(Height, MemoFloor(), std::max(MemoRoom(), MemoFloor())));
    };
    Middle->addWidget(Splitter3);

    pnlMemo = new ui::TFormPanel(pnlMiddle);
    pnlMemo->setObjectName(QStringLiteral("pnlMemo"));
    pnlMemo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlMemo->setFixedHeight(FMemoPanelHeight);
    pnlMemo->SetCollapsed(true);
    pnlMemo->setEnabled(false);
    Middle->addWidget(pnlMemo);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFixedHeight(19);
    setStatusBar(StatusBar1);
}

void TfmMain::CreateMenu() {
    MainMenu1 = menuBar();
    auto Item = [this](QMenu* Menu, const QString& Caption, const QString& Name, const QKeySequence& Key,
                       std::function<void()> Handler) {
        QAction* A = Menu->addAction(Caption);
        A->setObjectName(Name);
        A->setShortcut(Key);
        connect(A, &QAction::triggered, this, [this, Handler] { ui::Guarded(this, Handler); });
        return A;
    };
    QMenu* File = MainMenu1->addMenu(QStringLiteral("&File"));
    Logon1stschema1 = Item(File, QStringLiteral("Log on 1st schema."), QStringLiteral("Logon1stschema1"),
                           QKeySequence(Qt::ALT | Qt::Key_L), [this] { btnLogOn1Click(Logon1stschema1); });
    Logon2ndschema1 = Item(File, QStringLiteral("Log on 2nd schema."), QStringLiteral("Logon2ndschema1"),
                           QKeySequence(Qt::ALT | Qt::Key_N), [this] { btnLogOn1Click(Logon2ndschema1); });
    Compareschemas1 = Item(File, QStringLiteral("Compare schemas"), QStringLiteral("Compareschemas1"),
                           QKeySequence(Qt::ALT | Qt::Key_M), [this] { btnCompareClick(); });
    Exit1 = Item(File, QStringLiteral("E&xit"), QStringLiteral("Exit1"), QKeySequence(Qt::ALT | Qt::Key_C),
                 [this] { btnCloseClick(); });

    QMenu* Options = MainMenu1->addMenu(QStringLiteral("Op&tions"));
    OpenCloseOptionPanel1 = Item(Options, QStringLiteral("Open/Close Options"), QStringLiteral("OpenCloseOptionPanel1"),
                                 QKeySequence(Qt::ALT | Qt::Key_O), [this] { OpenCloseOptionPanel1Click(); });

    QMenu* View = MainMenu1->addMenu(QStringLiteral("&View"));
    ExpandTrees1 = View->addAction(QStringLiteral("E&xpand/Collapse Trees"));
    ExpandTrees1->setObjectName(QStringLiteral("ExpandTrees1"));
    ExpandTrees1->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));
    ExpandTrees1->setCheckable(true);
    connect(ExpandTrees1, &QAction::triggered, this, [this](bool Checked) {
        // Triggering flips the mark by itself; the handler alone decides it.
        ExpandTrees1->setChecked(!Checked);
        ui::Guarded(this, [this] { btnExpandClick(); });
    });
    Showschemadifferencesonly1 =
        Item(View, QStringLiteral("Show schema differences only."), QStringLiteral("Showschemadifferencesonly1"),
             QKeySequence(Qt::ALT | Qt::Key_D), [this] { btnDiffClick(); });

    QMenu* Help = MainMenu1->addMenu(QStringLiteral("&Help"));
    About1 = Item(Help, QStringLiteral("A&bout"), QStringLiteral("About1"), QKeySequence(Qt::ALT | Qt::Key_B),
                  [this] { btnAboutClick(); });

    auto Action = [this](const QString& Name, const QString& Caption, std::function<void()> Handler) {
        auto* A = new QAction(Caption, this);
        A->setObjectName(Name);
        connect(A, &QAction::triggered, this, [this, Handler] { ui::Guarded(this, Handler); });
        return A;
    };
    acOption = Action(QStringLiteral("acOption"), QStringLiteral("Expand/Contract Options"), [this] { acOptionExecute(); });
    acCompare = Action(QStringLiteral("acCompare"), QString(), [this] { btnCompareClick(); });
    acExpand = Action(QStringLiteral("acExpand"), QString(), [this] { btnExpandClick(); });
    acDifference = Action(QStringLiteral("acDifference"), QString(), [this] { btnDiffClick(); });
    acClose = Action(QStringLiteral("acClose"), QString(), [this] { btnCloseClick(); });
}

// ---- window events ----------------------------------------------------------

void TfmMain::FormCreate() {
    DiffList.clear();
    FMemoHeight = 200;
    pnlMemo->SetHostedForm(ViewerForm);
    // The hint handler is DisplayHint, reached through the status-tip events.
}

void TfmMain::FormShow() {
    CollapseMemo(MemoMinHeight);
    pnlMemo->setEnabled(false);
}

void TfmMain::FormResize() { pnlTree1->setFixedWidth((width() - 2) / 2); }

void TfmMain::FormDestroy() {
    while (!DiffList.empty())
        DiffList.pop_back();
}

bool TfmMain::event(QEvent* Event) {
    if (Event->type() == QEvent::StatusTip) {
        DisplayHint(static_cast<QStatusTipEvent*>(Event)->tip());
        return true;
    }
    return QMainWindow::event(Event);
}

void TfmMain::showEvent(QShowEvent* Event) {
    QMainWindow::showEvent(Event);
    if (Event->spontaneous())
        return;
    if (!FShown) {
        FShown = true;
        if (QScreen* S = screen()) {
            const QRect Avail = S->availableGeometry();
            move(Avail.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
        }
    }
    FormShow();
}

void TfmMain::resizeEvent(QResizeEvent* Event) {
    QMainWindow::resizeEvent(Event);
    FormResize();
}

void TfmMain::closeEvent(QCloseEvent* Event) {
    // Running work drains the event queue; it must finish before the window
    // and what it owns go away. Work with a Cancel (the viewer's alignment
    // and row build) is cancelled, so that the window closes at once.
    if (ui::IsBusy()) {
        FCloseRequested = true;
        ui::TBusyState::Instance().RequestCancel();
        Event->ignore();
        return;
    }
    FCloseRequested = false;
    QMainWindow::closeEvent(Event);
}

bool TfmMain::eventFilter(QObject* Watched, QEvent* Event) {
    if (Event->type() == QEvent::Resize) {
        if (Watched == pnlButtons)
            btnShowOptions->move(pnlButtons->width() - 36, 2);
        else if (Watched == Panel1)
            PlaceHeader(Panel1, lblSchema1, btnLogOn1);
        else if (Watched == Panel4)
            PlaceHeader(Panel4, lblSchema2, btnLogOn2);
        else if (Watched == pnlMiddle)
            FitMemo();
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TfmMain::PlaceHeader(QWidget* Header, QLabel* Label, QPushButton* LogOn) {
    LogOn->move(Header->width() - 75, 4);
    Label->resize(std::max(0, LogOn->x() - 4 - Label->x()), Label->fontMetrics().height());
}

// ---- frame handlers ---------------------------------------------------------

void TfmMain::SetBusy(bool Busy) {
    for (QWidget* W : std::initializer_list<QWidget*>{pnlMemo, pnlTop, btnLogOn1, btnLogOn2, btnCompare, btnExpand,
                                                      btnDiff, btnReport, btnClose, btnAbout, TreeView1, TreeView2})
        W->setEnabled(!Busy);
    if (Busy) {
        ui::TBusyState::Instance().Enter();
        if (!FCursorSet) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            FCursorSet = true;
        }
    } else {
        CollapseMemo(8);
        if (FCursorSet) {
            QApplication::restoreOverrideCursor();
            FCursorSet = false;
        }
        ui::TBusyState::Instance().Leave();
    }
    QCoreApplication::processEvents();
}

void TfmMain::DisplayHint(const QString& Hint) { StatusBar1->showMessage(Hint); }

QString TfmMain::StatusText() const { return StatusBar1->currentMessage(); }

void TfmMain::SetStatusText(const QString& Text) { StatusBar1->showMessage(Text); }

void TfmMain::btnShowOptionsClick() {
    pnlTop->setVisible(pnlTop->isHidden());
    btnShowOptions->setChecked(!pnlTop->isHidden());
    // The option panel takes its height from the trees and the viewer.
    FitMemo();
}

void TfmMain::acOptionExecute() { btnShowOptionsClick(); }

void TfmMain::OpenCloseOptionPanel1Click() { btnShowOptionsClick(); }

void TfmMain::lstOptionsClick(QObject* Sender) {
    auto* Box = qobject_cast<QCheckBox*>(Sender);
    if (!Box)
        return;
    const QString Caption = Box->text();
    if (Caption == QLatin1String("Tables") || Caption == QLatin1String("Views"))
        cbxColumns->setChecked(cbxTables->isChecked() || cbxViews->isChecked());
}

void TfmMain::btnCloseClick() { close(); }

void TfmMain::btnAboutClick() {
    if (fmAboutBox)
        ui::ExecDialog(*fmAboutBox);
}

// ---- log-on -----------------------------------------------------------------

void TfmMain::btnLogOn1Click(QObject* Sender) {
    if (ui::IsBusy())
        return;
    btnReport->setEnabled(false);
    const QString Name = Sender ? Sender->objectName() : QString();
    if (Name == QLatin1String("btnLogOn1") || Name == QLatin1String("Logon1stschema1"))
        LogOnSide(1);
    if (Name == QLatin1String("btnLogOn2") || Name == QLatin1String("Logon2ndschema1"))
        LogOnSide(2);
    // A side whose dialog was cancelled keeps its session but has no root, and
    // a comparison needs both roots: Compare is offered only when it can run.
    btnCompare->setEnabled(FRootNode1 && FRootNode2 && OracleSession1.Connected() && OracleSession2.Connected());
}

bool TfmMain::LogOnSide(int Side) {
    QTreeWidget* Tree = Side == 1 ? TreeView1 : TreeView2;
    QTreeWidgetItem*& Root = Side == 1 ? FRootNode1 : FRootNode2;
    ora::TOracleSession& Session = Side == 1 ? OracleSession1 : OracleSession2;
    QLabel* Label = Side == 1 ? lblSchema1 : lblSchema2;

    Tree->clear();
    Root = nullptr;
    // The kind node of the last run went with the tree.
    (Side == 1 ? FKindNode1 : FKindNode2) = nullptr;
    // The label names the account that the tree shows: with the tree it goes,
    // whether the dialog is then cancelled or the log-on fails.
    Label->clear();

    QString Database, UserName, Password;
    bool Accepted = false;
    // The alias list may fail to load; that error goes to the default handler.
    ui::Guarded(this, [&] {
        Accepted = ExecuteLogOn(Side == 1 ? QStringLiteral("Log On to First Schema")
                                          : QStringLiteral("Log On to Second Schema"),
                                Database, UserName, Password);
    });
    if (!Accepted)
        return false;

    Session.LogOff();
    Session.LogonDatabase = DatabaseBytes(TrimControls(Database));
    Session.LogonUsername = Bytes(UserName);
    TakePassword(Password, Session.LogonPassword);

    bool Ok = false;
    std::string ClientError;  // the client library itself or the database file failed
    try {
        {
            // The hourglass while the session connects, restored however it ends.
            QApplication::setOverrideCursor(Qt::WaitCursor);
            struct TRestore {
                ~TRestore() { QApplication::restoreOverrideCursor(); }
            } Restore;
            Session.LogOn();
        }
        QTreeWidgetItem* Node = AddChild(Tree, nullptr, UserName + QLatin1Char('@') + Database);
        Root = Node;
        Label->setText(Node->text(0));
        SetNodeImage(Node, 0);
        Ok = true;
    } catch (const ora::EOracleError& E) {
        if (E.ErrorCode == ora::ClientLibraryError || E.ErrorCode == ora::DatabaseFileError) ClientError = E.what();
    } catch (...) {
    }
    if (!Ok) {
        Session.LogOff();
        Tree->clear();
        Root = nullptr;
        // A client library that cannot be found or loaded, and a database
        // file that is there but cannot be read, are told with their own
        // text, which names the file and says why; every other failed
        // connect gets the same fixed text, whatever the server said.
        if (!ClientError.empty())
            ui::ShowError(this, charset::Decode(ClientError));
        else
            ui::ShowMessage(this, QStringLiteral("Unable to connect to Oracle\r\nwith specified parameters."),
                            ui::TMsgIcon::Error, ui::mbOK);
    }
    return Ok;
}

// ---- commands on the trees --------------------------------------------------

void TfmMain::btnReportClick() {
    if (ui::IsBusy())
        return;
    ui::Guarded(this, [this] {
        const QString FileName = QCoreApplication::applicationDirPath() + QStringLiteral("/DIFFRPT.RPT");
        RunDifferencesReport(FileName, lblSchema1->text(), lblSchema2->text(), *TreeView1, *TreeView2);
    });
}

void TfmMain::btnDiffClick() {
    if (ui::IsBusy())
        return;
    if (!FRootNode1 || !FRootNode2)
        return;
    SetBusy(true);
    TBusyCleanup Cleanup{this};
    const std::pair<QTreeWidget*, QTreeWidgetItem*> Sides[] = {{TreeView1, FRootNode1}, {TreeView2, FRootNode2}};
    for (const auto& [Tree, Root] : Sides) {
        Tree->setUpdatesEnabled(false);
        RemoveEqualObjects(Tree, Root);
        Tree->setUpdatesEnabled(true);
    }
}

void TfmMain::btnExpandClick() {
    if (ui::IsBusy()) {
        // A click has already flipped the toggle button; the mark still rules.
        btnExpand->setChecked(ExpandTrees1->isChecked());
        return;
    }
    SetBusy(true);
    TBusyCleanup Cleanup{this};
    TreeView1->setUpdatesEnabled(false);
    TreeView2->setUpdatesEnabled(false);
    if (ExpandTrees1->isChecked()) {
        TreeView1->collapseAll();
        TreeView2->collapseAll();
        btnExpand->setChecked(false);
        ExpandTrees1->setChecked(false);
    } else {
        ExpandAllBranches(TreeView1);
        ExpandAllBranches(TreeView2);
        btnExpand->setChecked(true);
        ExpandTrees1->setChecked(true);
    }
    for (QTreeWidget* Tree : {TreeView1, TreeView2}) {
        const QList<QTreeWidgetItem*> Selected = Tree->selectedItems();
        if (Selected.isEmpty())
            continue;
        for (QTreeWidgetItem* P = Selected.first()->parent(); P; P = P->parent())
            P->setExpanded(true);
        Tree->scrollToItem(Selected.first());
    }
    TreeView2->setUpdatesEnabled(true);
    TreeView1->setUpdatesEnabled(true);
}

// ---- selection sync ----------------------------------------------------------------

// A selection made by the program while FBusy is set is not mirrored. One the
// user makes is handled once the event that made it is over: the hand-off
// lets the event queue drain, and doing that inside the tree's own mouse
// handling lets the button release arrive halfway, which costs the tree the
// selection it has just made.
void TfmMain::QueueTreeChange(int Side) {
    if (FHandingOff) {
        // The hand-off's own selections in the other tree raise no change
        // (TreeSync selects with the tree's signals blocked), so this is the
        // user's click or key, arriving while the viewer aligns. Dropping it
        // would leave this tree on the new node and the other tree and the
        // viewer on the old one.
        QTreeWidget* Tree = Side == 1 ? TreeView1 : TreeView2;
        FUserChangeSide = Side;
        FUserChangeNode = Tree->currentIndex();
        return;
    }
    if (FBusy || FTreeChangeQueued[Side - 1]) return;
    FTreeChangeQueued[Side - 1] = true;
    QTimer::singleShot(0, this, [this, Side] {
        FTreeChangeQueued[Side - 1] = false;
        ui::Guarded(this, [&] {
            if (Side == 1) TreeView1Change(TreeView1->currentItem());
            else TreeView2Change(TreeView2->currentItem());
        });
    });
}

void TfmMain::TreeView1Change(QTreeWidgetItem* Node) { TreeChange(TreeView1, TreeView2, Node, 6); }

void TfmMain::TreeView2Change(QTreeWidgetItem* Node) { TreeChange(TreeView2, TreeView1, Node, 8); }

void TfmMain::TreeChange(QTreeWidget* Tree, QTreeWidget* Other, QTreeWidgetItem* Node, int CollapsedHeight) {
    // The programmatic selection in the other tree comes back here while
    // FBusy is set; any other long work (a filter deleting the selected node,
    // an alignment) must not start a hand-off either, nor may a selection
    // once a close is pending: its alignment would hold the close off again.
    if (FBusy || ui::IsBusy() || FCloseRequested) return;
    if (!OracleSession1.Connected() || !OracleSession2.Connected()) return;
    FBusy = true;
    FHandingOff = true;
    FUserChangeSide = 0;
    struct TReset {
        TfmMain* M;
        QWidget* Tree;
        QTreeWidgetItem* Node;
        ~TReset() {
            M->FHandingOff = false;
            M->FBusy = false;
            Tree->update();
            M->HandOffUserChange(Tree, Node);
        }
    } Reset{this, Tree, Node};
    ui::TBusyGuard Busy;
    CollapseMemo(CollapsedHeight);
    pnlMemo->setEnabled(false);
    SyncTreesAndShowDiff(Other->topLevelItemCount() ? Other->topLevelItem(0) : nullptr, Node);
}

// The user's latest selection during a hand-off wins, also when the hand-off
// failed: both trees and the viewer move to it next. In the other tree the
// hand-off may have mirrored over it since; it is put back first.
void TfmMain::HandOffUserChange(QWidget* HandedTree, QTreeWidgetItem* HandedNode) {
    const int Side = std::exchange(FUserChangeSide, 0);
    const QModelIndex Chosen = std::exchange(FUserChangeNode, QPersistentModelIndex());
    if (!Side || !Chosen.isValid()) return;
    QTreeWidget* Tree = Side == 1 ? TreeView1 : TreeView2;
    if (Tree->currentIndex() != Chosen) {
        const QSignalBlocker Quiet(Tree);
        Tree->setCurrentIndex(Chosen);
    }
    if (Tree == HandedTree && Tree->currentItem() == HandedNode) return;  // back where it started
    QueueTreeChange(Side);
}
