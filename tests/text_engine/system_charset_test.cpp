// The system's character set: which one the locale names, decoding bytes for
// display with damaged bytes kept visible, encoding typed text; and display
// formatting that counts characters, not bytes, while alignment stays
// byte-based.
#include "DisplayFormat.h"
#include "charset_scope.h"
#include "engine_util.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using charset::Decode;
using charset::Encode;

QString U(const char* Utf8) { return QString::fromUtf8(Utf8); }
const QString Bad(QChar(0xFFFD));

TEST(SystemCharset, Utf8ShowsEveryDamagedByteAsOneReplacementCharacter) {
    const TCharsetScope Scope("UTF-8");
    EXPECT_TRUE(charset::IsUtf8());
    struct Case {
        std::string Bytes;
        QString Shown;
    } Cases[] = {
        {"caf\xC3\xA9", U("café")},
        {"\xD0\x96\xD1\x83\xD0\xBA \xCE\xB1\xCE\xB2 \xE6\x97\xA5\xE6\x9C\xAC", U("Жук αβ 日本")},
        {"\xF0\x9F\x98\x80!", U("😀!")},                       // beyond 16 bits: a surrogate pair
        {"caf\xE9", "caf" + Bad},                                // Latin-1 bytes in a UTF-8 text
        {"\xE2\x82", Bad + Bad},                                 // a sequence cut short
        {"\xC0\xAF", Bad + Bad},                                 // overlong
        {"\xED\xA0\x80", Bad + Bad + Bad},                       // a surrogate
        {"\xF4\x90\x80\x80", Bad + Bad + Bad + Bad},             // past U+10FFFF
        {"\x80\xBF" "a", Bad + Bad + "a"},                       // stray continuation bytes
        {std::string("a\0b", 3), QString("a") + QChar(0) + "b"},  // bytes, not C strings
    };
    for (const Case& C : Cases) EXPECT_EQ(Decode(C.Bytes), C.Shown) << C.Bytes;
    EXPECT_EQ(Encode(U("café €")), "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(SystemCharset, SingleByteSetsDecodeEveryByteAsOneCharacter) {
    struct Case {
        const char* Codeset;
        std::string Bytes;
        QString Shown;
        std::string Typed;  // Encode of Shown's last character
    } Cases[] = {
        {"CP1252", "\x80\xE9\x41", U("€éA"), "\x80\xE9\x41"},
        {"ISO-8859-1", "\x80\xE9\x41", QString(QChar(0x80)) + U("éA"), "\x80\xE9\x41"},
        {"ISO-8859-15", "\xA4\xE9", U("€é"), "\xA4\xE9"},
        {"KOI8-R", "\xF6\xD5\xCB", U("Жук"), "\xF6\xD5\xCB"},
        // Qt's IBM PC code pages trade control characters; the bytes read as themselves.
        {"CP866", "\x86\x1A\x1C\x7F", U("Ж\x1A\x1C\x7F"), "\x86\x1A\x1C\x7F"},
        // Not a set Qt knows, or not a single-byte one: read as Latin-1.
        {"NO-SUCH-SET", "\x80\xE9", QString(QChar(0x80)) + U("é"), "\x80\xE9"},
        {"EUC-JP", "\xA4\xA2", U("¤¢"), "\xA4\xA2"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Codeset);
        const TCharsetScope Scope(C.Codeset);
        EXPECT_FALSE(charset::IsUtf8());
        EXPECT_EQ(charset::SystemCharsetName(), C.Codeset);
        EXPECT_EQ(Decode(C.Bytes), C.Shown);
        EXPECT_EQ(Encode(C.Shown), C.Typed);
    }
    const TCharsetScope Scope("CP1252");
    EXPECT_EQ(Encode(U("Жx😀")), "?x?");  // what the set lacks
}

// Text of ASCII bytes alone (control bytes and NUL included) reads as those
// characters in every set, and a text reads as its parts read one by one.
TEST(SystemCharset, AsciiReadsAsItselfInEverySet) {
    std::string Ascii;
    QString Expected;
    for (int B = 0; B < 0x80; ++B) {
        Ascii += char(B);
        Expected += QChar(B);
    }
    for (const char* Codeset : {"UTF-8", "CP1252", "ISO-8859-1", "KOI8-R", "NO-SUCH-SET"}) {
        SCOPED_TRACE(Codeset);
        const TCharsetScope Scope(Codeset);
        EXPECT_EQ(Decode(Ascii), Expected);
        EXPECT_EQ(Decode(""), QString());
        const std::string High = "\xC3\xA9\xF6";
        EXPECT_EQ(Decode(Ascii + High + Ascii), Expected + Decode(High) + Expected);
    }
}

TEST(SystemCharset, TheLocaleNamesTheSet) {
    const QByteArray Saved = qgetenv("LC_ALL");
    struct Case {
        const char* LcAll;
        const char* Name;
        bool Utf8;
    } Cases[] = {
        {"C.UTF-8", "UTF-8", true},
        {"C", "ANSI_X3.4-1968", true},             // as Qt reads it
        {"xx_YY.ISO-8859-15", "ISO-8859-15", false},  // not installed: its name still says
        {"xx_YY.UTF-8@euro", "UTF-8", true},
    };
    for (const Case& C : Cases) {
        qputenv("LC_ALL", C.LcAll);
        charset::SetSystemCharset(QByteArray());
        EXPECT_EQ(charset::SystemCharsetName(), C.Name) << C.LcAll;
        EXPECT_EQ(charset::IsUtf8(), C.Utf8) << C.LcAll;
    }
    if (Saved.isNull())
        qunsetenv("LC_ALL");
    else
        qputenv("LC_ALL", Saved);
    charset::SetSystemCharset(QByteArray());
}

// ---- display formatting ----------------------------------------------------------

using S5 = std::vector<std::string>;
S5 Flat(const TSegments& S) { return {S[1], S[2], S[3], S[4], S[5]}; }
constexpr int All = INT32_MAX;

struct TCharCase {
    const char* Name;
    const char* Line1;
    const char* Line2;
    int Kind;
    int StartCol, StopCol, FirstVisible;
    S5 Seg1, Seg2;
    int Width;  // MaxWidth after the pair
};
void PrintTo(const TCharCase& C, std::ostream* Os) { *Os << C.Name; }

class Utf8FormatLinePair : public ::testing::TestWithParam<TCharCase> {};

TEST_P(Utf8FormatLinePair, ColumnsCountCharacters) {
    const TCharsetScope Scope("UTF-8");
    const TCharCase& C = GetParam();
    TSegments A, B;
    int MaxWidth = 0;
    FormatLinePair(C.Line1, C.Line2, TLineKind(C.Kind), C.StartCol, C.StopCol, C.FirstVisible, 4, ' ', ' ', A, B,
                   MaxWidth);
    EXPECT_EQ(Flat(A), C.Seg1);
    EXPECT_EQ(Flat(B), C.Seg2);
    EXPECT_EQ(MaxWidth, C.Width);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, Utf8FormatLinePair,
    ::testing::Values(
        // Tabs reach the same stop after one-byte and multi-byte characters.
        TCharCase{"Accents", "\xC3\xA9\xC3\xA9\tX", "ee\tX", 1, 1, All, 0,
                  {"", "", "\xC3\xA9\xC3\xA9", "  X", ""}, {"", "", "ee", "  X", ""}, 5},
        TCharCase{"Cyrillic", "\xD0\x96\xD1\x83\xD0\xBA\tX", "Juk\tX", 2, 1, All, 0,
                  {"", "", "\xD0\x96\xD1\x83\xD0\xBA", " X", ""}, {"", "", "Juk", " X", ""}, 5},
        TCharCase{"Wide", "\xE6\x97\xA5\xF0\x9F\x98\x80\tX", nullptr, 0, 1, All, 0,
                  {"", "\xE6\x97\xA5\xF0\x9F\x98\x80  X", "", "", ""}, {"", "", "", "", ""}, 5},
        // A damaged byte is one column of its own.
        TCharCase{"Damaged", "caf\xE9\tX", nullptr, 0, 1, All, 0, {"", "caf\xE9    X", "", "", ""},
                  {"", "", "", "", ""}, 9},
        // The differing middle takes whole characters: é and è share a first byte.
        TCharCase{"SharedLeadByte", "caf\xC3\xA9!", "caf\xC3\xA8!", 2, 1, All, 0,
                  {"", "caf", "\xC3\xA9", "!", ""}, {"", "caf", "\xC3\xA8", "!", ""}, 5},
        TCharCase{"SharedLastByte", "\xC3\xA9x", "\xC4\xA9x", 2, 1, All, 0, {"", "", "\xC3\xA9", "x", ""},
                  {"", "", "\xC4\xA9", "x", ""}, 2},
        TCharCase{"OneLonger", "\xC3\xA9", "\xC3\xA9\xC3\xA9", 2, 1, All, 0, {"", "\xC3\xA9", "", "", ""},
                  {"", "\xC3\xA9", "\xC3\xA9", "", ""}, 2},
        // Scrolling and the rules' columns cut between characters.
        TCharCase{"Scrolled", "\xC3\xA9\xC3\xA0z", nullptr, 0, 1, All, 1, {"", "\xC3\xA0z", "", "", ""},
                  {"", "", "", "", ""}, 3},
        TCharCase{"Columns", "\xC3\xA9\xD0\x96\xCE\xB1\xE6\x97\xA5", nullptr, 0, 2, 3, 0,
                  {"\xC3\xA9", "\xD0\x96\xCE\xB1", "", "", "\xE6\x97\xA5"}, {"", "", "", "", ""}, 4},
        TCharCase{"ComparedColumns", "\xC3\xA9\xC3\xA9" "abc", "\xC3\xA9\xC3\xA9" "aXc", 2, 3, All, 0,
                  {"\xC3\xA9\xC3\xA9", "a", "b", "c", ""}, {"\xC3\xA9\xC3\xA9", "a", "X", "c", ""}, 5},
        // A pair of kind 2 with one side absent.
        TCharCase{"OneSideMissing", "\xC3\xA9", nullptr, 2, 1, All, 0, {"", "", "\xC3\xA9", "", ""},
                  {"", "", "", "", ""}, 1}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(SingleByteFormatLinePair, ColumnsCountBytesAsBefore) {
    const TCharsetScope Scope("CP1252");
    TSegments A, B;
    int W = 0;
    FormatLinePair("\xC3\xA9\xC3\xA9\tX", "caf\xC3\xA8", 2, 1, All, 0, 4, ' ', ' ', A, B, W);
    EXPECT_EQ(Flat(A), S5({"", "", "\xC3\xA9\xC3\xA9    X", "", ""}));
    EXPECT_EQ(Flat(B), S5({"", "", "caf\xC3\xA8", "", ""}));
    EXPECT_EQ(W, 9);
    FormatLinePair("caf\xC3\xA9!", "caf\xC3\xA8!", 2, 1, All, 0, 4, ' ', ' ', A, B, W);
    EXPECT_EQ(Flat(A), S5({"", "caf\xC3", "\xA9", "!", ""}));
}

// Alignment compares bytes: the character set changes nothing in the result.
TEST(SystemCharset, AlignmentIsTheSameInEveryCharacterSet) {
    const std::vector<std::string> A = {"caf\xC3\xA9", "\xD0\x96\xD1\x83\xD0\xBA\tx", "same",
                                        "\xE6\x97\xA5\xE6\x9C\xAC", "only a", "tail \xE9"};
    const std::vector<std::string> B = {"caf\xC3\xA8", "\xD0\x96\xD1\x83\xD0\xBA\tx", "same", "new",
                                        "\xE6\x97\xA5\xE6\x9C\xAC", "TAIL \xE9"};
    std::vector<TResultRow> Results[2];
    int K = 0;
    for (const char* Codeset : {"UTF-8", "CP1252"}) {
        const TCharsetScope Scope(Codeset);
        TEngineFixture F;
        F.LoadLines(A, B);
        F.E.Execute();
        Results[K++] = ResultRows(F.E);
    }
    EXPECT_FALSE(Results[0].empty());
    EXPECT_EQ(Results[0], Results[1]);
}

}  // namespace
