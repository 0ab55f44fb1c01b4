// Alignment benchmark: the text comparison engine against GNU diff on the
// same two files, in one run. The engine gets its texts the way the viewer
// does when a file is dropped on it: each file read into a memory stream by
// the viewer's own loader, then attached and aligned; its time runs from
// the file names to the finished alignment. Both are timed in processor
// time (user and system), as the median of interleaved runs.
//
// Prints per case the engine's time, diff's time and their ratio, the
// engine's line comparisons, result lines and chunk reads, and the engine's
// peak heap growth (its buffers, tables and results, not the loaded texts
// it reads) against the size of the two texts. A case is flagged when it
// misses its goal: identical and near-equal texts at most 1x diff, every
// case at most 2x, heap growth below the texts' size.
//
// Usage: bench_align [CASE]   (runs the cases whose name contains CASE)
#include "SideFile.h"
#include "TextComparison.h"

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
#include <random>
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

using Lines = std::vector<std::string>;

constexpr int Rounds = 7;

// Code-like lines: mostly distinct statements, with the blank lines and
// block words that real program text repeats.
class TTextMaker {
public:
    explicit TTextMaker(unsigned Seed, const char* Prefix = "v") : FRng(Seed), FPrefix(Prefix) {}

    std::string Line() {
        const unsigned K = FRng() % 16;
        if (K == 0)
            return "";
        if (K == 1)
            return Indent() + "BEGIN";
        if (K == 2)
            return Indent() + "END;";
        return Statement();
    }
    std::string Statement() {
        return Indent() + FPrefix + "_total_" + Num(1000) + " := " + FPrefix + "_sum_" + Num(100000) +
               " + p_amount_" + Num(1000) + " * " + Num(100) + "; -- step " + Num(1000000);
    }
    Lines Text(int N) {
        Lines L;
        for (int I = 0; I < N; ++I)
            L.push_back(Line());
        return L;
    }
    std::string Long(int Length) {
        std::string S;
        while (int(S.size()) < Length)
            S += Line() + ' ';
        S.resize(size_t(Length));
        return S;
    }
    unsigned Next(unsigned Range) { return FRng() % Range; }

private:
    std::string Indent() { return std::string(2 * (FRng() % 4), ' '); }
    std::string Num(unsigned Range) { return std::to_string(FRng() % Range); }
    std::mt19937 FRng;
    std::string FPrefix;
};

// Side 2 made from side 1 by random edits: of every Per lines about one is
// changed, one deleted and one replaced by two (an insertion), each with
// lines the maker gives.
Lines Edited(const Lines& A, unsigned Seed, unsigned Per, const std::function<std::string()>& NewLine) {
    std::mt19937 Rng(Seed);
    Lines B;
    for (const std::string& L : A) {
        const unsigned Op = Rng() % Per;
        if (Op == 0)
            B.push_back(NewLine());
        else if (Op == 1)
            continue;
        else if (Op == 2) {
            B.push_back(NewLine());
            B.push_back(L);
        } else
            B.push_back(L);
    }
    return B;
}

struct TCase {
    std::string Name;
    Lines Text1, Text2;
    double Goal;  // most the engine may take, in multiples of diff's time
};

// Texts made of a handful of short lines: the repetitive cases.
void AddRepetitiveCases(std::vector<TCase>& Cases, int N, const std::string& Suffix) {
    TTextMaker M(11);

    // Code with runs of 1 to 40 blank lines between its statements.
    Lines Blank1;
    while (int(Blank1.size()) < N) {
        Blank1.push_back(M.Statement());
        for (unsigned K = 1 + M.Next(40); K > 0 && int(Blank1.size()) < N; --K)
            Blank1.push_back("");
    }
    Cases.push_back({"runs of blank lines" + Suffix, Blank1, Edited(Blank1, 5, 40, [] { return std::string(); }), 2});

    // Runs of 10 to 19 blank lines between statements, the statements of
    // side 2 all other ones: runs of blank lines match for too little weight
    // to make a run, however long they line up.
    TTextMaker Other(12, "w");
    Lines Gaps1, Gaps2;
    while (int(Gaps1.size()) < N) {
        Gaps1.push_back(M.Statement());
        Gaps2.push_back(Other.Statement());
        for (unsigned K = 10 + M.Next(10); K > 0 && int(Gaps1.size()) < N; --K) {
            Gaps1.push_back("");
            Gaps2.push_back("");
        }
    }
    Cases.push_back({"blank runs between unrelated lines" + Suffix, Gaps1, Gaps2, 2});
    // The same with one statement in 8 changed.
    Lines GapsEdited = Gaps1;
    for (size_t I = 0, K = 0; I < GapsEdited.size(); ++I)
        if (!GapsEdited[I].empty() && ++K % 8 == 0)
            GapsEdited[I] = Other.Statement();
    Cases.push_back({"blank runs, statements changed" + Suffix, Gaps1, GapsEdited, 2});

    // Long runs of one line broken every few lines by a line of a small
    // vocabulary.
    const Lines Breakers = {"BEGIN", "END;", "  NULL;", "}", "{"};
    Lines Broken1;
    while (int(Broken1.size()) < N) {
        for (unsigned K = 3 + M.Next(5); K > 0; --K)
            Broken1.push_back("");
        Broken1.push_back(Breakers[M.Next(unsigned(Breakers.size()))]);
    }
    Broken1.resize(size_t(N));
    Cases.push_back({"long runs broken every few lines" + Suffix, Broken1,
                     Edited(Broken1, 6, 25, [&] { return Breakers[M.Next(unsigned(Breakers.size()))]; }), 2});

    // Blank lines and braces in a fixed period, a statement now and then.
    const Lines Period = {"{", "", "}", "", "END;", "BEGIN", ""};
    Lines Periodic1;
    for (int I = 0; I < N; ++I)
        Periodic1.push_back(I % 97 == 50 ? M.Statement() : Period[size_t(I) % Period.size()]);
    Cases.push_back({"blank and brace period" + Suffix, Periodic1,
                     Edited(Periodic1, 7, 60, [&] { return Period[M.Next(unsigned(Period.size()))]; }), 2});

    // The same period, side 2 a line out of step every 300 lines.
    Lines Shifted2;
    for (int I = 0; I < N; ++I)
        if (I % 300 != 299)
            Shifted2.push_back(Periodic1[size_t(I)]);
    Cases.push_back({"period out of step" + Suffix, Periodic1, Shifted2, 2});

    // Lines drawn at random from four.
    const Lines Four = {"", "{", "}", "END;"};
    Lines Shuffled1;
    for (int I = 0; I < N; ++I)
        Shuffled1.push_back(Four[M.Next(4)]);
    Cases.push_back({"shuffled vocabulary of four" + Suffix, Shuffled1,
                     Edited(Shuffled1, 8, 10, [&] { return Four[M.Next(4)]; }), 2});
    Lines Shuffled2;
    for (int I = 0; I < N; ++I)
        Shuffled2.push_back(Four[M.Next(4)]);
    Cases.push_back({"unrelated shuffles of four" + Suffix, Shuffled1, Shuffled2, 2});

    // Eight short lines at random, blank lines weighing half.
    const Lines Eight = {"", "", "BEGIN", "END;", "  NULL;", "  RETURN;", "}", "{"};
    Lines Eight1;
    for (int I = 0; I < N; ++I)
        Eight1.push_back(Eight[M.Next(8)]);
    Cases.push_back({"shuffled vocabulary of eight" + Suffix, Eight1,
                     Edited(Eight1, 9, 30, [&] { return Eight[M.Next(8)]; }), 2});
}

// Identical and near-equal texts of N lines. Near-equal: one line in 500
// changed and, where the result list has room, a few blocks moved.
void AddEqualCases(std::vector<TCase>& Cases, int N, const std::string& Suffix) {
    TTextMaker M(1);
    const Lines Base = M.Text(N);
    Cases.push_back({"identical" + Suffix, Base, Base, 1});
    Lines Near = Base;
    for (size_t I = 250; I < Near.size(); I += 500)
        Near[I] += " changed";
    // Five lines gone from side 2: the result keeps side 1's length, so
    // even the largest texts stay within the result limit.
    for (int K = 0; K < 5; ++K)
        Near.erase(Near.begin() + (K + 1) * N / 7);
    Cases.push_back({"near-equal" + Suffix, Base, Near, 1});
}

std::vector<TCase> MakeCases(const std::string& Only) {
    std::vector<TCase> All;
    constexpr int N = 16000;
    AddEqualCases(All, N, "");
    TTextMaker M(1);
    const Lines Base = M.Text(N);

    Lines Fifth = Base;
    for (size_t I = 4; I < Fifth.size(); I += 5)
        Fifth[I] += " changed";
    All.push_back({"every fifth line changed", Base, Fifth, 2});

    // Side 1 loses a block of 15 lines and side 2 gains a block of 20 in
    // every stretch of 400 lines; both stay at 16,000 lines.
    Lines Blocks1, Blocks2;
    for (int S = 0; S < N / 400; ++S) {
        const Lines Part(Base.begin() + S * 400, Base.begin() + (S + 1) * 400);
        for (int I = 0; I < 400; ++I) {
            if (I < 100 || I >= 115)
                Blocks2.push_back(Part[size_t(I)]);
            if (I == 300)
                for (int K = 0; K < 20; ++K)
                    Blocks2.push_back("  inserted line " + std::to_string(S) + "." + std::to_string(K));
            Blocks1.push_back(Part[size_t(I)]);
        }
    }
    Blocks2.resize(Blocks1.size(), "  tail");
    All.push_back({"blocks inserted and deleted", Blocks1, Blocks2, 2});

    TTextMaker Other(2, "w");
    All.push_back({"unrelated texts", Base, Other.Text(N), 2});

    // Every 100th line 100,000 characters long; every fifth long line differs
    // near its end.
    Lines Long1 = Base, Long2 = Base;
    TTextMaker L(3);
    for (size_t I = 50, K = 0; I < Long1.size(); I += 100, ++K) {
        Long1[I] = L.Long(100000);
        Long2[I] = Long1[I];
        if (K % 5 == 0)
            Long2[I][99990] = '#';
    }
    All.push_back({"lines of 100,000 characters", Long1, Long2, 2});

    AddRepetitiveCases(All, N, "");
    AddEqualCases(All, 32500, " 32,500");
    AddRepetitiveCases(All, 32500, " 32,500");

    std::vector<TCase> Cases;
    for (TCase& C : All)
        if (C.Name.find(Only) != std::string::npos)
            Cases.push_back(std::move(C));
    return Cases;
}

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

// Processor time (user and system) of one run of GNU diff on the two files,
// output discarded. posix_spawn shares the address space until the exec, so
// the benchmark's own memory is not marked copy-on-write by starting diff.
double DiffSeconds(const QString& A, const QString& B) {
    const QByteArray PA = A.toLocal8Bit(), PB = B.toLocal8Bit();
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    char* Argv[] = {const_cast<char*>("diff"), const_cast<char*>(PA.constData()),
                    const_cast<char*>(PB.constData()), nullptr};
    pid_t Pid = 0;
    int Status = 0;
    struct rusage Usage = {};
    if (posix_spawn(&Pid, "/usr/bin/diff", &Actions, nullptr, Argv, environ) == 0)
        wait4(Pid, &Status, 0, &Usage);
    posix_spawn_file_actions_destroy(&Actions);
    auto Seconds = [](const timeval& T) { return double(T.tv_sec) + double(T.tv_usec) / 1e6; };
    return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}

double CpuNow() {
    timespec T;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &T);
    return double(T.tv_sec) + double(T.tv_nsec) / 1e9;
}

double Median(std::vector<double> V) {
    std::sort(V.begin(), V.end());
    return V.size() % 2 ? V[V.size() / 2] : (V[V.size() / 2 - 1] + V[V.size() / 2]) / 2;
}

struct TEngineRun {
    double Seconds = 0;
    int64_t Comparisons = 0;
    int Results = 0;
    int Outcome = 0;
    size_t EngineHeap = 0;  // peak growth, less the loaded texts
};

// One run as the viewer makes it after a drop: both files read into memory
// streams by the viewer's loader, attached, aligned. The engine lives for
// the whole case as the viewer's does; attaching the new texts drops
// everything it knew of the old ones.
TEngineRun EngineRun(TTextComparison& E, const QString& A, const QString& B, size_t HeapBeforeEngine) {
    TEngineRun R;
    const size_t Before = HeapNow.load();
    const double T0 = CpuNow();
    int64_t Time1 = 0, Time2 = 0;
    bool Form1 = false, Form2 = false;
    std::unique_ptr<QIODevice> S1 = ReadSideFile(A, Time1, Form1);
    std::unique_ptr<QIODevice> S2 = ReadSideFile(B, Time2, Form2);
    const size_t Loaded = HeapNow.load() - Before;
    HeapPeak = HeapNow.load();
    E.LoadStream1(S1.get());
    E.LoadStream2(S2.get());
    R.Outcome = E.Execute();
    R.Seconds = CpuNow() - T0;
    R.EngineHeap = HeapPeak.load() - HeapBeforeEngine - Loaded;
    R.Comparisons = E.Classifications;
    R.Results = E.Count();
    E.LoadStream1(nullptr);
    E.LoadStream2(nullptr);
    E.Clear();
    return R;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string Only = argc > 1 ? argv[1] : "";
    QTemporaryDir Dir;
    if (!Dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    std::printf("%-40s %6s %9s %9s %6s %5s %11s %7s %9s %9s  %s\n", "case", "lines", "engine ms",
                "diff ms", "ratio", "goal", "comparisons", "results", "engine KB", "texts KB",
                "missed");
    int Missed = 0;
    for (const TCase& C : MakeCases(Only)) {
        const QString A = Dir.filePath("side1.txt"), B = Dir.filePath("side2.txt");
        int64_t Bytes1 = 0, Bytes2 = 0;
        if (!WriteFile(A, C.Text1, Bytes1) || !WriteFile(B, C.Text2, Bytes2)) {
            std::fprintf(stderr, "cannot write the texts\n");
            return 1;
        }
        std::vector<double> Engine, Diff;
        TEngineRun First;
        {
            const size_t HeapBeforeEngine = HeapNow.load();
            HeapPeak = HeapBeforeEngine;
            TTextComparison E;
            for (int I = 0; I < Rounds; ++I) {
                const TEngineRun R = EngineRun(E, A, B, HeapBeforeEngine);
                if (I == 0)
                    First = R;
                First.EngineHeap = std::max(First.EngineHeap, R.EngineHeap);
                Engine.push_back(R.Seconds);
                Diff.push_back(DiffSeconds(A, B));
            }
        }
        const double EngineS = Median(Engine), DiffS = Median(Diff);
        const double Ratio = EngineS / DiffS;
        const int64_t Texts = Bytes1 + Bytes2;
        std::string Flags;
        if (Ratio > C.Goal)
            Flags += C.Goal == 1 ? " over 1x" : " over 2x";
        if (int64_t(First.EngineHeap) >= Texts)
            Flags += " memory";
        if (First.Outcome != 0)
            Flags += " aborted";
        Missed += !Flags.empty();
        std::printf("%-40s %6zu %9.2f %9.2f %6.2f %4.0fx %11lld %7d %9zu %9lld %s\n", C.Name.c_str(),
                    C.Text1.size(), EngineS * 1000, DiffS * 1000, Ratio, C.Goal,
                    static_cast<long long>(First.Comparisons), First.Results, First.EngineHeap / 1024,
                    static_cast<long long>(Texts / 1024), Flags.empty() ? "" : (" <<" + Flags).c_str());
        std::fflush(stdout);
    }
    std::printf("%d case(s) missing a goal\n", Missed);
    return Missed == 0 ? 0 : 2;
}
