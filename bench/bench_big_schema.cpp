// Big-schema benchmark: what a DBA with thousands of tables waits for once a
// comparison has run. The main window is on screen (offscreen platform) with
// the viewer form beside it, as the program has them, every box ticked; each
// step is timed on the wall clock with the event queue drained, at several
// sizes. Prints each step's time, its growth per table between the sizes, and
// flags a step that misses its bound or grows faster than the schema does.
//
// Usage: bench_big_schema [TABLES...] (default 2000 8000; units = TABLES, triggers = TABLES / 2)
#include "BenchSession.h"
#include "BenchTiming.h"
#include "MainWindow.h"
#include "ResultTrees.h"
#include "ViewerForm.h"
#include "ui/UiServices.h"
#include "widgets/ScriptedUi.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QPointer>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// The steps, in the order of their columns, with what each must meet at
// 8,000 tables (0: nothing but linear growth). Beyond 8,000 tables a bound
// grows with the size. The first selection after expanding and the slowest
// key have no bound of their own: the first walks the new layout with the
// memory cold, and on a shared machine the slowest of twenty keys is mostly
// another process's doing.
struct TStep {
    const char* Name;
    double Bound;  // seconds
};
enum { stRun, stExpand, stSelect, stSelectFirst, stKey, stKeySlowest, stDiffExpanded, stDiffCollapsed, StepCount };
const TStep Steps[StepCount] = {
    {"comparison run", 0},
    {"expand all (both trees)", 0},
    {"select the last node, with its hand-off", 0.010},
    {"  the same, first time after expanding", 0},
    {"single arrow key far down (median)", 0.005},
    {"  the slowest of them", 0},
    {"differences only, trees expanded", 0.5},
    {"differences only, trees collapsed", 0.5},
};
constexpr int BoundSize = 8000;
// A step that takes more time per table at the largest size than at the
// smallest, by more than this, grows faster than the schema.
constexpr double LinearSlack = 1.5;
// Below this, a step is too short to tell its growth from the machine's noise.
constexpr double NoiseFloor = 0.010;
// Whole rounds (each with two comparison runs) give the medians of the steps
// that change the trees; the selections and keys are repeated in the first.
constexpr int Rounds = 3;
constexpr int SelectRounds = 7;
constexpr int ArrowKeys = 20;

using Clock = std::chrono::steady_clock;

// Everything the step left behind in the event queue: the hand-off that a
// selection queues, the repaints.
void Drain() {
    for (int I = 0; I < 3; ++I) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

double Seconds(const std::function<void()>& F) {
    const auto T0 = Clock::now();
    F();
    Drain();
    return std::chrono::duration<double>(Clock::now() - T0).count();
}

int CountNodes(const QTreeWidgetItem* N) {
    int C = 1;
    for (int I = 0; I < N->childCount(); ++I) C += CountNodes(N->child(I));
    return C;
}

// The last node of a tree at a level that the hand-off mirrors (3 at most):
// with every box ticked, the last index of the last table under "Indexes".
QTreeWidgetItem* LastMirrored(QTreeWidgetItem* Root) {
    QTreeWidgetItem* N = Root;
    for (int Level = 0; Level < 3 && N->childCount(); ++Level) N = N->child(N->childCount() - 1);
    return N;
}

void PressKey(QTreeWidget* Tree, int Key) {
    for (QEvent::Type Type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent E(Type, Key, Qt::NoModifier);
        QCoreApplication::sendEvent(Tree, &E);
    }
}

std::string Time(double S) {
    char Buf[32];
    if (S >= 1)
        std::snprintf(Buf, sizeof Buf, "%8.2f s ", S);
    else
        std::snprintf(Buf, sizeof Buf, "%8.2f ms", S * 1000);
    return Buf;
}

// One size: a new dictionary and the steps, round after round. The median of
// each step's times, in the order of Steps.
std::vector<double> RunSize(const QString& Folder, int Tables) {
    const std::string Db = MakeSchemas(Folder, "big", Tables);

    ui::TScriptedUi Ui;  // no message box may block the run
    auto* Main = new TfmMain;
    fmMain = Main;
    // As the program has it: the viewer form exists, ready to be docked.
    QPointer<TViewerForm> Viewer = ViewerForm = new TViewerForm;
    Main->resize(900, 700);
    Main->show();
    QApplication::setActiveWindow(Main);
    Drain();
    LogOnBoth(*Main, Db);
    QTreeWidget* T1 = Main->TreeView1;
    QTreeWidget* T2 = Main->TreeView2;

    std::vector<std::vector<double>> T(StepCount);
    for (int Round = 0; Round < Rounds; ++Round) {
        T[stRun].push_back(Seconds([&] { Main->btnCompareClick(); }));
        if (Round == 0)
            std::printf("  nodes: %d in tree 1, %d in tree 2\n", CountNodes(Main->FRootNode1),
                        CountNodes(Main->FRootNode2));
        // A new run's trees are collapsed whatever the menu's mark says; the
        // first command after an expand would collapse them.
        if (Main->ExpandTrees1->isChecked()) {
            Main->btnExpandClick();
            Drain();
        }
        T[stExpand].push_back(Seconds([&] { Main->btnExpandClick(); }));

        if (Round == 0) {
            // From the root, which brings both trees to their top, to the
            // last node, which the hand-off mirrors at the other tree's end.
            QTreeWidgetItem* Last = LastMirrored(Main->FRootNode1);
            QTreeWidgetItem* Mirror = LastMirrored(Main->FRootNode2);
            for (int R = 0; R < SelectRounds; ++R) {
                T1->setCurrentItem(Main->FRootNode1);
                Drain();
                T[R == 0 ? stSelectFirst : stSelect].push_back(Seconds([&] { T1->setCurrentItem(Last); }));
                if (T2->currentItem() != Mirror)
                    std::printf("  << the hand-off did not reach the other tree's last node\n");
            }
            // Single keys, up and back down, each with its hand-off.
            T1->setFocus();
            for (int Key : {Qt::Key_Up, Qt::Key_Down})
                for (int K = 0; K < ArrowKeys / 2; ++K) T[stKey].push_back(Seconds([&] { PressKey(T1, Key); }));
            T[stKeySlowest].push_back(*std::max_element(T[stKey].begin(), T[stKey].end()));
            if (T1->currentItem() != Last) std::printf("  << the arrow keys did not come back to the last node\n");
        }

        T[stDiffExpanded].push_back(Seconds([&] { Main->btnDiffClick(); }));
        if (Round == 0)
            std::printf("  left by differences only: %d and %d nodes\n", CountNodes(Main->FRootNode1),
                        CountNodes(Main->FRootNode2));
        Main->btnCompareClick();
        Drain();
        T[stDiffCollapsed].push_back(Seconds([&] { Main->btnDiffClick(); }));
    }

    if (!Ui.Messages.empty()) std::printf("  << %zu message(s) shown\n", Ui.Messages.size());
    delete Main;  // takes a docked viewer with it
    fmMain = nullptr;
    delete Viewer.data();
    ViewerForm = nullptr;
    std::vector<double> Medians;
    for (const std::vector<double>& Times : T) Medians.push_back(Median(Times));
    return Medians;
}

}  // namespace

// Arguments: the numbers of tables to run (default 2000 and 8000).
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication App(argc, argv);
    const std::vector<int> Sizes = TableSizes(argc, argv);
    QTemporaryDir Dir;
    std::vector<std::vector<double>> Times;
    for (const int Tables : Sizes) Times.push_back(RunSize(Dir.path(), Tables));

    std::printf("\nmedians; growth per table between the sizes; flagged: over its bound at 8,000 tables, or more\n"
                "than %.1fx the time per table at %d tables than at %d\n%-42s", LinearSlack, Sizes.back(),
                Sizes.front(), "step");
    for (int N : Sizes) std::printf("  %7d tables", N);
    std::printf("   growth per table    bound\n");
    int Missed = 0;
    for (int S = 0; S < StepCount; ++S) {
        const TStep& Step = Steps[S];
        std::printf("%-42s", Step.Name);
        for (size_t I = 0; I < Sizes.size(); ++I) std::printf("     %s", Time(Times[I][S]).c_str());
        for (size_t I = 1; I < Sizes.size(); ++I)
            std::printf("  %8.2f us", (Times[I][S] - Times[I - 1][S]) / (Sizes[I] - Sizes[I - 1]) * 1e6);
        std::printf("  %s", Step.Bound > 0 ? Time(Step.Bound).c_str() : "          ");
        std::string Flags;
        const double Small = Times.front()[S], Big = Times.back()[S];
        if (Sizes.size() > 1 && Big > NoiseFloor &&
            (Big / Sizes.back()) / (Small / Sizes.front()) > LinearSlack)
            Flags += "  << grows faster than the schema";
        for (size_t I = 0; I < Sizes.size(); ++I) {
            const double Bound = Step.Bound * std::max(1.0, double(Sizes[I]) / BoundSize);
            if (Step.Bound > 0 && Times[I][S] > Bound) {
                Flags += "  << over its bound at " + std::to_string(Sizes[I]) + " tables";
                break;
            }
        }
        if (!Flags.empty()) ++Missed;
        std::printf("%s\n", Flags.c_str());
    }
    std::printf("%d step(s) flagged\n", Missed);
    return Missed == 0 ? 0 : 2;
}
