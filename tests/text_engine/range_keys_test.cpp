// Line keys under a compared column range with an end: two lines that
// classify as a match or a minor difference always share a key, also where
// the comparison reads on past the range; and the keys let the search pass
// over the pairs they tell apart.
#include "RangeKeys.h"

#include "charset_scope.h"
#include "engine_util.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace {

using Lines = std::vector<std::string>;
using linekeys::TKeyTables;
using linekeys::TRangeKeys;

// Visible bytes for a failure message.
std::string Shown(const std::string& S) {
    std::ostringstream Os;
    for (const unsigned char C : S) {
        if (C == '\t')
            Os << "\\t";
        else if (C < 32 || C >= 127)
            Os << "\\x" << std::hex << int(C) << std::dec;
        else
            Os << C;
    }
    return Os.str();
}

// Lines of letters, white space, comment and literal openers and closers,
// and characters of one to three UTF-8 bytes (and broken ones), a few of
// each; the lines of side 2 mostly made from those of side 1 by the edits
// that a minor difference allows or that shift a line's text to other
// columns: indentation, case, white space, comments, a longer or shorter end.
class TLineMaker {
public:
    explicit TLineMaker(unsigned Seed) : FRng(Seed) {}
    int Pick(int N) { return int(FRng() % unsigned(N)); }

    std::string Line() {
        static const char* const Pieces[] = {"a", "b", "c", "A", "B", "x", "0", " ", "  ", "\t", " \t", "'", "\"",
                                             "{", "}", "/*", "*/", "(*", "*)", "!", "--", "*", "/", "\xC3\xA9",
                                             "\xE6\x97\xA5", "\xC3", "\xA9", "ab", "abc"};
        std::string S;
        for (int N = Pick(12); N > 0; --N)
            S += Pieces[Pick(int(std::size(Pieces)))];
        return S;
    }
    std::string Blank() {
        static const char* const Ws[] = {" ", "  ", "\t", "    ", " \t", "\t "};
        std::string S;
        for (int N = 1 + Pick(3); N > 0; --N)
            S += Ws[Pick(int(std::size(Ws)))];
        return S;
    }
    std::string Edited(std::string S) {
        for (int N = 1 + Pick(3); N > 0; --N) {
            const size_t At = S.empty() ? 0 : size_t(Pick(int(S.size()) + 1));
            switch (Pick(9)) {
            case 0:  // indented
                S = Blank() + S;
                break;
            case 1:  // indentation dropped
                S.erase(0, S.find_first_not_of(" \t") == std::string::npos ? S.size() : S.find_first_not_of(" \t"));
                break;
            case 2:  // case changed
                for (char& C : S)
                    if (((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z')) && Pick(2))
                        C = char(C ^ 0x20);
                break;
            case 3:  // white space inserted
                S.insert(At, Blank());
                break;
            case 4:  // a comment inserted
                S.insert(At, Pick(2) ? "{c}" : "/*c*/");
                break;
            case 5:  // trailing white space
                S += Blank();
                break;
            case 6:  // a longer end
                S += Line();
                break;
            case 7:  // a shorter end
                S.resize(At);
                break;
            default:  // white space removed
                if (At < S.size() && (S[At] == ' ' || S[At] == '\t'))
                    S.erase(At, 1);
                break;
            }
        }
        return S;
    }

private:
    std::mt19937 FRng;
};

TEST(EngineRangeKeys, MatchingAndMinorPairsShareTheirKey) {
    TLineMaker M(20240611);
    int Keyed = 0;
    int64_t Close = 0, Shifted = 0;
    for (int Trial = 0; Trial < 3000; ++Trial) {
        const TCharsetScope Scope(Trial % 3 == 2 ? "CP1252" : "UTF-8");
        TTextComparison E;
        TRulesObject& R = *E.Rules;
        // The largest tab stop fills every column of a range with one tab.
        static const int Tabs[] = {0, 1, 2, 3, 4, 8, 0x7FFFFFFF};
        R.TabStop = Tabs[M.Pick(7)];
        R.MinorFlags = uint32_t(M.Pick(32));
        if (M.Pick(3) == 0)
            R.MinorFlags |= uint32_t(M.Pick(2) ? 256 : 512);
        if (M.Pick(3) == 0) {
            static const uint32_t Comments[] = {2048, 4096, 8192, 16384, 32768, 65536, 131072};
            for (int N = 1 + M.Pick(2); N > 0; --N)
                R.MinorFlags |= Comments[M.Pick(7)];
            R.CommentToken = "--";
        }
        const int First = 1 + M.Pick(6);
        R.SetStartColumn(First);
        R.SetStopColumn(First + M.Pick(14));

        Lines A, B;
        for (int I = 0; I < 24; ++I)
            A.push_back(M.Pick(6) == 0 ? M.Blank() + M.Line() : M.Line());
        for (int I = 0; I < 24; ++I)
            B.push_back(M.Pick(5) == 0 ? M.Line() : M.Edited(A[size_t(M.Pick(int(A.size())))]));
        const TKeyTables Tables(R);
        TRangeKeys Keys(R, Tables);
        for (const std::string& L : A)
            Keys.Add(0, L.c_str());
        for (const std::string& L : B)
            Keys.Add(1, L.c_str());
        if (!Keys.Settle([&](int Side, size_t I) { return (Side == 0 ? A : B)[I].c_str(); }))
            continue;
        ++Keyed;
        const std::vector<uint32_t> Tags1 = Keys.TakeTags(0), Tags2 = Keys.TakeTags(1);
        ASSERT_EQ(Tags1.size(), A.size());
        ASSERT_EQ(Tags2.size(), B.size());
        for (size_t I = 0; I < A.size(); ++I) {
            const linekeys::TRangeText T1 = Keys.TextOf(reinterpret_cast<const unsigned char*>(A[I].c_str()));
            for (size_t J = 0; J < B.size(); ++J) {
                int Weight = 0;
                if (E.CompareLines(A[I].c_str(), B[J].c_str(), Weight) > lkMinor)
                    continue;
                ++Close;
                const linekeys::TRangeText T2 = Keys.TextOf(reinterpret_cast<const unsigned char*>(B[J].c_str()));
                Shifted += (T1.Cut || T2.Cut) && T1.Last - T1.Begin != T2.Last - T2.Begin;
                ASSERT_EQ(Tags1[I], Tags2[J])
                    << "rules " << R.SaveToString() << " tab " << R.TabStop << " charset "
                    << (Trial % 3 == 2 ? "CP1252" : "UTF-8") << "\nline 1 [" << Shown(A[I]) << "]\nline 2 ["
                    << Shown(B[J]) << "]";
            }
        }
    }
    // The cases the keys are made for were met, many times over.
    EXPECT_GT(Keyed, 2900);
    EXPECT_GT(Close, 40000);
    EXPECT_GT(Shifted, 500);
}

}  // namespace

namespace {

// A descendant: the engine then classifies every pair it tries, as defined.
class TPlainEngine : public TTextComparison {};

struct TRangeRun {
    std::vector<TResultRow> Results;
    int64_t Classifications = 0;
};

TRangeRun RunWith(TTextComparison& E, const std::string& Rules, const Lines& A, const Lines& B) {
    TTextStream S1(JoinLines(A)), S2(JoinLines(B));
    E.Rules->LoadFromString(Rules);
    E.LoadStream1(S1.Device());
    E.LoadStream2(S2.Device());
    E.Execute();
    return {ResultRows(E), E.Classifications};
}

// Pairs whose characters stand in other columns on each side, so that one
// side's compared text ends with fewer of them and the comparison reads on
// past the range, or whose compared texts end in what opens a comment on
// one side only: still found as minor differences (or matches) by the keyed
// search.
struct TShiftCase {
    const char* Name;
    const char* Rules;
    std::string Line1, Line2;
    int Kind = lkMinor;
};
void PrintTo(const TShiftCase& C, std::ostream* Os) { *Os << C.Name; }

class EngineRangeShift : public ::testing::TestWithParam<TShiftCase> {};

TEST_P(EngineRangeShift, PairsTheShiftedLinesAsTheComparisonDoes) {
    const TShiftCase& C = GetParam();
    // The pair among lines that tell apart, twelve before and after.
    Lines A, B;
    for (int I = 0; I < 12; ++I)
        A.push_back("before " + std::to_string(I));
    B = A;
    A.push_back(C.Line1);
    B.push_back(C.Line2);
    for (int I = 0; I < 12; ++I) {
        A.push_back("after " + std::to_string(I));
        B.push_back("after " + std::to_string(I));
    }
    TTextComparison Fast;
    TPlainEngine Plain;
    int Weight = 0;
    Fast.Rules->LoadFromString(C.Rules);
    ASSERT_EQ(Fast.CompareLines(C.Line1.c_str(), C.Line2.c_str(), Weight), C.Kind);
    const TRangeRun F = RunWith(Fast, C.Rules, A, B);
    EXPECT_EQ(F.Results[12], TResultRow(12, 12, C.Kind));
    EXPECT_EQ(F.Results, RunWith(Plain, C.Rules, A, B).Results);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, EngineRangeShift,
    ::testing::Values(
        // Columns 1 to 5: side 1's indentation leaves it one letter in the
        // range, the comparison takes the others from past it.
        TShiftCase{"IndentedSide1", "c50001", "    abcdef", "abcdef"},
        TShiftCase{"IndentedSide2", "c50001", "abcdef", "    abcdef"},
        // A tab of side 1 fills columns 2 to 4 (embedded white space minor).
        TShiftCase{"TabSide1", "m1E;c50001", "a\tbcdef", "a bcdef"},
        // Side 2's text past the range begins with white space, which side
        // 1's white space between its words passes over.
        TShiftCase{"WhiteSpacePastTheRange", "c50001", "ab cd", "   ab cd"},
        // Embedded white space minor: side 1's wider gap.
        TShiftCase{"WiderGap", "m1E;c60001", "a    bcd", "a bcd"},
        // A literal closed on both sides, then white space: side 1's range
        // ends with it, its letter past the range pairs with side 2's.
        TShiftCase{"AfterALiteral", "m10E;c60001", " 'ab' x", "'ab' x"},
        // A comment on side 1 only.
        TShiftCase{"AfterAComment", "m200E;c60001", "a{xy}bcd", "abcd"},
        // Characters of two UTF-8 bytes take one column each.
        TShiftCase{"Utf8", "c40001", "  \xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9"},
        // Nothing of side 1 but white space in the range: every letter of
        // side 2 pairs with one past it.
        TShiftCase{"BlankRange", "c80001", "        abc", "abc"},
        // The same under literals: side 2's literal pairs with side 1's.
        TShiftCase{"BlankRangeUnderLiterals", "m10E;c40001", "'b'", "    'b'"},
        // Side 2's range holds a comment only; side 1's comment passes
        // over one of those that follow it.
        TShiftCase{"CommentRange", "m200E;c70001", "x{qq}y", "{aaaaa}x{q}y"},
        // Columns 1 to 3 end with "(", which opens a comment on side 1
        // only; the compared texts are the same.
        TShiftCase{"OpenerCutOff", "m100E;c30001", "ab(*c*)", "ab(x", lkMatch},
        // The same with a comment token of two characters, and a compared
        // text that differs in letter case.
        TShiftCase{"TokenCutOff", "m400E/2D2D;c30001", "AB-- c", "ab-x"}));

// The filed case: unrelated texts under columns 1 to 80 pass over the pairs
// their keys tell apart, as they do with every column compared; and so do
// fixed-format texts whose columns 73 to 80 hold sequence numbers, blank
// lines among them, compared in columns 1 to 72.
TEST(EngineRangeKeys, KeysSpareTheComparisonOfPairsTheyTellApart) {
    auto Text = [](const std::string& Prefix, bool Numbered) {
        Lines L;
        for (int I = 0; I < 300; ++I) {
            std::string S = I % 7 == 3 ? "" : "    " + Prefix + std::to_string(I) + " := " + Prefix + "_sum + 1;";
            if (Numbered)
                S = S + std::string(72 - S.size(), ' ') + std::to_string(10000000 + 10 * I);
            L.push_back(S);
        }
        return L;
    };
    for (const bool Numbered : {false, true}) {
        SCOPED_TRACE(Numbered ? "sequence numbers" : "program text");
        const Lines A = Text("v", Numbered), B = Text("w", Numbered);
        const char* Rules = Numbered ? "c480001" : "c500001";
        TTextComparison Fast;
        TPlainEngine Plain;
        const TRangeRun F = RunWith(Fast, Rules, A, B), P = RunWith(Plain, Rules, A, B);
        EXPECT_EQ(F.Results, P.Results);
        EXPECT_LT(F.Classifications * 20, P.Classifications);
    }
}

}  // namespace
