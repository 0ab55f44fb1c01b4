#include "main_window_fixture.h"
#include "ui/BusyState.h"

#include <QAction>
#include <QImage>
#include <QScrollBar>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <set>

namespace {

QStringList ChildTexts(const QTreeWidgetItem* P) {
    QStringList L;
    for (int I = 0; I < P->childCount(); ++I)
        L << P->child(I)->text(0);
    return L;
}

}  // namespace

TEST(FindOrAddChild, MatchesTheNameOrTheNameWithItsDetailOnly) {
    QTreeWidget Tree;
    QTreeWidgetItem* P = AddChild(&Tree, nullptr, "TABLE1");
    for (const char* T : {"CODE2", "CODE", "NAME", "ID"})
        P->addChild(NewNameNode(T));
    AppendNodeDetail(P->child(1), "NUMBER");  // the program's own detail

    struct Case {
        const char* Name;
        const char* Found;  // text of the node returned
        int ChildrenAfter;
    };
    const Case Cases[] = {
        {"CODE", "CODE (NUMBER)", 4},  // not CODE2, which merely starts with it
        {"CODE2", "CODE2", 4},
        {"NAME", "NAME", 4},
        {"NAM", "NAM", 5},             // a prefix of NAME is a new node
        {"ID", "ID", 5},
        {"id", "id", 6},               // byte for byte: case matters
        {"CODE (", "CODE (", 7},
    };
    for (const Case& C : Cases) {
        QTreeWidgetItem* N = FindOrAddChild(C.Name, P);
        EXPECT_EQ(N->text(0), C.Found) << C.Name;
        EXPECT_EQ(N->parent(), P) << C.Name;
        EXPECT_EQ(P->childCount(), C.ChildrenAfter) << C.Name;
    }
    EXPECT_EQ(P->child(P->childCount() - 1)->text(0), "CODE (");  // appended last

    QTreeWidgetItem* Empty = AddChild(&Tree, nullptr, "EMPTY");
    QTreeWidgetItem* First = FindOrAddChild("X", Empty);
    EXPECT_EQ(Empty->childCount(), 1);
    EXPECT_EQ(FindOrAddChild("X", Empty), First);
}

TEST(NodeImages, SeventeenDistinctSixteenPixelPicturesOnATransparentGround) {
    const QList<QIcon>& Icons = NodeImages();
    ASSERT_EQ(Icons.size(), 17);
    std::set<QByteArray> Seen;
    for (int I = 0; I < Icons.size(); ++I) {
        const QImage Img = Icons[I].pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(Img.size(), QSize(16, 16)) << I;
        int Transparent = 0;
        for (int Y = 0; Y < 16; ++Y)
            for (int X = 0; X < 16; ++X)
                Transparent += qAlpha(Img.pixel(X, Y)) == 0;
        EXPECT_GT(Transparent, 0) << I;
        EXPECT_LT(Transparent, 200) << I;  // there is a picture
        Seen.insert(QByteArray(reinterpret_cast<const char*>(Img.constBits()), Img.sizeInBytes()));
    }
    EXPECT_EQ(Seen.size(), 17u);

    QTreeWidget Tree;
    QTreeWidgetItem* N = AddChild(&Tree, nullptr, "N");
    SetNodeImage(N, 13);
    EXPECT_EQ(NodeImage(N), 13);
    EXPECT_FALSE(N->icon(0).isNull());
    EXPECT_EQ(NodeDiff(N), nullptr);
}

// What a node holds reaches the view that shows it: the image as its icon,
// the name and appended detail as its text, each change as a data change
// (so the row repaints); the same through the helpers for a plain item a
// caller made.
TEST(ResultNodes, StateReachesTheViewShowingTheNode) {
    QTreeWidget Tree;
    QTreeWidgetItem* Root = AddChild(&Tree, nullptr, "ROOT");
    QTreeWidgetItem* Named = NewNameNode("AMOUNT");
    auto* Plain = new QTreeWidgetItem(QStringList{"PLAIN"});
    Root->addChild(Named);
    Root->addChild(Plain);
    QAbstractItemModel* Model = Tree.model();
    int Changes = 0;
    QObject::connect(Model, &QAbstractItemModel::dataChanged, [&] { ++Changes; });
    const QImage Want = NodeImages()[13].pixmap(16, 16).toImage();
    for (QTreeWidgetItem* N : {Named, Plain}) {
        SCOPED_TRACE(N->text(0).toStdString());
        const QModelIndex Index = Tree.indexFromItem(N);
        Changes = 0;
        SetNodeImage(N, 13);
        EXPECT_GE(Changes, 1);
        EXPECT_EQ(NodeImage(N), 13);
        EXPECT_EQ(Model->data(Index, Qt::DecorationRole).value<QIcon>().pixmap(16, 16).toImage(), Want);
        SetNodeImage(N, -1);
        EXPECT_TRUE(Model->data(Index, Qt::DecorationRole).value<QIcon>().isNull());

        const std::string Name = NodeName(N);
        Changes = 0;
        AppendNodeDetail(N, "NUMBER, 22");
        EXPECT_GE(Changes, 1);
        EXPECT_EQ(Model->data(Index, Qt::DisplayRole).toString().toStdString(), Name + " (NUMBER, 22)");
        EXPECT_EQ(NodeName(N), Name);
        EXPECT_EQ(NodeLabel(N), Name + " (NUMBER, 22)");

        TDiffRec Rec;
        SetNodeDiff(N, &Rec);
        EXPECT_EQ(NodeDiff(N), &Rec);
        SetNodeDiff(N, nullptr);
        EXPECT_EQ(NodeDiff(N), nullptr);
    }
    // A kind node made from a text alone keeps it as its name.
    EXPECT_EQ(NodeName(Root), "ROOT");
    EXPECT_EQ(Root->text(0), "ROOT");
    // A text set from outside is what the named node shows from then on; its
    // name stays, and an icon set from outside replaces the image's.
    Named->setText(0, QStringLiteral("AMOUNT (DATE)"));
    EXPECT_EQ(NodeLabel(Named), "AMOUNT (DATE)");
    EXPECT_EQ(NodeName(Named), "AMOUNT");
    SetNodeImage(Named, 2);
    Named->setIcon(0, NodeImages()[5]);
    EXPECT_EQ(Named->icon(0).pixmap(16, 16).toImage(), NodeImages()[5].pixmap(16, 16).toImage());
}

class TreeCommandTest : public MainWindowTest {
protected:
    // Both trees: root, kind "Objects" holding one object per image 0..16,
    // each with an equal child; a second, empty kind.
    void BuildTrees() {
        for (int Side = 1; Side <= 2; ++Side) {
            QTreeWidget* Tree = Side == 1 ? Main->TreeView1 : Main->TreeView2;
            QTreeWidgetItem* Root = AddChild(Tree, nullptr, QString("USER%1@demo.db").arg(Side));
            SetNodeImage(Root, 0);
            (Side == 1 ? Main->FRootNode1 : Main->FRootNode2) = Root;
            QTreeWidgetItem* Kind = AddChild(Tree, Root, "Objects");
            SetNodeImage(Kind, 1);
            for (int I = 0; I < 17; ++I) {
                QTreeWidgetItem* O = AddChild(Tree, Kind, QString("OBJ%1").arg(I, 2, 10, QChar('0')));
                SetNodeImage(O, I);
                SetNodeImage(AddChild(Tree, O, "SUB (equal)"), 2);
            }
            SetNodeImage(AddChild(Tree, Root, "Empty"), 5);
        }
    }
    // Both trees built afresh, collapsed, with the expand button released.
    void RebuildTrees() {
        Main->TreeView1->clear();
        Main->TreeView2->clear();
        Main->ExpandTrees1->setChecked(false);
        BuildTrees();
    }
};

TEST_F(TreeCommandTest, DifferencesOnlyKeepsExactlyTheObjectsWithADifference) {
    BuildTrees();
    Main->btnDiffClick();
    const QStringList Kept = {"OBJ00", "OBJ03", "OBJ04", "OBJ05", "OBJ06", "OBJ07",
                              "OBJ09", "OBJ13", "OBJ14", "OBJ15"};
    for (QTreeWidgetItem* Root : {Main->FRootNode1, Main->FRootNode2}) {
        ASSERT_EQ(Root->childCount(), 2);
        QTreeWidgetItem* Kind = Root->child(0);
        EXPECT_EQ(ChildTexts(Kind), Kept);
        for (int I = 0; I < Kind->childCount(); ++I)
            EXPECT_EQ(ChildTexts(Kind->child(I)), QStringList{"SUB (equal)"});  // sub-items stay
        EXPECT_EQ(Root->child(1)->childCount(), 0);
    }
    EXPECT_FALSE(ui::IsBusy());
    EXPECT_TRUE(Main->btnReport->isEnabled());
}

TEST_F(TreeCommandTest, DifferencesOnlyNeedsBothRoots) {
    BuildTrees();
    Main->FRootNode2 = nullptr;
    Main->btnDiffClick();
    EXPECT_EQ(Main->FRootNode1->child(0)->childCount(), 17);
    EXPECT_FALSE(Main->btnCompare->isEnabled());  // no busy state passed through
}

TEST_F(TreeCommandTest, ExpandAndCollapseKeepTheSelectedNodeVisible) {
    BuildTrees();
    Main->resize(597, 446);
    QApplication::processEvents();
    QTreeWidgetItem* Kind = Main->FRootNode1->child(0);
    QTreeWidgetItem* Selected = Kind->child(16)->child(0);  // deep and far down
    Main->TreeView1->setCurrentItem(Selected);
    Main->TreeView1->scrollToTop();

    Main->btnExpandClick();
    EXPECT_TRUE(Main->ExpandTrees1->isChecked());
    EXPECT_TRUE(Main->btnExpand->isChecked());
    for (int I = 0; I < Kind->childCount(); ++I)
        EXPECT_TRUE(Kind->child(I)->isExpanded());
    EXPECT_TRUE(Main->FRootNode2->child(0)->child(3)->isExpanded());

    Main->TreeView1->scrollToTop();
    Main->btnExpandClick();
    EXPECT_FALSE(Main->ExpandTrees1->isChecked());
    EXPECT_FALSE(Main->btnExpand->isChecked());
    EXPECT_FALSE(Main->FRootNode2->isExpanded());
    EXPECT_FALSE(Kind->child(3)->isExpanded());
    for (QTreeWidgetItem* P = Selected->parent(); P; P = P->parent())
        EXPECT_TRUE(P->isExpanded());
    const QRect R = Main->TreeView1->visualItemRect(Selected);
    EXPECT_TRUE(R.isValid());
    EXPECT_TRUE(Main->TreeView1->viewport()->rect().contains(R)) << R.y();
    EXPECT_GT(Main->TreeView1->verticalScrollBar()->value(), 0);
}

namespace {

// The node at Path ("Objects/OBJ04/SUB (equal)") below Root; null when none.
QTreeWidgetItem* At(QTreeWidgetItem* Root, const QString& Path) {
    QTreeWidgetItem* Node = Root;
    for (const QString& Text : Path.split(QLatin1Char('/'))) {
        QTreeWidgetItem* Next = nullptr;
        for (int I = 0; Node && I < Node->childCount() && !Next; ++I)
            if (Node->child(I)->text(0) == Text) Next = Node->child(I);
        Node = Next;
    }
    return Node;
}

// Every node below Node by its path of texts, and whether the tree has it
// expanded.
void Expansion(const QTreeWidgetItem* Node, const QString& Path, std::map<QString, bool>& Out) {
    Out[Path] = Node->isExpanded();
    for (int I = 0; I < Node->childCount(); ++I)
        Expansion(Node->child(I), Path + QLatin1Char('/') + Node->child(I)->text(0), Out);
}

}  // namespace

TEST_F(TreeCommandTest, DifferencesOnlyLeavesWhatStaysExpandedAsItWas) {
    struct Case {
        const char* Name;
        std::function<void()> Expand;
    } Cases[] = {
        {"collapsed", [] {}},
        {"expand command", [&] { Main->btnExpandClick(); }},
        {"the tree's own expandAll, which marks the leaves too",
         [&] {
             Main->TreeView1->expandAll();
             Main->TreeView2->expandAll();
         }},
        {"some nodes, some of them below a collapsed one",
         [&] {
             for (QTreeWidgetItem* Root : {Main->FRootNode1, Main->FRootNode2}) {
                 Root->setExpanded(true);
                 for (const char* Path : {"Objects/OBJ03", "Objects/OBJ05", "Objects/OBJ01", "Objects/OBJ04/SUB (equal)"})
                     At(Root, Path)->setExpanded(true);
             }
             At(Main->FRootNode2, "Objects")->setExpanded(true);
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        RebuildTrees();
        C.Expand();
        QApplication::processEvents();
        std::map<QString, bool> Before[2], After[2];
        Expansion(Main->FRootNode1, QString(), Before[0]);
        Expansion(Main->FRootNode2, QString(), Before[1]);

        Main->btnDiffClick();
        Expansion(Main->FRootNode1, QString(), After[0]);
        Expansion(Main->FRootNode2, QString(), After[1]);
        for (int Side = 0; Side < 2; ++Side) {
            EXPECT_EQ(ChildTexts(At(Side ? Main->FRootNode2 : Main->FRootNode1, "Objects")),
                      (QStringList{"OBJ00", "OBJ03", "OBJ04", "OBJ05", "OBJ06", "OBJ07", "OBJ09", "OBJ13", "OBJ14",
                                   "OBJ15"}));
            EXPECT_EQ(After[Side].size(), 23u);  // root, two kind nodes, ten objects and their sub-items
            for (const auto& [Path, Expanded] : After[Side])
                EXPECT_EQ(Expanded, Before[Side].at(Path)) << "tree " << Side + 1 << ": " << Path.toStdString();
        }
    }
}

// Where the current node goes when the filter removes it, and whether the
// tree reports the change (which hands the new node off): as the tree moves
// its current row when that row is removed.
TEST_F(TreeCommandTest, DifferencesOnlyMovesARemovedCurrentObjectAsTheTreeMovesARemovedRow) {
    struct Case {
        const char* Current;
        const char* After;  // null: no current node
        bool Reported;
    } Cases[] = {
        {"Objects/OBJ04", "Objects/OBJ04", false},
        {"Objects/OBJ04/SUB (equal)", "Objects/OBJ04/SUB (equal)", false},
        {"Objects", "Objects", false},
        {"Objects/OBJ01", "Objects/OBJ03", true},    // the next one that stays
        {"Objects/OBJ10", "Objects/OBJ13", true},
        {"Objects/OBJ16", "Objects/OBJ15", true},    // none after it: the last before
        {"Equal/EQ2", "Equal", true},                // none stays: the kind node
        {"Objects/OBJ01/SUB (equal)", nullptr, false},  // below a removed object
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Current);
        Main->TreeView1->clear();
        Main->TreeView2->clear();
        BuildTrees();
        QTreeWidgetItem* Equal = AddChild(Main->TreeView1, Main->FRootNode1, "Equal");
        SetNodeImage(AddChild(Main->TreeView1, Equal, "EQ1"), 2);
        SetNodeImage(AddChild(Main->TreeView1, Equal, "EQ2"), 11);
        Main->TreeView1->expandAll();
        Main->TreeView1->setCurrentItem(At(Main->FRootNode1, C.Current));
        QApplication::processEvents();
        int Reports = 0;
        const QMetaObject::Connection Counting =
            QObject::connect(Main->TreeView1, &QTreeWidget::currentItemChanged, [&] { ++Reports; });

        Main->btnDiffClick();
        QObject::disconnect(Counting);
        QTreeWidgetItem* Want = C.After ? At(Main->FRootNode1, C.After) : nullptr;
        ASSERT_TRUE(Want || !C.After);
        EXPECT_EQ(Main->TreeView1->currentItem(), Want);
        EXPECT_EQ(Main->TreeView1->selectedItems(), Want ? QList<QTreeWidgetItem*>{Want} : QList<QTreeWidgetItem*>{});
        EXPECT_EQ(Reports > 0, C.Reported);
        EXPECT_EQ(Equal->childCount(), 0);
    }
}

TEST_F(TreeCommandTest, DifferencesOnlyLeavesTheTreeScrolledWhereTheRemovalsLeaveIt) {
    for (const int Scrolled : {2, 1000}) {
        SCOPED_TRACE(Scrolled);
        RebuildTrees();
        Main->btnExpandClick();
        QScrollBar* Bar = Main->TreeView1->verticalScrollBar();
        Bar->setValue(Scrolled);
        const int Before = Bar->value();
        ASSERT_GT(Before, 0);
        Main->btnDiffClick();
        QApplication::processEvents();
        ASSERT_GT(Bar->maximum(), 0);
        EXPECT_EQ(Bar->value(), std::min(Before, Bar->maximum()));
    }
}

// The expand command lays each tree out as the tree's own expandAll does,
// from whatever expansion and scroll position it finds.
TEST_F(TreeCommandTest, ExpandCommandLaysTheTreesOutAsTheirOwnExpandAll) {
    struct Case {
        const char* Name;
        std::function<void()> Before;
    } Cases[] = {
        {"collapsed", [] {}},
        {"partly expanded and scrolled",
         [&] {
             for (QTreeWidgetItem* Root : {Main->FRootNode1, Main->FRootNode2}) {
                 Root->setExpanded(true);
                 At(Root, "Objects")->setExpanded(true);
                 At(Root, "Objects/OBJ02")->setExpanded(true);
             }
             QApplication::processEvents();
             Main->TreeView1->verticalScrollBar()->setValue(3);
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        RebuildTrees();
        C.Before();
        const int Scrolled = Main->TreeView1->verticalScrollBar()->value();
        Main->btnExpandClick();
        QApplication::processEvents();
        for (QTreeWidget* Tree : {Main->TreeView1, Main->TreeView2}) {
            std::vector<QTreeWidgetItem*> Nodes;
            std::function<void(QTreeWidgetItem*)> Walk = [&](QTreeWidgetItem* N) {
                Nodes.push_back(N);
                for (int I = 0; I < N->childCount(); ++I) Walk(N->child(I));
            };
            Walk(Tree->topLevelItem(0));
            std::vector<QRect> Rects;
            for (QTreeWidgetItem* N : Nodes) Rects.push_back(Tree->visualItemRect(N));
            const int Value = Tree->verticalScrollBar()->value();
            Tree->expandAll();
            QApplication::processEvents();
            for (size_t I = 0; I < Nodes.size(); ++I)
                EXPECT_EQ(Rects[I], Tree->visualItemRect(Nodes[I])) << Nodes[I]->text(0).toStdString();
            EXPECT_EQ(Value, Tree->verticalScrollBar()->value());
        }
        EXPECT_EQ(Main->TreeView1->verticalScrollBar()->value(), Scrolled);
    }
}

// The trees take every row to be as high as the first; no name, whatever
// its script, may need more.
TEST_F(TreeCommandTest, EveryRowIsAsHighAsTheFirstWhateverItsText) {
    BuildTrees();
    QTreeWidget* Tree = Main->TreeView1;
    QTreeWidgetItem* Names = AddChild(Tree, Main->FRootNode1, "Tables");
    SetNodeImage(Names, 1);
    const char* Texts[] = {"PRIME_ÉTÉ", "ЗАРПЛАТА_СОТРУДНИКА", "ΜΙΣΘΟΣ", "給与表", "جدول", "श्रमिक", "ÅÄÖ_Ŷ_ǅ",
                           "SALARY (NUMBER, 22)", "g_y_j_p_q"};
    int Image = 0;
    for (const char* T : Texts) SetNodeImage(AddChild(Tree, Names, QString::fromUtf8(T)), ++Image);
    // Measured each on its own, as a tree that is not told does.
    Tree->setUniformRowHeights(false);
    Tree->expandAll();
    QApplication::processEvents();
    const int First = Tree->visualItemRect(Main->FRootNode1).height();
    ASSERT_GT(First, 0);
    std::function<void(QTreeWidgetItem*)> Check = [&](QTreeWidgetItem* N) {
        EXPECT_EQ(Tree->visualItemRect(N).height(), First) << N->text(0).toStdString();
        for (int I = 0; I < N->childCount(); ++I) Check(N->child(I));
    };
    Check(Main->FRootNode1);
}
