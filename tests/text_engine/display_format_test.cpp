// Display formatting: the five segments of each line of a pair.
#include "DisplayFormat.h"

#include <gtest/gtest.h>

namespace {

using S5 = std::vector<std::string>;

// Flat collects segments 1 to 5, the only ones the tests compare.
S5 Flat(const TSegments& S) { return {S[1], S[2], S[3], S[4], S[5]}; }

struct TFormatCase {
    const char* Name;
    const char* Line1;
    const char* Line2;
    int Kind;
    // StartCol and StopCol are 1-based and inclusive: "abcdefg" with 3 and 5 puts "ab" in segment
    // 1, "cde" in segment 2 and "fg" in segment 5.
    int StartCol, StopCol, FirstVisible;
    S5 Seg1, Seg2;
    // A lower bound for the MaxWidth the call reports.
    int MinWidth;
};
// CTest lists each case by its name rather than by its bytes.
void PrintTo(const TFormatCase& C, std::ostream* Os) { *Os << C.Name; }

class EngineFormatLinePair : public ::testing::TestWithParam<TFormatCase> {};

TEST_P(EngineFormatLinePair, Segments) {
    const TFormatCase& C = GetParam();
    TSegments A, B;
    int MaxWidth = 0;
    // Uses tab size 4 and blanks as both glyphs, so whitespace expands to plain spaces.
    FormatLinePair(C.Line1, C.Line2, TLineKind(C.Kind), C.StartCol, C.StopCol, C.FirstVisible, 4,
                   ' ', ' ', A, B, MaxWidth);
    EXPECT_EQ(Flat(A), C.Seg1);
    EXPECT_EQ(Flat(B), C.Seg2);
    EXPECT_GE(MaxWidth, C.MinWidth);
}

// Used as StopCol, so no column lies past the stop.
constexpr int All = INT32_MAX;
const std::string One(1, '\1');

// Segment 3 holds the differing middle between the common prefix in 2 and the suffix in 4. When
// StartCol 10 lies beyond "abc", that whole line goes to segment 1, while the longer line splits
// after its ninth character.
INSTANTIATE_TEST_SUITE_P(
    Pairs, EngineFormatLinePair,
    ::testing::Values(
        TFormatCase{"Match", "abc", "abc", 0, 1, All, 0, {"", "abc", "", "", ""}, {"", "abc", "", "", ""}, 3},
        TFormatCase{"Middle", "abcdef", "abXdef", 2, 1, All, 0, {"", "ab", "c", "def", ""}, {"", "ab", "X", "def", ""}, 6},
        TFormatCase{"CaseOnly", "ABC", "abc", 1, 1, All, 0, {"", "ABC", "", "", ""}, {"", "abc", "", "", ""}, 3},
        TFormatCase{"OneLonger", "abc", "abcd", 2, 1, All, 0, {"", "abc", "", "", ""}, {"", "abc", "d", "", ""}, 4},
        TFormatCase{"Columns", "abcdefg", nullptr, 0, 3, 5, 0, {"ab", "cde", "", "", "fg"}, {"", "", "", "", ""}, 7},
        TFormatCase{"Tab", "\tx", nullptr, 0, 1, All, 0, {"", "    x", "", "", ""}, {"", "", "", "", ""}, 5},
        TFormatCase{"Scrolled", "abcdef", nullptr, 0, 1, All, 3, {"", "def", "", "", ""}, {"", "", "", "", ""}, 6},
        TFormatCase{"ControlCharacters", "a\x07z\xFF", nullptr, 0, 1, All, 0, {"", "a" + One + "z" + One, "", "", ""}, {"", "", "", "", ""}, 4},
        TFormatCase{"StartBeyondShortLine", "abc", "abcdefghijk", 2, 10, All, 0, {"abc", "", "", "", ""}, {"abcdefghi", "", "jk", "", ""}, 11}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The tab at column 3 only reaches column 4, so it adds no blanks; LowerChar leaves the byte 0xC4
// unchanged.
TEST(EngineDisplay, GlyphsAndLowerChar) {
    TSegments A, B;
    int W = 0;
    FormatLinePair("a b\t", nullptr, 0, 1, All, 0, 4, '>', '.', A, B, W);
    EXPECT_EQ(A[2], "a.b>");
    EXPECT_EQ(W, 4);
    EXPECT_EQ(LowerChar('Q'), 'q');
    EXPECT_EQ(LowerChar('\xC4'), '\xC4');
}

}  // namespace
