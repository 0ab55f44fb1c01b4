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
// changed, one deleted and (Insert) one replaced by two, with lines the maker
// gives. Without insertions the result has no more lines than side 1.
Lines Edited(const Lines& A, unsigned Seed, unsigned Per, bool Insert, const std::function<std::string()>& NewLine) {
    std::mt19937 Rng(Seed);
    Lines B;
    for (const std::string& L : A) {
        const unsigned Op = Rng() % Per;
        if (Op == 0) {
            B.push_back(NewLine());
        } else if (Op == 1) {
            continue;
        } else if (Op == 2 && Insert) {
            B.push_back(NewLine());
            B.push_back(L);
        } else {
            B.push_back(L);
        }
    }
    return B;
}

struct TCase {
    std::string Name;
    double Goal;  // most the engine may take, in multiples of diff's time
    std::function<void(Lines&, Lines&)> Make;
};

// Identical and near-equal texts of N lines. Near-equal: one line in 500
// changed and five lines gone from side 2 (the result keeps side 1's
// length, so even the largest texts stay within the result limit).
void AddEqualCases(std::vector<TCase>& Cases, int N, const std::string& Suffix) {
    Cases.push_back({"identical" + Suffix, 1, [N](Lines& A, Lines& B) {
                         A = TTextMaker(1).Text(N);
                         B = A;
                     }});
    Cases.push_back({"near-equal" + Suffix, 1, [N](Lines& A, Lines& B) {
                         A = TTextMaker(1).Text(N);
                         B = A;
                         for (size_t I = 250; I < B.size(); I += 500)
                             B[I] += " changed";
                         for (int K = 0; K < 5; ++K)
                             B.erase(B.begin() + (K + 1) * N / 7);
                     }});
}

// Texts made of a handful of short lines. With Fit, side 2 gets no
// insertions and no case whose result outgrows the result limit is made.
void AddRepetitiveCases(std::vector<TCase>& Cases, int N, const std::string& Suffix, bool Fit) {
    const bool Insert = !Fit;
    // Code with runs of 1 to 40 blank lines between its statements.
    Cases.push_back({"runs of blank lines" + Suffix, 2, [=](Lines& A, Lines& B) {
                         TTextMaker M(11);
                         while (int(A.size()) < N) {
                             A.push_back(M.Statement());
                             for (unsigned K = 1 + M.Next(40); K > 0 && int(A.size()) < N; --K)
                                 A.push_back("");
                         }
                         B = Edited(A, 5, 40, Insert, [] { return std::string(); });
                     }});
    // Runs of 10 to 19 blank lines between statements, the statements of
    // side 2 all other ones: runs of blank lines line up but weigh too
    // little to make a run.
    auto Gaps = [N](Lines& A, Lines& B, TTextMaker& Other) {
        TTextMaker M(12);
        while (int(A.size()) < N) {
            A.push_back(M.Statement());
            B.push_back(Other.Statement());
            for (unsigned K = 10 + M.Next(10); K > 0 && int(A.size()) < N; --K) {
                A.push_back("");
                B.push_back("");
            }
        }
    };
    Cases.push_back({"blank runs between unrelated lines" + Suffix, 2, [=](Lines& A, Lines& B) {
                         TTextMaker Other(13, "w");
                         Gaps(A, B, Other);
                     }});
    // The same with only one statement in eight changed.
    Cases.push_back({"blank runs, statements changed" + Suffix, 2, [=](Lines& A, Lines& B) {
                         TTextMaker Other(13, "w");
                         Gaps(A, B, Other);
                         B = A;
                         for (size_t I = 0, K = 0; I < B.size(); ++I)
                             if (!B[I].empty() && ++K % 8 == 0)
                                 B[I] = Other.Statement();
                     }});
    // Long runs of blank lines broken every few lines by a line of a small
    // vocabulary.
    Cases.push_back({"long runs broken every few lines" + Suffix, 2, [=](Lines& A, Lines& B) {
                         const Lines Breakers = {"BEGIN", "END;", "  NULL;", "}", "{"};
                         TTextMaker M(14);
                         while (int(A.size()) < N) {
                             for (unsigned K = 3 + M.Next(5); K > 0; --K)
                                 A.push_back("");
                             A.push_back(Breakers[M.Next(unsigned(Breakers.size()))]);
                         }
                         A.resize(size_t(N));
                         B = Edited(A, 6, 25, Insert, [&] { return Breakers[M.Next(unsigned(Breakers.size()))]; });
                     }});
    // Blank lines and braces in a fixed period, a statement now and then.
    const Lines Period = {"{", "", "}", "", "END;", "BEGIN", ""};
    auto Periodic = [=](Lines& A) {
        TTextMaker M(15);
        for (int I = 0; I < N; ++I)
            A.push_back(I % 97 == 50 ? M.Statement() : Period[size_t(I) % Period.size()]);
    };
    Cases.push_back({"blank and brace period" + Suffix, 2, [=](Lines& A, Lines& B) {
                         Periodic(A);
                         TTextMaker M(16);
                         B = Edited(A, 7, 60, Insert, [&] { return Period[M.Next(unsigned(Period.size()))]; });
                     }});
    // The same period, side 2 a line out of step every 300 lines.
    Cases.push_back({"period out of step" + Suffix, 2, [=](Lines& A, Lines& B) {
                         Periodic(A);
                         for (int I = 0; I < N; ++I)
                             if (I % 300 != 299)
                                 B.push_back(A[size_t(I)]);
                     }});
    // Lines drawn at random from four, and from eight (blank lines, which
    // weigh half, among them).
    auto Shuffled = [N](const Lines& Vocabulary, unsigned Seed) {
        TTextMaker M(Seed);
        Lines L;
        for (int I = 0; I < N; ++I)
            L.push_back(Vocabulary[M.Next(unsigned(Vocabulary.size()))]);
        return L;
    };
    const Lines Four = {"", "{", "}", "END;"};
    const Lines Eight = {"", "", "BEGIN", "END;", "  NULL;", "  RETURN;", "}", "{"};
    Cases.push_back({"shuffled vocabulary of four" + Suffix, 2, [=](Lines& A, Lines& B) {
                         A = Shuffled(Four, 17);
                         TTextMaker M(18);
                         B = Edited(A, 8, 10, Insert, [&] { return Four[M.Next(4)]; });
                     }});
    if (!Fit)
        Cases.push_back({"unrelated shuffles of four" + Suffix, 2, [=](Lines& A, Lines& B) {
                             A = Shuffled(Four, 17);
                             B = Shuffled(Four, 19);
                         }});
    Cases.push_back({"shuffled vocabulary of eight" + Suffix, 2, [=](Lines& A, Lines& B) {
                         A = Shuffled(Eight, 20);
                         TTextMaker M(21);
                         B = Edited(A, 9, 30, Insert, [&] { return Eight[M.Next(8)]; });
                     }});
}

// Every case; an argument picks those whose name contains it.
std::vector<TCase> MakeCases(const std::string& Only) {
    std::vector<TCase> All;
    constexpr int N = 16000;
    AddEqualCases(All, N, "");
    All.push_back({"every fifth line changed", 2, [](Lines& A, Lines& B) {
                       A = TTextMaker(1).Text(N);
                       B = A;
                       for (size_t I = 4; I < B.size(); I += 5)
                           B[I] += " changed";
                   }});
    // Side 1 loses a block of 15 lines and side 2 gains a block of 20 in
    // every stretch of 400 lines; both stay at 16,000 lines.
    All.push_back({"blocks inserted and deleted", 2, [](Lines& A, Lines& B) {
                       const Lines Base = TTextMaker(1).Text(N);
                       for (int S = 0; S < N / 400; ++S) {
                           for (int I = 0; I < 400; ++I) {
                               const std::string& Line = Base[size_t(S * 400 + I)];
                               if (I < 100 || I >= 115)
                                   B.push_back(Line);
                               if (I == 300)
                                   for (int K = 0; K < 20; ++K)
                                       B.push_back("  inserted line " + std::to_string(S) + "." + std::to_string(K));
                               A.push_back(Line);
                           }
                       }
                       B.resize(A.size(), "  tail");
                   }});
    All.push_back({"unrelated texts", 2, [](Lines& A, Lines& B) {
                       A = TTextMaker(1).Text(N);
                       B = TTextMaker(2, "w").Text(N);
                   }});
    // Every 100th line 100,000 characters long; every fifth long line differs
    // near its end.
    All.push_back({"lines of 100,000 characters", 2, [](Lines& A, Lines& B) {
                       A = TTextMaker(1).Text(N);
                       B = A;
                       TTextMaker L(3);
                       for (size_t I = 50, K = 0; I < A.size(); I += 100, ++K) {
                           A[I] = L.Long(100000);
                           B[I] = A[I];
                           if (K % 5 == 0)
                               B[I][99990] = '#';
                       }
                   }});
    AddRepetitiveCases(All, N, "", false);
    AddEqualCases(All, 32500, " 32,500");
    AddRepetitiveCases(All, 31000, " 31,000", true);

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
    // The viewer always has a progress handler: the engine reports as it
    // would to it (the handler itself, which lets the window repaint, is
    // left out).
    int64_t Reports = 0;
    E.OnProgress = [&Reports](TTextComparison*, int, int, int, int, int, int, int, bool&) { ++Reports; };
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
        Lines Text1, Text2;
        C.Make(Text1, Text2);
        if (!WriteFile(A, Text1, Bytes1) || !WriteFile(B, Text2, Bytes2)) {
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
                    Text1.size(), EngineS * 1000, DiffS * 1000, Ratio, C.Goal,
                    static_cast<long long>(First.Comparisons), First.Results, First.EngineHeap / 1024,
                    static_cast<long long>(Texts / 1024), Flags.empty() ? "" : (" <<" + Flags).c_str());
        std::fflush(stdout);
    }
    std::printf("%d case(s) missing a goal\n", Missed);
    return Missed == 0 ? 0 : 2;
}
