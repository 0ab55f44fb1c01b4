// How the result trees show their labels: each on its one row, whole.
#include "TreeReport.h"
#include "charset_scope.h"
#include "compared_schemas.h"
#include "main_window_fixture.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTreeWidget>

#include <functional>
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

namespace {

// Where Tree cuts a label short: every row shown that reaches past the
// column (the tree draws no further) or past where the tree can be scrolled
// sideways, and a current row the view does not show whole.
std::vector<std::string> CutRows(QTreeWidget* Tree) {
    std::vector<std::string> Cut;
    const int Offset = Tree->horizontalScrollBar()->value();
    const int Scrollable = Tree->viewport()->width() + Tree->horizontalScrollBar()->maximum();
    const int Column = Tree->columnWidth(0);
    QStyleOptionViewItem Option;
    Option.initFrom(Tree);
    Option.font = Tree->font();
    Option.decorationSize = Tree->iconSize();
    Option.features |= QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    for (QModelIndex Index = Tree->model()->index(0, 0); Index.isValid(); Index = Tree->indexBelow(Index)) {
        const int Right = Tree->visualRect(Index).left() + Offset + Tree->itemDelegate()->sizeHint(Option, Index).width();
        if (Right > Column || Right > Scrollable)
            Cut.push_back(Index.data().toString().toStdString() + " reaches " + std::to_string(Right) + " in a column of " +
                          std::to_string(Column) + ", scrollable to " + std::to_string(Scrollable));
    }
    if (QTreeWidgetItem* Current = Tree->currentItem()) {
        const QRect Row = Tree->visualItemRect(Current);
        if (Row.top() < 0 || Row.bottom() >= Tree->viewport()->height())
            Cut.push_back("the current row " + Current->text(0).toStdString() + " at " + std::to_string(Row.top()) +
                          ".." + std::to_string(Row.bottom()) + " in a view " +
                          std::to_string(Tree->viewport()->height()) + " high");
    }
    return Cut;
}

QTreeWidgetItem* ChildNamed(QTreeWidgetItem* Parent, const std::string& Name) {
    for (int I = 0; Parent && I < Parent->childCount(); ++I)
        if (NodeName(Parent->child(I)) == Name) return Parent->child(I);
    return nullptr;
}

}  // namespace

// Every label in both trees can be read whole after every step a user takes:
// the tree that follows a click opens a node and widens to its rows, labels
// whose marks combine with their letters are measured as drawn, and the row
// the tree scrolls to is not hidden under the scroll bar that comes with it.
TEST(TreeLabels, EveryLabelInBothTreesFitsAfterEveryStep) {
    const std::string Wide = "L" + std::string(60, 'X');
    // Thai with its vowel and tone marks, and Latin letters with combining
    // accents: the marks take no advance of their own where the font draws
    // them over their letter, yet take their own where it does not.
    std::string Thai, Accents;
    for (int I = 0; I < 40; ++I) Thai += "\xE0\xB8\x97\xE0\xB8\xB5\xE0\xB9\x88";  // U+0E17 U+0E35 U+0E48
    for (int I = 0; I < 40; ++I) Accents += "e\xCC\x81o\xCC\x88";                   // e U+0301 o U+0308
    std::string Rows = "INSERT INTO DBA_TABLES VALUES ('A', '" + Wide + "'), ('B', '" + Wide + "');\n"
                       "INSERT INTO DBA_TAB_COLUMNS VALUES\n";
    // Enough tables before the wide one that it lies below the view of a
    // tree that opens them.
    for (int I = 0; I < 40; ++I) {
        const std::string T = "K" + std::to_string(100 + I);
        Rows = "INSERT INTO DBA_TABLES VALUES ('A', '" + T + "'), ('B', '" + T + "');\n" + Rows;
        Rows += "  ('A', '" + T + "', 'ID', 'NUMBER', 22, 1, 'N'), ('B', '" + T + "', 'ID', 'NUMBER', 22, 1, 'N'),\n";
    }
    for (const char* Owner : {"A", "B"})
        for (const std::string& Column : {Thai, Accents})
            Rows += std::string("  ('") + Owner + "', '" + Wide + "', '" + Column + "', 'VARCHAR2', " +
                    (Owner[0] == 'A' ? "20" : "30") + ", 1, 'Y')" + (Owner[0] == 'B' && Column == Accents ? ";\n" : ",\n");
    QTemporaryDir Dir;
    Compared C(MakeDb(Dir, Rows), true);
    ASSERT_TRUE(C.Ui.Messages.empty());
    QTreeWidget* Trees[] = {C.Main->TreeView1, C.Main->TreeView2};
    QTreeWidgetItem* Roots[] = {C.Main->FRootNode1, C.Main->FRootNode2};
    auto Table = [&](int Side) { return ChildNamed(ChildNamed(Roots[Side], "Tables"), Wide); };
    ASSERT_TRUE(Table(0) && Table(1));
    ASSERT_EQ(NodeImage(Table(0)), 4);
    // A view that ends just past a row's end: the row the tree scrolls to at
    // its bottom is what a scroll bar coming with it would cover.
    Settle(C.Main);
    const int RowHeight = Trees[1]->visualItemRect(Roots[1]).height();
    ASSERT_GT(RowHeight, 0);
    const int Spare = Trees[1]->viewport()->height() % RowHeight;
    C.Main->resize(C.Main->width(), C.Main->height() + (RowHeight + 1 - Spare) % RowHeight);
    Settle(C.Main);
    ASSERT_EQ(Trees[1]->viewport()->height() % RowHeight, 1);
    // A click on a row the user opened the way to, as a click makes it current.
    auto Click = [&](int Side, QTreeWidgetItem* Node) {
        for (QTreeWidgetItem* Up = Node->parent(); Up; Up = Up->parent()) Up->setExpanded(true);
        Settle(C.Main);
        Trees[Side]->scrollToItem(Node);
        Trees[Side]->setCurrentItem(Node);
    };

    const struct Step {
        const char* Name;
        std::function<void()> Do;
    } Steps[] = {
        {"compare", [] {}},
        {"click the wide table in tree 1", [&] { Click(0, Table(0)); }},
        {"click the Thai column in tree 2", [&] { Click(1, ChildNamed(Table(1), Thai)); }},
        {"click the accented column in tree 1", [&] { Click(0, ChildNamed(Table(0), Accents)); }},
        {"expand", [&] { C.Main->btnExpandClick(); }},
        {"differences only", [&] { C.Main->btnDiffClick(); }},
        {"click the Thai column in tree 1", [&] { Click(0, ChildNamed(Table(0), Thai)); }},
        {"collapse", [&] { C.Main->btnExpandClick(); }},
        {"close the tables in tree 1", [&] { Table(0)->parent()->setExpanded(false); }},
        {"click the wide table in tree 2", [&] { Click(1, Table(1)); }},
    };
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.Name);
        S.Do();
        Settle(C.Main);
        for (int Side : {0, 1}) {
            SCOPED_TRACE(Side == 0 ? "tree 1" : "tree 2");
            for (const std::string& Cut : CutRows(Trees[Side])) ADD_FAILURE() << Cut;
        }
    }
    // The mirroring happened: the steps reached what they meant to.
    EXPECT_EQ(Trees[0]->currentItem(), Table(0));
    EXPECT_TRUE(C.Ui.Messages.empty());
}
