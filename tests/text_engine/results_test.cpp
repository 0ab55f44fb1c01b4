// Result access, edit marks and manual alignment.
#include "engine_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using Rows = std::vector<TResultRow>;

// Runs Call and passes only if it throws ETextCompareError with the message "Line out of bounds";
// a call that returns records a failure, and an exception of any other type leaves the test.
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
    // Under these rules the differing pair b and x becomes two rows, a side-1-only row of kind 3
    // and then a side-2-only row of kind 4, with -1 for the side that has no line.
    ASSERT_EQ(ResultRows(F.E), (Rows{{0, 0, 0}, {1, -1, 3}, {-1, 1, 4}, {2, 2, 0}}));
    // Line numbers are one-based, so result row 1 holding side-1 index 1 reports 2; the side with
    // no line reports 0 and a null text.
    EXPECT_EQ(F.E.LineNumber1(1), 2);
    EXPECT_EQ(F.E.LineNumber2(1), 0);
    EXPECT_EQ(F.E.LineText2(1), nullptr);
    EXPECT_STREQ(F.E.LineText1(1), "b");
    EXPECT_EQ(F.E.LineNumber1(2), 0);
    EXPECT_EQ(F.E.LineText1(2), nullptr);
    EXPECT_STREQ(F.E.LineText2(2), "x");
    EXPECT_EQ(F.E.LineKind(3), lkMatch);
    // Every line is one character long, so the longest line placed is 1.
    EXPECT_EQ(F.E.MaxLineLength, 1);
    for (int I = 0; I < F.E.Count(); ++I)
        EXPECT_EQ(F.E.LineMark(I), emNone);
    EXPECT_TRUE(F.E.EditedLines.empty());

    F.E.SetLineMark(1, emDelete1);
    EXPECT_EQ(F.E.LineMark(1), emDelete1);
    F.E.SetLineMark(1, emNone);
    EXPECT_EQ(F.E.LineMark(1), emNone);

    // Both -1 and Count (4) lie outside rows 0 to Count - 1, and SetLineMark checks its index as
    // the readers do.
    ExpectOutOfBounds([&] { F.E.LineKind(-1); });
    ExpectOutOfBounds([&] { F.E.LineText1(4); });
    ExpectOutOfBounds([&] { F.E.SetLineMark(4, 1); });
}

// The list keeps whatever is stored in it, also records far beyond what an
// alignment makes, across blocks, overwritten, cut and lengthened again.
TEST(EngineResults, ListKeepsEveryRecordAsStored) {
    // Values no alignment makes (negative and extreme indexes, kind 9, mark 255) must come back
    // field for field as stored.
    const std::vector<TLineResult> Records = {
        {0, 0, lkMatch, emNone},          {-1, 5, lkOnly2, emCopyToLeft}, {7, -1, lkOnly1, 255},
        {67108862, 3, lkMinor, 8},        {67108863, 3, lkMinor, 8},      {2, 2147483647, lkDifferent, 1},
        {-5, -1, lkMatch, emNone},        {1, 1, TLineKind(9), 4},        {-2147483647 - 1, 0, lkOnly1, 3}};
    TLineControl L;
    for (int I = 0; I < 3 * TLineControl::BlockSize; ++I)
        L.Add(Records[size_t(I) % Records.size()]);
    for (int I = 0; I < L.Count; I += 997)
        EXPECT_EQ(L.Get(I), Records[size_t(I) % Records.size()]) << I;
    EXPECT_EQ(L.Get(L.Count - 1), Records[size_t(L.Count - 1) % Records.size()]);

    // Every record over every other, in place.
    for (size_t A = 0; A < Records.size(); ++A)
        for (size_t B = 0; B < Records.size(); ++B) {
            // Put overwrites only index A, and the next line checks that its neighbour A + 1 keeps
            // its record.
            L.Put(int(A), Records[B]);
            ASSERT_EQ(L.Get(int(A)), Records[B]) << A << " " << B;
            EXPECT_EQ(L.Get(int(A) + 1), Records[(A + 1) % Records.size()]);
        }

    // After the cut, the last kept record is still the one stored at that index, and reading at
    // Count throws.
    L.SetCount(TLineControl::BlockSize + 3);
    EXPECT_EQ(L.Count, TLineControl::BlockSize + 4);
    EXPECT_EQ(L.Get(L.Count - 1), Records[size_t(L.Count - 1) % Records.size()]);
    EXPECT_THROW(L.Get(L.Count), ETextCompareError);
    L.Add({4, 4, lkMatch, emNone});
    EXPECT_EQ(L.Get(L.Count - 1), (TLineResult{4, 4, lkMatch, emNone}));
    // Clear empties the list, and the next Add starts again at index 0.
    L.Clear();
    EXPECT_EQ(L.Count, 0);
    L.Add(Records[4]);
    EXPECT_EQ(L.Get(0), Records[4]);
}

TEST(EngineResults, EditedTextGoesWithItsMark) {
    TEngineFixture F;
    F.LoadLines({"a", "b"}, {"a", "b"});
    ASSERT_EQ(F.E.Execute(), 0);
    // The stored text is paired with result row 1, and the emEdited1 mark makes LineText1 return
    // it while side 2 keeps its own text.
    F.E.EditedLines.push_back({"new b", 1});
    F.E.SetLineMark(1, emEdited1);
    EXPECT_STREQ(F.E.LineText1(1), "new b");
    EXPECT_STREQ(F.E.LineText2(1), "b");
    F.E.SetLineMark(1, emEdited1);  // any new mark drops the edited text
    EXPECT_TRUE(F.E.EditedLines.empty());
    EXPECT_STREQ(F.E.LineText1(1), "b");  // no stored text: the line's own

    // An entry for row 0 under emEdited2 replaces side 2's text instead.
    F.E.EditedLines.push_back({"x", 0});
    F.E.SetLineMark(0, emEdited2);
    EXPECT_STREQ(F.E.LineText2(0), "x");
    // Clear drops the rows and the edited texts and sets the longest line back to 0.
    F.E.Clear();
    EXPECT_TRUE(F.E.EditedLines.empty());
    EXPECT_EQ(F.E.Count(), 0);
    EXPECT_EQ(F.E.MaxLineLength, 0);
}

// The longest line placed in the result, whatever ends the lines: CR LF,
// LF or CR alone, a lone CR inside CR LF text, a last line without an end,
// lines longer than a chunk (read as pieces), one side's longest line only
// placed by the manual alignment's re-run.
TEST(EngineResults, LongestLineWhateverEndsTheLines) {
    // Chunk is exactly one cache chunk long, so the "beyond a chunk" case has a line two bytes
    // longer than a chunk.
    const std::string Chunk(TStreamCache::ChunkSize, 'z');
    struct Case {
        const char* Name;
        const char* Rules;
        std::string Text1, Text2;
    } Cases[] = {
        {"CR LF", "", "ab\r\nabcd\r\n\r\nabc\r\n", "ab\r\nabcde\r\n"},
        {"LF", "", "ab\nabcd\n\nabc", "abcdefg\nab\n"},
        {"CR", "", "abcdef\rab\r", "ab\rabcdefgh"},
        {"longest one longer than the one before, LF", "", "abc\nabcd\nx\n", "abc\nabcd\nx\n"},
        {"longest one longer than the one before, CR", "", "abc\rabcd\rx", "y\r"},
        {"lone CR in CR LF text", "", "ab\r\nabc\rdefgh\r\nx\r\n", "ab\r\n"},
        {"LF CR", "", "abc\n\rabcdef\n\r", "a\n\r"},
        {"flexible ends", "o1", "abc\n\rabcdef\n\r12345678\r", "a\n\r"},
        {"NUL inside a line", "", std::string("ab\0cd\r\n", 6), "x\r\n"},
        {"beyond a chunk", "", "a\r\n" + Chunk + "yy\r\nb\r\n", "a\r\nb\r\n"},
        {"last line without an end", "", "a\r\nb\r\nlongest line", "a\r\nb\r\n"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TEngineFixture F;
        F.E.Rules->LoadFromString(C.Rules);
        F.Load(&C.Text1, &C.Text2);
        ASSERT_EQ(F.E.Execute(), 0);
        // strlen stops at the first NUL, so the expected length is that of each text as the engine
        // returns it.
        size_t Longest = 0;
        for (int I = 0; I < F.E.Count(); ++I)
            for (const char* P : {F.E.LineText1(I), F.E.LineText2(I)})
                if (P)
                    Longest = std::max(Longest, std::strlen(P));
        EXPECT_EQ(F.E.MaxLineLength, int(Longest));
    }
}

TEST(EngineManual, TiesLaterSideTwoLine) {
    TEngineFixture F;
    F.E.Rules->LoadFromString("s1F40A02");
    F.LoadLines({"a", "b", "c"}, {"a", "x", "c"});
    ASSERT_EQ(F.E.Execute(), 0);
    ASSERT_EQ(ResultRows(F.E), (Rows{{0, 0, 0}, {1, -1, 3}, {-1, 1, 4}, {2, 2, 0}}));
    // This ties the side-1 line of row 1 (b) to the side-2 line of row 2 (x); the two rows become
    // one row of kind 2, and the call returns 0.
    EXPECT_EQ(F.E.AlignManually(1, 2), 0);
    EXPECT_EQ(ResultRows(F.E), (Rows{{0, 0, 0}, {1, 1, 2}, {2, 2, 0}}));
}

TEST(EngineManual, TiesEarlierSideTwoLine) {
    TEngineFixture F;
    F.LoadLines({"a", "b", "c"}, {"a", "x", "b", "c"});
    ASSERT_EQ(F.E.Execute(), 0);
    // The inserted x leaves row 1 side-2-only, and b then pairs with b.
    ASSERT_EQ(ResultRows(F.E), (Rows{{0, 0, 0}, {-1, 1, 4}, {1, 2, 0}, {2, 3, 0}}));
    F.E.SetLineMark(0, emCopyToRight);
    F.E.SetLineMark(2, emDelete1);
    // Tying side 1's b (row 2) to side 2's x (row 1) pairs them as kind 2, and side 2's b then
    // follows alone as kind 4.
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
    // Row 5 pairs L5 with "changed" as kind 2; tying that same pair again must rebuild exactly the
    // same rows.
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
    // Index 4 is past the last row, and -1 is before the first.
    ExpectOutOfBounds([&] { F.E.AlignManually(0, 4); });
    ExpectOutOfBounds([&] { F.E.AlignManually(-1, 0); });
    ExpectOutOfBounds([&] { F.E.AlignManually(2, 3); });  // result line 2 has no side-1 line
    ExpectOutOfBounds([&] { F.E.AlignManually(0, 1); });  // result line 1 has no side-2 line
    // None of the rejected calls changes the result.
    EXPECT_EQ(ResultRows(F.E), Before);
}

}  // namespace

namespace {

TEST(EngineResults, ChangedStreamFailsWhenItsLinesAreRead) {
    TEngineFixture F;
    std::vector<std::string> Lines;
    // 3000 lines of more than 200 bytes each make texts that span many cache chunks.
    for (int I = 0; I < 3000; ++I)
        Lines.push_back("line " + std::to_string(I) + std::string(200, '.'));
    F.LoadLines(Lines, Lines);
    ASSERT_EQ(F.E.Execute(), 0);
    ASSERT_EQ(F.E.Count(), 3000);
    // Cutting side 1's buffer after Execute makes reading its line text throw "Chunk Error 1",
    // while side 2, untouched, still reads.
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
