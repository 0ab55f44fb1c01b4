// The texts of the alignment benchmark's cases: code-like lines, program
// text and its history, and texts of a handful of repeating lines.
#include "AlignCases.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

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

}  // namespace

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
    // Two distinct lines only: blank lines with a brace every third line on
    // one side, every fourth on the other. No run reaches the larger
    // requirements anywhere, though every two lines one side has follow
    // each other somewhere on the other.
    for (const int Size : {2000, 8000, 24000}) {
        const std::string Suffix = " " + std::to_string(Size / 1000) + ",000";
        All.push_back({"a brace every 3rd and every 4th blank line" + Suffix, 1, [=](Lines& A, Lines& B) {
                           Periods(A, {"", "", "{"}, 0, 0, Size);
                           Periods(B, {"", "", "", "{"}, 0, 0, Size);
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
