// Selection sync between the trees and the hand-off of a differing pair to
// the docked viewer.
#include "ResultTrees.h"
#include "TreeSync.h"
#include "ViewerForm.h"
#include "MainWindow.h"
#include "widgets/FormPanel.h"
#include "ui/BusyState.h"
#include "ui/UiServices.h"
#include "widgets/ScriptedUi.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QIODevice>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

std::string StreamBytes(QIODevice* S) {
    S->seek(0);
    return S->readAll().toStdString();
}

// A selection as the user makes it: the hand-off runs once the event is over.
void Choose(QTreeWidget& Tree, QTreeWidgetItem* Node) {
    Tree.setCurrentItem(Node);
    QCoreApplication::processEvents();
}

QTreeWidgetItem* Path(QTreeWidgetItem* Root, std::initializer_list<const char*> Texts) {
    QTreeWidgetItem* Node = Root;
    for (const char* T : Texts) {
        QTreeWidgetItem* Next = nullptr;
        for (int I = 0; Node && I < Node->childCount() && !Next; ++I)
            if (Node->child(I)->text(0) == QLatin1String(T)) Next = Node->child(I);
        Node = Next;
    }
    return Node;
}

// The main window and the viewer, logged on to the demo schemas and compared.
struct Fixture {
    ui::TScriptedUi Ui;
    TfmMain* Main;
    TViewerForm* Viewer;
    Fixture() {
        fmMain = Main = new TfmMain;
        ViewerForm = Viewer = new TViewerForm;
        const std::string Db = std::string(TAVREL_BINARY_DIR) + "/demo/tavrel_demo.db";
        struct Side {
            ora::TOracleSession& S;
            QTreeWidget* Tree;
            QTreeWidgetItem*& Root;
            const char* User;
            const char* Password;
        } Sides[] = {{Main->OracleSession1, Main->TreeView1, Main->FRootNode1, "DEVEL", "devel"},
                     {Main->OracleSession2, Main->TreeView2, Main->FRootNode2, "PROD", "prod"}};
        for (Side& S : Sides) {
            S.S.LogonUsername = S.User;
            S.S.LogonPassword = S.Password;
            S.S.LogonDatabase = Db;
            S.S.LogOn();
            S.Root = AddChild(S.Tree, nullptr, QString::fromLatin1(S.User) + "@demo");
            SetNodeImage(S.Root, 0);
        }
        for (QCheckBox* B : Main->findChildren<QCheckBox*>()) B->setChecked(true);
        Main->btnCompareClick();
    }
    ~Fixture() {
        delete Main;  // takes the docked viewer with it
        fmMain = nullptr;
        ViewerForm = nullptr;
    }
};

}  // namespace

TEST(HandOff, TextStreamsEndEveryLineWithCrLf) {
    struct Case {
        const char* Text;
        const char* Stream;
    } Cases[] = {
        {"", ""},
        {"a", "a\r\n"},
        {"a\n", "a\r\n"},
        {"a\r\nb", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"a\n\nb", "a\r\n\r\nb\r\n"},
        {"\n", "\r\n"},
        {"a\r\r\nb", "a\r\n\r\nb\r\n"},
        {"\n\rx", "\r\n\r\nx\r\n"},
    };
    for (const Case& C : Cases) {
        std::unique_ptr<QIODevice> S(MakeTextStream(C.Text));
        EXPECT_TRUE(S->isReadable());
        EXPECT_EQ(StreamBytes(S.get()), C.Stream) << C.Text;
    }
}

// A sub-item's counterpart is the child of the same name, whatever detail
// either tree appended to it and whatever its name itself holds.
TEST(HandOff, SubItemsMatchByTheirNameWhateverTheirDetail) {
    struct Item {
        std::string Name, Detail;
    };
    const std::string Long(40, 'A');
    // Tree 2's children come first where a match by text would take them.
    const Item Items1[] = {{"ENAME", "VARCHAR2, 20"}, {"CODE", ""},         {"min_sal >= 1000", "Status: ENABLED"},
                           {"x IN ('A')", "Status: DISABLED"},             {"AMOUNT (USD)", ""},
                           {Long + "_ONE", ""},       {Long + "_TWO", ""}, {"AMOUNT", "NUMBER, 22"}};
    const Item Items2[] = {{"AMOUNT", "NUMBER, 10"},  {"CODE2", ""},        {"CODE", ""},
                           {"ENAME", "VARCHAR2, 10"}, {Long + "_ONE", ""},  {Long + "_TWO", ""},
                           {"min_sal >= 1000", "Status: DISABLED"},         {"x IN ('B')", ""},
                           {"x IN ('A')", "Status: ENABLED"},               {"AMOUNT (USD)", ""}};
    QTreeWidget T1, T2;
    auto Build = [](QTreeWidget& T, const auto& Items) {
        QTreeWidgetItem* Object = AddChild(&T, AddChild(&T, AddChild(&T, nullptr, "U@db"), "Tables"), "T");
        for (const Item& I : Items) {
            Object->addChild(NewNameNode(I.Name));
            if (!I.Detail.empty()) AppendNodeDetail(Object->child(Object->childCount() - 1), I.Detail);
        }
        return Object;
    };
    QTreeWidgetItem* O1 = Build(T1, Items1);
    QTreeWidgetItem* O2 = Build(T2, Items2);
    for (int I = 0; I < O1->childCount(); ++I) {
        QTreeWidgetItem* S = O1->child(I);
        SyncTreesAndShowDiff(T2.topLevelItem(0), S);
        ASSERT_NE(T2.currentItem(), nullptr) << NodeLabel(S);
        EXPECT_EQ(NodeName(T2.currentItem()), NodeName(S)) << NodeLabel(S) << " chose " << NodeLabel(T2.currentItem());
        EXPECT_EQ(T2.currentItem()->parent(), O2);
    }
}

TEST(HandOff, SelectingADifferingProgramDocksTheViewerWithBothTexts) {
    Fixture F;
    QTreeWidgetItem* Proc1 = Path(F.Main->FRootNode1, {"Procedures", "RAISE_SALARY"});
    QTreeWidgetItem* Proc2 = Path(F.Main->FRootNode2, {"Procedures", "RAISE_SALARY"});
    ASSERT_TRUE(Proc1 && Proc2 && NodeDiff(Proc1));
    Choose(*F.Main->TreeView1, Proc1);
    EXPECT_EQ(F.Main->TreeView2->currentItem(), Proc2);
    EXPECT_EQ(F.Main->MemoPanelHeight(), 200);
    EXPECT_TRUE(F.Main->pnlMemo->isEnabled());
    EXPECT_EQ(F.Main->pnlMemo->HostedForm(), F.Viewer);
    TTextComparison& Engine = *F.Viewer->FComparison;
    // Schema 2's text on the left (stream 1), schema 1's on the right.
    std::unique_ptr<QIODevice> Left(MakeTextStream(NodeDiff(Proc1)->Schema2Text));
    std::unique_ptr<QIODevice> Right(MakeTextStream(NodeDiff(Proc1)->Schema1Text));
    EXPECT_EQ(StreamBytes(Engine.Stream1()), StreamBytes(Left.get()));
    EXPECT_EQ(StreamBytes(Engine.Stream2()), StreamBytes(Right.get()));
    EXPECT_GT(Engine.Count(), 0);

    // An equal object collapses the panel; tree 2 collapses it to 8.
    Choose(*F.Main->TreeView2, Path(F.Main->FRootNode2, {"Procedures", "HIRE_EMP"}));
    EXPECT_EQ(F.Main->TreeView1->currentItem(), Path(F.Main->FRootNode1, {"Procedures", "HIRE_EMP"}));
    EXPECT_EQ(F.Main->MemoPanelHeight(), 8);
    EXPECT_FALSE(F.Main->pnlMemo->isEnabled());

    // A key with differing details from tree 2 shows the same arrangement.
    QTreeWidgetItem* Key2 = Path(F.Main->FRootNode2, {"Foreign Keys", "FK_EMP_DEPT"});
    Choose(*F.Main->TreeView2, Key2);
    EXPECT_EQ(F.Main->MemoPanelHeight(), 200);
    std::unique_ptr<QIODevice> KeyLeft(MakeTextStream(NodeDiff(Key2)->Schema2Text));
    EXPECT_EQ(StreamBytes(Engine.Stream1()), StreamBytes(KeyLeft.get()));
    EXPECT_TRUE(F.Ui.Messages.empty());
}

TEST(HandOff, MirroringFollowsTheLevelRules) {
    Fixture F;
    auto& T1 = *F.Main->TreeView1;
    auto& T2 = *F.Main->TreeView2;
    // Roots, kind nodes.
    Choose(T1, F.Main->FRootNode1);
    EXPECT_EQ(T2.currentItem(), F.Main->FRootNode2);
    Choose(T2, Path(F.Main->FRootNode2, {"Views"}));
    EXPECT_EQ(T1.currentItem(), Path(F.Main->FRootNode1, {"Views"}));
    // A column with a detail matches the other side's column of that name, whatever its detail.
    Choose(T1, Path(F.Main->FRootNode1, {"Tables", "EMP", "ENAME (VARCHAR2, 20)"}));
    EXPECT_EQ(T2.currentItem(), Path(F.Main->FRootNode2, {"Tables", "EMP", "ENAME (VARCHAR2, 10)"}));
    EXPECT_FALSE(F.Main->pnlMemo->isEnabled());  // columns carry no record
    // CODE never matches CODE2.
    Choose(T1, Path(F.Main->FRootNode1, {"Tables", "JOBS", "CODE"}));
    EXPECT_EQ(T2.currentItem(), Path(F.Main->FRootNode2, {"Tables", "JOBS", "CODE"}));
    // A one-sided object leaves the other selection where it was.
    QTreeWidgetItem* Before = T2.currentItem();
    Choose(T1, Path(F.Main->FRootNode1, {"Tables", "EMP_AUDIT"}));
    EXPECT_EQ(T2.currentItem(), Before);
    // Index columns (level 4) are not mirrored.
    Choose(T1, Path(F.Main->FRootNode1, {"Indexes", "EMP", "EMP_ENAME_IX", "ENAME"}));
    EXPECT_EQ(T2.currentItem(), Before);
    EXPECT_EQ(F.Main->MemoPanelHeight(), 6);
    // Nothing is mirrored while a session is not connected.
    F.Main->OracleSession2.LogOff();
    Choose(T1, F.Main->FRootNode1);
    EXPECT_EQ(T2.currentItem(), Before);
}

TEST(HandOff, EachNewPairFreesThePairShownBefore) {
    Fixture F;
    QTreeWidgetItem* Proc = Path(F.Main->FRootNode1, {"Procedures", "RAISE_SALARY"});
    QTreeWidgetItem* Key = Path(F.Main->FRootNode1, {"Foreign Keys", "FK_EMP_DEPT"});
    ASSERT_TRUE(Proc && Key && NodeDiff(Proc) && NodeDiff(Key));
    TTextComparison& Engine = *F.Viewer->FComparison;

    Choose(*F.Main->TreeView1, Proc);
    QPointer<QIODevice> Left(Engine.Stream1()), Right(Engine.Stream2());
    ASSERT_TRUE(Left && Right);
    Choose(*F.Main->TreeView1, Key);
    EXPECT_TRUE(Left.isNull());
    EXPECT_TRUE(Right.isNull());

    // A stream attached to both sides at once is freed once, not twice.
    QPointer<QIODevice> Shared(MakeTextStream("x"));
    // The test puts its stream over the pair the program attached: that
    // pair is now the test's to free.
    std::unique_ptr<QIODevice> Replaced1(Engine.Stream1()), Replaced2(Engine.Stream2());
    Engine.LoadStream1(Shared);
    Engine.LoadStream2(Shared);
    Replaced1.reset();
    Replaced2.reset();
    Choose(*F.Main->TreeView1, Proc);
    EXPECT_TRUE(Shared.isNull());
    EXPECT_TRUE(Engine.Stream1() && Engine.Stream2());
    EXPECT_NE(Engine.Stream1(), Engine.Stream2());
    EXPECT_TRUE(F.Ui.Messages.empty());
}

// The mirrored node becomes the other tree's only selected node and is
// scrolled into view, however far from the node selected there before.
TEST(HandOff, TheMirroredNodeIsTheOtherTreesOnlySelectionAndInView) {
    Fixture F;
    F.Main->resize(900, 600);
    F.Main->show();
    F.Main->btnExpandClick();
    QTreeWidget& T1 = *F.Main->TreeView1;
    QTreeWidget& T2 = *F.Main->TreeView2;
    struct Case {
        std::initializer_list<const char*> Chosen, Mirror;
    } Cases[] = {
        {{"Indexes", "JOBS", "PK_JOBS"}, {"Indexes", "JOBS", "PK_JOBS"}},
        {{"Tables", "AZ"}, {"Tables", "AZ"}},
        {{"Indexes", "JOBS"}, {"Indexes", "JOBS"}},
        {{"Tables", "EMP", "ENAME (VARCHAR2, 20)"}, {"Tables", "EMP", "ENAME (VARCHAR2, 10)"}},
        {{"Column Constraints", "EMP"}, {"Column Constraints", "EMP"}},
        {{"Tables"}, {"Tables"}},
    };
    for (const Case& C : Cases) {
        QTreeWidgetItem* Chosen = Path(F.Main->FRootNode1, C.Chosen);
        QTreeWidgetItem* Mirror = Path(F.Main->FRootNode2, C.Mirror);
        ASSERT_TRUE(Chosen && Mirror);
        SCOPED_TRACE(NodeLabel(Chosen));
        Choose(T1, Chosen);
        EXPECT_EQ(T2.currentItem(), Mirror);
        EXPECT_EQ(T2.selectedItems(), QList<QTreeWidgetItem*>{Mirror});
        EXPECT_TRUE(T2.viewport()->rect().contains(T2.visualItemRect(Mirror))) << T2.visualItemRect(Mirror).y();
        EXPECT_EQ(T1.selectedItems(), QList<QTreeWidgetItem*>{Chosen});
    }
    EXPECT_TRUE(F.Ui.Messages.empty());
}

// A click whose button release is already queued when the press is handled:
// the hand-off drains the event queue, so it must not run inside the press.
TEST(HandOff, AClickKeepsItsSelectionWhileTheViewerOpens) {
    Fixture F;
    F.Main->resize(900, 700);
    F.Main->show();
    F.Main->btnExpandClick();
    QTreeWidget& T1 = *F.Main->TreeView1;
    QTreeWidgetItem* Proc1 = Path(F.Main->FRootNode1, {"Procedures", "RAISE_SALARY"});
    T1.scrollToItem(Proc1);
    QCoreApplication::processEvents();
    const QPoint At = T1.visualItemRect(Proc1).center();
    QWidget* Port = T1.viewport();
    QCoreApplication::postEvent(Port, new QMouseEvent(QEvent::MouseButtonRelease, At, Port->mapToGlobal(At),
                                                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QMouseEvent Press(QEvent::MouseButtonPress, At, Port->mapToGlobal(At), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(Port, &Press);
    QCoreApplication::processEvents();
    EXPECT_EQ(T1.currentItem(), Proc1);
    EXPECT_TRUE(Proc1->isSelected());
    EXPECT_EQ(F.Main->TreeView2->currentItem(), Path(F.Main->FRootNode2, {"Procedures", "RAISE_SALARY"}));
    EXPECT_EQ(F.Main->MemoPanelHeight(), 200);
}

namespace {

// Input as the window system delivers it: to the top-level window, which
// passes it to the widget under the pointer or with the focus.
void ClickNode(QTreeWidget& Tree, QTreeWidgetItem* Node) {
    QWidget* Port = Tree.viewport();
    QWindow* Window = Port->window()->windowHandle();
    const QPoint At = Port->mapTo(Port->window(), Tree.visualItemRect(Node).center());
    for (QEvent::Type Type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent E(Type, At, Window->mapToGlobal(At), Qt::LeftButton,
                      Type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(Window, &E);
    }
}

void PressKey(QTreeWidget& Tree, int Key) {
    QWindow* Window = Tree.window()->windowHandle();
    for (QEvent::Type Type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent E(Type, Key, Qt::NoModifier);
        QCoreApplication::sendEvent(Window, &E);
    }
}

QByteArray LongText(const char* Word) {
    QByteArray T;
    for (int I = 0; I < 600; ++I) T += "  line " + QByteArray::number(I) + (I % 7 ? " same" : Word) + "\n";
    return T;
}

// The node of the other tree at the same place, by texts.
QTreeWidgetItem* Counterpart(QTreeWidgetItem* Node, QTreeWidgetItem* OtherRoot) {
    std::vector<QString> Texts;
    for (QTreeWidgetItem* N = Node; N->parent(); N = N->parent()) Texts.insert(Texts.begin(), N->text(0));
    QTreeWidgetItem* O = OtherRoot;
    for (const QString& T : Texts) {
        QTreeWidgetItem* Next = nullptr;
        for (int I = 0; O && I < O->childCount() && !Next; ++I)
            if (O->child(I)->text(0) == T) Next = O->child(I);
        O = Next;
    }
    return O;
}

}  // namespace

// A click or a key on a tree while the viewer aligns a long pair (the
// alignment's progress lets the event queue drain) is not lost: once the
// hand-off ends, both trees and the viewer show what the user chose.
TEST(HandOff, SelectionMadeWhileTheViewerAlignsIsHandedOffAfterwards) {
    Fixture F;
    F.Main->resize(1000, 1000);
    F.Main->show();
    QApplication::setActiveWindow(F.Main);
    // Every node the input reaches stays in view while the panel is open.
    for (QTreeWidgetItem* Root : {F.Main->FRootNode1, F.Main->FRootNode2}) {
        Root->setExpanded(true);
        Path(Root, {"Procedures"})->setExpanded(true);
        Path(Root, {"Foreign Keys"})->setExpanded(true);
    }
    QTreeWidget& T1 = *F.Main->TreeView1;
    QTreeWidget& T2 = *F.Main->TreeView2;
    QTreeWidgetItem* Proc1 = Path(F.Main->FRootNode1, {"Procedures", "RAISE_SALARY"});
    QTreeWidgetItem* Proc2 = Path(F.Main->FRootNode2, {"Procedures", "RAISE_SALARY"});
    ASSERT_TRUE(Proc1 && Proc2);
    // Texts long enough for the alignment to show its progress.
    F.Main->DiffList.push_back(std::make_unique<TDiffRec>(
        TDiffRec{LongText(" one").toStdString(), LongText(" two").toStdString()}));
    SetNodeDiff(Proc1, F.Main->DiffList.back().get());
    SetNodeDiff(Proc2, F.Main->DiffList.back().get());

    struct Case {
        const char* Name;
        std::function<QTreeWidgetItem*()> Input;  // feeds the input, gives the node it chose
    } Cases[] = {
        {"click on the same tree",
         [&] {
             QTreeWidgetItem* N = Path(F.Main->FRootNode1, {"Foreign Keys", "FK_EMP_DEPT"});
             ClickNode(T1, N);
             return N;
         }},
        {"click on the other tree",
         [&] {
             QTreeWidgetItem* N = Path(F.Main->FRootNode2, {"Procedures", "HIRE_EMP"});
             ClickNode(T2, N);
             return N;
         }},
        {"arrow key on the same tree",
         [&] {
             PressKey(T1, Qt::Key_Down);
             return T1.itemBelow(Proc1);
         }},
    };
    for (const Case& C : Cases) {
        Choose(T1, F.Main->FRootNode1);
        T1.setFocus();
        bool Draining = false;
        QTreeWidgetItem* Chosen = nullptr;
        T1.setCurrentItem(Proc1);
        QTimer::singleShot(0, F.Main, [&] {
            Draining = F.Main->FBusy && ui::IsBusy();
            Chosen = C.Input();
        });
        for (int I = 0; I < 5; ++I) QCoreApplication::processEvents();
        ASSERT_TRUE(Draining) << C.Name << ": the input did not arrive during the alignment";
        ASSERT_TRUE(Chosen) << C.Name;
        EXPECT_FALSE(ui::IsBusy()) << C.Name;

        QTreeWidget& Own = *Chosen->treeWidget();
        QTreeWidget& Other = &Own == &T1 ? T2 : T1;
        EXPECT_EQ(Own.currentItem(), Chosen) << C.Name;
        QTreeWidgetItem* Mirror = Counterpart(Chosen, Other.topLevelItem(0));
        if (Mirror) {
            EXPECT_EQ(Other.currentItem(), Mirror) << C.Name;
        }
        // The viewer shows the chosen object's pair, or is closed for an
        // object without one.
        QTreeWidgetItem* Object = NodeLevel(Chosen) == 3 ? Chosen->parent() : Chosen;
        if (const TDiffRec* Rec = NodeDiff(Object)) {
            EXPECT_EQ(F.Main->MemoPanelHeight(), 200) << C.Name;
            std::unique_ptr<QIODevice> Left(MakeTextStream(Rec->Schema2Text));
            EXPECT_TRUE(StreamBytes(F.Viewer->FComparison->Stream1()) == StreamBytes(Left.get()))
                << C.Name << ": the viewer shows another pair";
        } else {
            EXPECT_LE(F.Main->MemoPanelHeight(), 8) << C.Name;
            EXPECT_FALSE(F.Main->pnlMemo->isEnabled()) << C.Name;
        }
    }
    EXPECT_TRUE(F.Ui.Messages.empty());
}

// A collapsed viewer panel is a thin strip that shows nothing of the viewer,
// however it was collapsed; opened again, it shows the viewer as it was left,
// without the viewer's show handling running a second time.
TEST(HandOff, TheViewerIsOutOfViewWhileItsPanelIsCollapsed) {
    Fixture F;
    F.Main->resize(900, 700);
    F.Main->show();
    // Through the root, so that the object is a new selection every time.
    auto Open = [&] {
        Choose(*F.Main->TreeView1, F.Main->FRootNode1);
        Choose(*F.Main->TreeView1, Path(F.Main->FRootNode1, {"Procedures", "RAISE_SALARY"}));
    };
    struct Case {
        const char* Name;
        std::function<void()> Collapse;
        int Height;
    } Cases[] = {
        {"equal object in tree 1",
         [&] { Choose(*F.Main->TreeView1, Path(F.Main->FRootNode1, {"Procedures", "HIRE_EMP"})); }, 6},
        {"equal object in tree 2",
         [&] { Choose(*F.Main->TreeView2, Path(F.Main->FRootNode2, {"Procedures", "HIRE_EMP"})); }, 8},
        {"kind node", [&] { Choose(*F.Main->TreeView1, Path(F.Main->FRootNode1, {"Views"})); }, 6},
        {"expand", [&] { F.Main->btnExpandClick(); }, 8},
        {"new comparison", [&] { F.Main->btnCompareClick(); }, 8},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Open();
        ASSERT_EQ(F.Main->MemoPanelHeight(), 200);
        ASSERT_TRUE(F.Viewer->isVisible());
        // Set by the user; the viewer's show handling would put it back to 0.
        F.Viewer->FDividerOffset = 100;

        C.Collapse();
        QCoreApplication::processEvents();
        EXPECT_EQ(F.Main->MemoPanelHeight(), C.Height);
        EXPECT_TRUE(F.Main->pnlMemo->isVisible());
        EXPECT_FALSE(F.Viewer->isVisible());
        EXPECT_FALSE(F.Viewer->isHidden());  // still shown, only out of view
        EXPECT_EQ(F.Main->pnlMemo->HostedForm(), F.Viewer);

        Open();
        EXPECT_TRUE(F.Viewer->isVisible());
        EXPECT_EQ(F.Viewer->FDividerOffset, 100);
        EXPECT_GT(F.Viewer->FListBox->Count(), 0);
    }
    EXPECT_TRUE(F.Ui.Messages.empty());
}

// However the user drags the splitter, hides or shows the option panel or
// sizes the window, the docked viewer keeps every part in view above the
// status bar, and the trees keep their log-on bar and a few rows.
TEST(HandOff, TheDockedViewerAndTheTreesStayWholeWhateverTheSplitterAndWindow) {
    Fixture F;
    TfmMain& M = *F.Main;
    M.show();
    QCoreApplication::processEvents();
    auto Settle = [&] {
        for (int I = 0; I < 3; ++I) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    };
    auto Open = [&](const char* Name) {
        Choose(*M.TreeView1, M.FRootNode1);
        Choose(*M.TreeView1, Path(M.FRootNode1, {"Procedures", Name}));
        Settle();
    };
    // Up makes the panel taller.
    auto Drag = [&](int Up) {
        const QPointF Local(10, 2);
        const QPointF Global = M.Splitter3->mapToGlobal(Local);
        QMouseEvent Press(QEvent::MouseButtonPress, Local, Global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(M.Splitter3, &Press);
        QMouseEvent Release(QEvent::MouseButtonRelease, Local - QPointF(0, Up), Global - QPointF(0, Up),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(M.Splitter3, &Release);
        Settle();
    };
    auto InMain = [&](const QWidget* W) { return QRect(W->mapTo(&M, QPoint(0, 0)), W->size()); };
    auto ExpectWhole = [&] {
        ASSERT_TRUE(F.Viewer->isVisible());
        const QRect Panel = InMain(M.pnlMemo);
        const int StatusTop = InMain(M.StatusBar1).top();
        EXPECT_LT(Panel.bottom(), StatusTop);
        EXPECT_GE(F.Viewer->height(), F.Viewer->minimumSizeHint().height());
        const QWidget* const Parts[] = {F.Viewer->Header,   F.Viewer->FListBox, F.Viewer->LineViewPanel,
                                        F.Viewer->StatusBar, F.Viewer->LineNum1, F.Viewer->Summary,
                                        F.Viewer->LineNum2,  F.Viewer->ScrollBar};
        for (const QWidget* Part : Parts) {
            SCOPED_TRACE(Part->metaObject()->className());
            EXPECT_TRUE(Panel.contains(InMain(Part))) << Panel.top() << "-" << Panel.bottom() << " holds "
                                                      << InMain(Part).top() << "-" << InMain(Part).bottom();
        }
        EXPECT_GE(F.Viewer->FListBox->viewport()->height(), F.Viewer->FListBox->ItemHeight());
        for (QTreeWidget* Tree : {M.TreeView1, M.TreeView2}) {
            const int Row = Tree->visualItemRect(Tree->topLevelItem(0)).height();
            ASSERT_GT(Row, 0);
            EXPECT_GE(Tree->viewport()->height(), 3 * Row);
            EXPECT_GT(InMain(Tree).top(), InMain(M.Panel1).bottom());
        }
    };
    struct Case {
        const char* Name;
        std::function<void()> Do;
    } Cases[] = {
        {"opened", [] {}},
        {"dragged up by 70", [&] { Drag(70); }},
        {"dragged up by 1000",
         [&] {
             Drag(1000);
             // Remembered as far as it was shown.
             EXPECT_EQ(M.FMemoHeight, M.MemoPanelHeight());
         }},
        {"next object", [&] { Open("RAISE_SALARY"); }},
        {"dragged down by 1000", [&] { Drag(-1000); }},
        {"option panel hidden, dragged up", [&] { M.btnShowOptions->click(); Settle(); Drag(1000); }},
        {"option panel shown again", [&] { M.btnShowOptions->click(); Settle(); }},
        {"window at its smallest", [&] { M.resize(M.width(), 100); Settle(); }},
        {"window taller, dragged up", [&] { M.resize(M.width(), 700); Settle(); Drag(1000); }},
        {"window at its smallest again", [&] { M.resize(M.width(), 100); Settle(); }},
        {"next object in a small window", [&] { Open("RAISE_SALARY"); }},
        {"larger row font in a small window",
         [&] {
             TFontSpec Big = F.Viewer->FListFont;
             Big.Size = 20;
             F.Viewer->SetListFont(Big);
             Settle();
         }},
    };
    Open("RAISE_SALARY");
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        C.Do();
        ExpectWhole();
    }
}

// Closing the window while the viewer aligns a long pair stops the
// alignment and the row build as their Cancel would: the window closes at
// once, not when the work would have ended.
TEST(HandOff, CloseWhileTheViewerAlignsCancelsTheWorkAndCloses) {
    Fixture F;
    F.Main->resize(900, 700);
    F.Main->show();
    QTreeWidgetItem* Proc1 = Path(F.Main->FRootNode1, {"Procedures", "RAISE_SALARY"});
    QTreeWidgetItem* Proc2 = Path(F.Main->FRootNode2, {"Procedures", "RAISE_SALARY"});
    ASSERT_TRUE(Proc1 && Proc2);
    std::string One, Two;
    for (int I = 0; I < 20000; ++I) {
        One += "  one " + std::to_string(I) + "\n";
        Two += "  two " + std::to_string(I) + "\n";
    }
    F.Main->DiffList.push_back(std::make_unique<TDiffRec>(TDiffRec{One, Two}));
    SetNodeDiff(Proc1, F.Main->DiffList.back().get());
    SetNodeDiff(Proc2, F.Main->DiffList.back().get());

    TComparisonProgressEvent Progress = F.Viewer->FComparison->OnProgress;
    int Reports = 0, ReportsAfterClose = 0;
    bool Closing = false;
    F.Viewer->FComparison->OnProgress = [&](TTextComparison* S, int C1, int C2, int L1, int L2, int S1, int S2,
                                            int N, bool& Abort) {
        ++Reports;
        ReportsAfterClose += Closing;
        if (!Closing) {
            // The close arrives while the alignment lets the event queue drain.
            Closing = true;
            QTimer::singleShot(0, F.Main, &QWidget::close);
        }
        Progress(S, C1, C2, L1, L2, S1, S2, N, Abort);
    };
    Choose(*F.Main->TreeView1, Proc1);
    for (int I = 0; I < 3; ++I) QCoreApplication::processEvents();
    ASSERT_GT(Reports, 0);
    EXPECT_TRUE(F.Viewer->FComparison->Aborted);
    EXPECT_LE(ReportsAfterClose, 1);
    EXPECT_LT(F.Viewer->FListBox->Count(), 100);
    EXPECT_FALSE(ui::IsBusy());
    EXPECT_FALSE(F.Main->isVisible());
    EXPECT_TRUE(F.Ui.Messages.empty());
}
