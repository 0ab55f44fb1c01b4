// The ways the engine goes around work the results do not need: a prefix
// of lines both texts share, taken whole without indexing it; lines told the
// same from their streams' bytes in memory; tries found from the few lines
// that can start a run. With them, the results, every progress report (its
// figures, the ticks between reports, aborts at any report, with and without
// the passed-over stretches making one report each), the line limit, the
// longest line and a manual link back into the shared lines come out as the
// engine's own search gives them without them, call for call, and as the
// plain search of a descendant gives them.
#include "LineKeys.h"
#include "engine_util.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <random>

namespace {

using Lines = std::vector<std::string>;
using TCall = std::array<int, 7>;

// A descendant classifies every pair it tries: the search as it is defined.
class TPlainEngine : public TTextComparison {};

}  // namespace

// The engine's own search without its shortcuts.
struct TShortcutSwitch {
    static void Off(TTextComparison& E) { E.FShortcuts = false; }
    // What the diagonal search holds a run from each side-1 line on can
    // weigh at most, from the first line indexed (From) on; none before a
    // search has got past its first fronts.
    static std::vector<int> Potentials1(const TTextComparison& E, int& From) {
        std::vector<int> P;
        From = E.FIndex1 ? E.FIndex1->From : 0;
        if (E.FDiagonalsMade)
            for (int L = From; L < E.FIndex1->Count; ++L)
                P.push_back(E.FIndex1->Potential[size_t(L)]);
        return P;
    }
};

namespace {

struct TRun {
    int Result = 0;
    std::vector<TResultRow> Rows;
    std::vector<TCall> Calls;
    std::array<int, 6> State{};  // search lines, last lines, ticks, longest line
    size_t Messages = 0;  // of the run itself
    int Linked = 0;  // the manual link's result
    std::vector<TResultRow> LinkedRows;
    std::vector<TCall> LinkedCalls;
    bool operator==(const TRun&) const = default;
};

struct TSetup {
    std::string Rules;
    int Interval = 7;
    bool Coalesce = false;
    bool Handler = true;
    int AbortAt = 0;  // the call that aborts, 0 for none
    int MaxLines = 32500;
    int Link1 = -1, Link2 = -1;  // the lines a manual link ties, after the run
};

TRun RunEngine(TTextComparison& E, const std::string& T1, const std::string& T2, const TSetup& S) {
    TMessageRecorder Ui;
    TTextStream S1(T1), S2(T2);
    E.Rules->LoadFromString(S.Rules);
    E.LoadStream1(S1.Device());
    E.LoadStream2(S2.Device());
    E.ProgressInterval = S.Interval;
    E.CoalesceSkippedProgress = S.Coalesce;
    E.MaxLines = S.MaxLines;
    TRun R;
    std::vector<TCall>* Calls = &R.Calls;
    int Made = 0;
    if (S.Handler)
        E.OnProgress = [&](TTextComparison*, int C1, int C2, int L1, int L2, int Sl1, int Sl2, int Need,
                           bool& Abort) {
            Calls->push_back({C1, C2, L1, L2, Sl1, Sl2, Need});
            if (++Made == S.AbortAt)
                Abort = true;
        };
    R.Result = E.Execute();
    R.Rows = ResultRows(E);
    R.State = {E.SearchLine1, E.SearchLine2, E.LastLine1, E.LastLine2, E.ProgressTicks, E.MaxLineLength};
    R.Messages = Ui.Messages.size();
    // The longest line is that of the lines placed.
    int Longest = 0;
    for (int I = 0; I < E.Count(); ++I)
        for (const char* P : {E.LineText1(I), E.LineText2(I)})
            if (P)
                Longest = std::max(Longest, int(std::strlen(P)));
    if (Ui.Messages.empty())
        EXPECT_EQ(E.MaxLineLength, Longest);
    else
        EXPECT_GE(E.MaxLineLength, Longest);
    // A manual link of the side-1 line Link1 to the side-2 line Link2,
    // found in the results, re-aligns through the search again.
    int I1 = -1, I2 = -1;
    for (int I = 0; I < E.Count(); ++I) {
        if (E.LineNumber1(I) == S.Link1 + 1)
            I1 = I;
        if (E.LineNumber2(I) == S.Link2 + 1)
            I2 = I;
    }
    if (R.Result == 0 && S.Link1 >= 0 && S.Link2 >= 0 && I1 >= 0 && I2 >= 0) {
        Calls = &R.LinkedCalls;
        Made = 0;
        R.Linked = E.AlignManually(I1, I2) + 10;
        R.LinkedRows = ResultRows(E);
    }
    return R;
}

// Lines of a small vocabulary with blank lines among them (weighing half)
// and words the weights pick out, so that a shared prefix weighs more or
// less than the first run needs.
class TTexts {
public:
    explicit TTexts(unsigned Seed) : FRng(Seed) {}
    int Pick(int N) { return int(FRng() % unsigned(N)); }
    std::string Line() {
        // Among them lines that key alike but do not match (literals in
        // another letter case) or weigh less than their key lets expect
        // (white space alone).
        static const char* const Words[] = {"", "", "", "{", "}", "END;", "BEGIN", "  x := 1;", "y", "end;",
                                            "\tEND;", "  ", "x := 'a';", "x := 'A';",
                                            // white space at either end, more than a word's worth
                                            "                   x := 1;", "x := 1; \t                  ",
                                            "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tEND;\t",
                                            // alike up to their tab, which a tab stop may make as
                                            // wide as a line's columns can count
                                            "x\ty", "x\tz"};
        constexpr int Kinds = int(sizeof Words / sizeof *Words);
        const int K = Pick(Kinds + 6);
        if (K < Kinds)
            return Words[K];
        if (K == Kinds)  // a NUL, which each side reads as its first line-end character
            return std::string("n -- \0 ", 7) + std::to_string(Pick(3));
        return "line " + std::to_string(Pick(40));
    }
    Lines Text(int N) {
        Lines L;
        for (int I = 0; I < N; ++I)
            L.push_back(Line());
        return L;
    }

private:
    std::mt19937 FRng;
};

std::string Join(const Lines& L, const char* End) {
    std::string S;
    for (const std::string& Line : L)
        S += Line + End;
    return S;
}

TEST(EngineShortcuts, SameResultsAndProgressAsWithoutThem) {
    const std::vector<std::string> RuleSets = {
        "",          "s1F40500",     "s1F40100",         "s1F40A00;l3",  "s1F40A00;l1", "s1F40A01",
        "s1F40A02",  "s50300;m1F",   "s1F40A00;w14/END", "s1F40A00;w0/END", "s1F40A00;w1/y",
        "s1F40A00;c3", "s1F40A00;wFFFFFFFE/}", "s1F41400", "s0A00",  "s1F40A00;m400E/2D2D", "s30200", "s1F40200;m10E", "s1F40300;m10F",
        "t7FFFFFFF;s1F40A00;c3"};
    TTexts M(2024);
    int Compared = 0, Linked = 0, Aborted = 0;
    for (int Round = 0; Round < 600; ++Round) {
        // A shared prefix of 0 to 60 lines, then texts of their own: edited
        // copies of each other, unrelated, one ending with the prefix, both
        // ending with it, the next line differing only in letter case, or
        // lines of their own with a few shared ones among them, so that few
        // lines can start a run.
        const Lines Shared = M.Text(M.Pick(61));
        Lines A = Shared, B = Shared;
        const Lines Rest = M.Text(M.Pick(40));
        switch (M.Pick(8)) {
        case 0:
            break;
        case 1:
            A.insert(A.end(), Rest.begin(), Rest.end());
            break;
        case 2: {
            A.insert(A.end(), Rest.begin(), Rest.end());
            const Lines Other = M.Text(M.Pick(40));
            B.insert(B.end(), Other.begin(), Other.end());
            break;
        }
        case 3:
            A.push_back("Line 7");
            B.push_back("line 7");
            [[fallthrough]];
        case 4:
        case 5:
            A.insert(A.end(), Rest.begin(), Rest.end());
            for (const std::string& L : Rest)
                if (M.Pick(6) != 0)
                    B.push_back(M.Pick(8) == 0 ? M.Line() : L);
            break;
        default:
            for (int N = 100 + M.Pick(300); N > 0; --N) {
                A.push_back(M.Pick(6) == 0 ? M.Line() : "a" + std::to_string(A.size()));
                B.push_back(M.Pick(6) == 0 ? M.Line() : "b" + std::to_string(B.size()));
            }
        }
        if (M.Pick(2))
            std::swap(A, B);
        const std::string T1 = Join(A, "\r\n"), T2 = Join(B, M.Pick(3) == 0 ? "\n" : "\r\n");
        TSetup S;
        S.Rules = RuleSets[size_t(Round) % RuleSets.size()];
        S.Interval = std::array{1, 3, 7, 128}[size_t(M.Pick(4))];
        S.Coalesce = M.Pick(2) == 0;
        S.Handler = M.Pick(8) != 0;
        S.MaxLines = M.Pick(6) == 0 ? 1 + M.Pick(int(Shared.size()) + 5) : 32500;
        S.Link1 = M.Pick(int(A.size()) + 1);
        S.Link2 = M.Pick(int(B.size()) + 1);
        const std::string Where = "round " + std::to_string(Round) + " rules " + S.Rules + " shared " +
                                  std::to_string(Shared.size()) + " interval " + std::to_string(S.Interval) +
                                  (S.Coalesce ? " coalesced" : "");
        TTextComparison Fast, Own;
        TShortcutSwitch::Off(Own);
        const TRun F = RunEngine(Fast, T1, T2, S);
        ASSERT_EQ(F, RunEngine(Own, T1, T2, S)) << Where;
        ASSERT_LE(Fast.Classifications, Own.Classifications) << Where;
        if (!S.Coalesce) {
            TPlainEngine Plain;
            ASSERT_EQ(F, RunEngine(Plain, T1, T2, S)) << Where;
        }
        ++Compared;
        Linked += F.Linked != 0;
        // An abort at any call acts as it does without the shortcuts.
        if (!S.Handler || F.Calls.empty() || M.Pick(2) != 0)
            continue;
        S.AbortAt = 1 + M.Pick(int(F.Calls.size()));
        TTextComparison Fast2, Own2;
        TShortcutSwitch::Off(Own2);
        const TRun FA = RunEngine(Fast2, T1, T2, S);
        ASSERT_EQ(FA.Result, -1) << Where << " abort " << S.AbortAt;
        ASSERT_EQ(FA, RunEngine(Own2, T1, T2, S)) << Where << " abort " << S.AbortAt;
        if (!S.Coalesce) {
            TPlainEngine Plain2;
            ASSERT_EQ(FA, RunEngine(Plain2, T1, T2, S)) << Where << " abort " << S.AbortAt;
        }
        ++Aborted;
    }
    EXPECT_EQ(Compared, 600);
    EXPECT_GT(Linked, 250);
    EXPECT_GT(Aborted, 200);
}

// Few lines that can start a run, in a stretch that keys alike on both
// sides but holds a pair that does not match (a literal in another letter
// case) a few pairs after its start: the tries that fail there rule out
// those after them on their diagonal up to that pair, as the walk of the
// diagonal does; and the tries found past it are made as it makes them.
TEST(EngineShortcuts, TriesAfterAFailedTryAsWithoutThem) {
    for (const int Bad : {1, 4, 9}) {
        Lines A, B;
        for (int I = 0; I < 150; ++I) {
            A.push_back("a" + std::to_string(I));
            B.push_back("b" + std::to_string(I));
        }
        for (int I = 0; I < 30; ++I) {
            A.push_back("k" + std::to_string(I) + " := 'x';");
            B.push_back("k" + std::to_string(I) + (I == Bad ? " := 'X';" : " := 'x';"));
        }
        for (int I = 0; I < 150; ++I) {
            A.push_back("c" + std::to_string(I));
            B.push_back("d" + std::to_string(I));
        }
        const std::string T1 = Join(A, "\r\n"), T2 = Join(B, "\r\n");
        for (const int Interval : {2, 7})
            for (const bool Coalesce : {false, true}) {
                TSetup S;
                S.Rules = "s1F40A00;m10E";  // literals in apostrophes, compared exactly
                S.Interval = Interval;
                S.Coalesce = Coalesce;
                TTextComparison Fast, Own;
                TShortcutSwitch::Off(Own);
                const TRun F = RunEngine(Fast, T1, T2, S);
                ASSERT_EQ(F, RunEngine(Own, T1, T2, S)) << Bad << " " << Interval << " " << Coalesce;
                for (size_t K = 0; K < F.Calls.size(); K += 1 + F.Calls.size() / 6) {
                    S.AbortAt = int(K) + 1;
                    TTextComparison Fast2, Own2;
                    TShortcutSwitch::Off(Own2);
                    ASSERT_EQ(RunEngine(Fast2, T1, T2, S), RunEngine(Own2, T1, T2, S))
                        << Bad << " " << Interval << " " << Coalesce << " abort " << K;
                }
            }
    }
}

// Long texts of lines each has once, most of them on both sides (so that
// runs hold anchors), edited and with a block moved past the tolerance, and
// a few clusters of brace and blank lines (lines both have many of, which
// carry runs without an anchor) here and there: the search passes over the
// blocks where no run can start on a diagonal, and makes the tries of the
// clusters where it must.
TEST(EngineShortcuts, LongTextsWithFewClustersOfCommonLinesAsWithoutThem) {
    std::mt19937 Rng(31);
    auto Pick = [&](int N) { return int(Rng() % unsigned(N)); };
    for (int Round = 0; Round < 6; ++Round) {
        Lines A;
        for (int I = 0; int(A.size()) < 2000; ++I) {
            if (Pick(300) == 0)
                for (int K = 6 + Pick(8); K > 0; --K)
                    A.push_back(Pick(4) ? "}" : "");
            A.push_back("s" + std::to_string(I) + " := " + std::to_string(Pick(1000)) + ";");
        }
        Lines B;
        for (const std::string& L : A) {
            const int Op = Pick(60);
            if (Op == 0)
                continue;
            if (Op == 1)
                B.push_back("new " + std::to_string(B.size()));
            if (Op == 2 && Pick(3) == 0)
                for (int K = 6 + Pick(8); K > 0; --K)
                    B.push_back("}");
            B.push_back(Op == 3 ? "changed " + std::to_string(B.size()) : L);
        }
        const int From = 200 + Pick(400), Size = 150 + Pick(150);
        const Lines Moved(B.begin() + From, B.begin() + From + Size);
        B.erase(B.begin() + From, B.begin() + From + Size);
        B.insert(B.begin() + std::min<int>(int(B.size()), From + 700 + Pick(300)), Moved.begin(), Moved.end());
        const std::string T1 = Join(A, "\r\n"), T2 = Join(B, "\r\n");
        for (const char* Rules : {"s1F40300", "s1F40500", "s1F40A00", "sC80500", "s1900A00"}) {
            TSetup S;
            S.Rules = Rules;
            S.Interval = Round % 2 ? 7 : 128;
            S.Coalesce = Round % 4 < 2;
            TTextComparison Fast, Own;
            TShortcutSwitch::Off(Own);
            const TRun F = RunEngine(Fast, T1, T2, S);
            ASSERT_EQ(F, RunEngine(Own, T1, T2, S)) << Round << " " << Rules;
            S.AbortAt = 1 + Pick(int(F.Calls.size()));
            TTextComparison Fast2, Own2;
            TShortcutSwitch::Off(Own2);
            ASSERT_EQ(RunEngine(Fast2, T1, T2, S), RunEngine(Own2, T1, T2, S)) << Round << " " << Rules << " abort";
        }
    }
}

// Between two long stretches both texts have, lines of their own with a
// cluster of brace lines on each side, on a diagonal where no line either
// text has once lies: the cluster's run comes before the second stretch's,
// and the search makes its try there.
TEST(EngineShortcuts, RunOfCommonLinesAwayFromAnyAnchorAsWithoutThem) {
    Lines Shared1, Shared2;
    for (int I = 0; I < 700; ++I) {
        Shared1.push_back("first " + std::to_string(I) + ";");
        Shared2.push_back("second " + std::to_string(I) + ";");
    }
    for (const int Gap1 : {20, 30, 45})
        for (const int Gap2 : {40, 55})
            for (const int Braces : {5, 10, 12}) {
                auto Text = [&](const std::string& Own, int Gap) {
                    Lines L = Shared1;
                    for (int I = 0; I < Gap; ++I)
                        L.push_back(Own + std::to_string(I));
                    L.insert(L.end(), size_t(Braces), "}");
                    for (int I = 0; I < 70 - Gap; ++I)
                        L.push_back(Own + "after " + std::to_string(I));
                    L.insert(L.end(), Shared2.begin(), Shared2.end());
                    return L;
                };
                const std::string T1 = Join(Text("a", Gap1), "\r\n"), T2 = Join(Text("b", Gap2), "\r\n");
                for (const char* Rules : {"", "s1F40500"}) {
                    TSetup S;
                    S.Rules = Rules;
                    TTextComparison Fast, Own;
                    TShortcutSwitch::Off(Own);
                    ASSERT_EQ(RunEngine(Fast, T1, T2, S), RunEngine(Own, T1, T2, S))
                        << Gap1 << " " << Gap2 << " " << Braces << " " << Rules;
                }
            }
}

// A stream whose reads are not the bytes it holds: lines are then compared
// as they are read.
class TUpperBuffer : public QBuffer {
protected:
    qint64 readData(char* Data, qint64 Max) override {
        const qint64 N = QBuffer::readData(Data, Max);
        for (qint64 I = 0; I < N; ++I)
            Data[I] = char(std::toupper(static_cast<unsigned char>(Data[I])));
        return N;
    }
};

TEST(EngineShortcuts, StreamsReadOtherwiseThanTheyHoldAreComparedAsRead) {
    TTexts M(11);
    for (int Round = 0; Round < 40; ++Round) {
        // The same bytes held, side 2's read in upper case, where letter
        // case makes lines differ.
        const Lines A = M.Text(80 + M.Pick(80));
        Lines B;
        for (const std::string& L : A)
            B.push_back(M.Pick(5) == 0 ? M.Line() : L);
        const std::string T1 = Join(A, "\r\n"), T2 = Join(B, "\r\n");
        auto Rows = [&](TTextComparison& E) {
            QByteArray D1(T1.data(), qsizetype(T1.size())), D2(T2.data(), qsizetype(T2.size()));
            QBuffer S1;
            TUpperBuffer S2;
            S1.setBuffer(&D1);
            S2.setBuffer(&D2);
            S1.open(QIODevice::ReadOnly);
            S2.open(QIODevice::ReadOnly);
            E.Rules->LoadFromString(Round % 2 ? "mC" : "m0");
            E.LoadStream1(&S1);
            E.LoadStream2(&S2);
            E.Execute();
            return ResultRows(E);
        };
        TTextComparison Fast;
        TPlainEngine Plain;
        ASSERT_EQ(Rows(Fast), Rows(Plain)) << Round;
    }
}

// A search that passes over stretches of lines of one side only before it
// meets just enough lines both sides have for a run, at every place about
// a block boundary on either side: the tries found from the lines at the
// fronts are those the search makes.
TEST(EngineShortcuts, SearchPastLinesOfOneSideOnlyAsWithoutThem) {
    Lines Shared;
    for (int I = 0; I < 250; ++I)
        Shared.push_back("s" + std::to_string(I) + " := " + std::to_string(I % 7) + ";");
    auto Own = [](Lines& L, const char* Name, int N) {
        for (int I = 0; I < N; ++I)
            L.push_back(Name + std::to_string(I));
    };
    // Each text as side 1 and as side 2.
    auto AsWithoutThem = [](const Lines& A, const Lines& B, const std::string& Where) {
        const std::string T1 = Join(A, "\r\n"), T2 = Join(B, "\r\n");
        for (const bool Swap : {false, true}) {
            TSetup S;
            S.Interval = 3;
            TTextComparison Fast, Own;
            TShortcutSwitch::Off(Own);
            const std::string& X = Swap ? T2 : T1;
            const std::string& Y = Swap ? T1 : T2;
            EXPECT_EQ(RunEngine(Fast, X, Y, S), RunEngine(Own, X, Y, S)) << Where << (Swap ? " swapped" : "");
        }
    };
    // The lines both have come to each side's front on a block boundary,
    // or a line before or after it (blocks of 64 lines).
    std::vector<std::array<int, 3>> Cases;
    for (const int Shift : {0, 7, 33})
        for (const int More2 : {0, 1, 64})
            for (const int Boundary : {64, 128, 192})
                for (const int Near : {-1, 0, 1})
                    for (const int Before1 : {Boundary + Near - 40, Boundary + Near - 40 - Shift - More2})
                        if (Before1 >= 50)
                            Cases.push_back({Shift, Before1, More2});
    for (const auto& [Shift, Before1, More2] : Cases) {
        // The search starts Shift lines further on side 2 than on
        // side 1, after two runs of shared lines with side 2's own
        // lines between them.
        Lines A(Shared.begin(), Shared.begin() + 40), B(Shared.begin(), Shared.begin() + 20);
        Own(B, "x", Shift);
        B.insert(B.end(), Shared.begin() + 20, Shared.begin() + 40);
        Own(A, "a", Before1);
        Own(B, "b", Before1 + More2);
        // Ten lines both have (a run's worth under the default
        // rules), then more of each side's own, then most of the
        // text shared, so that most lines can start a run.
        A.insert(A.end(), Shared.begin() + 40, Shared.begin() + 50);
        B.insert(B.end(), Shared.begin() + 40, Shared.begin() + 50);
        Own(A, "c", 30);
        Own(B, "d", 30);
        A.insert(A.end(), Shared.begin() + 50, Shared.end());
        B.insert(B.end(), Shared.begin() + 50, Shared.end());
        AsWithoutThem(A, B, std::to_string(Shift) + " " + std::to_string(Before1) + " " + std::to_string(More2));
    }
    // Side 1 ends, with the lines both have, while side 2's front goes on
    // through lines of its own to them.
    for (const int More2 : {0, 1, 63, 64, 65, 130}) {
        Lines A(Shared.begin(), Shared.begin() + 40), B = A;
        Own(A, "a", 50);
        Own(B, "b", 60 + More2);
        A.insert(A.end(), Shared.begin() + 40, Shared.begin() + 70);
        B.insert(B.end(), Shared.begin() + 40, Shared.begin() + 70);
        AsWithoutThem(A, B, "ended " + std::to_string(More2));
    }
}

// Texts of several chunks whose lines key alike but differ (indentation,
// letter case, white space at the end, a NUL that each side reads as its
// own first line-end character), classified when their chunks are no
// longer held: the texts taken from the streams' bytes are those read from
// the chunks, under every way of reading lines.
TEST(EngineShortcuts, PairsOfEarlierChunksClassifiedAsWithoutThem) {
    std::mt19937 Rng(5);
    auto Pick = [&](int N) { return int(Rng() % unsigned(N)); };
    Lines A, B;
    for (int I = 0; I < 9000; ++I) {
        std::string L = "stmt_" + std::to_string(I % 700) + " := value_" + std::to_string(Pick(90)) + ";";
        L += std::string(size_t(30 + Pick(40)), '.') + (Pick(9) == 0 ? std::string("x\0 \0y", 5) : std::string());
        A.push_back(std::string(size_t(Pick(4)), ' ') + L);
        switch (Pick(12)) {
        case 0:
            B.push_back(std::string(size_t(1 + Pick(6)), ' ') + L);
            break;
        case 1:
            L[0] = 'S';
            B.push_back(L);
            break;
        case 2:
            B.push_back(L + "  ");
            break;
        case 3:
            break;
        case 4:
            B.push_back("new_" + std::to_string(I));
            B.push_back(A.back());
            break;
        default:
            B.push_back(A.back());
        }
    }
    for (const char* End2 : {"\r\n", "\n"}) {
        const std::string T1 = Join(A, "\r\n"), T2 = Join(B, End2);
        ASSERT_GT(T1.size(), size_t(3 * TStreamCache::ChunkSize));
        for (const char* Rules : {"", "o1", "o2", "s1F40300;m1F"}) {
            TSetup S;
            S.Rules = Rules;
            S.Interval = 64;
            TTextComparison Fast, Own;
            TShortcutSwitch::Off(Own);
            const TRun O = RunEngine(Own, T1, T2, S);
            ASSERT_EQ(RunEngine(Fast, T1, T2, S), O) << Rules << " " << (End2[1] ? "CR LF" : "LF");
            // Without keys every pair tried is classified from its texts,
            // a NUL of each side read as that side's own line-end character.
            if (*Rules == 0 && !End2[1]) {
                TPlainEngine Plain;
                ASSERT_EQ(RunEngine(Plain, T1, T2, S), O) << "plain";
            }
        }
    }
}

// Texts the same from their first line to their last, long enough for the
// shared lines to be taken in many stretches between reports, up to the
// result limit and past it.
TEST(EngineShortcuts, IdenticalTextsUpToAndPastTheLimit) {
    TTexts M(7);
    const Lines A = M.Text(3000);
    const std::string T = Join(A, "\r\n");
    for (const int MaxLines : {2999, 3000, 3001})
        for (const int Interval : {1, 128, 1000}) {
            TSetup S;
            S.Interval = Interval;
            S.MaxLines = MaxLines;
            S.Link1 = 1500;
            S.Link2 = 1400;
            TTextComparison Fast;
            TPlainEngine Plain;
            const TRun P = RunEngine(Plain, T, T, S);
            EXPECT_EQ(RunEngine(Fast, T, T, S), P) << MaxLines << " " << Interval;
            EXPECT_EQ(P.Messages, MaxLines < 3000 ? 1u : 0u);
            for (const int AbortAt : {1, 2, 3, int(P.Calls.size())}) {
                S.AbortAt = AbortAt;
                TTextComparison F2;
                TPlainEngine P2;
                EXPECT_EQ(RunEngine(F2, T, T, S), RunEngine(P2, T, T, S)) << MaxLines << " " << Interval << " " << AbortAt;
            }
        }
}

// Texts of two or three distinct lines that repeat: blank lines with a
// brace every third line on one side and every fourth on the other, a few
// lines changed, and the same lines at random. Every two lines of one side
// follow each other somewhere on the other, yet no stretch both have is
// long: runs of the larger requirements are nowhere to be found.
std::vector<std::pair<Lines, Lines>> FewLineTexts() {
    auto Period = [](const Lines& P, int N, int ChangeEvery, const std::string& Change) {
        Lines L;
        for (int I = 0; I < N; ++I)
            L.push_back(ChangeEvery > 0 && I % ChangeEvery == ChangeEvery / 2 ? Change : P[size_t(I) % P.size()]);
        return L;
    };
    const Lines Three = {"", "", "{"}, Four = {"", "", "", "{"};
    std::vector<std::pair<Lines, Lines>> Texts;
    for (const int N : {40, 300, 450}) {
        Texts.push_back({Period(Three, N, 0, ""), Period(Four, N, 0, "")});
        Texts.push_back({Period(Four, N, 0, ""), Period(Three, N, 0, "")});
        Texts.push_back({Period(Three, N, 97, "}"), Period(Four, N + N / 3, 89, "")});
        Texts.push_back({Period(Four, N, 61, "{"), Period(Three, N - 5, 0, "")});
        // A run of the default requirement or two among them.
        Lines A = Period(Three, N, 0, ""), B = Period(Four, N, 0, "");
        B.insert(B.begin() + N / 2, A.begin() + N / 3, A.begin() + N / 3 + 15);
        Texts.push_back({A, B});
    }
    std::mt19937 Rng(77);
    for (const int N : {300, 450}) {
        Lines A, B;
        for (int I = 0; I < N; ++I) {
            A.push_back(Lines{"", "{", "}"}[Rng() % 3]);
            B.push_back(Lines{"", "{", "}", "x"}[Rng() % 4]);
        }
        Texts.push_back({A, B});
    }
    return Texts;
}

// The search bounds a run from a side-1 line by the stretch from it that
// side 2 has too, line after line: no search of the requirements that no
// such stretch weighs makes a try.
TEST(EngineShortcuts, RunsBoundedByTheStretchesBothTextsHave) {
    int Checked = 0;
    for (const auto& [A, B] : FewLineTexts()) {
        if (A.size() < 300)
            continue;
        TMessageRecorder Ui;
        TTextStream S1(Join(A, "\r\n")), S2(Join(B, "\r\n"));
        TTextComparison E;
        E.LoadStream1(S1.Device());
        E.LoadStream2(S2.Device());
        E.Execute();
        int From = 0;
        const std::vector<int> P = TShortcutSwitch::Potentials1(E, From);
        ASSERT_EQ(P.size(), A.size() - size_t(From));
        for (size_t L = size_t(From); L < A.size(); ++L) {
            // The longest stretch from L that B has, and its weight (a
            // blank line weighs 1, any other 2).
            size_t Longest = 0;
            for (size_t J = 0; J < B.size(); ++J) {
                size_t K = 0;
                while (L + K < A.size() && J + K < B.size() && A[L + K] == B[J + K])
                    ++K;
                Longest = std::max(Longest, K);
            }
            int Weight = 0;
            for (size_t K = 0; K < Longest; ++K)
                Weight += A[L + K].empty() ? 1 : 2;
            // Told exactly up to seven lines, and never too low.
            if (Longest < 8) {
                ASSERT_EQ(P[L - size_t(From)], std::min(Weight, 255)) << A.size() << " " << B.size() << " line " << L;
                ++Checked;
            } else {
                ASSERT_GE(P[L - size_t(From)], std::min(Weight, 255)) << A.size() << " " << B.size() << " line " << L;
            }
        }
    }
    EXPECT_GT(Checked, 3000);
}

// The same texts aligned as without the shortcuts and as the plain search
// aligns them, under the default rules, other requirements and tolerances,
// with their progress and aborts.
TEST(EngineShortcuts, FewDistinctLinesAsWithoutThem) {
    int Round = 0;
    for (const auto& [A, B] : FewLineTexts()) {
        const std::string T1 = Join(A, "\r\n"), T2 = Join(B, "\r\n");
        for (const char* Rules : {"", "s640500", "s1F41400", "s1F40300", "s0A0A00"}) {
            TSetup S;
            S.Rules = Rules;
            S.Interval = Round % 2 ? 7 : 128;
            S.Coalesce = Round % 3 == 0;
            const std::string Where = std::to_string(A.size()) + " " + std::to_string(B.size()) + " " + Rules;
            TTextComparison Fast, Own;
            TShortcutSwitch::Off(Own);
            const TRun F = RunEngine(Fast, T1, T2, S);
            ASSERT_EQ(F, RunEngine(Own, T1, T2, S)) << Where;
            if (!S.Coalesce) {
                TPlainEngine Plain;
                ASSERT_EQ(F, RunEngine(Plain, T1, T2, S)) << Where;
            }
            if (!F.Calls.empty() && Round % 4 == 1) {
                S.AbortAt = 1 + int(F.Calls.size()) / 2;
                TTextComparison Fast2, Own2;
                TShortcutSwitch::Off(Own2);
                ASSERT_EQ(RunEngine(Fast2, T1, T2, S), RunEngine(Own2, T1, T2, S)) << Where << " abort";
            }
            ++Round;
        }
    }
}

}  // namespace
