// Result access, edit marks and manual alignment.
#include "engine_util.h"

#include <gtest/gtest.h>

namespace {

using Rows = std::vector<TResultRow>;

void ExpectOutOfBounds(const std::function<void()>& Call) {
    try {
        Call();
        ADD_FAILURE() << "no error";
    } catch (const ETextCompareError& E) {
        EXPECT_STREQ(E.what(), "Line out of bounds");
    }
}

TEST(EngineResults, TextsNumbersKindsAndMarks) {
    TEngineFixture F;
    F.E.Rules->LoadFromString("s1F40A02");  // unmatched lines listed side by side
    F.LoadLines({"a", "b", "c"}, {"a", "x", "c"});
    ASSERT_EQ(F.E.Execute(), 0);
    ASSERT_EQ(ResultRows(F.E), (Rows{{0, 0, 0}, {1, -1, 3}, {-1, 1, 4}, {2, 2, 0}}));
    EXPECT_EQ(F.E.LineNumber1(1), 2);
    EXPECT_EQ(F.E.LineNumber2(1), 0);
    EXPECT_EQ(F.E.LineText2(1), nullptr);
    EXPECT_STREQ(F.E.LineText1(1), "b");
    EXPECT_EQ(F.E.LineNumber1(2), 0);
    EXPECT_EQ(F.E.LineText1(2), nullptr);
    EXPECT_STREQ(F.E.LineText2(2), "x");
    EXPECT_EQ(F.E.LineKind(3), lkMatch);
    EXPECT_EQ(F.E.MaxLineLength, 1);
    for (int I = 0; I < F.E.Count(); ++I)
        EXPECT_EQ(F.E.LineMark(I), emNone);
    EXPECT_TRUE(F.E.EditedLines.empty());

    F.E.SetLineMark(1, emDelete1);
    EXPECT_EQ(F.E.LineMark(1), emDelete1);
    F.E.SetLineMark(1, emNone);
    EXPECT_EQ(F.E.LineMark(1), emNone);

    ExpectOutOfBounds([&] { F.E.LineKind(-1); });
    ExpectOutOfBounds([&] { F.E.LineText1(4); });
    ExpectOutOfBounds([&] { F.E.SetLineMark(4, 1); });
}

TEST(EngineResults, EditedTextGoesWithItsMark) {
    TEngineFixture F;
    F.LoadLines({"a", "b"}, {"a", "b"});
    ASSERT_EQ(F.E.Execute(), 0);
    F.E.EditedLines.push_back({"new b", 1});
    F.E.SetLineMark(1, emEdited1);
    EXPECT_STREQ(F.E.LineText1(1), "new b");
    EXPECT_STREQ(F.E.LineText2(1), "b");
    F.E.SetLineMark(1, emEdited1);  // any new mark drops the edited text
    EXPECT_TRUE(F.E.EditedLines.empty());
    EXPECT_STREQ(F.E.LineText1(1), "b");  // no stored text: the line's own

    F.E.EditedLines.push_back({"x", 0});
    F.E.SetLineMark(0, emEdited2);
    EXPECT_STREQ(F.E.LineText2(0), "x");
    F.E.Clear();
    EXPECT_TRUE(F.E.EditedLines.empty());
    EXPECT_EQ(F.E.Count(), 0);
    EXPECT_EQ(F.E.MaxLineLength, 0);
}

TEST(EngineManual, TiesLaterSideTwoLine) {
    TEngineFixture F;
    F.E.Rules->LoadFromString("s1F40A02");
    F.LoadLines({"a", "b", "c"}, {"a", "x", "c"});
    ASSERT_EQ(F.E.Execute(), 0);
    ASSERT_EQ(ResultRows(F.E), (Rows{{0, 0, 0}, {1, -1, 3}, {-1, 1, 4}, {2, 2, 0}}));
    EXPECT_EQ(F.E.AlignManually(1, 2), 0);
    EXPECT_EQ(ResultRows(F.E), (Rows{{0, 0, 0}, {1, 1, 2}, {2, 2, 0}}));
}

TEST(EngineManual, TiesEarlierSideTwoLine) {
    TEngineFixture F;
    F.LoadLines({"a", "b", "c"}, {"a", "x", "b", "c"});
    ASSERT_EQ(F.E.Execute(), 0);
    ASSERT_EQ(ResultRows(F.E), (Rows{{0, 0, 0}, {-1, 1, 4}, {1, 2, 0}, {2, 3, 0}}));
    F.E.SetLineMark(0, emCopyToRight);
    F.E.SetLineMark(2, emDelete1);
    EXPECT_EQ(F.E.AlignManually(2, 1), 0);
    EXPECT_EQ(ResultRows(F.E), (Rows{{0, 0, 0}, {1, 1, 2}, {-1, 2, 4}, {2, 3, 0}}));
    EXPECT_EQ(F.E.LineMark(0), emCopyToRight);  // lines before the tie keep their marks
    EXPECT_EQ(F.E.LineMark(1), emNone);
}

TEST(EngineManual, PairWithItselfRealignsTheRest) {
    TEngineFixture F;
    std::vector<std::string> A, B;
    for (int I = 0; I < 30; ++I) {
        A.push_back("L" + std::to_string(I));
        B.push_back(I == 5 ? "changed" : "L" + std::to_string(I));
    }
    F.LoadLines(A, B);
    ASSERT_EQ(F.E.Execute(), 0);
    const Rows Before = ResultRows(F.E);
    ASSERT_EQ(Before[5], TResultRow(5, 5, 2));
    EXPECT_EQ(F.E.AlignManually(5, 5), 0);
    EXPECT_EQ(ResultRows(F.E), Before);
}

TEST(EngineManual, RejectsBadIndexesAndLeavesResultAlone) {
    TEngineFixture F;
    F.E.Rules->LoadFromString("s1F40A02");
    F.LoadLines({"a", "b", "c"}, {"a", "x", "c"});
    ASSERT_EQ(F.E.Execute(), 0);
    const Rows Before = ResultRows(F.E);
    ExpectOutOfBounds([&] { F.E.AlignManually(0, 4); });
    ExpectOutOfBounds([&] { F.E.AlignManually(-1, 0); });
    ExpectOutOfBounds([&] { F.E.AlignManually(2, 3); });  // result line 2 has no side-1 line
    ExpectOutOfBounds([&] { F.E.AlignManually(0, 1); });  // result line 1 has no side-2 line
    EXPECT_EQ(ResultRows(F.E), Before);
}

}  // namespace

namespace {

TEST(EngineResults, ChangedStreamFailsWhenItsLinesAreRead) {
    TEngineFixture F;
    std::vector<std::string> Lines;
    for (int I = 0; I < 3000; ++I)
        Lines.push_back("line " + std::to_string(I) + std::string(200, '.'));
    F.LoadLines(Lines, Lines);
    ASSERT_EQ(F.E.Execute(), 0);
    ASSERT_EQ(F.E.Count(), 3000);
    F.S1->Data().truncate(1000);  // side 1 is no longer the text that was read
    try {
        F.E.LineText1(0);
        ADD_FAILURE() << "no error";
    } catch (const ETextCompareError& E) {
        EXPECT_STREQ(E.what(), "Chunk Error 1");
    }
    EXPECT_STREQ(F.E.LineText2(0), Lines[0].c_str());
}

}  // namespace
