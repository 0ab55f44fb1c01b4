// Selection sync between the trees and the hand-off of a differing pair to
// the docked viewer.
#include "SchemaCompare.h"
#include "Viewer.h"
#include "uMain.h"
#include "ui/FormPanel.h"
#include "ui/UiServices.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QIODevice>
#include <QMouseEvent>
#include <QPointer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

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

TEST(HandOff, SubItemsMatchUpToTheirParenthesis) {
    struct Case {
        const char* Text;
        int Length;
    } Cases[] = {
        {"ENAME (VARCHAR2, 20)", 6},
        {"CODE", 40},
        {"min_sal >= 1000 (Status: ENABLED)", 16},
        {"x IN ('A') (Status: DISABLED)", 5},
    };
    for (const Case& C : Cases) EXPECT_EQ(SubItemMatchLength(C.Text), C.Length) << C.Text;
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
