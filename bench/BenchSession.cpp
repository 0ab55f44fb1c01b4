/*
 * Sets up a benchmark on a generated schema: MakeSchemas builds the database file and returns its
 * path, which LogOnBoth then takes to log both of the main window's sessions on to it, while
 * TableSizes turns the command line into the sizes to run, smallest first.
 */
#include "BenchSession.h"

#include "MainWindow.h"
#include "ResultTrees.h"
#include "SchemaGenerator.h"

#include <QCheckBox>
#include <QDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <tuple>

std::string MakeSchemas(const QString& Folder, const char* Prefix, int Tables) {
    const std::string Db =
        QDir(Folder).filePath(QStringLiteral("%1%2.db").arg(QLatin1String(Prefix)).arg(Tables)).toStdString();
    // The counts are printed and flushed before generation starts, so the line shows while it
    // runs; the time is appended once it ends.
    std::printf("%d tables x 20 columns, %d units x 200 lines, %d triggers", Tables, Tables, Tables / 2);
    std::fflush(stdout);
    const auto T0 = std::chrono::steady_clock::now();
    GenerateSchemas(Db, Tables);
    std::printf(" (generated in %.2f s)\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count());
    return Db;
}

void LogOnBoth(TfmMain& Main, const std::string& Db) {
    // Both sessions open the same Db file, each with its own account and password.
    for (auto [S, User, Pw] : {std::tuple{&Main.OracleSession1, "A", "a"}, std::tuple{&Main.OracleSession2, "B", "b"}}) {
        S->LogonUsername = User;
        S->LogonPassword = Pw;
        S->LogonDatabase = Db;
        S->LogOn();
    }
    Main.FRootNode1 = AddChild(Main.TreeView1, nullptr, QStringLiteral("A@bench"));
    Main.FRootNode2 = AddChild(Main.TreeView2, nullptr, QStringLiteral("B@bench"));
    SetNodeImage(Main.FRootNode1, 0);
    SetNodeImage(Main.FRootNode2, 0);
    for (QCheckBox* B : Main.findChildren<QCheckBox*>()) B->setChecked(true);
}

std::vector<int> TableSizes(int argc, char** argv) {
    std::vector<int> Sizes;
    // std::atoi gives 0 for text that is not a number, so "abc" and "5" both become 10.
    for (int I = 1; I < argc; ++I) Sizes.push_back(std::max(10, std::atoi(argv[I])));
    if (Sizes.empty()) Sizes = {2000, 8000};
    std::sort(Sizes.begin(), Sizes.end());
    return Sizes;
}
