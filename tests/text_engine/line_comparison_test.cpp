// Line comparison: match, minor difference and difference under the rules,
// with the weight the match search uses.
#include "TextComparison.h"
#include "charset_scope.h"

#include <gtest/gtest.h>

namespace {

struct TLineCase {
    const char* Name;
    const char* Rules;  // rules string; "" for the defaults
    const char* Line1;  // nullptr: no line
    const char* Line2;
    int Kind;
    int Weight;
};
// CTest lists each case by its name rather than by its bytes.
void PrintTo(const TLineCase& C, std::ostream* Os) { *Os << C.Name; }

class EngineCompareLines : public ::testing::TestWithParam<TLineCase> {};

TEST_P(EngineCompareLines, ClassifiesThePair) {
    const TLineCase& C = GetParam();
    TTextComparison E;
    E.Rules->LoadFromString(C.Rules);
    int Weight = -1;
    EXPECT_EQ(int(E.CompareLines(C.Line1, C.Line2, Weight)), C.Kind);
    EXPECT_EQ(Weight, C.Weight);
}

const std::string Col72(72, 'c');
const std::string Col72X = Col72 + "X";
const std::string Col72Y = Col72 + "Y";
// 30,000 tabs of 100,000 columns push the letter after them past column
// 2^31 - 1: a range without an end still reaches it.
const std::string FarX = "a" + std::string(30000, '\t') + "X";
const std::string FarY = "a" + std::string(30000, '\t') + "Y";

INSTANTIATE_TEST_SUITE_P(
    Pairs, EngineCompareLines,
    ::testing::Values(
        TLineCase{"Equal", "", "abc", "abc", 0, 2},
        TLineCase{"BothEmpty", "", "", "", 0, 1},
        TLineCase{"NoSide1", "", nullptr, "x", 4, 0},
        TLineCase{"NoSide2", "", "x", nullptr, 3, 0},
        TLineCase{"Case", "", "Abc", "abc", 1, 2},
        TLineCase{"CaseNotMinor", "mC", "Abc", "abc", 2, 0},
        TLineCase{"CaseIgnored", "mF", "Abc", "abc", 0, 2},
        TLineCase{"Indented", "", "  abc", "abc", 1, 2},
        TLineCase{"IndentedOnSide2", "", "abc", "\tabc", 1, 2},
        TLineCase{"IndentNotMinor", "mA", "  abc", "abc", 2, 0},
        TLineCase{"TrailingBlanks", "", "abc", "abc  ", 1, 2},
        TLineCase{"TrailingNotMinor", "m6", "abc  ", "abc", 2, 0},
        TLineCase{"SpacesAgainstEmpty", "", "   ", "", 1, 1},
        TLineCase{"EmbeddedSpaces", "", "a  b", "a b", 2, 0},
        TLineCase{"EmbeddedSpacesMinor", "m1E", "a  b", "a b", 1, 2},
        TLineCase{"TabForSpace", "", "a\tb", "a b", 2, 0},
        TLineCase{"TabForSpaceMinor", "m1E", "a\tb", "a b", 1, 2},
        TLineCase{"LastCharacter", "", "abc", "abd", 2, 0},
        TLineCase{"OneMore", "", "abc", "abcd", 2, 0},
        TLineCase{"TabAgainstFourSpaces", "", "\tx", "    x", 1, 2},
        TLineCase{"BraceCommentsDiffer", "m200E", "a{x}b", "a{yy}b", 1, 2},
        TLineCase{"BraceCommentOneSide", "m200E", "a{x}b", "ab", 1, 2},
        TLineCase{"BraceCommentThenSpace", "m200E", "a{x} b", "ab", 2, 0},
        TLineCase{"BraceCommentsOff", "", "a{x}b", "a{y}b", 2, 0},
        TLineCase{"SlashStarComment", "m80E", "x /* one */ y", "x /* two */ y", 1, 2},
        TLineCase{"TokenComment", "m400E/2D2D", "x := 1; -- one", "x := 1; -- two", 1, 2},
        TLineCase{"BangComment", "m1000E", "x !a", "x !b", 1, 2},
        TLineCase{"LiteralCase", "m10E", "x = 'Ab'", "x = 'ab'", 2, 0},
        TLineCase{"LiteralEqualCaseOutside", "m10E", "X = 'ab'", "x = 'ab'", 1, 2},
        TLineCase{"DblQuoteLiteral", "m20E", "s \"a b\"", "s \"a  b\"", 2, 0},
        TLineCase{"OutsideColumns", "c480007", "123456abc", "999999abc", 0, 2},
        TLineCase{"NothingInColumns", "c480007", "123456", "999999", 0, 1},
        TLineCase{"AfterColumn72", "c480007", Col72X.c_str(), Col72Y.c_str(), 0, 2},
        TLineCase{"ColumnsStartInsideTab", "t4;c3", "ab\tX", "a\tX", 0, 2},
        TLineCase{"HugeTabStop", "t7FFFFFFF;c50003", "\tx", "\ty", 0, 2},
        // Columns from 3 to the line's end: a tab of the largest stop fills
        // columns 2 to 2^31 - 1, the letter after it lies in the range too.
        TLineCase{"PastTheLargestColumn", "t7FFFFFFF;c3", "a\tb", "a\tc", 2, 0},
        TLineCase{"PastTheLargestColumnMinor", "t7FFFFFFF;c3", "a\tb", "a\tB", 1, 2},
        TLineCase{"ManyTabsPastTheLargestColumn", "t186A0;c3", FarX.c_str(), FarY.c_str(), 2, 0},
        // Side 2's end never runs back before its line.
        TLineCase{"TrailingMatchAtLineStart", "t8;c80001", "x \t", "\tx", 1, 2}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The compared columns are counted as the viewer shows them: a character in
// UTF-8, whatever bytes it takes; a byte in a single-byte set.
TEST(EngineCompareLinesColumns, CountCharactersAsTheDisplayDoes) {
    struct Case {
        const char* Codeset;
        const char* Rules;
        const char* Line1;
        const char* Line2;
        int Kind, Weight;
    } Cases[] = {
        // Columns 1 to 2 hold "a" and an accented letter.
        {"UTF-8", "c20001", "a\xC3\xA9x", "a\xC3\xA8y", 2, 0},
        {"UTF-8", "c20001", "a\xC3\xA9x", "a\xC3\xA9y", 0, 2},
        {"UTF-8", "c20001", "A\xC3\xA9x", "a\xC3\xA9y", 1, 2},
        // Two bytes of one character are one column before column 2.
        {"UTF-8", "c2", "\xC3\xA9Xab", "yXab", 0, 2},
        {"UTF-8", "c2", "\xE6\x97\xA5Xab", "yXac", 2, 0},
        {"UTF-8", "c30002", "\xC3\xA9\xC3\xA8\xC3\xA9", "x\xC3\xA8\xC3\xA9", 0, 2},
        {"UTF-8", "c3", "\xC3\xA9\xC3\xA8", "xy", 0, 1},
        // A byte that starts no character is one column.
        {"UTF-8", "c2", "\xE9Xab", "yXab", 0, 2},
        // Each byte is a column of its own.
        {"CP1252", "c20001", "a\xC3\xA9x", "a\xC3\xA8y", 0, 2},
        {"CP1252", "c2", "\xC3\xA9Xab", "yXab", 2, 0},
        {"CP1252", "c3", "\xC3\xA9Xab", "yzXab", 0, 2},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.Codeset) + " " + C.Rules + " " + C.Line1 + " | " + C.Line2);
        const TCharsetScope Scope(C.Codeset);
        TTextComparison E;
        E.Rules->LoadFromString(C.Rules);
        int Weight = -1;
        EXPECT_EQ(int(E.CompareLines(C.Line1, C.Line2, Weight)), C.Kind);
        EXPECT_EQ(Weight, C.Weight);
        // The compared text the display shows is equal exactly for a match.
        const int Start = E.Rules->StartColumn();
        const int Stop = E.Rules->StopColumn() < Start ? INT32_MAX : E.Rules->StopColumn();
        TSegments S1, S2;
        int Width = 0;
        FormatLinePair(C.Line1, C.Line2, lkMatch, Start, Stop, 0, 4, ' ', ' ', S1, S2, Width);
        EXPECT_EQ(S1[2] == S2[2], C.Kind == lkMatch) << S1[2] << " | " << S2[2];
    }
}

}  // namespace
