// Comparison-run benchmark: a full comparison of two large generated
// dictionaries with every box ticked, against the same dictionary queries run
// bare (no merge, no trees), in the same run, at several sizes. Prints both
// and their ratio, flagged when the run takes more than 1.2 times the queries.
//
// Usage: bench_compare [TABLES...] (default 2000 8000; units = TABLES, triggers = TABLES / 2)
#include "BenchSession.h"
#include "BenchTiming.h"
#include "OracleAccess.h"
#include "MainWindow.h"
#include "ui/UiServices.h"
#include "widgets/ScriptedUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Keys(ora::TOracleQuery& Q, const std::string& Sql, const std::string& Key,
                              const ora::TBindList& Binds = {}) {
    Q.SQL = Sql;
    Q.DeleteVariables();
    for (auto& B : Binds) Q.SetVariable(B.first, B.second);
    Q.Execute();
    std::vector<std::string> Out;
    for (; !Q.Eof(); Q.Next()) Out.push_back(Q.Field(Key));
    return Out;
}

std::vector<std::string> Common(const std::vector<std::string>& A, const std::vector<std::string>& B) {
    std::vector<std::string> Out;
    std::set_intersection(A.begin(), A.end(), B.begin(), B.end(), std::back_inserter(Out));
    return Out;
}

// The dictionary queries of a full run, executed and fetched, nothing else.
void BareQueries(ora::TOracleSession& S1, ora::TOracleSession& S2) {
    ora::TOracleQuery Q1(&S1), Q2(&S2);
    ora::TOracleDataSet D1(&S1), D2(&S2);
    auto OpenBoth = [&](const std::string& Sql, const ora::TBindList& Binds) {
        for (ora::TOracleDataSet* D : {&D1, &D2}) {
            D->Close();
            D->SQL = Sql;
            D->DeleteVariables();
            for (auto& B : Binds) D->SetVariable(B.first, B.second);
            D->Open();
        }
    };
    for (const char* Sql : {"SELECT TABLE_NAME FROM USER_TABLES ORDER BY TABLE_NAME",
                            "SELECT VIEW_NAME, TEXT FROM USER_VIEWS ORDER BY VIEW_NAME"}) {
        const std::string Key = Sql[7] == 'T' ? "TABLE_NAME" : "VIEW_NAME";
        for (auto& T : Common(Keys(Q1, Sql, Key), Keys(Q2, Sql, Key)))
            OpenBoth("SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH FROM USER_TAB_COLUMNS "
                     "WHERE TABLE_NAME = :TABNAME ORDER BY COLUMN_NAME",
                     {{"TABNAME", T}});
    }
    for (const char* Type : {"PROCEDURE", "FUNCTION", "PACKAGE", "PACKAGE BODY"}) {
        const char* Sql = "SELECT DISTINCT NAME FROM USER_SOURCE WHERE TYPE = :PTYPE ORDER BY NAME";
        for (auto& N : Common(Keys(Q1, Sql, "NAME", {{"PTYPE", Type}}), Keys(Q2, Sql, "NAME", {{"PTYPE", Type}})))
            OpenBoth("SELECT NAME, TYPE, LINE, TEXT, 0 LINES FROM USER_SOURCE "
                     "WHERE TYPE = :OBJTYPE AND NAME = :OBJNAME "
                     "UNION SELECT :OBJNAME, 'LINE COUNT', 0, '', MAX(LINE) FROM USER_SOURCE "
                     "WHERE TYPE = :OBJTYPE AND NAME = :OBJNAME ORDER BY LINE",
                     {{"OBJTYPE", Type}, {"OBJNAME", N}});
    }
    const char* Trg = "SELECT TRIGGER_NAME, TRIGGER_TYPE, TABLE_NAME, TRIGGER_BODY FROM USER_TRIGGERS ORDER BY TRIGGER_NAME";
    for (auto& N : Common(Keys(Q1, Trg, "TRIGGER_NAME"), Keys(Q2, Trg, "TRIGGER_NAME")))
        OpenBoth("SELECT TRIGGER_BODY FROM USER_TRIGGERS WHERE TRIGGER_NAME = :TRIGNAME", {{"TRIGNAME", N}});
    for (const char* Type : {"P", "R"}) {
        const char* Sql = "SELECT CONSTRAINT_NAME, TABLE_NAME, R_CONSTRAINT_NAME, DELETE_RULE, STATUS FROM "
                          "SYS.USER_CONSTRAINTS  WHERE CONSTRAINT_TYPE = :OBJTYPE ORDER BY CONSTRAINT_NAME";
        Keys(Q1, Sql, "CONSTRAINT_NAME", {{"OBJTYPE", Type}});
        Keys(Q2, Sql, "CONSTRAINT_NAME", {{"OBJTYPE", Type}});
        OpenBoth("SELECT CONSTRAINT_NAME, COLUMN_NAME FROM SYS.USER_CONS_COLUMNS  ORDER BY POSITION", {});
    }
    const char* Chk = "SELECT DISTINCT TABLE_NAME FROM SYS.USER_CONSTRAINTS  WHERE CONSTRAINT_TYPE = 'C'ORDER BY TABLE_NAME";
    Keys(Q1, Chk, "TABLE_NAME");
    Keys(Q2, Chk, "TABLE_NAME");
    OpenBoth("SELECT * FROM SYS.USER_CONSTRAINTS  WHERE CONSTRAINT_TYPE = 'C'", {});
    OpenBoth("SELECT INDEX_NAME, COLUMN_NAME, TABLE_NAME FROM USER_IND_COLUMNS ORDER BY "
             "TABLE_NAME,INDEX_NAME,COLUMN_POSITION ",
             {});
    const char* Ind = "SELECT DISTINCT TABLE_NAME FROM SYS.USER_IND_COLUMNS ORDER BY TABLE_NAME";
    for (auto& T : Common(Keys(Q1, Ind, "TABLE_NAME"), Keys(Q2, Ind, "TABLE_NAME"))) {
        const char* Sql = "SELECT DISTINCT INDEX_NAME FROM SYS.USER_IND_COLUMNS WHERE TABLE_NAME = :TABLENM ORDER BY "
                          "INDEX_NAME";
        Keys(Q1, Sql, "INDEX_NAME", {{"TABLENM", T}});
        Keys(Q2, Sql, "INDEX_NAME", {{"TABLENM", T}});
    }
}

constexpr int Rounds = 7;
constexpr double Goal = 1.2;

// Processor time of this thread, which runs the queries and the trees.
double CpuSeconds(const std::function<void()>& F) { return ::CpuSeconds(CLOCK_THREAD_CPUTIME_ID, F); }

int CountNodes(QTreeWidgetItem* N) {
    int C = 1;
    for (int I = 0; I < N->childCount(); ++I) C += CountNodes(N->child(I));
    return C;
}

// One size: a new dictionary of Tables tables, both ways of reading it
// interleaved, the median processor time of each; then each kind alone.
// False when the run misses its goal.
bool RunSize(const QString& Folder, int Tables) {
    const std::string Db = MakeSchemas(Folder, "bench", Tables);

    ui::TScriptedUi Ui;  // no message box may block the run
    TfmMain Main;
    // On screen, as the user runs it: status line, trees and their repaints.
    Main.show();
    QApplication::processEvents();
    LogOnBoth(Main, Db);

    // The first full run also builds the trees for the first time: not counted.
    Main.btnCompareClick();
    std::vector<double> Bare, Full;
    for (int Round = 0; Round < Rounds; ++Round) {
        Bare.push_back(CpuSeconds([&] { BareQueries(Main.OracleSession1, Main.OracleSession2); }));
        Full.push_back(CpuSeconds([&] { Main.btnCompareClick(); }));
    }
    const int Nodes1 = CountNodes(Main.FRootNode1), Nodes2 = CountNodes(Main.FRootNode2);
    const size_t Records = Main.DiffList.size();
    // Where the time goes: each kind alone (Columns rides with Tables and Views).
    std::printf("  each kind alone:");
    int Column = 0;
    for (QCheckBox* Only : Main.findChildren<QCheckBox*>()) {
        if (Only == Main.cbxColumns) continue;
        for (QCheckBox* B : Main.findChildren<QCheckBox*>()) B->setChecked(false);
        Only->setChecked(true);
        const double T = CpuSeconds([&] { Main.btnCompareClick(); });
        std::printf("%s%-19s %6.3f s", Column++ % 3 == 0 ? "\n    " : "  ", Only->text().toLatin1().constData(), T);
    }
    // The machine's speed drifts while a size runs (other guests share it):
    // each round's two runs are compared with each other, and the median of
    // those ratios is the figure.
    std::vector<double> Ratios;
    for (size_t I = 0; I < Bare.size(); ++I) Ratios.push_back(Full[I] / Bare[I]);
    const double B = Median(Bare), F = Median(Full), Ratio = Median(Ratios);
    const bool Met = Ratio <= Goal;
    std::printf("\n  nodes: %d in tree 1, %d in tree 2; records: %zu; messages: %zu\n", Nodes1, Nodes2, Records,
                Ui.Messages.size());
    std::printf("  rounds' ratios from %.2f to %.2f\n", *std::min_element(Ratios.begin(), Ratios.end()),
                *std::max_element(Ratios.begin(), Ratios.end()));
    std::printf("  bare dictionary queries %8.3f s, full comparison run %8.3f s (medians), ratio %5.2f%s\n", B, F, Ratio,
                Met ? "" : "  << over the goal");
    return Met;
}

}  // namespace

// Arguments: the numbers of tables to run (default 2000 and 8000).
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    const std::vector<int> Sizes = TableSizes(argc, argv);
    QTemporaryDir Dir;
    std::printf("%d rounds of a bare and a full run; the median of their ratios; goal: full run at most %.1fx the bare queries\n",
                Rounds, Goal);
    int Missed = 0;
    for (const int Tables : Sizes) Missed += !RunSize(Dir.path(), Tables);
    std::printf("%d size(s) over the goal\n", Missed);
    return Missed == 0 ? 0 : 2;
}
