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
// Texts whose lines average at least this many bytes (line ends included)
// must keep the engine's heap below their size.
constexpr int64_t OrdinaryLine = 20;
// From this size on. Whatever its length, the reader keeps up to two chunks
// of 200,001 bytes a side in memory (so that going back and forth between
// two chunks never reads again), and a side shorter than a chunk whole: up
// to 800 KB of the two texts are always in the engine's buffers, which
// leaves smaller texts no room for their line tables and results.
constexpr int64_t HeapGoalFrom = 1 << 20;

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

// Program text as a code base holds it: functions of statements in nested
// blocks, comments and blank lines between them. Braces, blank lines and a
// few common statements repeat; most other lines are distinct.
class TCodeMaker {
public:
    explicit TCodeMaker(unsigned Seed) : FRng(Seed) {}

    // A function of about Size lines, ended by a blank line.
    Lines Function(int Size) {
        Lines L;
        if (Next(3) == 0)
            L.push_back("/* " + Word() + " the " + Word() + " of each " + Word() + " */");
        L.push_back("static int " + Word() + "_" + Word() + "_" + std::to_string(FFunctions++) + "(struct " +
                    Word() + " *" + Word() + ", int " + Word() + ")");
        L.push_back("{");
        int Depth = 1;
        while (int(L.size()) < Size || Depth > 1) {
            const unsigned K = Next(20);
            if (K < 2 && Depth < 4) {
                L.push_back(Pad(Depth) + Opener());
                ++Depth;
            } else if (K < 4 && Depth > 1) {
                --Depth;
                L.push_back(Pad(Depth) + (Next(5) == 0 ? "} else {" : "}"));
                if (L.back().back() == '{')
                    ++Depth;
            } else if (K == 4) {
                L.push_back("");
            } else if (K == 5) {
                L.push_back(Pad(Depth) + Common());
            } else {
                L.push_back(Statement(Depth));
            }
        }
        L.push_back("    return " + (Next(2) ? std::string("0") : Word()) + ";");
        L.push_back("}");
        L.push_back("");
        return L;
    }
    Lines File(int N) {
        Lines L;
        while (int(L.size()) < N) {
            const Lines F = Function(8 + int(Next(70)));
            L.insert(L.end(), F.begin(), F.end());
        }
        L.resize(size_t(N));
        return L;
    }
    std::string Statement(int Depth) {
        switch (Next(4)) {
        case 0:
            return Pad(Depth) + Word() + "->" + Word() + " = " + Word() + " + " + std::to_string(Next(64)) + ";";
        case 1:
            return Pad(Depth) + Word() + "_" + Word() + "(" + Word() + ", " + Word() + ");";
        case 2:
            return Pad(Depth) + Word() + " = " + Word() + "[" + Word() + "] " + Op() + " " + Word() + ";";
        default:
            return Pad(Depth) + Word() + " " + Op() + "= " + Word() + "_" + Word() + "(" + Word() + ");";
        }
    }
    unsigned Next(unsigned Range) { return FRng() % Range; }

private:
    std::string Word() {
        static const char* const Words[] = {
            "count", "index", "buffer", "len",   "node",  "next",   "value", "result", "flags", "state",
            "offset", "size", "item",   "list",  "entry", "key",    "data",  "name",   "pos",   "err",
            "table", "row",   "column", "width", "limit", "cursor", "head",  "tail",   "page",  "block"};
        return Words[Next(sizeof Words / sizeof *Words)];
    }
    std::string Op() { return std::string(1, "+-*|&^"[Next(6)]); }
    std::string Opener() {
        switch (Next(3)) {
        case 0:
            return "if (" + Word() + " != " + Word() + ") {";
        case 1:
            return "for (" + Word() + " = 0; " + Word() + " < " + Word() + "; ++" + Word() + ") {";
        default:
            return "while (" + Word() + "->" + Word() + ") {";
        }
    }
    std::string Common() {
        static const char* const Common[] = {"break;", "continue;", "return 0;", "return -1;", "i++;", "goto out;"};
        return Common[Next(sizeof Common / sizeof *Common)];
    }
    static std::string Pad(int Depth) { return std::string(size_t(4 * Depth), ' '); }
    std::mt19937 FRng;
    int FFunctions = 0;
};

// Text after Commits commits of development: each adds a few functions,
// changes, inserts and deletes lines in some thirty places, and now and
// then moves a function elsewhere.
Lines History(Lines L, unsigned Seed, int Commits) {
    TCodeMaker M(Seed);
    // The line after a function's end: where functions go and come from.
    auto Boundary = [&](size_t From) {
        size_t I = From;
        while (I < L.size() && !(L[I].empty() && I > 0 && L[I - 1] == "}"))
            ++I;
        return std::min(I + 1, L.size());
    };
    for (int C = 0; C < Commits; ++C) {
        for (unsigned F = 3 + M.Next(6); F > 0; --F) {
            const Lines New = M.Function(20 + int(M.Next(120)));
            L.insert(L.begin() + std::ptrdiff_t(Boundary(M.Next(unsigned(L.size())))), New.begin(), New.end());
        }
        for (unsigned H = 20 + M.Next(20); H > 0; --H) {
            const size_t At = M.Next(unsigned(L.size()));
            const unsigned Op = M.Next(3);
            if (Op == 0) {
                for (size_t I = At, N = 1 + M.Next(3); I < L.size() && N > 0; ++I, --N)
                    if (L[I].size() > 8)
                        L[I] = M.Statement(int(L[I].find_first_not_of(' ') / 4));
            } else if (Op == 1) {
                for (unsigned N = 1 + M.Next(8); N > 0; --N)
                    L.insert(L.begin() + std::ptrdiff_t(At), M.Statement(1 + int(M.Next(2))));
            } else {
                L.erase(L.begin() + std::ptrdiff_t(At), L.begin() + std::ptrdiff_t(std::min(L.size(), At + 1 + M.Next(6))));
            }
        }
        if (M.Next(3) == 0) {
            const size_t From = Boundary(M.Next(unsigned(L.size())));
            const size_t To = Boundary(From);
            const Lines Moved(L.begin() + std::ptrdiff_t(From), L.begin() + std::ptrdiff_t(To));
            L.erase(L.begin() + std::ptrdiff_t(From), L.begin() + std::ptrdiff_t(To));
            const size_t At = Boundary(M.Next(unsigned(L.size())));
            L.insert(L.begin() + std::ptrdiff_t(At), Moved.begin(), Moved.end());
        }
    }
    return L;
}

struct TCase {
    std::string Name;
    double Goal;  // most the engine may take, in multiples of diff's time
    std::function<void(Lines&, Lines&)> Make;
    bool ReachesLimit = false;  // the run ends at the result limit
    std::string Rules = "";  // the engine's rules string; empty for the defaults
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
    All.push_back({"unrelated texts", 1, [](Lines& A, Lines& B) {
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
    All.push_back({"unrelated texts 8,000", 1, [](Lines& A, Lines& B) {
                       A = TTextMaker(1).Text(8000);
                       B = TTextMaker(2, "w").Text(8000);
                   }});
    All.push_back({"unrelated texts 2,000", 1, [](Lines& A, Lines& B) {
                       A = TTextMaker(1).Text(2000);
                       B = TTextMaker(2, "w").Text(2000);
                   }});
    // Aligned, these two would need more result lines than the limit: the
    // run stops at the limit with its warning, as the viewer's does.
    All.push_back({"unrelated texts 32,000", 1, [](Lines& A, Lines& B) {
                       A = TTextMaker(1).Text(32000);
                       B = TTextMaker(2, "w").Text(32000);
                   }, true});
    // Program text and the same after one and after ten commits.
    All.push_back({"real code, one commit", 1, [](Lines& A, Lines& B) {
                       A = TCodeMaker(31).File(21500);
                       B = History(A, 32, 1);
                   }});
    All.push_back({"real code, ten commits", 1, [](Lines& A, Lines& B) {
                       A = TCodeMaker(31).File(21500);
                       B = History(A, 33, 10);
                   }});
    All.push_back({"identical real code", 1, [](Lines& A, Lines& B) {
                       A = TCodeMaker(31).File(21500);
                       B = A;
                   }});
    // 24,000 lines of program text with a large block moved: 6,000 lines
    // down past 9,000 others, or 3,000 lines up by 15,000.
    auto Moved = [](Lines& A, Lines& B, size_t From, size_t To, size_t At) {
        A = TCodeMaker(34).File(24000);
        B = A;
        const Lines Block(B.begin() + std::ptrdiff_t(From), B.begin() + std::ptrdiff_t(To));
        B.erase(B.begin() + std::ptrdiff_t(From), B.begin() + std::ptrdiff_t(To));
        B.insert(B.begin() + std::ptrdiff_t(At), Block.begin(), Block.end());
    };
    All.push_back({"large block moved down", 1, [=](Lines& A, Lines& B) { Moved(A, B, 3000, 9000, 12000); }});
    All.push_back({"large block moved up", 1, [=](Lines& A, Lines& B) { Moved(A, B, 18000, 21000, 3000); }});
    // Blank lines and braces in a period of its own on each side.
    auto Periods = [](Lines& L, const Lines& Period, int Every, unsigned Seed, int Size = 16000) {
        TTextMaker M(Seed);
        for (int I = 0; I < Size; ++I)
            L.push_back(Every > 0 && I % Every == Every / 2 ? M.Statement() : Period[size_t(I) % Period.size()]);
    };
    All.push_back({"blank and brace periods 7 and 5", 1, [=](Lines& A, Lines& B) {
                       Periods(A, {"{", "", "}", "", "END;", "BEGIN", ""}, 97, 15);
                       Periods(B, {"{", "", "}", "", "END;"}, 89, 15);
                   }});
    All.push_back({"blank and brace periods 7 and 6", 1, [=](Lines& A, Lines& B) {
                       Periods(A, {"{", "", "}", "", "END;", "BEGIN", ""}, 97, 15);
                       Periods(B, {"{", "", "}", "", "BEGIN", ""}, 97, 15);
                   }});
    All.push_back({"blank and brace periods 3 and 4", 1, [=](Lines& A, Lines& B) {
                       Periods(A, {"{", "", "}"}, 0, 0);
                       Periods(B, {"", "{", "}", ""}, 0, 0);
                   }});
    All.push_back({"blank and brace periods 6 and 9", 1, [=](Lines& A, Lines& B) {
                       Periods(A, {"", "BEGIN", "", "", "END;", "}"}, 0, 0);
                       Periods(B, {"", "{", "", "BEGIN", "", "}", "", "END;", ""}, 200, 16);
                   }});
    // The same statements on both sides, with a blank or brace line after
    // every few: after a period of its own on each side.
    auto Between = [](Lines& L, int Every, const Lines& Separators, int Size = 16000) {
        TTextMaker M(41);
        for (int I = 0; int(L.size()) < Size; ++I)
            L.push_back(I % Every == Every - 1 ? Separators[size_t(I / Every) % Separators.size()] : M.Statement());
    };
    All.push_back({"blank lines every 7 and every 5 lines", 1, [=](Lines& A, Lines& B) {
                       Between(A, 7, {""});
                       Between(B, 5, {""});
                   }});
    All.push_back({"braces every 3 and every 4 lines", 1, [=](Lines& A, Lines& B) {
                       Between(A, 3, {"{", "", "}"});
                       Between(B, 4, {"{", "}", ""});
                   }});
    // Two unrelated program texts, every column compared and only columns
    // 1 to 80, as fixed-format sources are compared: the range must cost
    // about what the whole lines do.
    auto UnrelatedCode = [](Lines& A, Lines& B) {
        A = TCodeMaker(51).File(6000);
        B = TCodeMaker(52).File(6000);
    };
    All.push_back({"unrelated code 6,000", 2, UnrelatedCode});
    All.push_back({.Name = "unrelated code 6,000, columns 1-80", .Goal = 2, .Make = UnrelatedCode, .Rules = "c500001"});
    // The same periods in small and middling texts, where a run's fixed
    // costs weigh most.
    for (const int Size : {2000, 8000}) {
        const std::string Suffix = " " + std::to_string(Size / 1000) + ",000";
        All.push_back({"blank and brace periods 7 and 5" + Suffix, 1, [=](Lines& A, Lines& B) {
                           Periods(A, {"{", "", "}", "", "END;", "BEGIN", ""}, 97, 15, Size);
                           Periods(B, {"{", "", "}", "", "END;"}, 89, 15, Size);
                       }});
        All.push_back({"blank lines every 7 and every 5 lines" + Suffix, 1, [=](Lines& A, Lines& B) {
                           Between(A, 7, {""}, Size);
                           Between(B, 5, {""}, Size);
                       }});
    }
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
