// How the result trees show their labels: each on its one row, whole.
#include "TreeReport.h"
#include "charset_scope.h"
#include "main_window_fixture.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace {

void Settle(QWidget* W) {
    for (int I = 0; I < 3; ++I) {
        QApplication::processEvents();
        if (W->layout()) W->layout()->activate();
    }
    QApplication::processEvents();
}

// What the row of Node shows as its text.
QString Shown(QTreeWidget* Tree, QTreeWidgetItem* Node) {
    auto* Delegate = qobject_cast<QStyledItemDelegate*>(Tree->itemDelegate());
    return Delegate ? Delegate->displayText(Tree->indexFromItem(Node).data(), QLocale()) : QString();
}

// The tool tip as its reader sees it.
QString ToolTipText(QTreeWidgetItem* Node) {
    QTextDocument Doc;
    Doc.setHtml(Node->data(0, Qt::ToolTipRole).toString());
    return Doc.toPlainText();
}

// The widest row the tree shows, as the tree itself measures it over all
// its rows.
int WidestRow(QTreeWidget* Tree) {
    const int Precision = Tree->header()->resizeContentsPrecision();
    Tree->header()->setResizeContentsPrecision(-1);
    const int Width = static_cast<QAbstractItemView*>(Tree)->sizeHintForColumn(0);  // protected in QTreeView
    Tree->header()->setResizeContentsPrecision(Precision);
    return Width;
}

bool BreaksALine(QChar C) {
    return C == u'\r' || C == u'\n' || C == u'\v' || C == u'\f' || C == QChar(0x85) || C == QChar(0x2028) ||
           C == QChar(0x2029);
}

QString Lines(const std::string& Label) {
    return QString::fromUtf8(Label).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
}

}  // namespace

// A label with a line break shows it as a mark on the row's one line, so that
// labels that part only after the break, or a break from a blank, look apart;
// a label wider than the tree is not cut short but scrolled to, also in a
// narrow window; the tool tip holds the whole text. The node's text, which
// the comparers match and the report prints, stays as read.
TEST_F(MainWindowTest, EveryLabelShowsWholeOnItsOneRow) {
    struct Case {
        std::string Name, Detail;
    };
    const std::string Long =
        "min_sal >= 1000 and max_sal <= 250000 and min_sal < max_sal and grade in (1, 2, 3, 4, 5, 6, 7) and "
        "currency_code in ('EUR', 'USD', 'GBP', 'CHF')";
    const std::vector<Case> Cases = {
        {"STATUS IN ('A',\r\n  'B')", "Status: ENABLED"},   // two-line conditions that part on line 2
        {"STATUS IN ('A',\r\n  'C')", "Status: DISABLED"},
        {"NOTE\r\nA", ""},                                  // quoted names with a line break
        {"NOTE\r\nB", ""},
        {"NOTE A", ""},                                     // a blank where the others break
        // Each kind of break has a mark of its own.
        {"LONE\rCR", ""},
        {"LONE\nLF", ""},
        {Long, "Status: ENABLED"},
    };
    QTreeWidget* Tree = Main->TreeView1;
    QTreeWidgetItem* Root = AddChild(Tree, nullptr, "DEVEL@tavrel_demo.db");
    SetNodeImage(Root, 0);
    QTreeWidgetItem* Kind = AddChild(Tree, Root, "Column Constraints");
    SetNodeImage(Kind, 7);
    QTreeWidgetItem* Table = FindOrAddChild("EMP", Kind);
    SetNodeImage(Table, 4);
    std::vector<QTreeWidgetItem*> Nodes;
    for (const Case& C : Cases) {
        QTreeWidgetItem* Node = FindOrAddChild(C.Name, Table);
        SetNodeImage(Node, C.Detail.empty() ? 15 : 4);
        if (!C.Detail.empty()) AppendNodeDetail(Node, C.Detail);
        Nodes.push_back(Node);
    }
    Tree->expandAll();
    // As narrow as the window goes: the long label is far wider than its tree.
    Main->resize(Main->minimumSize());
    Settle(Main.get());
    Settle(Main->pnlTrees);

    EXPECT_TRUE(Tree->uniformRowHeights());
    EXPECT_EQ(Tree->textElideMode(), Qt::ElideNone);
    const int RowHeight = Tree->visualItemRect(Root).height();
    std::vector<QString> ShownTexts;
    for (size_t I = 0; I < Cases.size(); ++I) {
        const Case& C = Cases[I];
        const std::string Label = C.Detail.empty() ? C.Name : C.Name + " (" + C.Detail + ")";
        QTreeWidgetItem* Node = Nodes[I];
        SCOPED_TRACE(Label);
        const QString Text = Shown(Tree, Node);
        ShownTexts.push_back(Text);
        EXPECT_EQ(std::count_if(Text.begin(), Text.end(), BreaksALine), 0) << Text.toStdString();
        for (const QString& Line : Lines(Label).split(u'\n'))
            EXPECT_TRUE(Text.contains(Line)) << Line.toStdString();
        // The tool tip holds each line on its own, ended by its row's mark.
        EXPECT_EQ(ToolTipText(Node).remove(u'\n'), Text);
        EXPECT_EQ(ToolTipText(Node).count(u'\n'), Lines(Label).count(u'\n'));
        EXPECT_EQ(Tree->visualItemRect(Node).height(), RowHeight);
        // The text stays the bytes as read.
        EXPECT_EQ(NodeLabel(Node), Label);
        EXPECT_EQ(Node->text(0), QString::fromUtf8(Label));
        EXPECT_EQ(FindOrAddChild(C.Name, Table), Node);
    }
    for (size_t I = 0; I < Cases.size(); ++I)
        for (size_t J = I + 1; J < Cases.size(); ++J)
            EXPECT_NE(ShownTexts[I], ShownTexts[J]) << Cases[I].Name << " / " << Cases[J].Name;

    // Nothing cut: the column reaches the end of the widest row, and the tree
    // scrolls sideways that far.
    const int Widest = WidestRow(Tree);
    EXPECT_GT(Widest, Tree->viewport()->width() + 200);
    EXPECT_EQ(Tree->columnWidth(0), Widest);
    EXPECT_EQ(Tree->horizontalScrollBar()->maximum(), Widest - Tree->viewport()->width());
}

// The tree scrolls sideways as far as its widest row shown, wherever that row
// is, and no farther: rows in a collapsed node do not count, until the node
// is expanded; with every row fitting, nothing scrolls.
TEST_F(MainWindowTest, TheWidestShownRowSetsHowFarTheTreeScrollsSideways) {
    QTreeWidget* Tree = Main->TreeView1;
    Main->FRootNode1 = AddChild(Tree, nullptr, "A@demo.db");
    Main->FRootNode2 = AddChild(Main->TreeView2, nullptr, "B@demo.db");
    QTreeWidgetItem* Kind = AddChild(Tree, Main->FRootNode1, "Tables");
    SetNodeImage(Kind, 1);
    QTreeWidgetItem *Far = nullptr, *Near = nullptr;
    for (int I = 0; I < 2500; ++I) {
        QTreeWidgetItem* Object = FindOrAddChild("OBJ" + std::to_string(10000 + I), Kind);
        SetNodeImage(Object, 1);
        const bool IsFar = I == 2400, IsNear = I == 3;
        QTreeWidgetItem* Sub =
            FindOrAddChild(IsFar ? std::string(200, 'W') : IsNear ? std::string(90, 'W') : "COL", Object);
        SetNodeImage(Sub, 2);
        if (IsFar) Far = Object;
        if (IsNear) Near = Object;
    }
    Main->btnExpandClick();  // expand all
    Settle(Main.get());
    const int Viewport = Tree->viewport()->width();
    const int Widest = WidestRow(Tree);
    ASSERT_GT(Widest, Viewport + 300);
    EXPECT_EQ(Tree->columnWidth(0), Widest);
    EXPECT_EQ(Tree->horizontalScrollBar()->maximum(), Widest - Viewport);

    Far->setExpanded(false);  // the widest row goes out of view
    Settle(Main.get());
    const int Next = WidestRow(Tree);
    ASSERT_LT(Next, Widest);
    ASSERT_GT(Next, Viewport);
    EXPECT_EQ(Tree->columnWidth(0), Next);
    EXPECT_EQ(Tree->horizontalScrollBar()->maximum(), Next - Viewport);

    Far->setExpanded(true);
    Settle(Main.get());
    EXPECT_EQ(Tree->columnWidth(0), Widest);

    Near->setExpanded(false);
    Far->setExpanded(false);
    Settle(Main.get());
    EXPECT_LE(WidestRow(Tree), Viewport);
    EXPECT_EQ(Tree->columnWidth(0), Viewport);
    EXPECT_EQ(Tree->horizontalScrollBar()->maximum(), 0);

    Far->setExpanded(true);
    Main->btnExpandClick();  // collapse all
    Settle(Main.get());
    EXPECT_EQ(Tree->columnWidth(0), Tree->viewport()->width());
    EXPECT_EQ(Tree->horizontalScrollBar()->maximum(), 0);
}

// A key moving the selection keeps the sideways scrolling the user chose
// while the new row is still in view; a row that would be out of view
// altogether is brought in from its start.
TEST_F(MainWindowTest, MovingTheSelectionKeepsTheSidewaysScrollingWhileTheRowIsInView) {
    QTreeWidget* Tree = Main->TreeView1;
    QTreeWidgetItem* Root = AddChild(Tree, nullptr, "A@demo.db");
    QTreeWidgetItem* Kind = AddChild(Tree, Root, "Column Constraints");
    QTreeWidgetItem* Table = FindOrAddChild("EMP", Kind);
    QTreeWidgetItem* First = FindOrAddChild(std::string(120, 'X') + " > 0", Table);
    QTreeWidgetItem* Second = FindOrAddChild(std::string(120, 'Y') + " > 0", Table);
    for (QTreeWidgetItem* N : {Root, Kind, Table, First, Second}) SetNodeImage(N, 2);
    Tree->expandAll();
    Settle(Main.get());
    Tree->setCurrentItem(First);
    QScrollBar* Bar = Tree->horizontalScrollBar();
    ASSERT_GT(Bar->maximum(), 300);
    Bar->setValue(300);
    auto Press = [&](int Key) {
        for (QEvent::Type Type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent E(Type, Key, Qt::NoModifier);
            QApplication::sendEvent(Tree, &E);
        }
        QApplication::processEvents();
    };
    Press(Qt::Key_Down);
    ASSERT_EQ(Tree->currentItem(), Second);
    EXPECT_EQ(Bar->value(), 300);
    Press(Qt::Key_Home);  // the root: its short label would be out of view
    ASSERT_EQ(Tree->currentItem(), Root);
    EXPECT_EQ(Bar->value(), 0);
}

// The report prints a row as the tree shows it, on the row's one line: two
// conditions that part only after a line break print apart.
TEST_F(MainWindowTest, TheReportPrintsALabelAsTheTreeShowsIt) {
    QTreeWidget* Tree = Main->TreeView1;
    QTreeWidgetItem* Root = AddChild(Tree, nullptr, "DEVEL@tavrel_demo.db");
    QTreeWidgetItem* Table = FindOrAddChild("EMP", AddChild(Tree, Root, "Column Constraints"));
    QTreeWidgetItem* B = FindOrAddChild("STATUS IN ('A',\r\n  'B')", Table);
    QTreeWidgetItem* C = FindOrAddChild("STATUS IN ('A',\r\n  'C')", Table);
    AppendNodeDetail(C, "Status: DISABLED");
    const QStringList Rows = TreeRowLines(*Tree);
    ASSERT_EQ(Rows.size(), 5);
    EXPECT_EQ(Rows[3], "      |" + Shown(Tree, B));
    EXPECT_EQ(Rows[4], "      |" + Shown(Tree, C));
    EXPECT_TRUE(Rows[4].endsWith("'C') (Status: DISABLED)")) << Rows[4].toStdString();
    for (const QString& Row : Rows)
        EXPECT_EQ(std::count_if(Row.begin(), Row.end(), BreaksALine), 0) << Row.toStdString();
}

// Labels that differ only in their kind of line break look apart, and alike
// in the row, its tool tip and the printed report: each kind has its mark.
TEST_F(MainWindowTest, EachKindOfLineBreakHasAMarkOfItsOwnInTheRowTheToolTipAndTheReport) {
    const TCharsetScope Scope("UTF-8");
    const std::vector<std::string> Breaks = {
        "\r", "\n", "\r\n", "\n\r", "\r\r\n", "\r\n\r\n", "\v", "\f",
        "\xC2\x85",       // NEL
        "\xE2\x80\xA8",   // LINE SEPARATOR
        "\xE2\x80\xA9",   // PARAGRAPH SEPARATOR
        " ",              // no break at all
    };
    QTreeWidget* Tree = Main->TreeView1;
    QTreeWidgetItem* Table = FindOrAddChild("EMP", AddChild(Tree, AddChild(Tree, nullptr, "A@db"), "Column Constraints"));
    std::vector<QTreeWidgetItem*> Nodes;
    for (const std::string& Break : Breaks) Nodes.push_back(FindOrAddChild("STATUS IN ('A'," + Break + "'B')", Table));
    const QStringList Rows = TreeRowLines(*Tree);
    ASSERT_EQ(Rows.size(), qsizetype(3 + Breaks.size()));
    std::vector<QString> Shown1, Tips, Printed;
    for (size_t I = 0; I < Breaks.size(); ++I) {
        SCOPED_TRACE(I);
        Shown1.push_back(Shown(Tree, Nodes[I]));
        Tips.push_back(ToolTipText(Nodes[I]));
        Printed.push_back(Rows[qsizetype(3 + I)]);
        EXPECT_EQ(std::count_if(Shown1[I].begin(), Shown1[I].end(), BreaksALine), 0) << Shown1[I].toStdString();
        EXPECT_EQ(Printed[I], "      |" + Shown1[I]);
        EXPECT_EQ(QString(Tips[I]).remove(u'\n'), Shown1[I]);
        EXPECT_EQ(NodeLabel(Nodes[I]), "STATUS IN ('A'," + Breaks[I] + "'B')");
    }
    for (size_t I = 0; I < Breaks.size(); ++I)
        for (size_t J = I + 1; J < Breaks.size(); ++J) {
            SCOPED_TRACE(std::to_string(I) + " / " + std::to_string(J));
            EXPECT_NE(Shown1[I], Shown1[J]);
            EXPECT_NE(Tips[I], Tips[J]);
            EXPECT_NE(Printed[I], Printed[J]);
        }
}
