// Alignment benchmark: the text comparison engine alone, without the viewer
// (no progress window, no rows), against GNU diff on the same two files, in
// one run. The engine gets its texts the way the viewer does when a file is
// dropped on it: each file read into a memory stream by the viewer's own
// loader, then attached and aligned; its time runs from the file names to
// the finished alignment. Each engine run is a process of its own, started
// afresh: no run finds memory that the texts' making or an earlier run has
// already faulted in, as a viewer's first drop does not. Both are timed in
// processor time (user and system), as the median of interleaved runs.
//
// Prints per case the engine's time, diff's time and their ratio, the
// engine's line comparisons, result lines and page faults, and the engine's
// peak heap growth (its buffers, tables and results, not the loaded texts
// it reads) against the size of the two texts. A case is flagged when it
// misses its goal: at most 1x diff for identical and near-equal texts,
// unrelated texts, real code, moved blocks and periods that differ between
// the sides, at most 2x for the rest, heap growth below the texts' size where lines are of
// ordinary length (20 bytes on average or more) and the texts are of 1 MB
// or more.
//
// Usage: bench_align [CASE]   (runs the cases whose name contains CASE)
//        bench_align --write CASE DIR   (writes that case's texts into DIR)
//        bench_align --engine-run FILE1 FILE2 [RULES]   (one engine run, for a
//                 profiler, under the rules string RULES if given;
//                 BENCH_ALIGN_WARM_RUNS=N makes N runs before it)
#include "AlignCases.h"
#include "BenchTiming.h"
#include "SideFile.h"
#include "TextComparison.h"
#include "ui/UiServices.h"

#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <string>
#include <vector>

// ---- heap accounting ---------------------------------------------------------
// Every allocation of the process goes through these (Qt's containers use
// malloc directly, the engine's through operator new, which calls malloc).

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<size_t> HeapNow{0};
std::atomic<size_t> HeapPeak{0};

void* Counted(void* P) {
    if (P) {
        const size_t Now = HeapNow += malloc_usable_size(P);
        size_t Peak = HeapPeak.load();
        while (Now > Peak && !HeapPeak.compare_exchange_weak(Peak, Now)) {
        }
    }
    return P;
}
}  // namespace

extern "C" {
void* malloc(size_t N) { return Counted(__libc_malloc(N)); }
void* calloc(size_t N, size_t Size) { return Counted(__libc_calloc(N, Size)); }
void free(void* P) {
    if (P)
        HeapNow -= malloc_usable_size(P);
    __libc_free(P);
}
void* realloc(void* P, size_t N) {
    const size_t Old = P ? malloc_usable_size(P) : 0;
    void* Q = __libc_realloc(P, N);
    if (Q || N == 0)
        HeapNow -= Old;
    return Counted(Q);
}
void* memalign(size_t Align, size_t N) { return Counted(__libc_memalign(Align, N)); }
void* aligned_alloc(size_t Align, size_t N) { return Counted(__libc_memalign(Align, N)); }
int posix_memalign(void** P, size_t Align, size_t N) {
    *P = Counted(__libc_memalign(Align, N));
    return *P ? 0 : ENOMEM;
}
}

namespace {

constexpr int Rounds = 7;
// Texts whose lines average at least this many bytes (line ends included)
// must keep the engine's heap below their size.
constexpr int64_t OrdinaryLine = 20;
// From this size on. Whatever its length, the reader keeps up to two chunks
// of 200,001 bytes a side in memory (so that going back and forth between
// two chunks never reads again), and a side shorter than a chunk whole: up
// to 800 KB of the two texts are always in the engine's buffers, which
// leaves smaller texts no room for their line tables and results.
constexpr int64_t HeapGoalFrom = 1 << 20;

bool WriteFile(const QString& Path, const Lines& Text, int64_t& Bytes) {
    std::string S;
    for (const auto& Line : Text)
        S += Line + "\r\n";
    QFile F(Path);
    if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    Bytes = int64_t(S.size());
    return F.write(S.data(), qint64(S.size())) == qint64(S.size());
}

// Starts Program with Args, standard output into a pipe or discarded; the
// child's processor time (user and system) and, when Out is given, what it
// wrote. posix_spawn shares the address space until the exec, so the
// benchmark's own memory is not marked copy-on-write by starting a child.
double SpawnSeconds(const char* Program, std::vector<std::string> Args, std::string* Out) {
    int Pipe[2] = {-1, -1};
    if (Out && pipe(Pipe) != 0)
        return 0;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    if (Out) {
        posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
        posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
    } else {
        posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> Argv;
    for (std::string& A : Args)
        Argv.push_back(A.data());
    Argv.push_back(nullptr);
    pid_t Pid = 0;
    int Status = 0;
    struct rusage Usage = {};
    const bool Started = posix_spawn(&Pid, Program, &Actions, nullptr, Argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&Actions);
    if (Out) {
        close(Pipe[1]);
        char Buf[4096];
        for (ssize_t N; Started && (N = read(Pipe[0], Buf, sizeof Buf)) > 0;)
            Out->append(Buf, size_t(N));
        close(Pipe[0]);
    }
    if (Started)
        wait4(Pid, &Status, 0, &Usage);
    auto Seconds = [](const timeval& T) { return double(T.tv_sec) + double(T.tv_usec) / 1e6; };
    return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}

// Processor time of one run of GNU diff on the two files, output discarded.
double DiffSeconds(const QString& A, const QString& B) {
    return SpawnSeconds("/usr/bin/diff", {"diff", A.toLocal8Bit().toStdString(), B.toLocal8Bit().toStdString()},
                        nullptr);
}

double CpuNow() {
    timespec T;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) / 1e9;
}

struct TEngineRun {
    double Seconds = 0;
    long long Comparisons = 0;
    int Results = 0;
    int Outcome = 0;
    long long EngineHeap = 0;  // peak growth, less the loaded texts
    long long Faults = 0;      // page faults of the run
};

long long FaultsNow() {
    struct rusage Usage = {};
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_minflt + Usage.ru_majflt;
}

// The viewer shows the warning of a run that reaches the result limit in a
// box; here it is dropped, as the box's time is not the engine's.
class TSilentUi : public ui::IUiServices {
public:
    ui::TMsgResult MessageBox(QWidget*, const ui::TMessage&) override { return ui::TMsgResult::OK; }
    int ExecDialog(QDialog&) override { return 0; }
    bool OpenUrl(const QString&) override { return false; }
};

// One run as the viewer makes it after a drop: both files read into memory
// streams by the viewer's loader, attached to the viewer's engine, aligned.
// Runs in a process of its own and prints its figures.
int EngineRunChild(const char* A, const char* B, const char* Rules) {
    TSilentUi Silent;
    ui::SetServices(&Silent);
    if (const char* Warm = std::getenv("BENCH_ALIGN_WARM_RUNS")) {
        // Runs before the measured one, for a profile of the engine's work
        // without the cost of first touching its memory.
        for (int I = std::atoi(Warm); I > 0; --I) {
            TTextComparison E;
            E.Rules->LoadFromString(Rules);
            int64_t Time = 0;
            bool Form = false;
            std::unique_ptr<QIODevice> S1 = ReadSideFile(QString::fromLocal8Bit(A), Time, Form);
            std::unique_ptr<QIODevice> S2 = ReadSideFile(QString::fromLocal8Bit(B), Time, Form);
            E.LoadStream1(S1.get());
            E.LoadStream2(S2.get());
            E.Execute();
        }
    }
    TTextComparison E;
    E.Rules->LoadFromString(Rules);
    TEngineRun R;
    // The viewer always has a progress handler: the engine reports as it
    // would to it, one report for each stretch of tries passed by as the
    // viewer has it (the handler itself, which lets the window repaint, is
    // left out).
    int64_t Reports = 0;
    E.OnProgress = [&Reports](TTextComparison*, int, int, int, int, int, int, int, bool&) { ++Reports; };
    E.CoalesceSkippedProgress = true;
    const size_t Before = HeapNow.load();
    HeapPeak = Before;
    const long long Faults0 = FaultsNow();
    const double T0 = CpuNow();
    int64_t Time1 = 0, Time2 = 0;
    bool Form1 = false, Form2 = false;
    std::unique_ptr<QIODevice> S1 = ReadSideFile(QString::fromLocal8Bit(A), Time1, Form1);
    std::unique_ptr<QIODevice> S2 = ReadSideFile(QString::fromLocal8Bit(B), Time2, Form2);
    const size_t Loaded = HeapNow.load() - Before;
    HeapPeak = HeapNow.load();
    E.LoadStream1(S1.get());
    E.LoadStream2(S2.get());
    R.Outcome = E.Execute();
    R.Seconds = CpuNow() - T0;
    R.Faults = FaultsNow() - Faults0;
    R.EngineHeap = (long long)(HeapPeak.load() - Before - Loaded);
    R.Comparisons = E.Classifications;
    R.Results = E.Count();
    std::printf("%.9f %lld %d %d %lld %lld\n", R.Seconds, R.Comparisons, R.Results, R.Outcome, R.EngineHeap,
                R.Faults);
    return 0;
}

// An engine run in a fresh process of this program.
TEngineRun EngineRun(const QString& A, const QString& B, const std::string& Rules) {
    std::string Out;
    SpawnSeconds("/proc/self/exe",
                 {"bench_align", "--engine-run", A.toLocal8Bit().toStdString(), B.toLocal8Bit().toStdString(), Rules},
                 &Out);
    TEngineRun R;
    if (std::sscanf(Out.c_str(), "%lf %lld %d %d %lld %lld", &R.Seconds, &R.Comparisons, &R.Results, &R.Outcome,
                    &R.EngineHeap, &R.Faults) != 6)
        R.Outcome = -2;
    return R;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--engine-run")
        return EngineRunChild(argv[2], argv[3], argc == 5 ? argv[4] : "");
    if (argc == 4 && std::string(argv[1]) == "--write") {
        // The texts of the first case named, for a profiler's run of one
        // engine run: bench_align --engine-run DIR/side1.txt DIR/side2.txt.
        const std::vector<TCase> Cases = MakeCases(argv[2]);
        int64_t Bytes = 0;
        Lines Text1, Text2;
        if (!Cases.empty())
            Cases.front().Make(Text1, Text2);
        const QString To = QString::fromLocal8Bit(argv[3]);
        return !Cases.empty() && WriteFile(To + "/side1.txt", Text1, Bytes) && WriteFile(To + "/side2.txt", Text2, Bytes)
                   ? 0
                   : 1;
    }
    const std::string Only = argc > 1 ? argv[1] : "";
    QTemporaryDir Dir;
    if (!Dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    std::printf("The engine alone, without the viewer: its load path from the file names to the aligned\n"
                "result, with no progress window and no rows; each run a fresh process. Median processor\n"
                "time of %d interleaved runs of each.\n\n",
                Rounds);
    std::printf("%-46s %6s %6s %9s %9s %6s %5s %11s %7s %7s %9s %9s  %s\n", "case", "lines1", "lines2",
                "engine ms", "diff ms", "ratio", "goal", "comparisons", "results", "faults", "engine KB",
                "texts KB", "missed");
    int Missed = 0;
    for (const TCase& C : MakeCases(Only)) {
        const QString A = Dir.filePath("side1.txt"), B = Dir.filePath("side2.txt");
        int64_t Bytes1 = 0, Bytes2 = 0;
        size_t Lines1 = 0, Lines2 = 0;
        {
            Lines Text1, Text2;
            C.Make(Text1, Text2);
            Lines1 = Text1.size();
            Lines2 = Text2.size();
            if (!WriteFile(A, Text1, Bytes1) || !WriteFile(B, Text2, Bytes2)) {
                std::fprintf(stderr, "cannot write the texts\n");
                return 1;
            }
        }
        std::vector<double> Engine, Diff;
        TEngineRun First;
        for (int I = 0; I < Rounds; ++I) {
            const TEngineRun R = EngineRun(A, B, C.Rules);
            if (I == 0)
                First = R;
            First.EngineHeap = std::max(First.EngineHeap, R.EngineHeap);
            if (R.Outcome == -2)
                First.Outcome = -2;
            Engine.push_back(R.Seconds);
            Diff.push_back(DiffSeconds(A, B));
        }
        const double EngineS = Median(Engine), DiffS = Median(Diff);
        const double Ratio = EngineS / DiffS;
        const int64_t Texts = Bytes1 + Bytes2;
        std::string Flags;
        if (Ratio > C.Goal)
            Flags += C.Goal == 1 ? " over 1x" : " over 2x";
        // Lines of ordinary length: the per-line tables stay below the text.
        const bool Ordinary = Texts >= OrdinaryLine * int64_t(Lines1 + Lines2);
        if (Ordinary && Texts >= HeapGoalFrom && First.EngineHeap >= Texts)
            Flags += " memory";
        if (First.Outcome == -2)
            Flags += " failed";
        else if (First.Outcome != (C.ReachesLimit ? -1 : 0))
            Flags += C.ReachesLimit ? " under the limit" : " aborted";
        Missed += !Flags.empty();
        std::printf("%-46s %6zu %6zu %9.2f %9.2f %6.2f %4.0fx %11lld %7d %7lld %9lld %9lld %s\n", C.Name.c_str(),
                    Lines1, Lines2, EngineS * 1000, DiffS * 1000, Ratio, C.Goal, First.Comparisons, First.Results,
                    First.Faults, First.EngineHeap / 1024, static_cast<long long>(Texts / 1024),
                    Flags.empty() ? "" : (" <<" + Flags).c_str());
        std::fflush(stdout);
    }
    std::printf("%d case(s) missing a goal\n", Missed);
    return Missed == 0 ? 0 : 2;
}
