// Comparison rules: defaults, the rules string in both directions, and the
// comment and literal tests.
#include "ComparisonRules.h"

#include <gtest/gtest.h>

namespace {

// A default object saves as the default string, and its getters show how that string unpacks: min
// match 10, tolerance 500, start column 1, stop column 0, and only the case and leading and
// trailing blank flags set.
TEST(EngineRulesString, DefaultsSaveAndLoadBack) {
    TRulesObject R;
    EXPECT_EQ(R.SaveToString(), "t4;s1F40A00;mE");
    EXPECT_EQ(R.MinMatch(), 10);
    EXPECT_EQ(R.Tolerance(), 500);
    EXPECT_EQ(R.StartColumn(), 1);
    EXPECT_EQ(R.StopColumn(), 0);
    EXPECT_TRUE(R.IgnoreCase() && R.IgnoreLeadingWS() && R.IgnoreTrailingWS());
    EXPECT_FALSE(R.IgnoreMinorDiff() || R.IgnoreEmbeddedWS());

    // Loading the default string or an empty string must reset tab stop, comment token and
    // weights, but leave Name alone, as "keep" shows.
    for (const char* S : {"t4;s1F40A00;mE", ""}) {
        TRulesObject L;
        L.Name = "keep";
        L.TabStop = 9;
        L.CommentToken = "--";
        L.Weights.push_back({"X", 3});
        L.LoadFromString(S);
        EXPECT_EQ(L.SaveToString(), "t4;s1F40A00;mE") << S;
        EXPECT_EQ(L.Name, "keep");
        EXPECT_TRUE(L.CommentToken.empty());
        EXPECT_TRUE(L.Weights.empty());
    }
}

// The setters add items after the three that are always written: the "--" token shows as /2D2D
// after the flags, and columns 1 to 72 pack as c480001, with the stop column in the high word
// (0x48 = 72).
TEST(EngineRulesString, FullExampleBothWays) {
    TRulesObject R;
    R.SetTokenComments(true);
    R.CommentToken = "--";
    R.SetStartColumn(1);
    R.SetStopColumn(72);
    R.Weights.push_back({"BEGIN", 5});
    const std::string S = "t4;s1F40A00;m400E/2D2D;c480001;w5/BEGIN";
    EXPECT_EQ(R.SaveToString(), S);

    TRulesObject L;
    L.LoadFromString(S);
    EXPECT_TRUE(L.TokenComments());
    EXPECT_EQ(L.CommentToken, "--");
    EXPECT_EQ(L.StopColumn(), 72);
    ASSERT_EQ(L.Weights.size(), 1u);
    EXPECT_EQ(L.Weights[0], (TWeightItem{"BEGIN", 5}));
    EXPECT_EQ(L.SaveToString(), S);
}

// Raw packed fields are assigned directly, so the round trip must keep every bit, and the flag
// getters must still decode them.
TEST(EngineRulesString, EveryFieldRoundTrips) {
    TRulesObject R;
    R.TabStop = 8;
    R.SyncSettings = 0x00050203;
    R.MinorFlags = 0x3FF1F;
    R.ColumnRange = 0x00480007;
    R.FHeaderLines = 3;
    R.Options = 7;
    R.CommentToken = "REM:";
    R.Weights = {{"END", 20}, {"END", -1}, {"a b", 0}};
    TRulesObject L;
    L.LoadFromString(R.SaveToString());
    EXPECT_EQ(L.SaveToString(), R.SaveToString());
    EXPECT_EQ(L.CommentToken, "REM:");
    EXPECT_EQ(L.Weights, R.Weights);  // duplicates kept, in order
    EXPECT_TRUE(L.SuppressRecursion() && L.SeparateUnmatched());
    EXPECT_TRUE(L.FlexibleTerm() && L.EbcdicText() && L.CtrlZIsText());
    EXPECT_EQ(L.HeaderLines(), 3);
}

// Saved is the canonical form of what the parser kept, so each case shows which items were read,
// defaulted or dropped.
struct TLoadCase {
    const char* Text;
    std::string Saved;  // SaveToString after loading
};
void PrintTo(const TLoadCase& C, std::ostream* Os) { *Os << C.Text; }

class EngineRulesLoad : public ::testing::TestWithParam<TLoadCase> {};

// Each case starts from defaults, so an item that was rejected shows up at its default value in
// the saved string.
TEST_P(EngineRulesLoad, ReadsEachItemAlone) {
    TRulesObject R;
    R.LoadFromString(GetParam().Text);
    EXPECT_EQ(R.SaveToString(), GetParam().Saved) << GetParam().Text;
}

// Items with an unknown letter or a bad hex value are skipped. Values are written as hex without
// leading zeros (c00000003 gives c3). A weight without "/" uses the same text as both weight and
// key. The last case shows that o, c and l are left out when they hold their default values.
INSTANTIATE_TEST_SUITE_P(
    Items, EngineRulesLoad,
    ::testing::Values(
        TLoadCase{"t8;Q5;s0", "t8;s0;mE"},
        TLoadCase{"tZZ", "t4;s1F40A00;mE"},
        TLoadCase{"T8", "t4;s1F40A00;mE"},                  // upper-case letter: not an item
        TLoadCase{" t a ; ;c00000003", "tA;s1F40A00;mE;c3"},  // blanks, empty item, leading zeros
        TLoadCase{"t123456789", "t4;s1F40A00;mE"},          // nine significant digits
        TLoadCase{"m1E/4142434445", "t4;s1F40A00;m1E"},     // five-character token is dropped
        TLoadCase{"m/2D2D", "t4;s1F40A00;mE/2D2D"},         // token read even when flags are not
        TLoadCase{"mZ/2D", "t4;s1F40A00;mE/2D"},
        TLoadCase{"m3/zz", "t4;s1F40A00;m3"},
        TLoadCase{"w14", "t4;s1F40A00;mE;w14/14"},          // no "/": number is weight and text
        TLoadCase{"wabc", "t4;s1F40A00;mE;wABC/abc"},
        TLoadCase{"wxyz", "t4;s1F40A00;mE"},
        TLoadCase{"wq/END", "t4;s1F40A00;mE"},
        TLoadCase{"wFFFFFFFF/x/y", "t4;s1F40A00;mE;wFFFFFFFF/x/y"},
        TLoadCase{"l10003", "t4;s1F40A00;mE;l10003"},
        TLoadCase{"o0;c1;l0", "t4;s1F40A00;mE"}));

TEST(EngineRulesProperties, PackedFieldsReadAndWriteTheirPart) {
    TRulesObject R;
    R.LoadFromString("l10003");
    EXPECT_EQ(R.HeaderLines(), 3);  // low word only

    // SyncSettings keeps tolerance in the high word, min match in bits 8 to 15 and suppress
    // recursion in bit 0; the default 0x1F40A00 gives 500 and 10.
    R.SetMinMatch(0x33);
    R.SetTolerance(0xFFFF);
    R.SetSuppressRecursion(true);
    EXPECT_EQ(R.SyncSettings, 0xFFFF3301u);
    EXPECT_EQ(R.Tolerance(), 65535);
    R.SetSuppressRecursion(false);
    EXPECT_EQ(R.SyncSettings, 0xFFFF3300u);

    R.SetStartColumn(7);
    R.SetStopColumn(72);
    EXPECT_EQ(R.ColumnRange, 0x00480007u);
    // MinorFlags defaults to 0xE, and ignore case is the bit of value 2, so clearing it leaves 12.
    R.SetIgnoreCase(false);
    EXPECT_EQ(R.MinorFlags, 12u);
}

struct TCommentCase {
    const char* Rules;  // rules string
    const char* Text;
    // CommentStart gives the flag bit of the comment kind that starts at the text, or 0.
    int Start;          // CommentStart at the text
};
void PrintTo(const TCommentCase& C, std::ostream* Os) { *Os << C.Rules; }

class EngineCommentStarts : public ::testing::TestWithParam<TCommentCase> {};

TEST_P(EngineCommentStarts, RecogniseOnlyEnabledKinds) {
    TRulesObject R;
    R.LoadFromString(GetParam().Rules);
    EXPECT_EQ(R.CommentStart(GetParam().Text), GetParam().Start)
        << GetParam().Rules << " " << GetParam().Text;
}

// The m value with its trailing E enables each kind: m200E is 0x200E, which holds the brace flag
// 0x2000 = 8192. In m2010E, both the apostrophe comment bit (0x20000) and the apostrophe literal
// bit (0x100) are set, and the comment is reported.
INSTANTIATE_TEST_SUITE_P(
    Kinds, EngineCommentStarts,
    ::testing::Values(
        TCommentCase{"mE", "{x}", 0}, TCommentCase{"m200E", "{x}", 8192},
        TCommentCase{"m80E", "/*", 2048}, TCommentCase{"m100E", "/*", 0},  // paren-star only
        TCommentCase{"m100E", "(*", 4096}, TCommentCase{"m80E", "/", 0},
        TCommentCase{"m1000E", "!x", 65536}, TCommentCase{"m2000E", "'", 131072},
        TCommentCase{"m800E", "\"", 32768},
        TCommentCase{"m2010E", "'", 131072},  // comment wins over literal
        TCommentCase{"m400E/2D2D", "--x", 16384}, TCommentCase{"m400E/2D2D", "-x", 0},
        TCommentCase{"m400E", "--", 0},       // token comments without a token
        TCommentCase{"m3FB0E", "x", 0}));

// CommentEnd gives 0 when the kind closes at the position and the unchanged kind otherwise. A
// two-character closer is matched at its last character by checking the one before it, as Star + 2
// and Paren + 2 show.
TEST(EngineRulesTests, CommentEndsAndLiterals) {
    TRulesObject R;
    const char* Star = "/*/";
    EXPECT_EQ(R.CommentEnd(Star + 1, 2048), 2048);
    EXPECT_EQ(R.CommentEnd(Star + 2, 2048), 0);
    const char* Paren = "(*)";
    EXPECT_EQ(R.CommentEnd(Paren + 2, 4096), 0);
    EXPECT_EQ(R.CommentEnd("}", 8192), 0);
    EXPECT_EQ(R.CommentEnd("'", 131072), 0);
    EXPECT_EQ(R.CommentEnd("\"", 32768), 0);
    EXPECT_EQ(R.CommentEnd("}", 65536), 65536);
    EXPECT_EQ(R.CommentEnd("x", 16384), 16384);

    // Literals are off by default. LiteralEnd gives 0 only for the closing character of its own
    // kind, so a double quote does not end an apostrophe literal.
    EXPECT_EQ(R.LiteralStart("'"), 0);
    R.SetLiteralsInApostrophes(true);
    R.SetLiteralsInDblQuotes(true);
    EXPECT_EQ(R.LiteralStart("'"), 256);
    EXPECT_EQ(R.LiteralStart("\""), 512);
    EXPECT_EQ(R.LiteralEnd("'", 256), 0);
    EXPECT_EQ(R.LiteralEnd("\"", 256), 256);
    EXPECT_EQ(R.LiteralEnd("\"", 512), 0);
}

// Assign also copies Name, which LoadFromString leaves untouched.
TEST(EngineRulesTests, AssignCopiesEverything) {
    TRulesObject A;
    A.Name = "Default";
    A.LoadFromString("t8;s0;m3/41;c2;l1;o1;w2/x");
    TRulesObject B;
    B.Assign(A);
    EXPECT_EQ(B.Name, "Default");
    EXPECT_EQ(B.SaveToString(), A.SaveToString());
}

}  // namespace
