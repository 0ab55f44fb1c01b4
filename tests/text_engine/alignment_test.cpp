// Alignment: result lists of small text pairs under the match requirement,
// the tolerance, recursion, header lines, weights, one-sided texts, the line
// limit and aborts; and the key-based search against the plain one.
#include "engine_util.h"

#include "charset_scope.h"
#include "ui/UiServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

using Rows = std::vector<TResultRow>;
using Lines = std::vector<std::string>;

Lines Numbered(int From, int To, const std::string& Prefix = "L") {
    Lines L;
    for (int I = From; I < To; ++I)
        L.push_back(Prefix + std::to_string(I));
    return L;
}

Lines Concat(std::initializer_list<Lines> Parts) {
    Lines L;
    for (const auto& P : Parts)
        L.insert(L.end(), P.begin(), P.end());
    return L;
}

Rows Diagonal(int From1, int From2, int N, int Kind = 0) {
    Rows R;
    for (int I = 0; I < N; ++I)
        R.emplace_back(From1 + I, From2 + I, Kind);
    return R;
}

Rows Join(std::initializer_list<Rows> Parts) {
    Rows R;
    for (const auto& P : Parts)
        R.insert(R.end(), P.begin(), P.end());
    return R;
}

struct TAlignCase {
    const char* Name;
    const char* Rules;
    Lines Text1, Text2;
    Rows Expected;
};
// CTest lists each case by its name rather than by its bytes.
void PrintTo(const TAlignCase& C, std::ostream* Os) { *Os << C.Name; }

class EngineAlign : public ::testing::TestWithParam<TAlignCase> {};

TEST_P(EngineAlign, GivesTheResultList) {
    const TAlignCase& C = GetParam();
    TEngineFixture F;
    F.E.Rules->LoadFromString(C.Rules);
    F.LoadLines(C.Text1, C.Text2);
    EXPECT_EQ(F.E.Execute(), 0);
    EXPECT_EQ(ResultRows(F.E), C.Expected);
    EXPECT_EQ(F.E.Count1, int(C.Text1.size()));
    EXPECT_EQ(F.E.Count2, int(C.Text2.size()));
}

const Lines ABC{"a", "b", "c"};
const Lines AXC{"a", "x", "c"};
const Lines Shifted1{"a", "b", "c", "d"};
const Lines Shifted2{"x", "a", "b", "c", "d"};

INSTANTIATE_TEST_SUITE_P(
    Texts, EngineAlign,
    ::testing::Values(
        TAlignCase{"Identical", "", Numbered(0, 12), Numbered(0, 12), Diagonal(0, 0, 12)},
        TAlignCase{"InsertedBlock", "", Numbered(0, 20),
                   Concat({Numbered(0, 10), {"X1", "X2", "X3"}, Numbered(10, 20)}),
                   Join({Diagonal(0, 0, 10), {{-1, 10, 4}, {-1, 11, 4}, {-1, 12, 4}}, Diagonal(10, 13, 10)})},
        TAlignCase{"DeletedBlock", "", Concat({Numbered(0, 10), {"X1", "X2"}, Numbered(10, 20)}),
                   Numbered(0, 20),
                   Join({Diagonal(0, 0, 10), {{10, -1, 3}, {11, -1, 3}}, Diagonal(12, 10, 10)})},
        TAlignCase{"ChangedLine", "", Numbered(0, 25),
                   Concat({Numbered(0, 12), {"L12 changed"}, Numbered(13, 25)}),
                   Join({Diagonal(0, 0, 12), {{12, 12, 2}}, Diagonal(13, 13, 12)})},
        TAlignCase{"MinorChange", "", Numbered(0, 25),
                   Concat({Numbered(0, 12), {"  l12"}, Numbered(13, 25)}),
                   Join({Diagonal(0, 0, 12), {{12, 12, 1}}, Diagonal(13, 13, 12)})},
        TAlignCase{"ThreeLines", "", ABC, AXC, {{0, 0, 0}, {1, 1, 2}, {2, 2, 0}}},
        TAlignCase{"ShiftFoundByRecursion", "", Shifted1, Shifted2,
                   Join({{{-1, 0, 4}}, Diagonal(0, 1, 4)})},
        TAlignCase{"SuppressRecursion", "s1F40A01", Shifted1, Shifted2,
                   Join({Diagonal(0, 0, 4, 2), {{-1, 4, 4}}})},
        TAlignCase{"Unmatched", "", {"a", "b"}, {"c", "d"}, {{0, 0, 2}, {1, 1, 2}}},
        TAlignCase{"SeparateUnmatched", "s1F40A02", {"a", "b"}, {"c", "d"},
                   {{0, -1, 3}, {1, -1, 3}, {-1, 0, 4}, {-1, 1, 4}}},
        TAlignCase{"ToleranceZero", "sA00", Numbered(0, 15),
                   Concat({Numbered(0, 5), {"X"}, Numbered(5, 15)}),
                   Join({Diagonal(0, 0, 5), Diagonal(5, 5, 10, 2), {{-1, 15, 4}}})},
        TAlignCase{"ToleranceTooSmall", "s20A00", Numbered(0, 30),
                   Concat({Numbered(0, 10), Numbered(0, 3, "X"), Numbered(10, 30)}),
                   // The shift of three is seen only where side 1 has run out.
                   Join({Diagonal(0, 0, 10), Diagonal(10, 10, 16, 2),
                         Rows{{-1, 26, 4}, {-1, 27, 4}, {-1, 28, 4}}, Diagonal(26, 29, 4)})},
        TAlignCase{"RequirementOne", "s1F40100", ABC, AXC, {{0, 0, 0}, {1, 1, 2}, {2, 2, 0}}},
        TAlignCase{"RequirementZero", "s1F40000", Shifted1, Shifted2,
                   Join({Diagonal(0, 0, 4, 2), {{-1, 4, 4}}})},
        TAlignCase{"HeaderLines", "l2", Concat({{"Title A", "x"}, Numbered(0, 3)}),
                   Concat({{"title a", "y"}, Numbered(0, 3)}),
                   Join({{{0, 0, 1}, {1, 1, 1}}, Diagonal(2, 2, 3)})},
        TAlignCase{"HeaderLinesIgnoringMinor", "mF;l2", {"x", "y", "z"}, {"a"},
                   {{0, 0, 0}, {1, -1, 0}, {2, -1, 3}}},
        TAlignCase{"HeaderLinesOneSideShort", "l2", {"A"}, {"B", "C", "D"},
                   {{0, 0, 1}, {-1, 1, 1}, {-1, 2, 4}}},
        TAlignCase{"WeightedLine", "w14/END", {"END", "a", "b"}, {"a", "b", "END"},
                   {{-1, 0, 4}, {-1, 1, 4}, {0, 2, 0}, {1, -1, 3}, {2, -1, 3}}},
        TAlignCase{"WithoutWeight", "", {"END", "a", "b"}, {"a", "b", "END"},
                   {{0, -1, 3}, {1, 0, 0}, {2, 1, 0}, {-1, 2, 4}}},
        TAlignCase{"EmptyTexts", "", {}, {}, {}},
        TAlignCase{"EmptySide2", "", {"a", "b"}, {}, {{0, -1, 3}, {1, -1, 3}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(EngineAlignOneSided, EveryLineAloneAsMatch) {
    for (int Side = 1; Side <= 2; ++Side) {
        TEngineFixture F;
        const std::string Text = JoinLines({"a", "b", "c"});
        F.Load(Side == 1 ? &Text : nullptr, Side == 2 ? &Text : nullptr);
        EXPECT_TRUE(F.E.OneSided);
        EXPECT_EQ(F.E.Execute(), 0);
        if (Side == 1)
            EXPECT_EQ(ResultRows(F.E), (Rows{{0, -1, 0}, {1, -1, 0}, {2, -1, 0}}));
        else
            EXPECT_EQ(ResultRows(F.E), (Rows{{-1, 0, 0}, {-1, 1, 0}, {-1, 2, 0}}));
    }
}

// A descendant that marks the lines holding HOT as hot.
class THotEngine : public TTextComparison {
public:
    bool IsHotLine(const char* Line1, const char*) override { return std::strstr(Line1, "HOT"); }
};

TEST(EngineAlignHotLines, HotPairWeighsTwenty) {
    THotEngine E;
    TTextStream S1(JoinLines({"HOT", "a", "b"})), S2(JoinLines({"a", "b", "HOT"}));
    E.LoadStream1(S1.Device());
    E.LoadStream2(S2.Device());
    EXPECT_EQ(E.Execute(), 0);
    EXPECT_EQ(ResultRows(E), (Rows{{-1, 0, 4}, {-1, 1, 4}, {0, 2, 0}, {1, -1, 3}, {2, -1, 3}}));
}

TEST(EngineAlignLimit, StopsAtTheResultLimitWithOneWarning) {
    TMessageRecorder Ui;
    TEngineFixture F;
    const std::string Text = JoinLines(Numbered(0, 32600));
    F.Load(&Text, nullptr);
    EXPECT_EQ(F.E.Execute(), -1);
    EXPECT_EQ(F.E.Count(), 32500);
    EXPECT_TRUE(F.E.Aborted);
    ASSERT_EQ(Ui.Messages.size(), 1u);
    EXPECT_EQ(Ui.Messages[0].Text, "Too many lines!");
    EXPECT_EQ(Ui.Messages[0].Icon, ui::TMsgIcon::Warning);

    // A run that fits clears the state again.
    const std::string Small = JoinLines({"a"});
    F.Load(&Small, &Small);
    EXPECT_EQ(F.E.Execute(), 0);
    EXPECT_EQ(Ui.Messages.size(), 1u);
}

TEST(EngineAlignProgress, TicksAreCountedAsDefined) {
    TEngineFixture F;
    F.LoadLines(Numbered(0, 300), Numbered(0, 300));
    std::vector<std::vector<int>> Calls;
    F.E.OnProgress = [&](TTextComparison* Sender, int C1, int C2, int L1, int L2, int S1, int S2,
                         int Need, bool&) {
        EXPECT_EQ(Sender, &F.E);
        Calls.push_back({C1, C2, L1, L2, S1, S2, Need});
    };
    EXPECT_EQ(F.E.Execute(), 0);
    // One pass of the search loop, one try, 300 added lines: 302 ticks.
    ASSERT_EQ(Calls.size(), 2u);
    EXPECT_EQ(Calls[0], (std::vector<int>{300, 300, 125, 125, 0, 0, 10}));
    EXPECT_EQ(Calls[1], (std::vector<int>{300, 300, 253, 253, 0, 0, 10}));
    EXPECT_EQ(F.E.MatchNeed, 0);  // restored after the run
}

TEST(EngineAlignProgress, AbortStopsTheRun) {
    TEngineFixture F;
    F.LoadLines(Numbered(0, 300), Numbered(0, 300));
    F.E.ProgressInterval = 10;
    F.E.OnProgress = [](TTextComparison*, int, int, int, int, int, int, int, bool& Abort) {
        Abort = true;
    };
    EXPECT_EQ(F.E.Execute(), -1);
    EXPECT_EQ(F.E.Count(), 8);  // aborted at the tenth tick, the eighth added line
}

// ---- the key-based search against the plain one ------------------------------

// A descendant: the engine then classifies every pair it tries, as defined.
class TPlainEngine : public TTextComparison {};

struct TRun {
    int Result;
    Rows Results;
    std::vector<std::vector<int>> Calls;
    bool operator==(const TRun&) const = default;
};

TRun RunEngine(TTextComparison& E, const std::string& Rules, const std::string& T1,
               const std::string& T2, int AbortAtCall, int Interval = 7) {
    TTextStream S1(T1), S2(T2);
    E.Rules->LoadFromString(Rules);
    E.LoadStream1(S1.Device());
    E.LoadStream2(S2.Device());
    E.ProgressInterval = Interval;
    TRun R;
    if (AbortAtCall >= 0)
        E.OnProgress = [&](TTextComparison*, int C1, int C2, int L1, int L2, int Sl1, int Sl2,
                           int Need, bool& Abort) {
            R.Calls.push_back({C1, C2, L1, L2, Sl1, Sl2, Need});
            if (int(R.Calls.size()) == AbortAtCall)
                Abort = true;
        };
    R.Result = E.Execute();
    R.Results = ResultRows(E);
    if (R.Result == 0 && E.Count() > 1) {
        // Manual alignment goes through the same search.
        const int Last = E.Count() - 1;
        int I1 = 0, I2 = Last;
        while (I1 < E.Count() && E.LineNumber1(I1) == 0)
            ++I1;
        while (I2 >= 0 && E.LineNumber2(I2) == 0)
            --I2;
        if (I1 < E.Count() && I2 >= 0) {
            R.Result = E.AlignManually(I1, I2) * 10;
            R.Results.push_back({-9, -9, -9});
            const Rows After = ResultRows(E);
            R.Results.insert(R.Results.end(), After.begin(), After.end());
        }
    }
    R.Calls.push_back({E.SearchLine1, E.SearchLine2, E.LastLine1, E.LastLine2, E.ProgressTicks});
    return R;
}

// The engine and the plain search of a descendant on the same texts: the
// same results and progress, the engine classifying no more pairs. Fewer
// is set when it classified fewer.
void ExpectAsThePlainSearch(const std::string& Rules, const std::string& T1, const std::string& T2, int AbortAt,
                            int Interval, const std::string& Where, bool& Fewer) {
    TTextComparison Fast;
    TPlainEngine Plain;
    const TRun F = RunEngine(Fast, Rules, T1, T2, AbortAt, Interval);
    const TRun P = RunEngine(Plain, Rules, T1, T2, AbortAt, Interval);
    ASSERT_EQ(F.Results, P.Results) << Where;
    ASSERT_EQ(F.Calls, P.Calls) << Where;
    ASSERT_EQ(F.Result, P.Result) << Where;
    ASSERT_LE(Fast.Classifications, Plain.Classifications) << Where;
    Fewer = Fast.Classifications < Plain.Classifications;
}

TEST(EngineAlignKeys, SameResultsAndProgressAsThePlainSearch) {
    const std::vector<std::string> Vocabulary = {
        "a", "A", " a", "a ", "b", "b", "c", "{x}a", "{y}a", "a{x} ", "'a'", "'A'", "a b",
        "a  b", "a\tb", "a\tc", "a\t\tB", "\tb", "", "  ", "/* c */ d", "d", "-- e", "e", "!f", "f", "\"g\"",
        "x'", "(*)h", "h", "END", "u", "v", "w",
        // Long enough for the keys' word-wise paths: case and outer white space
        // variants, and a late difference.
        "  total := sum + amount_1;", "TOTAL := SUM + AMOUNT_1;\t ", "\ttotal := sum + amount_1; ",
        "    v_total_321 := v_sum_54321 + p_amount_7 * 10; -- step 1", "v_total_321 := v_sum_54321 + p_amount_7 * 10; -- step 2",
        "V_TOTAL_321 := V_SUM_54321 + P_AMOUNT_7 * 10; -- STEP 1      "};
    const std::vector<std::string> RuleSets = {
        "sA0400",       "s30300;m1E",   "s50200;m3F31F/2D2D", "s80401;mC", "s80402",
        "s100300;c50003", "t2;s80300;m200E", "s80300;m1F",   "sA0300;o1", "s60300;w3/END;l1",
        "s00300",        "s1F40A00",     "s20300;m1001E", "s40200;m400E/2D2D", "s100500;m3",
        "t3;s80300;m1E;c40002", "s50200;m3F31F/2D2D;c60001",
        // Tabs of the largest stop push what follows them past column
        // 2^31 - 1, within columns that run from 3 to the line's end.
        "t7FFFFFFF;s80300;c3", "t7FFFFFFF;s50300;m1E;c3", "t7FFFFFFF;s50200;m3F31F/2D2D;c3",
        // The other ends: a range to the largest column, a tab stop below
        // 1, a start after the stop (to the line's end), tab stop 1.
        "t7FFFFFFF;s80300;cFFFF0003", "tFFFFFFFF;s80300;c20005", "t1;s80300;m1E;c3"};
    std::mt19937 Rng(12345);
    auto Pick = [&](int N) { return int(Rng() % unsigned(N)); };
    int Compared = 0;
    for (const std::string& Rules : RuleSets) {
        for (int Round = 0; Round < 60; ++Round) {
            Lines A;
            const int N = 20 + Pick(60);
            for (int I = 0; I < N; ++I)
                A.push_back(Vocabulary[size_t(Pick(int(Vocabulary.size())))]);
            Lines B;
            for (const auto& Line : A) {
                const int Op = Pick(10);
                if (Op == 0)
                    continue;  // deleted
                if (Op == 1)
                    B.push_back(Vocabulary[size_t(Pick(int(Vocabulary.size())))]);
                B.push_back(Op == 2 ? Vocabulary[size_t(Pick(int(Vocabulary.size())))] : Line);
            }
            const std::string T1 = JoinLines(A), T2 = JoinLines(B);
            // Some runs abort at a progress call, some have no progress handler.
            const int AbortAt = Round % 5 == 4 ? 1 + Pick(30) : Round % 5 == 3 ? -1 : 0;
            bool Fewer = false;
            ASSERT_NO_FATAL_FAILURE(
                ExpectAsThePlainSearch(Rules, T1, T2, AbortAt, 7, Rules + " round " + std::to_string(Round), Fewer));
            ++Compared;
        }
    }
    EXPECT_EQ(Compared, int(RuleSets.size()) * 60);
}

// Compared columns that start after column 1 are counted in characters of
// the system's set, by the keys and the weights as by the line comparison.
TEST(EngineAlignKeys, ColumnsCountCharactersOfTheSystemSet) {
    struct Case {
        const char* Codeset;
        const char* Rules;
        Lines Text1, Text2;
    } Cases[] = {
        {"UTF-8", "c2",
         {"\xC3\xA9Xab", "\xC3\xB1Xcd", "\xE6\x97\xA5Xef", "\xC3\xBC\tXgh", "\xF0\x9F\x98\x80Xij", "\xC3\xA7Xkl"},
         {"yXab", "yXcd", "yXef", "y\tXgh", "yXij", "yXkl"}},
        {"UTF-8", "c3",
         {"\xC3\xA9\xC3\xA9Xab", "\xC3\xB1\xC3\xB1Xcd", "\xE6\x97\xA5\xE6\x97\xA5Xef", "\xC3\xA9\xC3\xA9",
          "\xC3\xB1\xC3\xB1Xgh", "\xC3\xA7\xC3\xA7Xij"},
         {"yyXab", "yyXcd", "yyXef", "yy", "yyXgh", "yyXij"}},
        {"CP1252", "c3",
         {"\xC3\xA9Xab", "\xC3\xB1Xcd", "\xC3\xBC\tXgh", "\xC3\xA7Xkl", "\xC3\xA0Xmn", "\xC3\xA8Xop"},
         {"yzXab", "yzXcd", "yz\tXgh", "yzXkl", "yzXmn", "yzXop"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Codeset) + " " + C.Rules);
        const TCharsetScope Scope(C.Codeset);
        const std::string T1 = JoinLines(C.Text1), T2 = JoinLines(C.Text2);
        TTextComparison Fast;
        TPlainEngine Plain;
        const TRun F = RunEngine(Fast, C.Rules, T1, T2, -1);
        EXPECT_EQ(F.Results.front(), TResultRow(0, 0, 0));
        EXPECT_EQ(Rows(F.Results.begin(), F.Results.begin() + std::ptrdiff_t(C.Text1.size())),
                  Diagonal(0, 0, int(C.Text1.size())));
        EXPECT_EQ(F, RunEngine(Plain, C.Rules, T1, T2, -1));
    }
}

// Texts of a handful of short lines in runs, periods and shuffles, where many
// pairs share a key and runs of blank lines (weighing 1) fall short of the
// requirement; weights of every sign; tolerances shorter and longer than the
// texts, so that the fronts stop at a range's end.
TEST(EngineAlignKeys, SameResultsAndProgressOnRepetitiveAndWeightedTexts) {
    const std::vector<std::string> Vocabulary = {"", "", "{", "}", "END;", "BEGIN", "end;", "  ", "\tEND;", "x"};
    const std::vector<std::string> RuleSets = {
        "",                   "s30A00",           "s80500",        "s10300",          "s00A00",
        "s1F40A00;w1/END",    "s1F40A00;w0/{",    "sC0400;w14/BEGIN;w3/END",      "s1F40A00;wFFFFFFFE/}",
        "s1F40A00;c3",        "t2;s1F40600;c2",   "s1F40A01",      "s1F40A02;m1F",    "s1F40500;mF",
        "s1F41400",           "s50300;w1/E;w2/e", "s1F40A00;w20/END",
        "t7FFFFFFF;s1F40A00;c3"};
    std::mt19937 Rng(4242);
    auto Pick = [&](int N) { return int(Rng() % unsigned(N)); };
    auto Word = [&](int Vocab) { return Vocabulary[size_t(Pick(Vocab))]; };
    // Side 1 in one of three shapes, from a vocabulary of Vocab lines.
    auto Text = [&](int Shape, int Vocab, int N) {
        Lines L;
        const int Period = 2 + Pick(6);
        Lines Cycle;
        for (int I = 0; I < Period; ++I)
            Cycle.push_back(Word(Vocab));
        while (int(L.size()) < N) {
            if (Shape == 0) {  // runs of one line
                const std::string W = Word(Vocab);
                for (int K = 1 + Pick(25); K > 0; --K)
                    L.push_back(W);
            } else if (Shape == 1) {  // a period, now and then broken
                L.push_back(Pick(12) == 0 ? "only " + std::to_string(L.size()) : Cycle[L.size() % Cycle.size()]);
            } else {  // shuffled
                L.push_back(Word(Vocab));
            }
        }
        L.resize(size_t(N));
        return L;
    };
    int Compared = 0;
    for (const std::string& Rules : RuleSets) {
        for (int Round = 0; Round < 24; ++Round) {
            const int Vocab = 2 + Pick(int(Vocabulary.size()) - 1);
            const Lines A = Text(Round % 3, Vocab, 20 + Pick(100));
            Lines B;
            const int Edit = Pick(4);
            if (Edit == 0) {
                B = Text(Pick(3), Vocab, 20 + Pick(100));  // unrelated
            } else {
                for (const auto& Line : A) {
                    const int Op = Pick(Edit == 1 ? 6 : 20);
                    if (Op == 0)
                        continue;
                    if (Op == 1)
                        B.push_back(Word(Vocab));
                    if (Op == 3)  // a line of side 2's own
                        B.push_back("other " + std::to_string(B.size()));
                    B.push_back(Op == 2 ? Word(Vocab) : Line);
                }
                if (Edit == 3)  // one side much longer
                    B.resize(B.size() / 3);
            }
            const std::string T1 = JoinLines(A), T2 = JoinLines(B);
            const int AbortAt = Round % 4 == 3 ? 1 + Pick(40) : Round % 4 == 2 ? -1 : 0;
            const int Interval = Round % 5 == 0 ? 1 : Round % 5 == 1 ? 128 : 7;
            bool Fewer = false;
            ASSERT_NO_FATAL_FAILURE(
                ExpectAsThePlainSearch(Rules, T1, T2, AbortAt, Interval, Rules + " round " + std::to_string(Round), Fewer));
            ++Compared;
        }
    }
    EXPECT_EQ(Compared, int(RuleSets.size()) * 24);
}

}  // namespace

namespace {

// Longer texts, where lines fall into many blocks and runs are found far
// from where the search starts: program-like lines with blocks moved
// further than the tolerance reaches, lines repeated now and then, and
// blank and brace lines in a period of their own on each side.
TEST(EngineAlignKeys, SameResultsAndProgressOnLongTextsWithMovesAndPeriods) {
    const std::vector<std::string> RuleSets = {"", "s500A00", "s1000500", "s1F4C800", "s1F40300;w3/END", "s1F40A00;w0/}",
                                               "s1F40A00;w1/{", "sC80600;mF"};
    const Lines Fill = {"", "{", "}", "END;", "  END;", "BEGIN"};
    std::mt19937 Rng(777);
    auto Pick = [&](int N) { return int(Rng() % unsigned(N)); };
    // Distinct lines with a repeated one, a filler or a run of blank lines
    // (too light to make a run alone) now and then.
    auto Code = [&](int N, int Seed) {
        Lines L;
        for (int I = 0; I < N; ++I) {
            const int K = Pick(12);
            if (K == 0)
                L.insert(L.end(), size_t(1 + Pick(19)), "");
            L.push_back(K == 1 ? Fill[size_t(Pick(int(Fill.size())))]
                               : K == 2 ? "  x := y + " + std::to_string(Pick(8)) + ";"
                                        : "  v" + std::to_string(Seed) + "_" + std::to_string(I) + " := w;");
        }
        return L;
    };
    auto Periodic = [&](int N, int Period) {
        Lines L;
        for (int I = 0; I < N; ++I)
            L.push_back(Pick(40) == 0 ? "only " + std::to_string(I) : Fill[size_t(I % Period) % Fill.size()]);
        return L;
    };
    // Distinct lines after runs of blank lines: a run starts on blank lines
    // and meets its first distinct line up to 19 lines later.
    auto Blanks = [&](int N) {
        Lines L;
        for (int I = 0; int(L.size()) < N; ++I) {
            L.insert(L.end(), size_t(Pick(20)), "");
            for (int K = 1 + Pick(3); K > 0; --K)
                L.push_back("  u" + std::to_string(I) + "_" + std::to_string(K) + ";");
        }
        return L;
    };
    int Compared = 0;
    for (int Round = 0; Round < 12; ++Round) {
        Lines A, B;
        const int Shape = Round % 4;
        if (Shape == 3) {  // blocks changed whole, so that runs start far into a search
            A = Blanks(500 + Pick(200));
            for (size_t I = 0; I < A.size(); ++I) {
                if (Pick(100) == 0)
                    for (int K = 40 + Pick(23); K > 0 && I < A.size(); --K, ++I)
                        B.push_back("  changed " + std::to_string(I));
                if (I < A.size())
                    B.push_back(A[I]);
            }
        } else if (Shape == 0) {  // a block moved past more lines than the tolerance
            A = Code(600 + Pick(200), 1);
            B = A;
            const int From = Pick(200), Size = 100 + Pick(150);
            const int To = std::min(int(A.size()), From + Size + 200 + Pick(200));
            B.insert(B.begin() + To, A.begin() + From, A.begin() + From + Size);
            B.erase(B.begin() + From, B.begin() + From + Size);
        } else if (Shape == 1) {  // edits here and there, lines copied on one side
            A = Code(400 + Pick(300), 2);
            for (const auto& Line : A) {
                const int Op = Pick(30);
                if (Op == 0)
                    continue;
                if (Op == 1)
                    for (int K = Pick(12); K > 0; --K)
                        B.push_back("  new " + std::to_string(B.size()));
                if (Op == 3)
                    B.push_back(Line);
                B.push_back(Op == 2 ? Fill[size_t(Pick(int(Fill.size())))] : Line);
            }
            for (int K = 0; K < 20; ++K) {
                const size_t From = size_t(Pick(int(A.size())));
                A.insert(A.begin() + Pick(int(A.size())), A[From]);
            }
        } else {  // periods that differ between the sides
            A = Periodic(300 + Pick(200), 3 + Pick(4));
            B = Periodic(300 + Pick(200), 3 + Pick(4));
        }
        const std::string T1 = JoinLines(A), T2 = JoinLines(B);
        for (const std::string& Rules : RuleSets) {
            // Every tick is reported, as a digest: a try made out of turn
            // shows even where the results come out the same.
            const int64_t AbortAt = Round % 2 == 1 ? 1 + Pick(400000) : -1;
            auto Run = [&](TTextComparison& E, uint64_t& Digest) {
                TTextStream S1(T1), S2(T2);
                E.Rules->LoadFromString(Rules);
                E.LoadStream1(S1.Device());
                E.LoadStream2(S2.Device());
                E.ProgressInterval = 1;
                int64_t Calls = 0;
                Digest = 0;
                E.OnProgress = [&](TTextComparison*, int C1, int C2, int L1, int L2, int Sl1, int Sl2, int Need,
                                   bool& Abort) {
                    for (const int V : {C1, C2, L1, L2, Sl1, Sl2, Need})
                        Digest = (Digest ^ uint32_t(V)) * 0x100000001B3ull;
                    if (++Calls == AbortAt)
                        Abort = true;
                };
                const int Result = E.Execute();
                return std::make_pair(Result, ResultRows(E));
            };
            TTextComparison Fast;
            TPlainEngine Plain;
            uint64_t FastDigest = 0, PlainDigest = 0;
            const auto F = Run(Fast, FastDigest);
            const auto P = Run(Plain, PlainDigest);
            ASSERT_EQ(F, P) << Rules << " round " << Round;
            ASSERT_EQ(FastDigest, PlainDigest) << Rules << " round " << Round;
            ASSERT_LE(Fast.Classifications, Plain.Classifications);
            ++Compared;
        }
    }
    EXPECT_EQ(Compared, 12 * int(RuleSets.size()));
}

}  // namespace

namespace {

// Results and every progress report of a run, as one digest.
uint64_t RunDigest(TTextComparison& E, const std::string& T1, const std::string& T2) {
    TTextStream S1(T1), S2(T2);
    E.LoadStream1(S1.Device());
    E.LoadStream2(S2.Device());
    E.ProgressInterval = 1;
    uint64_t Digest = 0;
    auto Add = [&Digest](int V) { Digest = (Digest ^ uint32_t(V)) * 0x100000001B3ull; };
    E.OnProgress = [&](TTextComparison*, int C1, int C2, int L1, int L2, int Sl1, int Sl2, int Need, bool&) {
        for (const int V : {C1, C2, L1, L2, Sl1, Sl2, Need})
            Add(V);
    };
    Add(E.Execute());
    for (const TResultRow& R : ResultRows(E)) {
        Add(std::get<0>(R));
        Add(std::get<1>(R));
        Add(std::get<2>(R));
    }
    return Digest;
}

// A run that starts on lines both texts have many of (blank lines, too
// light to make the run alone) late in a block of 64 lines and meets its
// first line of a kind one text has only once in the next block; that line
// unique on both sides, or repeated far away on side 1 or on side 2.
TEST(EngineAlignKeys, SameTriesWhenARunMeetsItsFirstUniqueLineInTheNextBlock) {
    for (int Copies = 0; Copies < 3; ++Copies) {
        for (const int Changed : {40, 45, 52, 59, 63}) {
            for (const int Blanks : {5, 12, 19}) {
                Lines A = Numbered(0, 64, "u"), B = A;
                const Lines Old = Numbered(0, Changed, "old"), New = Numbered(0, Changed, "new");
                const Lines Empty(size_t(Blanks), ""), After = Numbered(0, 30, "w");
                A = Concat({A, Old, Empty, After});
                B = Concat({B, New, Empty, After});
                const Lines Far = Concat({Numbered(0, 520, "far"), After});
                if (Copies == 1)
                    A = Concat({A, Far});
                if (Copies == 2)
                    B = Concat({B, Far});
                const std::string T1 = JoinLines(A), T2 = JoinLines(B);
                TTextComparison Fast;
                TPlainEngine Plain;
                ASSERT_EQ(RunDigest(Fast, T1, T2), RunDigest(Plain, T1, T2))
                    << Copies << " " << Changed << " " << Blanks;
            }
        }
    }
}

}  // namespace

namespace {

// More distinct lines than the search's 16-bit classes tell apart: classes
// fold together there, which may only cost tries, never change a result.
// The result limit is raised so that every line is in the result.
TEST(EngineAlignKeys, SameResultsWithMoreDistinctLinesThanClasses) {
    TMessageRecorder Ui;  // the manual alignment that follows reaches the limit
    Lines A = Numbered(0, 70000, "line ");
    Lines B = A;
    for (size_t I = 500; I < B.size(); I += 1000)
        B[I] += " changed";
    const Lines Block(B.begin() + 20000, B.begin() + 20050);
    B.erase(B.begin() + 20000, B.begin() + 20050);
    B.insert(B.begin() + 20300, Block.begin(), Block.end());
    const std::string T1 = JoinLines(A), T2 = JoinLines(B);
    TTextComparison Fast;
    TPlainEngine Plain;
    Fast.MaxLines = Plain.MaxLines = 100000;
    const TRun F = RunEngine(Fast, "", T1, T2, -1, 128);
    const TRun P = RunEngine(Plain, "", T1, T2, -1, 128);
    EXPECT_GT(F.Results.size(), 70000u);
    EXPECT_EQ(F.Results, P.Results);
    EXPECT_EQ(F.Result, P.Result);
}

}  // namespace

namespace {

// Program lines under compared columns that end: lines longer than the
// range, indented differently on the other side (which moves their text
// across the range's end), with tabs, characters of several UTF-8 bytes
// read in UTF-8 and in a single-byte set, comments, literals, and lines
// blank within the range that go on past it; the minor flags in turn.
TEST(EngineAlignKeys, SameResultsAndProgressUnderAColumnRangeWithAnEnd) {
    const std::vector<std::string> RuleSets = {
        "c500001",                     // columns 1 to 80, the rest as by default
        "s30300;cE0001",               // 1 to 14, short runs
        "t2;s50300;m1E;c100003",       // 3 to 16, embedded white space minor
        "t8;s40300;mA;cC0001",         // leading white space compared exactly
        "s50200;m30E;c180002",         // literals in both quotes
        "t3;s40300;m400E/2D2D;c120001",  // comments from "--"
        "s30300;m281F;cF0005",         // 5 to 15, brace and slash-star comments, minor as a match
        "s50300;m2;cA0001;w3/END",     // white space compared exactly, a weight
        "t0;s30300;m1E;c60006",        // one column
        "t0;s30300;mA;c60006",         // one column, white space compared exactly
        "t7FFFFFFF;s30300;m1E;c100003",  // 3 to 16, a tab filling them all
    };
    std::mt19937 Rng(8080);
    auto Pick = [&](int N) { return int(Rng() % unsigned(N)); };
    const std::vector<std::string> Words = {"total", "SUM", "x", "v_\xC3\xA9t\xC3\xA9", "\xE6\x97\xA5\xE6\x9C\xAC",
                                            "END", "amount", "i", "'Ab c'", "\"q\"", "{n}", "/* k */"};
    auto Indent = [&] {
        std::string S;
        for (int N = Pick(4); N > 0; --N)
            S += Pick(3) == 0 ? "\t" : "  ";
        return S;
    };
    auto Statement = [&](int I) {
        std::string S = Words[size_t(Pick(int(Words.size())))] + std::to_string(I) + " :=";
        for (int N = Pick(7); N > 0; --N)
            S += (Pick(4) == 0 ? "\t" : " ") + Words[size_t(Pick(int(Words.size())))];
        return S + (Pick(4) == 0 ? "; -- " + std::to_string(Pick(9)) : ";");
    };
    // Some rounds have lines blank within most ranges that go on past
    // them: where white space is minor, what follows may pair with another
    // line's text.
    bool BlankStarts = false;
    auto Line = [&](int I) {
        switch (Pick(12)) {
        case 0:
            return std::string();
        case 1:
            if (BlankStarts)
                return std::string(size_t(10 + Pick(20)), ' ') + "x" + std::to_string(Pick(3));
            return std::string("BEGIN");
        case 2:
            return Indent() + "END;";
        case 3:  // short words apart by a tab
            return Words[size_t(Pick(int(Words.size())))] + "\t" + Words[size_t(Pick(int(Words.size())))];
        default:
            return Indent() + Statement(I);
        }
    };
    int Compared = 0, Fewer = 0;
    constexpr int Rounds = 48;
    for (int Round = 0; Round < Rounds; ++Round) {
        const TCharsetScope Scope(Round % 2 ? "CP1252" : "UTF-8");
        BlankStarts = Round % 4 == 2;
        Lines A;
        for (int I = 0, N = 40 + Pick(120); I < N; ++I)
            A.push_back(Line(I));
        Lines B;
        for (const std::string& L : A) {
            switch (Pick(15)) {
            case 0:  // deleted
                break;
            case 1:  // inserted before
                B.push_back(Line(1000 + int(B.size())));
                B.push_back(L);
                break;
            case 2:  // indented otherwise
                B.push_back(Indent() + L.substr(std::min(L.size(), L.find_first_not_of(" \t"))));
                break;
            case 3:  // in other letter case
                B.push_back(L);
                for (char& C : B.back())
                    if (C >= 'a' && C <= 'z')
                        C = char(C - 32);
                break;
            case 4:  // a different end, past the range or not
                B.push_back(L + " " + Words[size_t(Pick(int(Words.size())))]);
                break;
            case 5:  // trailing white space
                B.push_back(L + (Pick(2) ? "  " : "\t"));
                break;
            case 6:  // white space between words otherwise
                B.push_back(L);
                if (const size_t At = B.back().find(' ', 1); At != std::string::npos)
                    B.back().insert(At, Pick(2) ? " " : "\t");
                break;
            case 7:  // tabs as blanks
                B.push_back(L);
                for (size_t At; (At = B.back().find('\t')) != std::string::npos;)
                    B.back().replace(At, 1, std::string(size_t(1 + Pick(4)), ' '));
                break;
            default:
                B.push_back(L);
            }
        }
        const std::string T1 = JoinLines(A), T2 = JoinLines(B);
        for (const std::string& Rules : RuleSets) {
            const int AbortAt = Round % 5 == 4 ? 1 + Pick(40) : Round % 5 == 3 ? -1 : 0;
            bool Less = false;
            ASSERT_NO_FATAL_FAILURE(
                ExpectAsThePlainSearch(Rules, T1, T2, AbortAt, 7, Rules + " round " + std::to_string(Round), Less));
            Fewer += Less;
            ++Compared;
        }
    }
    EXPECT_EQ(Compared, Rounds * int(RuleSets.size()));
    // The keys were made and used in most runs.
    EXPECT_GT(Fewer, Compared / 2);
}

// Lines that differ only in the white space at their ends, of any length
// up to several words' worth, on either side: a minor difference, so their
// keys agree and their runs are found as the plain search finds them.
TEST(EngineAlignKeys, SameResultsWithWhiteSpaceOfAnyLengthAtTheEnds) {
    std::mt19937 Rng(5);
    auto White = [&](int N) {
        std::string W;
        for (int I = 0; I < N; ++I)
            W += Rng() % 3 ? ' ' : '\t';
        return W;
    };
    Lines A, B;
    for (int I = 0; I < 300; ++I) {
        const std::string Text = "w" + std::to_string(I % 40) + " := " + std::to_string(I % 7) + ";";
        A.push_back(White(int(Rng() % 41)) + Text + White(int(Rng() % 41)));
        B.push_back(White(int(Rng() % 41)) + Text + White(int(Rng() % 41)));
    }
    const std::string T1 = JoinLines(A), T2 = JoinLines(B);
    for (const char* Rules : {"", "s1F40300", "mE"}) {
        TTextComparison Fast;
        TPlainEngine Plain;
        const TRun F = RunEngine(Fast, Rules, T1, T2, -1, 128);
        EXPECT_EQ(F, RunEngine(Plain, Rules, T1, T2, -1, 128)) << Rules;
        EXPECT_EQ(F.Results.front(), TResultRow(0, 0, 1)) << Rules;
    }
}

}  // namespace
