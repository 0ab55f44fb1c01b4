// The comparison run on the demo schemas and on small fixtures: kind order,
// icons of every comparer, pair records, and the failure paths.
#include "ComparedText.h"
#include "EmbeddedBuilder.h"
#include "ResultTrees.h"
#include "MainWindow.h"
#include "ui/UiServices.h"
#include "ui/BusyState.h"
#include "widgets/ScriptedUi.h"

#include <QCheckBox>
#include <QDir>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <tuple>

namespace {

// This is the built demo dictionary; the Window fixture logs both sessions onto this one file as
// different users.
const std::string kDemoDb = std::string(TAVREL_BINARY_DIR) + "/demo/tavrel_demo.db";

// One line per node: indentation by level, text, ":" icon, "*" when a record is attached.
std::string Dump(QTreeWidgetItem* Node, int Level = 0) {
    // For example, a root "DEVEL@db" with icon 0 whose only child is "Tables" with icon 1 and no
    // record dumps as "DEVEL@db:0\n  Tables:1\n".
    std::string Out = std::string(size_t(Level) * 2, ' ') + NodeLabel(Node) + ":" +
                      std::to_string(NodeImage(Node)) + (NodeDiff(Node) ? "*" : "") + "\n";
    for (int I = 0; I < Node->childCount(); ++I) Out += Dump(Node->child(I), Level + 1);
    return Out;
}

// Holds the main window with both sessions logged on to the same database file as two users, and
// gives each tree a fresh root before any comparison runs.
struct Window {
    TfmMain Main;
    // Logs S on with the given credentials, then clears Tree and builds its root by hand as
    // "User@db" with icon 0. The root is written into the window's root field through the
    // reference Root. The label never names the file, which keeps the expected dumps independent
    // of the database path.
    void LogOn(ora::TOracleSession& S, QTreeWidget* Tree, QTreeWidgetItem*& Root, const std::string& User,
               const std::string& Password, const std::string& Db) {
        S.LogonUsername = User;
        S.LogonPassword = Password;
        S.LogonDatabase = Db;
        S.LogOn();
        // Clearing first drops any earlier root, so logging one side on again, as the failed-query
        // test does, leaves a single new root.
        Tree->clear();
        Root = AddChild(Tree, nullptr, NodeText(User + "@db"));
        SetNodeImage(Root, 0);
    }
    Window(const std::string& Db, const std::string& User1, const std::string& Pw1, const std::string& User2,
           const std::string& Pw2) {
        LogOn(Main.OracleSession1, Main.TreeView1, Main.FRootNode1, User1, Pw1, Db);
        LogOn(Main.OracleSession2, Main.TreeView2, Main.FRootNode2, User2, Pw2, Db);
    }
    // Ticks every check box of the window, the Columns box included, so every kind is compared.
    void TickAll() {
        for (QCheckBox* B : Main.findChildren<QCheckBox*>()) B->setChecked(true);
    }
    std::string Tree1() { return Dump(Main.FRootNode1); }
    std::string Tree2() { return Dump(Main.FRootNode2); }
};

}  // namespace

namespace {

std::string ReadFile(const std::string& Path) { return ora::ReadTextFile(Path); }

// A dictionary file with the demo accounts' rows, changed by Sql (a view
// dropped or redefined to make one query fail).
std::string MakeDb(const QTemporaryDir& Dir, const std::string& Name, const std::string& Sql) {
    const std::string Path = QDir(Dir.path()).filePath(QString::fromStdString(Name)).toStdString();
    ora::TEmbeddedBuilder B(Path);
    for (const char* Script : {"dictionary.sql", "accounts.sql", "devel.sql", "prod.sql"})
        B.ExecScript(ReadFile(std::string(TAVREL_SOURCE_DIR) + "/demo/" + Script), Script);
    B.ExecScript(Sql, "change");
    B.Finish();
    return Path;
}

}  // namespace

// The two dumps, joined by a "-----" line, must match the stored file byte for byte. Any change in
// kind order, icons or attached records therefore shows up as a text difference.
TEST(ComparisonRun, DemoSchemasGiveTheKnownTrees) {
    ui::TScriptedUi Ui;
    Window W(kDemoDb, "DEVEL", "devel", "PROD", "prod");
    W.TickAll();
    W.Main.btnCompareClick();
    // No message and a "Complete" status mean the run met no failed query.
    EXPECT_TRUE(Ui.Messages.empty());
    EXPECT_EQ(W.Main.StatusText(), "Complete");
    EXPECT_TRUE(W.Main.btnCompare->isEnabled());
    EXPECT_EQ(W.Tree1() + "-----\n" + W.Tree2(), ReadFile(std::string(TAVREL_SOURCE_DIR) +
                                                          "/tests/schema_compare/demo_trees.txt"));
}

TEST(ComparisonRun, RecordsHoldTheTextsAsRead) {
    ui::TScriptedUi Ui;
    Window W(kDemoDb, "DEVEL", "devel", "PROD", "prod");
    W.TickAll();
    W.Main.btnCompareClick();
    // Searches only the kind nodes and their direct children, by shown text. It finds top-level
    // objects such as procedures and keys, but nothing nested deeper.
    auto Find = [](QTreeWidgetItem* Root, const char* Kind, const char* Name) -> QTreeWidgetItem* {
        for (int K = 0; K < Root->childCount(); ++K)
            if (Root->child(K)->text(0) == Kind)
                for (int I = 0; I < Root->child(K)->childCount(); ++I)
                    if (Root->child(K)->child(I)->text(0) == Name) return Root->child(K)->child(I);
        return nullptr;
    };
    QTreeWidgetItem* Proc1 = Find(W.Main.FRootNode1, "Procedures", "RAISE_SALARY");
    QTreeWidgetItem* Proc2 = Find(W.Main.FRootNode2, "Procedures", "RAISE_SALARY");
    ASSERT_TRUE(Proc1 && Proc2);
    ASSERT_EQ(NodeDiff(Proc1), NodeDiff(Proc2));  // one record serves both nodes
    const std::string& Src1 = NodeDiff(Proc1)->Schema1Text;
    EXPECT_EQ(Src1.substr(0, 11), "\nprocedure ");  // the line-count row comes first, empty
    EXPECT_EQ(Src1.back(), '\n');
    EXPECT_NE(Src1.find("least(p_pct, 20)"), std::string::npos);
    EXPECT_EQ(NodeDiff(Proc1)->Schema2Text.find("least("), std::string::npos);

    // Constraint records are built from aligned "Label:" lines, with an empty line after the table
    // name; the exact spacing is part of the comparison.
    QTreeWidgetItem* Key = Find(W.Main.FRootNode1, "Foreign Keys", "FK_EMP_DEPT");
    ASSERT_TRUE(Key && NodeDiff(Key));
    EXPECT_EQ(NodeDiff(Key)->Schema1Text,
              "Table Name:          EMP\n\nColumn Name:         DEPTNO\nStatus:              ENABLED\n"
              "Ref Constraint Name: PK_DEPT\nDelete Rule:         CASCADE\n");
    QTreeWidgetItem* Pk = Find(W.Main.FRootNode2, "Primary Keys", "PK_SALGRADE");
    ASSERT_TRUE(Pk && NodeDiff(Pk));
    EXPECT_EQ(NodeDiff(Pk)->Schema2Text,
              "Table Name:          SALGRADE\n\nColumn Name:         GRADE, LOSAL\nStatus:              ENABLED\n");
    QTreeWidgetItem* Trg = Find(W.Main.FRootNode1, "Triggers", "EMP_BIU");
    ASSERT_TRUE(Trg && NodeDiff(Trg));
    EXPECT_NE(NodeDiff(Trg)->Schema1Text.find("\r\n"), std::string::npos);  // LONG bodies as fetched, CR LF

    // A second run makes new records; the old ones stay owned by the window.
    const size_t Records = W.Main.DiffList.size();
    // DiffList is not cleared by a run, and the demo gives the same number of records each time,
    // so after the second run it holds twice as many.
    W.Main.btnCompareClick();
    EXPECT_EQ(W.Main.DiffList.size(), 2 * Records);
}

TEST(ComparisonRun, NoBoxTickedLeavesOnlyTheRoots) {
    ui::TScriptedUi Ui;
    Window W(kDemoDb, "DEVEL", "devel", "PROD", "prod");
    W.TickAll();
    W.Main.btnCompareClick();
    // The second run, with nothing ticked, must still remove the kind nodes the first run made,
    // leaving each tree with its root alone.
    for (QCheckBox* B : W.Main.findChildren<QCheckBox*>()) B->setChecked(false);
    W.Main.btnCompareClick();
    EXPECT_EQ(W.Tree1(), "DEVEL@db:0\n");
    EXPECT_EQ(W.Tree2(), "PROD@db:0\n");
    EXPECT_EQ(W.Main.StatusText(), "Complete");
}

TEST(ComparisonRun, NormalisedTexts) {
    struct Case {
        std::string A, B;
        bool SourceEqual, TriggerEqual;
    } Cases[] = {
        {"begin x := 1; end;", "BEGIN X:=1;END;", true, true},
        {"a\tb", "ab", true, false},                 // tabs count in trigger bodies only
        {"a\r\nb", "a\nb", true, false},             // so do lone line feeds
        {"a \r\nb", "ab", true, true},               // blanks go before the CR LF pairs
        {"a\r\r\n\nb", "ab", true, false},           // a pair formed by a removal stays
        {"x\xe9", "X\xc9", false, false},            // only ASCII letters fold
        {"in  words", "inwords", true, true},
    };
    // SameNormalisedSource must agree with comparing the normalised sources in every case, while
    // trigger bodies follow their own rules. The last case shows that blanks are removed, not
    // squeezed: "in  words" and "inwords" come out alike.
    for (const Case& C : Cases) {
        EXPECT_EQ(NormaliseSource(C.A) == NormaliseSource(C.B), C.SourceEqual) << C.A;
        EXPECT_EQ(NormaliseTriggerBody(C.A) == NormaliseTriggerBody(C.B), C.TriggerEqual) << C.A;
        EXPECT_EQ(SameNormalisedSource(C.A, C.B), C.SourceEqual) << C.A;
    }
}

// Stored sources are equal when their normalised texts have the same
// checksum, also when the texts differ: the two below normalise to
// "50FY8EQF0O" and "E=D8B6GWBC", whose checksums are the same. Texts of
// more than one block of the checksum are summed whole.
TEST(ComparisonRun, SourcesWithTheSameChecksumAreEqual) {
    // Ten thousand characters cross a block of the checksum, so these cases check that the whole
    // text is summed and not just its first block.
    const std::string Long(10000, 'x');
    struct Case {
        std::string A, B;
    } Cases[] = {
        {"50fy8eqf0o", "E=D8B6GWBC"},  {" 50FY\r\n8eqf 0o", "E = D8B6GWBC\n"}, {"", "  \r\n\t"},
        {Long + "a", Long + "A"},      {Long + "a", Long + "b"},                 {"ab", "a"},
        {"a", "ab"},                   {Long, Long + " x"},
    };
    // The expected answer is computed from the checksums, so a collision counts as equal and the
    // test holds whichever texts collide.
    for (const Case& C : Cases)
        EXPECT_EQ(SameNormalisedSource(C.A, C.B), StringCRC(NormaliseSource(C.A)) == StringCRC(NormaliseSource(C.B)))
            << C.A.substr(0, 20) << " / " << C.B.substr(0, 20);
    EXPECT_TRUE(SameNormalisedSource("50fy8eqf0o", "E=D8B6GWBC"));
}

// Random pairs of program texts as the comparison meets them: copies that
// share a long start and then part (an edit), copies that differ only in
// letter case and blanks, over more than one block of the checksum. The
// answer is always that of the checksums of the normalised texts.
TEST(ComparisonRun, SameNormalisedSourceAgreesWithTheChecksumsOnRandomTexts) {
    // A fixed seed makes every run draw the same texts, so a failing round number can be replayed.
    std::mt19937 Random(20240611);
    // Yields 0 to N-1. N must be positive, which is why the callers check B.empty() or add one to
    // the size.
    auto Pick = [&](int N) { return int(Random() % unsigned(N)); };
    // The texts mix letter case, blanks, tab, CR, LF, punctuation and a byte above 0x7F. Taking
    // sizeof minus one leaves out the closing NUL.
    const char Alphabet[] = "abcXYZ :=;()\t\r\n\xe9_01";
    auto RandomText = [&](int Length) {
        std::string T;
        for (int I = 0; I < Length; ++I) T += Alphabet[Pick(int(sizeof Alphabet) - 1)];
        return T;
    };
    for (int Round = 0; Round < 400; ++Round) {
        // One round in three draws a short text of under 20 characters; the rest draw any length
        // up to 8999.
        const std::string A = RandomText(Pick(3) == 0 ? Pick(20) : Pick(9000));
        std::string B = A;
        switch (Pick(4)) {
        case 0:  // one edit somewhere
            if (!B.empty()) B[size_t(Pick(int(B.size())))] = Alphabet[Pick(int(sizeof Alphabet) - 1)];
            break;
        case 1:  // a piece cut out or put in
            // The count may run past the end of the text, in which case std::string::erase stops
            // at the end.
            if (!B.empty() && Pick(2)) B.erase(size_t(Pick(int(B.size()))), size_t(Pick(50)));
            else B.insert(size_t(Pick(int(B.size()) + 1)), RandomText(Pick(50)));
            break;
        case 2:  // letter case and blanks only
            for (char& C : B)
                if (C >= 'a' && C <= 'z' && Pick(3) == 0) C = char(C - 'a' + 'A');
            // Five blanks or CR LF pairs land at random places. Whether they drop out is left to
            // the checksum comparison below.
            for (int K = 0; K < 5; ++K) B.insert(size_t(Pick(int(B.size()) + 1)), Pick(2) ? " " : "\r\n");
            break;
        default:  // another text altogether
            B = RandomText(Pick(9000));
        }
        EXPECT_EQ(SameNormalisedSource(A, B), StringCRC(NormaliseSource(A)) == StringCRC(NormaliseSource(B)))
            << "round " << Round;
        // The answer must not depend on which text comes first.
        EXPECT_EQ(SameNormalisedSource(B, A), SameNormalisedSource(A, B)) << "round " << Round;
    }
}

// Each failing dictionary query shows its own fixed text once, the kind ends
// and the run goes on to "Complete" with the controls enabled.
TEST(ComparisonRun, FailedQueriesShowTheirOwnText) {
    struct Case {
        const char* Break;   // SQL run on the broken copy
        // A pointer to a TfmMain member, so each case ticks its own box on the fresh window.
        QCheckBox* TfmMain::*Box;
        bool Columns;
        const char* Side1Text;
        const char* Side2Text;
        int Side1Count;      // messages when schema 1 is the broken one
    } Cases[] = {
        {"DROP VIEW USER_TABLES", &TfmMain::cbxTables, false, "Unable to open Schema 1\r\n(Error: 1936)",
         "Unable to open Schema 2\r\n(Error: 1943)", 1},
        {"DROP VIEW USER_TAB_COLUMNS", &TfmMain::cbxTables, true,
         "Unable to open \r\nColumn Metadata for Schema 1\r\n(Error: 1380)",
         "Unable to open \r\nColumn Metadata for Schema 2\r\n(Error: 1388)", 6},  // once per common table
        {"DROP VIEW USER_VIEWS", &TfmMain::cbxViews, false, "Unable to open Schema 1 Views\r\n(Error: 2183)",
         "Unable to open Schema 2 Views\r\n(Error: 2190)", 1},
        {"DROP VIEW USER_SOURCE", &TfmMain::cbxProcedures, false, "Unable to open Schema 1 Procs\r\n(Error: 2133)",
         "Unable to open Schema 2 Procs\r\n(Error: 2151)", 1},
        {"DROP VIEW USER_TRIGGERS", &TfmMain::cbxTriggers, false,
         "Unable to open Schema 1 Triggers\r\n(Error: 1250)", "Unable to open Schema 2 Triggers\r\n(Error: 1257)", 1},
        {"DROP VIEW USER_CONSTRAINTS", &TfmMain::cbxPriKeys, false,
         "Unable to open \r\nConstraint Metadata for Schema 1\r\n(Error: 700)",
         "Unable to open \r\nConstraint Metadata for Schema 2\r\n(Error: 709)", 1},
        {"DROP VIEW USER_CONS_COLUMNS", &TfmMain::cbxForKeys, false,
         "Unable to open \r\nConstraint Metadata for Schema\r\n(Error: 728)",
         "Unable to open \r\nConstraint Metadata for Schema\r\n(Error: 736)", 1},
        {"DROP VIEW USER_CONSTRAINTS", &TfmMain::cbxColConstraints, false,
         "Unable to open \r\nConstraint Column Metadata for Schema 1\r\n(Error: 949)",
         "Unable to open \r\nConstraint Column Metadata for Schema 2\r\n(Error: 957)", 1},
        {"DROP VIEW USER_IND_COLUMNS", &TfmMain::cbxIndexes, false,
         "Unable to open Index Metadata for Schema\r\n(Error: 315)",
         "Unable to open \r\nIndex Metadata for Schema\r\n(Error: 323)", 1},
    };
    QTemporaryDir Dir;
    // The good copy is built once; each case gets its own broken copy, named by its index.
    const std::string Good = MakeDb(Dir, "good.db", "");
    int N = 0;
    for (const Case& C : Cases) {
        const std::string Bad = MakeDb(Dir, "bad" + std::to_string(N++) + ".db", C.Break);
        for (int BrokenSide : {1, 2}) {
            ui::TScriptedUi Ui;
            // Both sides log on to the good copy first. The broken side is then logged on again to
            // the broken copy as the same user, which replaces its root.
            Window W(Good, "DEVEL", "devel", "PROD", "prod");
            W.LogOn(BrokenSide == 1 ? W.Main.OracleSession1 : W.Main.OracleSession2,
                    BrokenSide == 1 ? W.Main.TreeView1 : W.Main.TreeView2,
                    BrokenSide == 1 ? W.Main.FRootNode1 : W.Main.FRootNode2, BrokenSide == 1 ? "DEVEL" : "PROD",
                    BrokenSide == 1 ? "devel" : "prod", Bad);
            (W.Main.*C.Box)->setChecked(true);
            // Columns is ticked only where the case asks for it, which is the case that breaks the
            // column view.
            W.Main.cbxColumns->setChecked(C.Columns);
            W.Main.cbxIndexes->setChecked(true);  // a later kind still runs
            W.Main.btnCompareClick();
            ASSERT_FALSE(Ui.Messages.empty()) << C.Break;
            // The first message must be the fixed text of the broken query, CR LF line breaks and
            // error number included, for whichever side is broken.
            EXPECT_EQ(Ui.Messages[0].Text.toStdString(), BrokenSide == 1 ? C.Side1Text : C.Side2Text) << C.Break;
            EXPECT_EQ(Ui.Messages[0].Icon, ui::TMsgIcon::Error);
            // The message count is pinned only when schema 1 is the broken one.
            if (BrokenSide == 1) { EXPECT_EQ(int(Ui.Messages.size()), C.Side1Count) << C.Break; }
            EXPECT_EQ(W.Main.StatusText(), "Complete");
            EXPECT_TRUE(W.Main.btnCompare->isEnabled());
            // Tree 1 still holds an Indexes node with icon 5 in every case, so a failure ends its
            // kind and not the run.
            EXPECT_NE(W.Tree1().find("Indexes:5\n"), std::string::npos);
        }
    }
}

TEST(ComparisonRun, FetchFailingMidwayEndsTheRunEnabled) {
    QTemporaryDir Dir;
    // The view's TEXT of one row overflows when it is computed, which happens
    // only when the fetch reaches that row.
    const std::string Bad = MakeDb(Dir, "midway.db",
                                   "DROP VIEW USER_VIEWS;"
                                   "CREATE VIEW USER_VIEWS AS SELECT VIEW_NAME, CASE WHEN VIEW_NAME = 'SAL_V' "
                                   "THEN abs(-9223372036854775808) ELSE TEXT END AS TEXT FROM DBA_VIEWS "
                                   "WHERE OWNER = TAVREL_USER();");
    ui::TScriptedUi Ui;
    // Both sessions use the broken copy, so both read the view that fails at SAL_V.
    Window W(Bad, "DEVEL", "devel", "PROD", "prod");
    W.Main.cbxViews->setChecked(true);
    W.Main.cbxTriggers->setChecked(true);
    W.Main.btnCompareClick();
    // Only one message appears, though both boxes are ticked.
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_NE(Ui.Messages[0].Text.toStdString().find("overflow"), std::string::npos);  // the error's own text
    // The run still ends as "Complete", with the button and the first tree enabled.
    EXPECT_EQ(W.Main.StatusText(), "Complete");
    EXPECT_TRUE(W.Main.btnCompare->isEnabled());
    EXPECT_TRUE(W.Main.TreeView1->isEnabled());
    // The views before the failing row are kept; the triggers were never reached.
    EXPECT_EQ(W.Tree1(), "DEVEL@db:0\n  Views:10\n    DEPT_SUMMARY_V:15\n    EMP_V:4\n      DNAME:2\n"
                         "      EMPNO:2\n      ENAME (VARCHAR2, 20):13\n");
}

TEST(ComparisonRun, AnyErrorEndsTheBusyState) {
    ui::TScriptedUi Ui;
    Window W(kDemoDb, "DEVEL", "devel", "PROD", "prod");
    W.Main.cbxTables->setChecked(true);
    W.Main.cbxViews->setChecked(true);
    // Something that is no std::exception escapes while the tables are compared.
    QObject::connect(W.Main.StatusBar1, &QStatusBar::messageChanged, [](const QString& Text) {
        // An int thrown from a slot of the status bar escapes through btnCompareClick, as
        // EXPECT_THROW below requires.
        if (Text == "Comparing Schema1 Tables to Schema2.") throw 42;
    });
    EXPECT_THROW(W.Main.btnCompareClick(), int);
    // After the unwinding, the global busy state, the window's own flag, the status text and the
    // controls must all be as they are after a normal run.
    EXPECT_FALSE(ui::IsBusy());
    EXPECT_FALSE(W.Main.FBusy);
    EXPECT_EQ(W.Main.StatusText(), "Complete");
    EXPECT_TRUE(W.Main.btnCompare->isEnabled());
    EXPECT_TRUE(W.Main.TreeView1->isEnabled());
    EXPECT_EQ(W.Tree1(), "DEVEL@db:0\n  Tables:1\n");  // the views were never reached
}

// A kind node is out of its tree while its merge fills it, but only while
// the trees cannot paint: whenever they can, every kind node so far is in
// its place. Afterwards each tree's view knows every node.
TEST(ComparisonRun, KindNodesAreInPlaceWheneverTheTreesCanPaint) {
    ui::TScriptedUi Ui;
    Window W(kDemoDb, "DEVEL", "devel", "PROD", "prod");
    W.TickAll();
    int Paintable = 0, Misplaced = 0, TakenOut = 0;
    // Samples both trees each time the status text changes during the run.
    QObject::connect(W.Main.StatusBar1, &QStatusBar::messageChanged, [&](const QString&) {
        // Each tuple holds a tree, its root and the kind node its merge fills; the tuple is
        // skipped while that kind node is null.
        for (auto [Tree, Root, Kind] : {std::tuple{W.Main.TreeView1, W.Main.FRootNode1, W.Main.FKindNode1},
                                        std::tuple{W.Main.TreeView2, W.Main.FRootNode2, W.Main.FKindNode2}}) {
            if (!Kind) continue;
            // With updates disabled the tree cannot paint, and a kind node without a parent then
            // counts as taken out.
            if (!Tree->updatesEnabled()) {
                TakenOut += Kind->parent() == nullptr;
                continue;
            }
            ++Paintable;
            // Every child of the root must have the root as its parent, and the kind node must sit
            // under the root of this same tree.
            for (int I = 0; I < Root->childCount(); ++I) Misplaced += Root->child(I)->parent() != Root;
            Misplaced += Kind->parent() != Root || Kind->treeWidget() != Tree;
        }
    });
    W.Main.btnCompareClick();
    EXPECT_GT(Paintable, 0);
    // Paintable and TakenOut above zero show that each state was actually met during the run.
    EXPECT_GT(TakenOut, 0);
    EXPECT_EQ(Misplaced, 0);
    // Counts every row under Parent at every depth in column 0; std::function lets the lambda call
    // itself. Matched against the dump's line count, it shows that the view's model holds every
    // node, the root included.
    std::function<int(const QAbstractItemModel*, const QModelIndex&)> Rows = [&](const QAbstractItemModel* M,
                                                                                  const QModelIndex& Parent) {
        int N = 0;
        for (int R = 0; R < M->rowCount(Parent); ++R) N += 1 + Rows(M, M->index(R, 0, Parent));
        return N;
    };
    auto Lines = [](const std::string& Dumped) { return int(std::count(Dumped.begin(), Dumped.end(), '\n')); };
    EXPECT_EQ(Rows(W.Main.TreeView1->model(), QModelIndex()), Lines(W.Tree1()));
    EXPECT_EQ(Rows(W.Main.TreeView2->model(), QModelIndex()), Lines(W.Tree2()));
    // Taking kind nodes out and putting them back must leave the same trees as the plain run.
    EXPECT_EQ(W.Tree1() + "-----\n" + W.Tree2(), ReadFile(std::string(TAVREL_SOURCE_DIR) +
                                                          "/tests/schema_compare/demo_trees.txt"));
}

TEST(ComparisonRun, SessionNotConnected) {
    ui::TScriptedUi Ui;
    Window W(kDemoDb, "DEVEL", "devel", "PROD", "prod");
    W.TickAll();
    // Both sessions are logged off after the roots were made, so the trees keep their roots.
    W.Main.OracleSession1.LogOff();
    W.Main.OracleSession2.LogOff();
    W.Main.btnCompareClick();
    // There is one message per side, the first schema's first, and tree 1 keeps only its root.
    ASSERT_EQ(Ui.Messages.size(), 2u);
    EXPECT_EQ(Ui.Messages[0].Text, "First schema is not connected to Oracle\n\nPlease log on to Oracle.");
    EXPECT_EQ(Ui.Messages[1].Text, "Second schema is not connected to Oracle\n\nPlease log on to Oracle.");
    EXPECT_EQ(W.Tree1(), "DEVEL@db:0\n");
    // Even a run that compared nothing ends as "Complete".
    EXPECT_EQ(W.Main.StatusText(), "Complete");
}

// Keys, check constraints and indexes on a small dictionary made for them:
// column order, names with quotes, status differences, one-sided items.
TEST(ComparisonRun, KeysChecksAndIndexes) {
    QTemporaryDir Dir;
    const std::string Path = QDir(Dir.path()).filePath("keys.db").toStdString();
    {
        ora::TEmbeddedBuilder B(Path);
        // Only the dictionary script runs before the rows below, not the demo account and schema
        // scripts. Doubled quotes in the SQL literals give names such as Q'T.
        B.ExecScript(ReadFile(std::string(TAVREL_SOURCE_DIR) + "/demo/dictionary.sql"), "dictionary");
        B.ExecScript(R"(
INSERT INTO ACCOUNTS VALUES ('A', 's', TAVREL_HASH('s', 'a')), ('B', 's', TAVREL_HASH('s', 'b'));
INSERT INTO DBA_CONSTRAINTS VALUES
  ('A', 'PK_T', 'P', 'T', NULL, NULL, NULL, NULL, 'ENABLED'),
  ('B', 'PK_T', 'P', 'T', NULL, NULL, NULL, NULL, 'ENABLED'),
  ('A', 'PK_Q''T', 'P', 'Q''T', NULL, NULL, NULL, NULL, 'ENABLED'),
  ('B', 'PK_Q''T', 'P', 'Q''T', NULL, NULL, NULL, NULL, 'ENABLED'),
  ('A', 'C1', 'C', 'Q''T', 'x > 0', NULL, NULL, NULL, 'ENABLED'),
  ('B', 'C1', 'C', 'Q''T', 'x > 0', NULL, NULL, NULL, 'ENABLED'),
  ('A', 'C2', 'C', 'T', 'y IN (1, 2)', NULL, NULL, NULL, 'ENABLED'),
  ('B', 'C2', 'C', 'T', 'y IN (1, 2)', NULL, NULL, NULL, 'DISABLED'),
  ('A', 'C3', 'C', 'T', 'z > 0', NULL, NULL, NULL, 'ENABLED'),
  ('B', 'C3', 'C', 'T', 'Z > 0', NULL, NULL, NULL, 'ENABLED');
INSERT INTO DBA_CONS_COLUMNS VALUES
  ('A', 'PK_T', 'T', 'C1', 1), ('A', 'PK_T', 'T', 'C2', 2),
  ('B', 'PK_T', 'T', 'C2', 1), ('B', 'PK_T', 'T', 'C1', 2),
  ('A', 'PK_Q''T', 'Q''T', 'ID', 1), ('B', 'PK_Q''T', 'Q''T', 'ID', 1);
INSERT INTO DBA_IND_COLUMNS VALUES
  ('A', 'I_ORDER', 'A', 'T', 'C1', 1, 10), ('A', 'I_ORDER', 'A', 'T', 'C2', 2, 10),
  ('B', 'I_ORDER', 'B', 'T', 'C2', 1, 10), ('B', 'I_ORDER', 'B', 'T', 'C1', 2, 10),
  ('A', 'I_EXTRA', 'A', 'T', 'C1', 1, 10),
  ('B', 'I_EXTRA', 'B', 'T', 'C1', 1, 10), ('B', 'I_EXTRA', 'B', 'T', 'C2', 2, 10),
  ('A', 'I''Q', 'A', 'Q''T', 'ID', 1, 10), ('B', 'I''Q', 'B', 'Q''T', 'ID', 1, 10),
  ('A', 'I_CODE', 'A', 'Q''T', 'CODE2', 1, 10), ('A', 'I_CODE', 'A', 'Q''T', 'CODE', 2, 10),
  ('B', 'I_CODE', 'B', 'Q''T', 'CODE2', 1, 10), ('B', 'I_CODE', 'B', 'Q''T', 'CODE', 2, 10),
  ('A', 'I_ONLY_A', 'A', 'ONLY_A', 'ID', 1, 10);
)",
                     "rows");
        // Finish runs inside the braces, which end the builder's lifetime before the window opens
        // the file.
        B.Finish();
    }
    ui::TScriptedUi Ui;
    Window W(Path, "A", "a", "B", "b");
    // Only these three kinds run, so each tree holds just Primary Keys, Column Constraints and
    // Indexes.
    for (QCheckBox* Box : {W.Main.cbxPriKeys, W.Main.cbxColConstraints, W.Main.cbxIndexes}) Box->setChecked(true);
    W.Main.btnCompareClick();
    EXPECT_TRUE(Ui.Messages.empty());
    // PK_T gets icon 13 and a record because its columns come in another order. A check
    // constraint's label carries its status only where the two statuses differ, as for y IN (1,
    // 2).
    EXPECT_EQ(W.Tree1(),
              "A@db:0\n"
              "  Primary Keys:9\n"
              "    PK_Q'T:2\n"
              "    PK_T:13*\n"                      // same columns, other order
              "  Column Constraints:7\n"
              "    Q'T:2\n"
              "      x > 0:2\n"
              "    T:4\n"
              "      y IN (1, 2) (Status: ENABLED):4\n"
              "      z > 0:15\n"                    // 'Z > 0' differs in case
              "  Indexes:5\n"
              "    Q'T:1\n"
              "      I'Q:5\n"
              "        ID:2\n"
              "      I_CODE:5\n"
              "        CODE2:2\n"
              "        CODE:2\n"
              "    T:4\n"
              "      I_EXTRA:15\n"
              "        C1:2\n"
              "      I_ORDER:15\n"
              "        C1:15\n"
              "        C2:2\n");
    EXPECT_EQ(W.Tree2(),
              "B@db:0\n"
              "  Primary Keys:9\n"
              "    PK_Q'T:2\n"
              "    PK_T:13*\n"
              "  Column Constraints:7\n"
              "    Q'T:2\n"
              "      x > 0:2\n"
              "    T:4\n"
              "      Z > 0:15\n"
              "      y IN (1, 2) (Status: DISABLED):4\n"
              "  Indexes:5\n"
              "    Q'T:1\n"
              "      I'Q:5\n"
              "        ID:2\n"
              "      I_CODE:5\n"
              "        CODE2:2\n"
              "        CODE:2\n"
              "    T:4\n"
              "      I_EXTRA:15\n"
              "        C1:2\n"
              "        C2:15\n"
              "      I_ORDER:15\n"
              "        C2:2\n"
              "        C1:15\n");
    // Child 0 is Primary Keys and its child 1 is PK_T, as the dump above shows. The records list
    // the key's columns in each side's own position order.
    QTreeWidgetItem* Pk = W.Main.FRootNode1->child(0)->child(1);
    EXPECT_EQ(NodeDiff(Pk)->Schema1Text,
              "Table Name:          T\n\nColumn Name:         C1, C2\nStatus:              ENABLED\n");
    EXPECT_EQ(NodeDiff(Pk)->Schema2Text,
              "Table Name:          T\n\nColumn Name:         C2, C1\nStatus:              ENABLED\n");
}
