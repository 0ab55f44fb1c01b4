// The print engine's spooling: fonts, layout strings, pagination with heading
// and footer, the spool file's records, reading pages back and the limits.
#include "print_engine_util.h"

#include <QFileInfo>

#include <csignal>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// AddFont returns the new font's index and keeps its own copy, so setting F.Size to 20 afterwards
// leaves font 0 at size 10. GetFont hands back a reference that stays valid while more fonts are
// added, and a bad index throws out_of_range with the index in its message.
TEST(FontList, KeepsCopiesAndNamesTheIndexItLacks) {
    TFontList L;
    TFontSpec F = PrintFont("Arial", 10);
    EXPECT_EQ(L.AddFont(F), 0);
    F.Size = 20;
    EXPECT_EQ(L.AddFont(F), 1);
    EXPECT_EQ(L.GetFont(0).Size, 10);  // the caller's font stays the caller's
    TFontSpec& Second = L.GetFont(1);
    for (int I = 0; I < 100; ++I)
        L.AddFont(F);
    EXPECT_EQ(&Second, &L.GetFont(1));  // fonts stay put while others come
    // Two adds and a hundred more leave 102 fonts at indices 0 to 101, so -1, 102 and 500 all fall
    // outside.
    for (int Bad : {-1, 102, 500}) {
        try {
            L.GetFont(Bad);
            ADD_FAILURE() << Bad;
        } catch (const std::out_of_range& E) {
            EXPECT_EQ(std::string(E.what()), "List index out of bounds (" + std::to_string(Bad) + ")");
        }
    }
    // Deleting index 0 shifts the rest down: the count drops from 102 to 101, the size-20 font
    // moves to index 0, and 101 becomes the first bad index.
    L.Delete(0);
    EXPECT_EQ(L.GetCount(), 101);
    EXPECT_EQ(L.GetFont(0).Size, 20);
    EXPECT_THROW(L.Delete(101), std::out_of_range);
    L.Clear();
    EXPECT_EQ(L.GetCount(), 0);
}

// ---- layout strings -----------------------------------------------------------------

struct TCol {
    // Expected column kind, chosen by the layout string's letter.
    uint16_t Kind;
    // -1 stands for a "*" width; a letter with no digits after it gives 0.
    int Width;
    // Font number as written after F; it carries over to every later column until the next F.
    int Font;
    // Set by a "~" mark.
    bool Overflow = false;
    // Set by a "|" after the column.
    bool RuleAfter = false;
};

struct TLayoutCase {
    const char* Text;
    // Comes out as 10 when the string has no W item.
    int PenWidth;
    // True when a "|" comes before the first column.
    bool LeftRule;
    // Height is that of the tallest font the columns use: 15 for fonts 1 and 3, 10 for font 2, and
    // 2 when there are no columns.
    int Height;
    std::vector<TCol> Columns;
};

class LayoutStrings : public ::testing::TestWithParam<TLayoutCase> {};

// Layout number 7 lands in Layouts[6], since layout numbers run from 1 while the array runs from
// 0.
TEST_P(LayoutStrings, GiveTheirColumns) {
    const TLayoutCase& C = GetParam();
    TTwReport R;
    AddReportFonts(R);
    R.SetLayout(7, QString::fromLatin1(C.Text));
    const TPrintLayout& L = R.Layouts[6];
    EXPECT_EQ(L.PenWidth, C.PenWidth);
    EXPECT_EQ(L.LeftRule, C.LeftRule);
    EXPECT_EQ(L.Height, C.Height);
    // ASSERT, so that a short column array stops the test before the loop reads past it.
    ASSERT_EQ(L.ColumnCount, int(C.Columns.size()));
    for (size_t I = 0; I < C.Columns.size(); ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(L.Columns[I].Kind, C.Columns[I].Kind);
        EXPECT_EQ(L.Columns[I].Width, C.Columns[I].Width);
        EXPECT_EQ(L.Columns[I].Font, C.Columns[I].Font);
        EXPECT_EQ(L.Columns[I].Overflow, C.Columns[I].Overflow);
        EXPECT_EQ(L.Columns[I].RuleAfter, C.Columns[I].RuleAfter);
    }
}

// Example: "L20++5R" reads L, adds 20, then an empty "+" group that adds nothing, then 5, for a
// width of 25; the R after it has no digits and gets 0. In "L*5R10" the 5 after the star is no
// item, so reading stops and R10 is never seen. Lowercase "l" is no item either, so "l10" gives no
// columns. Huge numbers end up at 1000000, both for the pen width and for a summed column width.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutStrings,
    ::testing::Values(
        TLayoutCase{"F1L*S30R*", 10, false, 15, {{ckLeft, -1, 1}, {ckSpacer, 30, 1}, {ckRight, -1, 1}}},
        TLayoutCase{"W8F1|L50|F3L*|", 8, true, 15, {{ckLeft, 50, 1, false, true}, {ckLeft, -1, 3, false, true}}},
        TLayoutCase{"F1L*C250R*", 10, false, 15, {{ckLeft, -1, 1}, {ckCentre, 250, 1}, {ckRight, -1, 1}}},
        TLayoutCase{"W4F3S50L*", 4, false, 15, {{ckSpacer, 50, 3}, {ckLeft, -1, 3}}},
        TLayoutCase{"F3|R50|L*|C30|R50|L*|", 10, true, 15,
                    {{ckRight, 50, 3, false, true},
                     {ckLeft, -1, 3, false, true},
                     {ckCentre, 30, 3, false, true},
                     {ckRight, 50, 3, false, true},
                     {ckLeft, -1, 3, false, true}}},
        // Widths: none, summed, a "+" right after the letter, an empty group.
        TLayoutCase{"L", 10, false, 15, {{ckLeft, 0, 1}}},
        TLayoutCase{"L20+30", 10, false, 15, {{ckLeft, 50, 1}}},
        TLayoutCase{"L+40", 10, false, 15, {{ckLeft, 40, 1}}},
        TLayoutCase{"L20++5R", 10, false, 15, {{ckLeft, 25, 1}, {ckRight, 0, 1}}},
        // Reading stops at the first character that is no item.
        TLayoutCase{"L*5R10", 10, false, 15, {{ckLeft, -1, 1}}},
        TLayoutCase{"L10xR10", 10, false, 15, {{ckLeft, 10, 1}}},
        TLayoutCase{"l10", 10, false, 2, {}},
        // Rules and overflow marks before and after the first column.
        TLayoutCase{"~|L10~|", 10, true, 15, {{ckLeft, 10, 1, true, true}}},
        TLayoutCase{"", 10, false, 2, {}},
        TLayoutCase{"W", 0, false, 2, {}},
        TLayoutCase{"W25F2L10", 25, false, 10, {{ckLeft, 10, 2}}},
        TLayoutCase{"F2L10F1R10", 10, false, 15, {{ckLeft, 10, 2}, {ckRight, 10, 1}}},
        // Huge numbers are held far from overflow.
        TLayoutCase{"W99999999999999999999L99999999999999999999+99999999999", 1000000, false, 15,
                    {{ckLeft, 1000000, 1}}}));

struct TBadLayout {
    // Layout number handed to SetLayout; only 1 to MaxLayouts is accepted.
    int Number;
    std::string Text;
    // Only this prefix of what() is compared.
    std::string Message;  // start of the error's text
};

class BadLayouts : public ::testing::TestWithParam<TBadLayout> {};

// Each of the 32 layouts is first set to a single centred column of width 12 in font 2. A failing
// SetLayout that changed anything would then show up as a different count, first width or height.
TEST_P(BadLayouts, FailClearlyAndLeaveTheLayoutAlone) {
    const TBadLayout& C = GetParam();
    TTwReport R;
    AddReportFonts(R);
    for (int N = 1; N <= TTwReport::MaxLayouts; ++N)
        R.SetLayout(N, QStringLiteral("F2C12~"));
    const auto Before = R.Layouts;
    try {
        R.SetLayout(C.Number, QString::fromStdString(C.Text));
        ADD_FAILURE() << "no error";
    } catch (const std::out_of_range& E) {
        EXPECT_EQ(std::string(E.what()).substr(0, C.Message.size()), C.Message) << E.what();
    }
    // Only the first column is compared, because every layout was set to a single column.
    for (int N = 0; N < TTwReport::MaxLayouts; ++N) {
        EXPECT_EQ(R.Layouts[N].ColumnCount, Before[N].ColumnCount);
        EXPECT_EQ(R.Layouts[N].Columns[0].Width, Before[N].Columns[0].Width);
        EXPECT_EQ(R.Layouts[N].Height, Before[N].Height);
    }
}

// Font numbers count from 1: F0 and a bare F both look up index -1, and F4 looks up index 3, which
// is past the fonts AddReportFonts adds. Fifty S's plus "|R" make 51 columns, so spacers count
// toward the limit of 50 like any other column.
INSTANTIATE_TEST_SUITE_P(
    Table, BadLayouts,
    ::testing::Values(TBadLayout{0, "L*", "Print layout 0 does not exist: layouts are numbered 1 to 32"},
                      TBadLayout{33, "L*", "Print layout 33 does not exist"},
                      TBadLayout{-1, "L*", "Print layout -1 does not exist"},
                      TBadLayout{5, std::string(51, 'L'), "Print layout 5 has more than 50 columns"},
                      TBadLayout{5, std::string(50, 'S') + "|R", "Print layout 5 has more than 50 columns"},
                      // Font numbers the list does not hold.
                      TBadLayout{5, "F0L*", "List index out of bounds (-1)"},
                      TBadLayout{5, "FL*", "List index out of bounds (-1)"},
                      TBadLayout{5, "L10F4R10", "List index out of bounds (3)"}));

TEST(Layouts, FiftyColumnsFitAndEveryUseOfALayoutNumberIsChecked) {
    TTwReport R;
    AddReportFonts(R);
    // Fifty columns and layout number 32 are both the top of their ranges, and both are accepted
    // together.
    R.SetLayout(32, QString(50, u'L'));
    EXPECT_EQ(R.Layouts[31].ColumnCount, 50);
    R.BeginReport();
    // Each call refuses a layout number outside 1 to 32 before it touches a page, so PageCount is
    // still 0 after all twelve throws.
    for (int Bad : {0, 33, 255, -5}) {
        EXPECT_THROW(R.PrintLine(Bad, "x"), std::out_of_range);
        EXPECT_THROW(R.PrintRule(Bad, 1, 1), std::out_of_range);
        EXPECT_THROW(R.EnsureRoom(Bad, 1), std::out_of_range);
    }
    EXPECT_EQ(R.PageCount, 0);  // nothing began a page
}

TEST(Layouts, BeginReportGivesEachFontAFullWidthLayoutAndKeepsTheRest) {
    TTwReport R;
    AddReportFonts(R);
    R.SetLayout(1, QStringLiteral("R10R10"));
    R.SetLayout(4, QStringLiteral("W3C77"));
    // BeginReport overwrote layouts 1 to 3 (layout 1's "R10R10" is gone) with one left, full-width
    // column in the font of the same number. Layout 4 has no font of that number and keeps its
    // "W3C77".
    R.BeginReport();
    for (int N = 1; N <= 3; ++N) {
        SCOPED_TRACE(N);
        const TPrintLayout& L = R.Layouts[N - 1];
        ASSERT_EQ(L.ColumnCount, 1);
        EXPECT_EQ(L.Columns[0].Font, N);
        EXPECT_EQ(L.Columns[0].Kind, ckLeft);
        EXPECT_EQ(L.Columns[0].Width, -1);
        // Height follows the font: font 2 is 10 high, fonts 1 and 3 are 15.
        EXPECT_EQ(L.Height, N == 2 ? 10 : 15);
    }
    EXPECT_EQ(R.Layouts[3].Columns[0].Width, 77);
    EXPECT_EQ(R.Layouts[3].PenWidth, 3);

    // More fonts than layout numbers: the first 32 get layouts.
    TTwReport Many;
    // There are 40 fonts but only 32 layout numbers. BeginReport stops at layout 32, which gets
    // font 32, rather than throwing for fonts 33 to 40.
    for (int I = 0; I < 40; ++I)
        Many.Fonts->AddFont(PrintFont("Arial", 1 + I));
    EXPECT_NO_THROW(Many.BeginReport());
    EXPECT_EQ(Many.Layouts[31].Columns[0].Font, 32);
}

// ---- spool records ------------------------------------------------------------------

using PrintEngineSpool = PrintEngineFixture;

struct TSpoolCase {
    const char* Name;
    // Calls to run on a report the fixture has already begun.
    std::function<void(TTwReport&)> Run;
    // Expected bytes of page 1, which is also the only page.
    std::vector<uint8_t> Page1;
    // PosY expected after Run, counted from the top margin.
    int PosY;
};

TEST_F(PrintEngineSpool, RecordsAreTheBytesOfTheirKind) {
    const QByteArray Long(3000, 'x');
    const QByteArray Huge(200000, 'y');
    // The records as these cases show them: a page opens with two zero bytes; a line record is its
    // layout number, its text and a closing NUL, which is why a NUL inside the text is spooled as
    // a space; a rule record is 'U', the layout, the first and last column, then 0; a position
    // record is 'A' and a 16-bit little-endian value. Example: SetPosition(800) spools 'A', 32, 3
    // (3*256+32 = 800) and leaves PosY at 800 - 50 = 750, while -2 spools 0xFFFE and leaves PosY
    // at -52. Text past 2047 bytes is cut, and NewPage with no page open opens page 1 with PosY 0.
    const std::vector<TSpoolCase> Cases = {
        {"line", [](TTwReport& R) { R.PrintLine(1, "ab\tcd"); }, Join({Bytes({0, 0}), LineRecord(1, "ab\tcd")}), 15},
        {"empty line", [](TTwReport& R) { R.PrintLine(2, ""); }, Join({Bytes({0, 0}), LineRecord(2, "")}), 10},
        {"rule of the last columns",
         [](TTwReport& R) {
             // Layout 2 has three columns here, so column -1 names column 3 and column -2 names
             // column 2. Each rule moved PosY on by 1, giving 15 + 1 + 1 = 17.
             R.SetLayout(2, "W8F1|L50|F3L*|S10");
             R.PrintLine(1, "a");
             R.PrintRule(2, 1, -1);
             R.PrintRule(2, -2, 2);
         },
         Join({Bytes({0, 0}), LineRecord(1, "a"), Bytes({'U', 2, 1, 3, 0}), Bytes({'U', 2, 2, 2, 0})}), 17},
        {"rule before the first page is dropped",
         [](TTwReport& R) {
             // With no page open, the rule is dropped and does not open one; the line that follows
             // opens page 1.
             R.PrintRule(1, 1, 1);
             R.PrintLine(1, "a");
         },
         Join({Bytes({0, 0}), LineRecord(1, "a")}), 15},
        {"position", [](TTwReport& R) { R.SetPosition(800); }, Bytes({0, 0, 'A', 32, 3}), 750},
        {"negative position", [](TTwReport& R) { R.SetPosition(-2); }, Bytes({0, 0, 'A', 0xFE, 0xFF}), -52},
        {"NUL spooled as a space", [](TTwReport& R) { R.PrintLine(1, QByteArray("a\0b\0", 4)); },
         Join({Bytes({0, 0}), LineRecord(1, "a b ")}), 15},
        {"2047 bytes kept", [&](TTwReport& R) { R.PrintLine(1, Long.left(2047)); },
         Join({Bytes({0, 0}), LineRecord(1, Long.left(2047))}), 15},
        {"longer texts cut at 2047 bytes", [&](TTwReport& R) { R.PrintLine(1, Long); },
         Join({Bytes({0, 0}), LineRecord(1, Long.left(2047))}), 15},
        {"a 200,000-byte line", [&](TTwReport& R) { R.PrintLine(3, Huge); },
         Join({Bytes({0, 0}), LineRecord(3, Huge.left(2047))}), 15},
        {"new page right away", [](TTwReport& R) { R.NewPage(); }, Bytes({0, 0}), 0},
    };
    // Each case gets a fresh report, so PageCount 1 means the case's calls opened exactly one
    // page.
    for (const TSpoolCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        auto R = NewReport();
        C.Run(*R);
        EXPECT_EQ(R->PageCount, 1);
        EXPECT_EQ(R->PosY, C.PosY);
        EXPECT_EQ(R->PageSizes, std::vector<int64_t>{int64_t(C.Page1.size())});
        EXPECT_EQ(PageBytes(*R, 1), C.Page1);
        // The spool file on disk is exactly as long as the page, so every record had reached the
        // file by the time Run returned.
        EXPECT_EQ(QFileInfo(QDir(FTemp.path()).filePath(SpoolFiles().value(0))).size(),
                  int64_t(C.Page1.size()));
    }
}

TEST_F(PrintEngineSpool, RuleColumnsOutsideTheLayoutAreRefused) {
    auto R = NewReport();
    R->SetLayout(2, "L10L10L10");
    R->PrintLine(1, "a");
    const int64_t Size = R->PageSizes[0];
    // Layout 2 has columns 1 to 3: 0 is no column, 4 and 300 lie past the end, -4 reaches before
    // the first column, and a last column of 0 names none.
    for (auto [First, Last] : {std::pair{0, 1}, {1, 4}, {-4, 1}, {1, 300}, {-1, 0}}) {
        EXPECT_THROW(R->PrintRule(2, First, Last), std::out_of_range) << First << " " << Last;
    }
    // An empty layout has no last column for -1 to name.
    R->SetLayout(6, "");
    EXPECT_THROW(R->PrintRule(6, 1, -1), std::out_of_range);
    // Refused rules spool nothing and leave PosY alone, so it still shows only the single line at
    // 15.
    EXPECT_EQ(R->PageSizes[0], Size);
    EXPECT_EQ(R->PosY, 15);
}

// ---- pagination ---------------------------------------------------------------------

struct TPaginationCase {
    int PageHeight, TopMargin, BottomMargin, FooterHeight;
    int Layout;  // 1: height 15, 2: height 10
    // Number of PrintLine calls made in the layout above.
    int Lines;
    int Pages;
    int LastPosY;
};

TEST_F(PrintEngineSpool, LinesFillPagesUpToTheRoom) {
    // RoomHeight is the page less both margins and the footer. With 1100 - 50 - 50 = 1000 of room,
    // 66 lines of 15 reach 990 and the 67th opens page 2 at PosY 15. A line that ends exactly at
    // the room still fits: 100 lines of 10 reach 1000 on one page. A 60-high page with a 50 top
    // margin has 10 of room, less than one line, yet each page still takes one line, so PosY ends
    // past the room.
    const std::vector<TPaginationCase> Cases = {
        {1100, 50, 50, 0, 1, 1, 1, 15},     {1100, 50, 50, 0, 1, 66, 1, 990}, {1100, 50, 50, 0, 1, 67, 2, 15},
        {1100, 50, 50, 0, 1, 132, 2, 990},  {1100, 50, 50, 0, 1, 133, 3, 15}, {1100, 50, 50, 0, 2, 100, 1, 1000},
        {1100, 50, 50, 0, 2, 101, 2, 10},   // a footer height without a handler still takes its room
        {1100, 50, 50, 100, 1, 60, 1, 900}, {1100, 50, 50, 100, 1, 61, 2, 15}, {850, 50, 50, 0, 1, 50, 1, 750},
        {850, 50, 50, 0, 1, 51, 2, 15},     // a page smaller than a line still takes one line each
        {60, 50, 0, 0, 1, 3, 3, 15},
    };
    for (const TPaginationCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << C.PageHeight << "/" << C.FooterHeight << "/" << C.Lines);
        TTwReport R;
        AddReportFonts(R);
        R.PageHeight = C.PageHeight;
        R.TopMargin = C.TopMargin;
        R.BottomMargin = C.BottomMargin;
        R.FooterHeight = C.FooterHeight;
        R.BeginReport();
        EXPECT_EQ(R.RoomHeight, C.PageHeight - C.TopMargin - C.BottomMargin - C.FooterHeight);
        for (int I = 0; I < C.Lines; ++I)
            R.PrintLine(C.Layout, "x");
        EXPECT_EQ(R.PageCount, C.Pages);
        EXPECT_EQ(R.PageNumber, C.Pages);
        EXPECT_EQ(R.PosY, C.LastPosY);
        // RoomLeft is RoomHeight less PosY, so in the last case it comes out negative, at 10 - 15
        // = -5.
        EXPECT_EQ(R.RoomLeft(), R.RoomHeight - C.LastPosY);
    }
}

TEST_F(PrintEngineSpool, EnsureRoomBreaksOnlyWhenTheLinesDoNotFit) {
    auto R = NewReport();
    for (int I = 0; I < 60; ++I)
        R->PrintLine(1, "x");  // 900 of 1000
    R->EnsureRoom(1, 6);       // 990: fits
    EXPECT_EQ(R->PageCount, 1);
    R->EnsureRoom(2, 10);  // 1000: fits
    EXPECT_EQ(R->PageCount, 1);
    // EnsureRoom checks PosY plus the count times the layout's height against the room: 900 + 7 *
    // 15 = 1005 > 1000, so page 2 opens and holds only its two opening bytes.
    R->EnsureRoom(1, 7);  // 1005: does not
    EXPECT_EQ(R->PageCount, 2);
    EXPECT_EQ(R->PosY, 0);
    EXPECT_EQ(PageBytes(*R, 2), Bytes({0, 0}));
    // A huge count must not overflow into "fits".
    R->EnsureRoom(1, INT_MAX);
    // Even INT_MAX lines count as not fitting, so a break follows even on the freshly opened,
    // empty page 2.
    EXPECT_EQ(R->PageCount, 3);
}

TEST_F(PrintEngineSpool, HeadingsOpenEveryPageAndNeverBreakIt) {
    auto R = NewReport();
    std::vector<int> Numbers;
    int HeadingLines = 3;
    // OnHeading runs as each page opens, with InHeading set. Its lines go on the new page ahead of
    // the body line that opened it.
    R->OnHeading = [&](TTwReport* Sender) {
        EXPECT_TRUE(Sender->InHeading);
        Numbers.push_back(Sender->PageNumber);
        for (int I = 0; I < HeadingLines; ++I)
            Sender->PrintLine(1, "H" + QByteArray::number(Sender->PageNumber));
        Sender->PrintRule(2, 1, -1);
        Sender->NewPage();  // asking for another page from a heading does nothing
    };
    for (int I = 0; I < 130; ++I)
        R->PrintLine(1, "b");
    // 3 heading lines and a rule take 46: 63 body lines fit (991 > 1000 no).
    EXPECT_EQ(Numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(R->InHeading);
    // Page 2 holds 2 opening bytes, three "H2" records of 4 bytes, a 5-byte rule and 63 body
    // records of 3 bytes. After the 46-high heading, 46 + 63 * 15 = 991 fits and a 64th line would
    // reach 1006, so 130 lines split 63, 63 and 4 over three pages.
    EXPECT_EQ(PageBytes(*R, 2).size(), 2 + 3 * 4 + 5 + 63 * 3u);
    const auto P3 = PageBytes(*R, 3);
    EXPECT_EQ(std::vector<uint8_t>(P3.begin(), P3.begin() + 6), Join({Bytes({0, 0}), LineRecord(1, "H3")}));

    // A heading taller than the page: every body line gets a page of its own,
    // and the heading itself is never cut.
    HeadingLines = 80;
    Numbers.clear();
    // BeginReport starts the page numbers again from 1 and keeps the OnHeading handler that is
    // set.
    R->BeginReport();
    for (int I = 0; I < 3; ++I)
        R->PrintLine(1, "b");
    EXPECT_EQ(Numbers, (std::vector<int>{1, 2, 3}));
    // An 80-line heading is 1200 high, more than the 1000 of room, so after each page's heading
    // the next body line no longer fits; three body lines therefore make three pages.
    EXPECT_EQ(R->PageCount, 3);
}

TEST_F(PrintEngineSpool, FootersCloseEveryPageButTheLast) {
    struct TCase {
        int FooterHeight;
        bool Handler;
        int FooterLines;
        // Footers expected over the three pages.
        int Footers;
    };
    // A footer taller than its room neither breaks its page nor recurses.
    for (const TCase& C : {TCase{0, true, 1, 0}, TCase{30, false, 1, 0}, TCase{30, true, 2, 2}, TCase{20, true, 40, 2}}) {
        SCOPED_TRACE(::testing::Message() << C.FooterHeight << " " << C.Handler << " " << C.FooterLines);
        TTwReport R;
        AddReportFonts(R);
        R.FooterHeight = C.FooterHeight;
        // A 10-high heading opens each page, so PerPage lines of 15 fit below it.
        R.OnHeading = [](TTwReport* S) { S->PrintLine(2, "H" + QByteArray::number(S->PageNumber)); };
        int Footers = 0;
        if (C.Handler)
            R.OnFooter = [&](TTwReport* S) {
                ++Footers;
                EXPECT_TRUE(S->InFooter);
                EXPECT_EQ(S->RoomHeight, 1000);
                EXPECT_EQ(S->PosY, 1000 - C.FooterHeight);
                for (int I = 0; I < C.FooterLines; ++I)
                    S->PrintLine(1, "F" + QByteArray::number(S->PageNumber));
                S->NewPage();
                S->EnsureRoom(1, 100);
            };
        R.BeginReport();
        // Example: footer 30 gives (1000 - 30 - 10) / 15 = 64 body lines a page, so 129 lines fill
        // pages 1 and 2 and put one line on page 3. Footer 20 gives 970 / 15 = 64 as well, and
        // footer 0 gives 66.
        const int PerPage = (1000 - C.FooterHeight - 10) / 15;
        for (int I = 0; I < 2 * PerPage + 1; ++I)
            R.PrintLine(1, "b");
        EXPECT_EQ(R.PageCount, 3);
        // The footer runs only when a handler is set and FooterHeight is above 0, and never for
        // the last page, since no later page closes it.
        EXPECT_EQ(Footers, C.Footers);
        EXPECT_FALSE(R.InFooter);
        // RoomHeight returns to its reduced value once the footer has run.
        EXPECT_EQ(R.RoomHeight, 1000 - C.FooterHeight);
        for (int Page = 1; Page <= 3; ++Page) {
            SCOPED_TRACE(Page);
            const auto B = PageBytes(R, Page);
            std::vector<uint8_t> Expected = Join({Bytes({0, 0}), LineRecord(2, "H" + QByteArray::number(Page))});
            for (int I = 0; I < (Page < 3 ? PerPage : 1); ++I)
                Expected = Join({Expected, LineRecord(1, "b")});
            if (C.Footers > 0 && Page < 3) {
                // The footer is placed with a position record in page terms: for footer 30, PosY
                // 970 plus the 50 top margin is 1020, spooled as 'A', 0xFC, 0x03.
                const uint16_t Y = uint16_t(1100 - 50 - C.FooterHeight);
                Expected = Join({Expected, Bytes({'A', Y & 0xFF, Y >> 8})});
                // Even 40 footer lines, 600 high under a 20-high footer, all go onto the same
                // page.
                for (int I = 0; I < C.FooterLines; ++I)
                    Expected = Join({Expected, LineRecord(1, "F" + QByteArray::number(Page))});
            }
            EXPECT_EQ(B, Expected);
        }
    }
}

TEST_F(PrintEngineSpool, AHandlerThatFailsDoesNotLeaveItsFlagSet) {
    auto R = NewReport();
    R->OnHeading = [](TTwReport*) { throw std::runtime_error("heading"); };
    EXPECT_THROW(R->PrintLine(1, "a"), std::runtime_error);
    // InHeading is cleared even though the handler threw out of PrintLine.
    EXPECT_FALSE(R->InHeading);
    R->OnHeading = nullptr;
    R->FooterHeight = 10;
    R->OnFooter = [](TTwReport*) { throw std::runtime_error("footer"); };
    // NewPage on the open page runs the footer for it first, since FooterHeight is now above 0.
    EXPECT_THROW(R->NewPage(), std::runtime_error);
    EXPECT_FALSE(R->InFooter);
}

// ---- reading pages back --------------------------------------------------------------

TEST_F(PrintEngineSpool, LoadPageKeepsThePageNumberWithinThePages) {
    auto R = NewReport();
    // NewPage opens page 1 when none is open, so three rounds give pages 1 to 3 with one line
    // each.
    for (int I = 0; I < 3; ++I) {
        R->NewPage();
        R->PrintLine(1, "P" + QByteArray::number(I + 1));
    }
    struct TCase {
        int Asked, Loaded;
    };
    // LoadPage clamps the number asked for into 1 to PageCount, INT_MIN and INT_MAX included. It
    // reads that page's bytes into PageBuffer and sets PageNumber to it.
    for (const TCase& C : {TCase{0, 1}, TCase{-5, 1}, TCase{INT_MIN, 1}, TCase{1, 1}, TCase{2, 2}, TCase{3, 3},
                           TCase{4, 3}, TCase{99, 3}, TCase{INT_MAX, 3}}) {
        SCOPED_TRACE(C.Asked);
        R->LoadPage(C.Asked);
        EXPECT_EQ(R->PageNumber, C.Loaded);
        EXPECT_EQ(R->PageBuffer, Join({Bytes({0, 0}), LineRecord(1, "P" + QByteArray::number(C.Loaded))}));
    }
    // No page spooled, or no report at all: nothing is read.
    R->BeginReport();
    TTwReport Unbegun;
    // With no page to read, LoadPage leaves PageNumber at 0 and PageBuffer empty, whether the
    // report was restarted or never begun.
    for (TTwReport* Empty : {R.get(), &Unbegun}) {
        for (int Asked : {0, 1, 5}) {
            Empty->LoadPage(Asked);
            EXPECT_EQ(Empty->PageNumber, 0);
            EXPECT_TRUE(Empty->PageBuffer.empty());
        }
    }
}

TEST_F(PrintEngineSpool, ReadingAPageDoesNotMoveWhereTheNextRecordGoes) {
    auto R = NewReport();
    // Page 1 holds lines "0" to "65", and "66" opens page 2.
    for (int I = 0; I < 67; ++I)
        R->PrintLine(1, QByteArray::number(I));
    // After LoadPage(1), new records still go onto the last page, page 2, not onto the page just
    // read.
    R->LoadPage(1);
    R->PrintLine(1, "after");
    R->LoadPage(1);
    R->SetPosition(500);
    // 500 is 0x01F4, spooled as 'A', 0xF4, 1.
    EXPECT_EQ(PageBytes(*R, 2), Join({Bytes({0, 0}), LineRecord(1, "66"), LineRecord(1, "after"), Bytes({'A', 0xF4, 1})}));
    const auto P1 = PageBytes(*R, 1);
    // Page 1 holds 2 opening bytes, ten one-digit lines of 3 bytes ("0" to "9") and 56 two-digit
    // lines of 4 bytes.
    EXPECT_EQ(P1.size(), 2u + 10 * 3 + 56 * 4);
    EXPECT_EQ(std::vector<uint8_t>(P1.end() - 4, P1.end()), LineRecord(1, "65"));
}

TEST_F(PrintEngineSpool, AThousandAndOnePagesAreSpooledAndReadBack) {
    auto R = NewReport();
    R->OnHeading = [](TTwReport* S) { S->PrintLine(2, "Page " + QByteArray::number(S->PageNumber)); };
    // 66 lines of 15 after a heading of 10 fill a page.
    const int Lines = 1001 * 66;
    for (int I = 0; I < Lines; ++I)
        R->PrintLine(1, "Line " + QByteArray::number(I + 1));
    // ASSERT, because PageBytes below reads pages by number up to 1001.
    ASSERT_EQ(R->PageCount, 1001);
    ASSERT_EQ(R->PageSizes.size(), 1001u);
    for (int Page : {1, 500, 1000, 1001}) {
        SCOPED_TRACE(Page);
        const auto B = PageBytes(*R, Page);
        const QByteArray Text(reinterpret_cast<const char*>(B.data()), qsizetype(B.size()));
        EXPECT_TRUE(Text.startsWith(QByteArray("\0\0\2Page ", 8) + QByteArray::number(Page) + '\0'));
        EXPECT_TRUE(Text.endsWith("Line " + QByteArray::number(Page * 66) + '\0'));
        EXPECT_TRUE(Text.contains(QByteArray("\2Page ") + QByteArray::number(Page) + QByteArray("\0\1Line ", 7) +
                                  QByteArray::number(Page * 66 - 65) + '\0'));
    }
}

// ---- the spool file -----------------------------------------------------------------

TEST_F(PrintEngineSpool, TheSpoolFileIsPrivateAndRemovedOnEveryPath) {
    auto R = std::make_unique<TTwReport>();
    AddReportFonts(*R);
    EXPECT_TRUE(SpoolFiles().isEmpty());
    // BeginReport creates the spool file in the temp folder under FTemp.
    R->BeginReport();
    QStringList Files = SpoolFiles();
    ASSERT_EQ(Files.size(), 1);
    const QString First = Files[0];
    EXPECT_TRUE(First.startsWith("KV")) << First.toStdString();
    struct stat St {};
    ASSERT_EQ(::stat(QFile::encodeName(QDir(FTemp.path()).filePath(First)).constData(), &St), 0);
    // Only the owner may read or write the file, and it is a plain file.
    EXPECT_EQ(St.st_mode & 0777, 0600u);
    EXPECT_TRUE(S_ISREG(St.st_mode));
    R->PrintLine(1, "a");

    // The next report drops the first one's file.
    R->BeginReport();
    // Beginning again removes the old file and opens one under another name, with PageCount back
    // at 0.
    Files = SpoolFiles();
    ASSERT_EQ(Files.size(), 1);
    EXPECT_NE(Files[0], First);
    EXPECT_EQ(R->PageCount, 0);

    // Freed with the engine.
    R.reset();
    // Destroying the engine removes its file.
    EXPECT_TRUE(SpoolFiles().isEmpty());

    // A start that fails leaves no file and no report behind.
    R = std::make_unique<TTwReport>();
    AddReportFonts(*R);
    R->BeginReport();
    R->PrintLine(1, "a");
    // Points the temp folder at a path that does not exist, so the next BeginReport cannot create
    // its file.
    SetTempFolder(FTemp.filePath("missing"));
    try {
        R->BeginReport();
        ADD_FAILURE() << "no error";
    } catch (const EPrintSpoolError& E) {
        EXPECT_EQ(E.ErrorCode, ENOENT);
        EXPECT_NE(std::string(E.what()).find("missing"), std::string::npos) << E.what();
    }
    // The earlier report's file is gone as well. The engine is left with no spool open and no
    // pages, so each later spooling call throws instead of writing.
    EXPECT_TRUE(SpoolFiles().isEmpty());
    EXPECT_FALSE(R->SpoolOpen);
    EXPECT_EQ(R->PageCount, 0);
    EXPECT_THROW(R->PrintLine(1, "a"), EPrintSpoolError);
    EXPECT_THROW(R->SetPosition(100), EPrintSpoolError);
    EXPECT_THROW(R->NewPage(), EPrintSpoolError);
    EXPECT_EQ(R->PageCount, 0);
}

TEST(PrintEngineUnbegun, SpoolingBeforeAReportBeginsFailsClearly) {
    TTwReport R;
    AddReportFonts(R);
    R.SetLayout(1, "L10");
    try {
        R.PrintLine(1, "a");
        ADD_FAILURE() << "no error";
    } catch (const EPrintSpoolError& E) {
        // The message says the spool file is not open because no report has begun.
        EXPECT_EQ(std::string(E.what()), "The print spool file is not open: no report has been begun");
    }
    EXPECT_EQ(R.PageCount, 0);
    // A rule with no page open is dropped without any check of the spool, so it does not throw
    // here.
    R.PrintRule(1, 1, 1);  // no page: dropped
}

// The file size limit makes the spool's writes fail part way.
class TFileSizeLimit {
public:
    // Lowers only the soft file-size limit and ignores SIGXFSZ, so a write past the limit fails
    // with EFBIG instead of the signal ending the test process.
    explicit TFileSizeLimit(rlim_t Limit) {
        getrlimit(RLIMIT_FSIZE, &FOld);
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit New = FOld;
        New.rlim_cur = Limit;
        setrlimit(RLIMIT_FSIZE, &New);
    }
    // Puts back the saved limit and signal handler when the scope ends.
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = nullptr;
};

TEST_F(PrintEngineSpool, AFailedWriteMakesTheSpoolUnusableInsteadOfMiscounted) {
    auto R = NewReport();
    const QString Spool = QDir(FTemp.path()).filePath(SpoolFiles().value(0));
    int Written = 0;
    {
        // Scoped, so that the limit is lifted again before the new report at the end writes.
        TFileSizeLimit Limit(4096);
        try {
            for (; Written < 10000; ++Written)
                R->PrintLine(1, QByteArray(97, 'z'));  // 99 bytes a record
            ADD_FAILURE() << "no error";
        } catch (const EPrintSpoolError& E) {
            EXPECT_EQ(E.ErrorCode, EFBIG);
            EXPECT_NE(std::string(E.what()).find("Cannot write the print spool file"), std::string::npos);
        }
    }
    // 2 + 41 records fit under 4096; the 42nd was cut.
    EXPECT_EQ(Written, 41);
    int64_t Counted = 0;
    for (int64_t S : R->PageSizes)
        Counted += S;
    // PageSizes count only the whole records, 2 + 41 * 99 = 4061. The file itself holds 4096
    // bytes, 35 of them from the cut 42nd record.
    EXPECT_EQ(Counted, 2 + 41 * 99);
    EXPECT_EQ(QFileInfo(Spool).size(), 4096);
    // Everything after that fails with the same error rather than misreading.
    for (const std::function<void()>& Use : std::vector<std::function<void()>>{
             [&] { R->PrintLine(1, "a"); }, [&] { R->PrintRule(1, 1, 1); }, [&] { R->SetPosition(5); },
             [&] { R->NewPage(); }, [&] { R->LoadPage(1); }, [&] { R->Print(false); }}) {
        try {
            Use();
            ADD_FAILURE() << "no error";
        } catch (const EPrintSpoolError& E) {
            // Every use after the failure, reading included, reports the same EFBIG.
            EXPECT_EQ(E.ErrorCode, EFBIG);
        }
    }
    // The failure also left no page loaded.
    EXPECT_EQ(R->PageNumber, 0);
    EXPECT_TRUE(R->PageBuffer.empty());
    // A new report starts afresh.
    R->BeginReport();
    // BeginReport after the failure opens a fresh file, and the first page reads back normally.
    R->PrintLine(1, "ok");
    EXPECT_EQ(PageBytes(*R, 1), Join({Bytes({0, 0}), LineRecord(1, "ok")}));
}

}  // namespace
