// Rules strings at the edges of what they can hold: weights near the 32-bit
// limits in the match search, and huge tab stops in display formatting.
#include "DisplayFormat.h"
#include "engine_util.h"

#include <gtest/gtest.h>

#include <climits>
#include <random>

namespace {

using Rows = std::vector<TResultRow>;
using Lines = std::vector<std::string>;

// A descendant: the engine then classifies every pair it tries, without keys.
class TKeylessEngine : public TTextComparison {};

Rows Align(TTextComparison& E, const std::string& Rules, const Lines& A, const Lines& B) {
    const std::string T1 = JoinLines(A), T2 = JoinLines(B);
    TTextStream S1(T1), S2(T2);
    E.Rules->LoadFromString(Rules);
    E.LoadStream1(S1.Device());
    E.LoadStream2(S2.Device());
    EXPECT_EQ(E.Execute(), 0);
    return ResultRows(E);
}

// Each hostile rules string against one whose weights act the same on short
// texts: a weight at or above twice the largest match requirement ends any
// run at once, and one far below zero keeps every run it is in from its target.
struct TWeightCase {
    const char* Hostile;
    const char* Tame;
};

const TWeightCase WeightCases[] = {
    {"s50300;w7FFFFFFF/A", "s50300;w1FE/A"},
    {"sA0300;w80000000/A", "sA0300;wFFFE7960/A"},
    {"s80300;w7FFFFFFF/A;w7FFFFFFE/b", "s80300;w1FE/A;w1FE/b"},
    {"s60300;w80000000/A;w80000001/b", "s60300;wFFFE7960/A;wFFFE7960/b"},
    {"s30300;m1E;w7FFFFFFF/A", "s30300;m1E;w1FE/A"},
};

TEST(EngineHugeWeights, AlignLikeTheirTameEquivalents) {
    // Texts where a wrapped weight sum ends or starts a run that the true
    // sum does not: two huge weights in one run overflow 32 bits.
    const std::vector<std::pair<Lines, Lines>> Fixed = {
        {{"p", "A", "q", "r"}, {"z", "p", "A", "q", "r"}},
        {{"A", "A", "c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"},
         {"X", "A", "A", "c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9"}},
        {{"A", "b", "A", "b", "A", "x"}, {"y", "A", "b", "A", "b", "A", "x"}},
    };
    const Lines Vocabulary = {"A", "xA", "b", "b ", "c", "d", "A b", "", "e", "f"};
    std::mt19937 Rng(4711);
    auto Pick = [&](size_t N) { return size_t(Rng() % N); };
    int Compared = 0;
    for (const TWeightCase& C : WeightCases) {
        std::vector<std::pair<Lines, Lines>> Texts = Fixed;
        for (int Round = 0; Round < 40; ++Round) {
            Lines A, B;
            const size_t N = 10 + Pick(40);
            for (size_t I = 0; I < N; ++I)
                A.push_back(Vocabulary[Pick(Vocabulary.size())]);
            for (const auto& Line : A) {
                const size_t Op = Pick(8);
                if (Op == 0)
                    continue;
                if (Op == 1)
                    B.push_back(Vocabulary[Pick(Vocabulary.size())]);
                B.push_back(Line);
            }
            Texts.emplace_back(A, B);
        }
        for (const auto& [A, B] : Texts) {
            TTextComparison Fast, FastTame;
            TKeylessEngine Plain, PlainTame;
            const Rows Expected = Align(FastTame, C.Tame, A, B);
            ASSERT_EQ(Align(PlainTame, C.Tame, A, B), Expected) << C.Tame;
            ASSERT_EQ(Align(Fast, C.Hostile, A, B), Expected) << C.Hostile;
            ASSERT_EQ(Align(Plain, C.Hostile, A, B), Expected) << C.Hostile;
            ++Compared;
        }
    }
    EXPECT_EQ(Compared, int(std::size(WeightCases)) * int(Fixed.size() + 40));
}

TEST(EngineHugeWeights, AHugeWeightCompletesARunAtOnce) {
    TTextComparison E;
    const Rows R = Align(E, "w7FFFFFFF/A", {"p", "A", "q", "r"}, {"z", "p", "A", "q", "r"});
    const Rows Expected = {{-1, 0, lkOnly2}, {0, 1, lkMatch}, {1, 2, lkMatch}, {2, 3, lkMatch}, {3, 4, lkMatch}};
    EXPECT_EQ(R, Expected);
}

// ---- huge tab stops in display formatting ------------------------------------

std::string Joined(const TSegments& S) { return S[1] + S[2] + S[3] + S[4] + S[5]; }

// Display formatting as defined, one column at a time, cut to the window.
TSegments ColumnByColumn(const TLineFormat& F, const char* Line, int DiffStart, int DiffEnd, int64_t& Width) {
    TSegments S;
    int64_t Column = 0;
    int Segment = 1;
    auto Emit = [&](char C) {
        if (Column >= F.FirstVisibleCol && Column - F.FirstVisibleCol < F.VisibleCols) {
            const unsigned char U = static_cast<unsigned char>(C);
            S[Segment] += (U < 32 || U == 255) ? char(1) : C;
        }
        ++Column;
    };
    for (int I = 0; Line[I]; ++I) {
        if (Segment == 1 && Column >= F.StartCol - 1)
            Segment = 2;
        if (I == DiffStart)
            ++Segment;
        if (DiffEnd != NoDiffIndex && I == DiffEnd + 1)
            ++Segment;
        if (Column >= F.StopCol)
            Segment = 5;
        Segment = std::min(Segment, 5);
        if (Line[I] == ' ') {
            Emit(F.SpaceChar);
        } else if (Line[I] == '\t') {
            Emit(F.TabChar);
            while (Column % F.TabSize != 0)
                Emit(' ');
        } else {
            Emit(Line[I]);
        }
    }
    Width = Column;
    return S;
}

TEST(EngineHugeTabStops, AWindowHoldsJustTheColumnsItShows) {
    std::mt19937 Rng(99);
    auto Pick = [&](int N) { return int(Rng() % unsigned(N)); };
    const char Alphabet[] = {'a', 'b', ' ', '\t', '\t', '\x07', '\xFF', 'z'};
    for (int Round = 0; Round < 3000; ++Round) {
        std::string Line;
        for (int I = Pick(16); I > 0; --I)
            Line += Alphabet[Pick(int(sizeof Alphabet))];
        TLineFormat F;
        F.TabSize = 1 + Pick(8);
        F.StartCol = 1 + Pick(12);
        F.StopCol = Pick(3) == 0 ? INT32_MAX : F.StartCol + Pick(20);
        F.FirstVisibleCol = Pick(3) == 0 ? 0 : Pick(40);
        F.VisibleCols = Pick(4) == 0 ? INT64_MAX : Pick(30);
        F.TabChar = '>';
        F.SpaceChar = '.';
        const int Len = int(Line.size());
        const int DiffStart = Pick(4) == 0 ? NoDiffIndex : Pick(Len + 1);
        const int DiffEnd = DiffStart == NoDiffIndex ? NoDiffIndex : DiffStart + Pick(4) - 1;
        int64_t Width = 0;
        const TSegments Expected = ColumnByColumn(F, Line.c_str(), DiffStart, DiffEnd, Width);
        TSegments Got;
        ExpandLine(F, Line.c_str(), DiffStart, DiffEnd, Got);
        for (int K = 1; K <= 5; ++K)
            ASSERT_EQ(Got[K], Expected[K]) << "round " << Round << " segment " << K;
        ASSERT_EQ(F.MaxWidth, Width) << "round " << Round;
    }
}

TEST(EngineHugeTabStops, FormattingCostsOnlyTheVisibleColumns) {
    for (const int64_t Tab : {int64_t(0x1000000), int64_t(0xFFFFFFF), int64_t(0x7FFFFFFF)}) {
        SCOPED_TRACE(Tab);
        // The text and MaxWidth come out whole: the second tab ends at 2 * Tab.
        TSegments A, B;
        int MaxWidth = 0;
        FormatLinePair("a\tb\tc", "a\tb\tX", lkDifferent, 1, INT32_MAX, 0, int(Tab), ' ', ' ', A, B, MaxWidth, 100);
        EXPECT_EQ(Joined(A), "a" + std::string(99, ' '));
        EXPECT_EQ(Joined(B), "a" + std::string(99, ' '));
        EXPECT_EQ(MaxWidth, int(std::min<int64_t>(2 * Tab + 1, INT32_MAX - 1)));

        // Scrolled to just before the second character: two blanks, b and
        // the second tab's first column; the differing middle lies further on.
        MaxWidth = 0;
        FormatLinePair("a\tb\tc", "a\tb\tX", lkDifferent, 1, INT32_MAX, int(Tab - 2), int(Tab), ' ', ' ', A, B,
                       MaxWidth, 4);
        EXPECT_EQ(A[2], "  b ");
        EXPECT_EQ(A[3] + A[4] + A[5], "");
        // Near the end of the line: the differing middle is the last character.
        const int64_t Last = 2 * Tab;
        if (Last < INT32_MAX) {
            FormatLinePair("a\tb\tc", "a\tb\tX", lkDifferent, 1, INT32_MAX, int(Last - 1), int(Tab), ' ', ' ', A, B,
                           MaxWidth, 10);
            EXPECT_EQ(A[2], " ");
            EXPECT_EQ(A[3], "c");
            EXPECT_EQ(B[3], "X");
        }
        // Compared columns beyond the largest tab still place segment 5.
        FormatLinePair("\tx", nullptr, lkMatch, 1, 3, 0, int(Tab), ' ', ' ', A, B, MaxWidth, 8);
        EXPECT_EQ(A[2], std::string(8, ' '));
        EXPECT_EQ(A[5], "");
    }
}

TEST(EngineHugeTabStops, TheLineComparisonKeepsItsTabColumns) {
    // Columns 1 to 3 compared under a huge tab stop: the tab covers them, so
    // the lines that differ only after it match.
    TTextComparison E;
    const Rows R = Align(E, "tFFFFFFF;c30001", {"\tabc", "x"}, {"\tabd", "x"});
    EXPECT_EQ(R, (Rows{{0, 0, lkMatch}, {1, 1, lkMatch}}));
    TTextComparison Small;
    const Rows R2 = Align(Small, "t2;c30001", {"\tabc", "x"}, {"\tAbd", "x"});
    EXPECT_EQ(std::get<2>(R2[0]), int(lkMinor));
}

}  // namespace
