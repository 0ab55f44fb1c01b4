// The print engine's drawing and printing: scaling, "*" widths, columns, style
// codes, rules and the overflow hatch on a recording device and on a QImage;
// printing to PDF read back with pdftotext; the print dialog and a printer
// that fails.
#include "print_engine_util.h"

#include "ui/UiServices.h"
#include "widgets/ScriptedUi.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cmath>
#include <map>

namespace {

using PrintEngineRender = PrintEngineFixture;

// Texts with "^" standing for ESC.
QByteArray Esc(const char* S) {
    // Copies the literal into a byte array, so the replacement below edits a private copy.
    QByteArray B(S);
    // Each "^" becomes the ESC byte 0x1B, so Esc("ab^Bcd") gives "ab", ESC, "B", "cd": the style
    // codes the tests feed to PrintLine.
    B.replace('^', '\x1B');
    return B;
}

// What DrawPage drew of one page on a recording device.
struct TDrawn {
    // Every text the recording engine received for the page, in drawing order. The tests index
    // into it, so the order of fields in a line matters.
    std::vector<TDrawnText> Texts;
    // Lines as the engine got them, already in device units and with their pen widths.
    std::vector<TDrawnLine> Lines;
    // Filled rectangles; in these tests they are the overflow hatches.
    std::vector<TDrawnFill> Fills;
    // Linear search for the first text equal to the whole string. The pointer refers into Texts
    // and is valid only while this TDrawn lives.
    const TDrawnText* Find(const QString& Text) const {
        for (const TDrawnText& T : Texts)
            if (T.Text == Text)
                return &T;
        // No match gives nullptr, which the tests catch with ASSERT_TRUE before they dereference
        // it.
        return nullptr;
    }
};

// Scale is in tenths: {10, 10} keeps page units as they are and {60, 60} multiplies them by 6. The
// offset is subtracted after scaling, as the cases of PageValuesBecomeDeviceUnits show.
TDrawn Draw(TTwReport& R, int Page, QPoint Scale = {10, 10}, QPoint Offset = {}, int Dpi = 96) {
    // A fresh device for each call, so nothing drawn by an earlier call is counted again.
    TRecordingDevice D(Dpi);
    {
        // The painter lives in its own block. Its destruction ends the paint on the device before
        // the recorded lists are copied out below.
        QPainter P(&D);
        // The page is loaded before DrawPage. Loading a page that was never spooled leaves nothing
        // to draw, which EmptyPagesAndNoPageDrawNothing relies on.
        R.LoadPage(Page);
        R.DrawPage(P, Offset, Scale);
    }
    // Copies the three lists out of the engine, because the device dies with this function.
    return {D.Engine.Texts, D.Engine.Lines, D.Engine.Fills};
}

// Uses a device of the same resolution as Draw, so the metrics match the ones the drawing used.
qreal Descent(const TDrawnText& T, int Dpi = 96) {
    TRecordingDevice D(Dpi);
    // The descent below the baseline. Adding it to At.y() gives the bottom of the text, which the
    // tests compare with the bottom of the line.
    return QFontMetricsF(T.Font, &D).descent();
}

// ---- scaling ----------------------------------------------------------------------

TEST_F(PrintEngineRender, PageValuesBecomeDeviceUnits) {
    // Each case gives the scale and offset to draw with, the layout, and where the single rule
    // must land with which pen width.
    struct TCase {
        QPoint Scale, Offset;
        const char* Layout;
        int X1, X2, Y, Pen;
    };
    // A rule under a column from 100 to 300 at the top margin (50).
    const TCase Cases[] = {
        {{60, 60}, {0, 0}, "F1L200", 600, 1800, 300, 6},       // 600 dpi
        {{9, 9}, {0, 0}, "F1L200", 90, 270, 45, 1},            // 96 dpi: a rule is at least 1
        {{10, 10}, {7, 3}, "F1L200", 93, 293, 47, 1},          // unchanged less the offset
        {{120, 120}, {50, 100}, "W25F1L200", 1150, 3550, 500, 30},
        {{60, 30}, {0, 0}, "W25F1L200", 600, 1800, 150, 15},  // the pen follows the horizontal scale
        {{60, 60}, {0, 0}, "W0F1L200", 600, 1800, 300, 1},
    };
    // For {60, 60} the column 100..300 at 50 maps to 600..1800 at 300. With {120, 120} and offset
    // {50, 100} it maps to 1150..3550 at 500. In these cases the pen is (horizontal scale times W
    // + 5) / 100, at least 1: W25 gives 30 at 120 and 15 at 60, and a layout without W gives 6 at
    // 60.
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Layout);
        auto R = NewReport();
        R->SetLayout(2, C.Layout);
        // A rule needs a page to land on; without NewPage it is dropped, as
        // AReportWithoutPagesStartsNoJob shows.
        R->NewPage();
        // A rule from column 1 through column 1 of layout 2.
        R->PrintRule(2, 1, 1);
        const TDrawn D = Draw(*R, 1, C.Scale, C.Offset);
        // Exactly one line: these layouts have no "|", so there are no vertical rules.
        ASSERT_EQ(D.Lines.size(), 1u);
        EXPECT_EQ(D.Lines[0].Line, QLineF(C.X1, C.Y, C.X2, C.Y));
        EXPECT_EQ(D.Lines[0].PenWidth, C.Pen);
        // A rule writes no text.
        EXPECT_TRUE(D.Texts.empty());
    }
}

// "*" widths are worked out from PageWidth when the first page is drawn, and are then kept for the
// rest of the report.
TEST_F(PrintEngineRender, StarColumnsShareTheFreeWidthOnTheFirstPageDrawn) {
    struct TCase {
        const char* Layout;
        int PageWidth;
        std::vector<int> Widths;
    };
    // The free width is PageWidth less both margins (100 each) and the fixed columns. It is shared
    // among the "*" columns, and any leftover units go to the last ones: 851 leaves 651, giving
    // 325 and 326, while "S*L*L*" splits 650 into 216, 217 and 217. When the fixed columns exceed
    // the page, the shares go negative: 650 - 800 = -150, or -75 each for two stars.
    const TCase Cases[] = {
        {"F1L*L*", 851, {325, 326}},
        {"F1L*", 850, {650}},
        {"F1L*S30R*", 850, {310, 30, 310}},
        {"F1L*C250R*", 850, {200, 250, 200}},
        {"S*L*L*", 850, {216, 217, 217}},
        {"L400L400L*", 850, {400, 400, -150}},
        {"L400L400L*L*", 850, {400, 400, -75, -75}},
        {"L10", 850, {10}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Layout);
        TTwReport R;
        AddReportFonts(R);
        R.PageWidth = C.PageWidth;
        // Layouts 9 and 32 get the same text, to show that each layout's widths are settled.
        // Layout N is stored at Layouts[N - 1].
        R.SetLayout(9, C.Layout);
        R.SetLayout(32, C.Layout);
        Draw(R, 1);  // no page loaded: the widths are fixed all the same
        for (int N : {9, 32}) {
            ASSERT_EQ(R.Layouts[N - 1].ColumnCount, int(C.Widths.size()));
            for (size_t I = 0; I < C.Widths.size(); ++I)
                EXPECT_EQ(R.Layouts[N - 1].Columns[I].Width, C.Widths[I]) << N << " " << I;
        }
        R.PageWidth = 2000;  // later pages use the widths as they are
        Draw(R, 1);
        // Layout 9's last column keeps its first width, for example 10 for "L10" or -150 for
        // "L400L400L*".
        EXPECT_EQ(R.Layouts[8].Columns[C.Widths.size() - 1].Width, C.Widths.back());
    }
}

// ---- text lines ---------------------------------------------------------------------

TEST_F(PrintEngineRender, FieldsFillTheColumnsWhereTheLayoutPutsThem) {
    auto R = NewReport();
    // Cells: 104..196 left, 204..396 centred, 404..546 right, a spacer, 604..746 left.
    R->SetLayout(5, "F1L100C200R150S50L*");
    // Five fields for four text columns: the spacer takes no field, and "surplus" has no column
    // left, so it is dropped and four texts remain.
    R->PrintLine(5, "left\tmid\tright\tlast\tsurplus");
    const TDrawn D = Draw(*R, 1);
    ASSERT_EQ(D.Texts.size(), 4u);
    const TDrawnText* L = D.Find("left");
    const TDrawnText* M = D.Find("mid");
    const TDrawnText* Ri = D.Find("right");
    const TDrawnText* La = D.Find("last");
    ASSERT_TRUE(L && M && Ri && La);
    EXPECT_NEAR(L->At.x(), 104, 0.01);
    // The centre of the 200..400 cell is 300. The looser tolerance allows for rounding when the
    // text is centred.
    EXPECT_NEAR(M->At.x() + M->Width / 2, 300, 0.6);
    EXPECT_NEAR(Ri->At.x() + Ri->Width, 546, 0.01);
    EXPECT_NEAR(La->At.x(), 604, 0.01);
    // Bottom-aligned in the line from 50 to 64: the cell ends at 64.
    for (const TDrawnText* T : {L, M, Ri, La}) {
        // The top margin of 50 plus a line height of 14 puts every bottom at 64.
        EXPECT_NEAR(T->At.y() + Descent(*T), 64, 0.01) << T->Text.toStdString();
        EXPECT_LE(QFontMetricsF(T->Font, nullptr).height(), 13.01);
    }
    // Each field is clipped to its own column.
    EXPECT_EQ(L->Clip, QRectF(104, 50, 92, 14));
    EXPECT_EQ(M->Clip, QRectF(204, 50, 192, 14));
    EXPECT_EQ(Ri->Clip, QRectF(404, 50, 142, 14));
}

// "~" separates fields only while TildeForTab is set. Empty fields move on to the next column
// without drawing anything. Spacers take no field, and fields beyond the last text column are
// dropped.
TEST_F(PrintEngineRender, SeparatorsAndMissingFields) {
    struct TCase {
        const char* Layout;
        QByteArray Text;
        bool Tilde;
        std::vector<std::pair<QString, int>> Texts;  // text and left edge
    };
    // Worked case "F1L100S100L100": "a" goes to 104, the spacer 200..300 is skipped so "b" goes to
    // 304, and "c" finds no column.
    const TCase Cases[] = {
        {"F1L100L100L100", "a~b\tc", true, {{"a", 104}, {"b", 204}, {"c", 304}}},
        {"F1L100L100L100", "a~b\tc", false, {{"a~b", 104}, {"c", 204}}},
        {"F1L100L100L100", "\t\tc", true, {{"c", 304}}},
        {"F1L100L100L100", "a", true, {{"a", 104}}},
        {"F1L100S100L100", "a\tb\tc", true, {{"a", 104}, {"b", 304}}},
        {"F1S100L100", "a", true, {{"a", 204}}},
        {"F1L100L100", "a\t\tb", true, {{"a", 104}}},
        {"F1L100L100", "\xC3\xA9t\xC3\xA9", true, {{QString::fromUtf8("\xC3\xA9t\xC3\xA9"), 104}}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Text.toStdString());
        auto R = NewReport();
        R->SetLayout(5, C.Layout);
        R->PrintLine(5, C.Text);
        R->TildeForTab = C.Tilde;  // read when the page is drawn
        const TDrawn D = Draw(*R, 1);
        // The count is checked first, so the index loop below cannot run past the recorded texts.
        ASSERT_EQ(D.Texts.size(), C.Texts.size());
        for (size_t I = 0; I < C.Texts.size(); ++I) {
            EXPECT_EQ(D.Texts[I].Text, C.Texts[I].first);
            EXPECT_NEAR(D.Texts[I].At.x(), C.Texts[I].second, 0.01);
        }
    }
}

// Each ESC code applies from its position onward in the line. Bold and colour carry into the next
// column only while that column uses the same font.
TEST_F(PrintEngineRender, StyleCodesChangeTheFontFromWhereTheyStand) {
    auto R = NewReport();
    // Font 0's colour is the colour text starts in and the one "^c" returns to: "a" and "e" are
    // both green.
    R->Fonts->GetFont(0).Color = RGBColor(0, 128, 0);
    // AltColor1 is what "^1" selects; the checks below show "^2" giving red and "^3" gray.
    R->AltColor1 = RGBColor(1, 2, 3);
    R->SetLayout(5, "F1L300L300");
    R->SetLayout(6, "F1L300F3L300");
    R->SetLayout(7, "F1L30");
    R->PrintLine(5, Esc("ab^Bcd\tef"));  // bold carries on in the same font
    R->PrintLine(6, Esc("ab^Bcd\tef"));  // a new font starts plain
    R->PrintLine(5, Esc("ab^xcd^"));     // no code: printed; at the end: nothing
    // Texts 8 to 17 each follow one code. "b" is red after "^2", "f" is italic after "^I", "h" is
    // plain after "^i", "k" has no strike-out after "^s", and "l" is not bold after "^b".
    R->PrintLine(5, Esc("a^2b^1c^3d^ce^If^Sg^ih^sk^bl"));
    R->PrintLine(7, Esc("wwwwwwwwwwwwwwww^Bzz"));  // past the column: the rest is dropped
    const TDrawn D = Draw(*R, 1);
    std::vector<QString> Texts;
    for (const TDrawnText& T : D.Texts)
        Texts.push_back(T.Text);
    EXPECT_EQ(Texts, (std::vector<QString>{"ab", "cd", "ef", "ab", "cd", "ef", "ab", "xcd", "a", "b", "c", "d", "e",
                                          "f", "g", "h", "k", "l", "wwwwwwwwwwwwwwww"}));
    // 19 texts: two lines of three, "ab" and "xcd", ten single letters, and the w's that were cut
    // off.
    ASSERT_EQ(D.Texts.size(), 19u);
    const auto& T = D.Texts;
    // The second segment starts where the first ends.
    EXPECT_NEAR(T[1].At.x(), T[0].At.x() + T[0].Width, 1.0);
    EXPECT_FALSE(T[0].Font.bold());
    EXPECT_TRUE(T[1].Font.bold());
    EXPECT_TRUE(T[2].Font.bold());
    EXPECT_TRUE(T[4].Font.bold());
    EXPECT_FALSE(T[5].Font.bold());
    // "xcd" starts where "ab" ended. The dropped ESC took no room, and the letter after it was
    // printed as text.
    EXPECT_NEAR(T[7].At.x(), T[6].At.x() + T[6].Width, 1.0);
    EXPECT_FALSE(T[7].Font.bold());
    const QColor Green(0, 128, 0), Red(255, 0, 0), Alt1(1, 2, 3), Gray(128, 128, 128);
    EXPECT_EQ(T[8].Color, Green);
    EXPECT_EQ(T[9].Color, Red);
    EXPECT_EQ(T[10].Color, Alt1);
    EXPECT_EQ(T[11].Color, Gray);
    EXPECT_EQ(T[12].Color, Green);
    EXPECT_TRUE(T[13].Font.italic());
    EXPECT_TRUE(T[14].Font.strikeOut());
    EXPECT_FALSE(T[15].Font.italic());
    EXPECT_FALSE(T[16].Font.strikeOut());
    EXPECT_TRUE(T[16].Font.bold() == false && T[17].Font.bold() == false);
    // After drawing, ColumnFontColor is still the font's green, not a colour that a code selected
    // inside a line.
    EXPECT_EQ(R->ColumnFontColor, RGBColor(0, 128, 0));
}

// A hatch is drawn only where a column marked "~" gets text wider than its cell.
TEST_F(PrintEngineRender, OverflowColumnsMarkTextThatDoesNotFit) {
    struct TCase {
        const char* Layout;
        QByteArray Text;
        int Hatches;
    };
    // Forty W's are wider than any 50-unit cell here, while "ab" fits.
    const QByteArray Long(40, 'W');
    const TCase Cases[] = {
        {"F1L50~L50", Long, 1},         {"F1L50L50", Long, 0},          {"F1L50~L50", "ab", 0},
        {"F1L50~L50~", Long + "\t" + Long, 2}, {"F1R50~", Long, 1}, {"F1L50~", Esc("ab^B") + Long, 1},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Layout);
        auto R = NewReport();
        R->SetLayout(5, C.Layout);
        R->PrintLine(5, C.Text);
        // Scale 60 makes every page unit 6 device units, so the hatch rectangle checked below
        // spans 864..900 across and 300..384 down.
        const TDrawn D = Draw(*R, 1, {60, 60});
        // One fill for each overflowing marked column. The unmarked "F1L50L50" gets none, even
        // with the long text.
        ASSERT_EQ(int(D.Fills.size()), C.Hatches);
        if (C.Hatches > 0) {
            // Cell 104..146: the marker covers 144..150, the line's height.
            EXPECT_EQ(D.Fills[0].Rect, QRectF(144 * 6, 300, 36, 84));
            // A diagonal hatch pattern, drawn in black.
            EXPECT_EQ(D.Fills[0].Style, Qt::BDiagPattern);
            EXPECT_EQ(D.Fills[0].Color, QColor(Qt::black));
        }
    }
}

// Vertical rules come from "|" in the layout and reach from 49 down to 65, where they meet the
// rule printed under the line. Horizontal rules from PrintRule span a range of columns and leave
// spacers blank.
TEST_F(PrintEngineRender, RulesJoinAcrossColumnsAndLines) {
    auto R = NewReport();
    // "F3L*" is 650 - 50 = 600 wide, from 150 to 750, so the vertical rules fall at 100, 150 and
    // 750.
    R->SetLayout(2, "W8F1|L50|F3L*|");
    R->SetLayout(5, "F1L100S50L100L100");
    R->NewPage();
    R->PrintLine(2, "a\tb");    // 50..64
    // -1 as the last column runs the rule to the end of the layout: columns 1 to 4, with the
    // spacer 200..250 left out.
    R->PrintRule(5, 1, -1);     // 65
    // Columns 3 and 4 only: 250..450, drawn as two segments that meet at 350.
    R->PrintRule(5, 3, 4);      // 66
    const TDrawn D = Draw(*R, 1, {60, 60});
    std::vector<QLineF> Lines;
    for (const TDrawnLine& L : D.Lines)
        Lines.push_back(L.Line);
    const std::vector<QLineF> Expected = {
        // Left rule at 100, rules after the columns at 150 and 750, from 49 to 65.
        {600, 294, 600, 390}, {900, 294, 900, 390}, {4500, 294, 4500, 390},
        // The spacer breaks the rule.
        {600, 390, 1200, 390}, {1500, 390, 2100, 390}, {2100, 390, 2700, 390},
        {1500, 396, 2100, 396}, {2100, 396, 2700, 396}};
    EXPECT_EQ(Lines, Expected);
    EXPECT_EQ(D.Lines[0].PenWidth, 4);  // (60 * 8 + 5) / 100
    // Layout 5 has no W, and its rules get a pen of 6 at this scale.
    EXPECT_EQ(D.Lines[3].PenWidth, 6);
}

// SetPosition sets the top of the next line to the given page value, negative values included.
TEST_F(PrintEngineRender, PositionsMoveTheLinesThatFollow) {
    auto R = NewReport();
    // NewPage below ends page 1, and the footer lands in the 30-unit band at the bottom of that
    // page.
    R->FooterHeight = 30;
    R->OnFooter = [](TTwReport* S) { S->PrintLine(1, "foot"); };
    R->SetPosition(500);
    R->PrintLine(1, "at500");
    R->SetPosition(-20);
    R->PrintLine(1, "above");
    R->NewPage();
    const TDrawn D = Draw(*R, 1);
    ASSERT_EQ(D.Texts.size(), 3u);
    // 500 plus the line height of 14.
    EXPECT_NEAR(D.Texts[0].At.y() + Descent(D.Texts[0]), 514, 0.01);
    // -20 + 14 = -6: a position above the page is kept as it is, not clamped.
    EXPECT_NEAR(D.Texts[1].At.y() + Descent(D.Texts[1]), -6, 0.01);
    // The footer at PageHeight - BottomMargin - FooterHeight.
    EXPECT_EQ(D.Texts[2].Text, "foot");
    EXPECT_NEAR(D.Texts[2].At.y() + Descent(D.Texts[2]), 1020 + 14, 0.01);
}

TEST_F(PrintEngineRender, EmptyPagesAndNoPageDrawNothing) {
    auto R = NewReport();
    // Nothing has been spooled, so there is no page to load.
    EXPECT_TRUE(Draw(*R, 1).Texts.empty());
    R->NewPage();
    // Two NewPage calls leave page 1 empty and make page 2 current, which is where "x" goes.
    R->NewPage();
    R->PrintLine(1, "x");
    const TDrawn D = Draw(*R, 1);
    EXPECT_TRUE(D.Texts.empty());
    EXPECT_TRUE(D.Lines.empty());
    EXPECT_TRUE(D.Fills.empty());
    EXPECT_EQ(Draw(*R, 2).Texts.size(), 1u);
}

TEST_F(PrintEngineRender, BadRecordsAreSkippedAndReadingResumesAfterTheirEnd) {
    struct TCase {
        int Offset, Byte;
        std::vector<std::pair<QString, int>> Texts;  // text and bottom
    };
    // Page: 0 0 | 1 "AA" 0 | 1 "BB" 0 | 1 "CC" 0, lines ending at 64, 79, 94.
    const TCase Cases[] = {
        {6, 1, {{"AA", 64}, {"BB", 79}, {"CC", 94}}},
        {6, 0, {{"AA", 64}, {"CC", 79}}},
        {6, 33, {{"AA", 64}, {"CC", 79}}},
        {6, 40, {{"AA", 64}, {"CC", 79}}},
        {6, 255, {{"AA", 64}, {"CC", 79}}},
        {2, 0, {{"BB", 64}, {"CC", 79}}},
        {13, 'x', {{"AA", 64}, {"BB", 79}}},  // cut off at the page's end
        {6, 'U', {{"AA", 64}, {"CC", 79}}},    // a rule of layout "B": no such layout
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << C.Offset << " " << C.Byte);
        auto R = NewReport();
        for (const char* T : {"AA", "BB", "CC"})
            R->PrintLine(1, T);
        {
            // The first spool file in the fixture's directory. The block closes the file, so the
            // byte is written before the page is read.
            QFile Spool(QDir(FTemp.path()).filePath(SpoolFiles().value(0)));
            ASSERT_TRUE(Spool.open(QIODevice::ReadWrite));
            ASSERT_TRUE(Spool.seek(C.Offset));
            ASSERT_TRUE(Spool.putChar(char(C.Byte)));
        }
        const TDrawn D = Draw(*R, 1);
        ASSERT_EQ(D.Texts.size(), C.Texts.size());
        for (size_t I = 0; I < C.Texts.size(); ++I) {
            EXPECT_EQ(D.Texts[I].Text, C.Texts[I].first);
            EXPECT_NEAR(D.Texts[I].At.y() + Descent(D.Texts[I]), C.Texts[I].second, 0.01);
        }
    }
}

TEST_F(PrintEngineRender, TheLastOfAThousandAndOnePagesDraws) {
    auto R = NewReport();
    for (int I = 0; I < 1001 * 66; ++I)
        R->PrintLine(1, "Line " + QByteArray::number(I + 1));
    // This line starts page 1002. When drawn, it shows only 2047 of its 200000 characters.
    R->PrintLine(1, QByteArray(200000, 'w'));
    ASSERT_EQ(R->PageCount, 1002);
    const TDrawn D = Draw(*R, 1001, {60, 60});
    ASSERT_EQ(D.Texts.size(), 66u);
    EXPECT_EQ(D.Texts.back().Text, "Line 66066");
    const TDrawn Last = Draw(*R, 1002, {60, 60});
    ASSERT_EQ(Last.Texts.size(), 1u);
    EXPECT_EQ(Last.Texts[0].Text, QString(2047, 'w'));
}

// ---- pixels -------------------------------------------------------------------------

TEST_F(PrintEngineRender, RulesAndTheHatchOnAnImage) {
    auto R = NewReport();
    // Layout 2 marks its second column with "~", and layout 3 is the same without the mark, so
    // only the first text line gets a hatch.
    R->SetLayout(2, "W10F1|L100|L100~|");
    R->SetLayout(3, "W10F1|L100|L100|");
    // W30 at scale 10 gives a pen of (300 + 5) / 100 = 3. That is why rows 49 to 51 are dark and
    // row 47 is not.
    R->SetLayout(7, "W30F1L100S50L100");
    const QByteArray Long(60, 'M');
    R->NewPage();
    R->PrintRule(7, 1, 3);            // 50
    // Sixty M's overflow both 100-unit columns.
    R->PrintLine(2, Long + "\t" + Long);  // 51..65
    R->PrintLine(3, Long + "\t" + Long);  // 66..80
    // 850 by 1100 pixels: the page in page units, drawn one to one at scale 10.
    QImage Img(850, 1100, QImage::Format_RGB32);
    Img.fill(Qt::white);
    {
        QPainter P(&Img);
        R->LoadPage(1);
        R->DrawPage(P, {}, {10, 10});
    }
    // A pixel counts as dark when its gray level is below 128 in the image filled with white.
    auto Dark = [&](int X, int Y) { return qGray(Img.pixel(X, Y)) < 128; };
    // The horizontal rule, 3 wide, broken at the spacer.
    for (int Y : {49, 50, 51}) {
        EXPECT_TRUE(Dark(150, Y));
        EXPECT_TRUE(Dark(300, Y));
        // 225 lies in the spacer 200..250, where the rule breaks.
        EXPECT_FALSE(Dark(225, Y));
    }
    EXPECT_FALSE(Dark(150, 47));
    // Vertical rules at 100, 200 and 300 through both lines.
    for (int Y = 52; Y < 80; ++Y)
        for (int X : {100, 200, 300})
            EXPECT_TRUE(Dark(X, Y)) << X << "," << Y;
    // Text stays inside its column: nothing between the text area's end
    // (196) and the rule (200) but in the hatch, whose lines run from bottom
    // left to top right.
    int HatchDots = 0;
    for (int Y = 52; Y < 64; ++Y) {
        for (int X = 197; X < 200; ++X)
            EXPECT_FALSE(Dark(X, Y)) << X << "," << Y;
        for (int X = 297; X < 300; ++X) {
            if (Dark(X, Y)) {
                ++HatchDots;
                // With pixels one to one, the lines of the BDiag pattern fall where X + Y is 7
                // modulo 8, for example (297, 54) and (298, 53).
                EXPECT_EQ((X + Y) % 8, 7) << X << "," << Y;
            }
        }
    }
    // At least three dots in the 12 rows by 3 columns show that the hatch is there.
    EXPECT_GE(HatchDots, 3);
    // The second line's column has no overflow mark: nothing there.
    for (int Y = 67; Y < 79; ++Y)
        for (int X = 297; X < 300; ++X)
            EXPECT_FALSE(Dark(X, Y)) << X << "," << Y;
    // The text itself is drawn.
    int Ink = 0;
    for (int Y = 52; Y < 65; ++Y)
        for (int X = 105; X < 195; ++X)
            Ink += Dark(X, Y);
    // Ink inside the first cell's text area shows that clipping kept the text rather than dropping
    // it.
    EXPECT_GT(Ink, 100);
}

// ---- printing -----------------------------------------------------------------------

struct TPdfWord {
    // 1-based, taken from the number of page tags read before the word.
    int Page;
    QString Text;
    // The word's box in PDF points, with y measured downward from the top as pdftotext reports it,
    // so YMax is the bottom.
    double XMin, YMin, XMax, YMax;
};

struct TPdfPage {
    // Page size in points.
    double Width, Height;
};

// "&amp;" is replaced last, so "&amp;lt;" becomes "&lt;" and not "<".
QString Unescape(QString S) {
    S.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&amp;", "&");
    return S;
}

// Runs pdftotext -bbox with "-", so its XHTML goes to standard output. It waits two minutes at
// most and returns false on a timeout.
bool ReadPdf(const QString& Pdf, std::vector<TPdfPage>& Pages, std::vector<TPdfWord>& Words) {
    QProcess P;
    P.start("pdftotext", {"-bbox", Pdf, "-"});
    if (!P.waitForFinished(120000))
        return false;
    const QString Out = QString::fromUtf8(P.readAllStandardOutput());
    // One pattern matches either a page tag (groups 1 and 2) or a word tag (groups 3 to 7). It is
    // static, so it is compiled once.
    static const QRegularExpression Tag(
        R"RX(<page width="([\d.]+)" height="([\d.]+)">|<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)RX");
    for (auto It = Tag.globalMatch(Out); It.hasNext();) {
        const auto M = It.next();
        // A page tag fills group 1. Each word then takes the count of pages seen so far, so words
        // on the first page get 1.
        if (!M.captured(1).isEmpty())
            Pages.push_back({M.captured(1).toDouble(), M.captured(2).toDouble()});
        else
            Words.push_back({int(Pages.size()), Unescape(M.captured(7)), M.captured(3).toDouble(), M.captured(4).toDouble(),
                             M.captured(5).toDouble(), M.captured(6).toDouble()});
    }
    return true;
}

// A two-page report in the viewer report's layouts.
void SpoolSideBySide(TTwReport& R, int Pages) {
    AddReportFonts(R);
    // The heading handler prints layout 4 at the top of each page, with "PageN" in its right
    // column.
    R.OnHeading = [](TTwReport* S) {
        S->PrintLine(4, "Stamp\tTITLE\tPage" + QByteArray::number(S->PageNumber));
    };
    R.BeginReport();
    R.SetLayout(4, "F1L*C250R*");
    // Layout 6's free width is (650 - 130) / 2 = 260 for each star column in portrait.
    R.SetLayout(6, "F3|R50|L*|C30|R50|L*|");
    for (int I = 0; I < Pages; ++I) {
        const QByteArray N = QByteArray::number(I + 1);
        // One line per page: "1N", "leftN", "<>", "2N" and "rightN" fill the five text columns.
        R.PrintLine(6, "1" + N + "\tleft" + N + "\t<>\t2" + N + "\tright" + N);
        // Each pass ends its page, so n passes leave n + 1 pages, and the last holds only the
        // heading.
        R.NewPage();
    }
}

const char* const NoPdfToText = "pdftotext is not installed";

TEST_F(PrintEngineRender, PrintedPagesShowEveryColumnWhereTheLayoutPutsIt) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << NoPdfToText;
    struct TCase {
        const char* Name;
        QPageSize::PageSizeId Paper;
        QMarginsF Margins;  // millimetres
        bool Landscape;
        int Dpi;
    };
    const TCase Cases[] = {
        {"Letter", QPageSize::Letter, {0, 0, 0, 0}, false, 600},
        // A4 with wide unprintable edges: the page is neither shifted nor cut.
        {"A4", QPageSize::A4, {15, 20, 10, 10}, false, 600},
        {"Letter landscape", QPageSize::Letter, {5, 5, 5, 5}, true, 1200},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        TTwReport R;
        // Landscape swaps the page's width and height in page units and narrows the side margins
        // to 50.
        if (C.Landscape) {
            R.Orientation = QPageLayout::Landscape;
            R.PageWidth = 1100;
            R.PageHeight = 850;
            R.LeftMargin = R.RightMargin = 50;
        }
        SpoolSideBySide(R, 2);
        // The name depends only on dpi, and two cases share 600, so the older file is removed
        // first.
        const QString Pdf = FTemp.filePath(QStringLiteral("%1.pdf").arg(C.Dpi));
        QFile::remove(Pdf);
        QPrinter& P = R.Printer();
        P.setOutputFormat(QPrinter::PdfFormat);
        P.setOutputFileName(Pdf);
        P.setResolution(C.Dpi);
        P.setPageSize(QPageSize(C.Paper));
        P.setPageMargins(C.Margins, QPageLayout::Millimeter);
        // TScriptedUi collects messages, and printing must raise none.
        ui::TScriptedUi Ui;
        R.Print(false);
        EXPECT_TRUE(Ui.Messages.empty());
        std::vector<TPdfPage> Pages;
        std::vector<TPdfWord> Words;
        ASSERT_TRUE(ReadPdf(Pdf, Pages, Words));
        ASSERT_EQ(Pages.size(), 3u);  // the last NewPage began a third
        if (C.Landscape) {
            EXPECT_GT(Pages[0].Width, Pages[0].Height);
        }

        // Where the layouts put each word, in hundredths of an inch: its
        // left, centre or right edge and the bottom of its line.
        const int Right = R.PageWidth - R.RightMargin;  // 750 or 1050
        // In portrait (750 - 100 - 250) / 2 = 200, so TITLE's centre is 100 + 200 + 125 = 425,
        // half the page's width. In landscape it is (1050 - 50 - 250) / 2 = 375.
        const int Free4 = (Right - R.LeftMargin - 250) / 2;
        const int Free6 = (Right - R.LeftMargin - 130) / 2;
        const int L = R.LeftMargin;
        struct TWhere {
            QString Text;
            char Edge;
            int X, Bottom;
        };
        for (int Page = 1; Page <= 2; ++Page) {
            SCOPED_TRACE(Page);
            const QString N = QString::number(Page);
            const TWhere Expected[] = {
                {"Stamp", 'L', L + 4, 64},
                {"TITLE", 'C', L + Free4 + 125, 64},
                {"Page" + N, 'R', L + Free4 + 250 + Free4 - 4, 64},
                {"1" + N, 'R', L + 46, 79},
                {"left" + N, 'L', L + 54, 79},
                {"<>", 'C', L + 50 + Free6 + 15, 79},
                {"2" + N, 'R', L + 50 + Free6 + 30 + 46, 79},
                {"right" + N, 'L', L + 50 + Free6 + 30 + 50 + 4, 79},
            };
            for (const TWhere& E : Expected) {
                SCOPED_TRACE(E.Text.toStdString());
                const TPdfWord* W = nullptr;
                // Scans all words and keeps the last match on the page; each word occurs once per
                // page here.
                for (const TPdfWord& Candidate : Words)
                    if (Candidate.Page == Page && Candidate.Text == E.Text)
                        W = &Candidate;
                ASSERT_TRUE(W);
                const double X = E.Edge == 'L' ? W->XMin : E.Edge == 'R' ? W->XMax : (W->XMin + W->XMax) / 2;
                // Hundredths of an inch become points when multiplied by 0.72. Positions must hold
                // within 1 point whatever the resolution or the printer's margins.
                EXPECT_NEAR(X, E.X * 0.72, 1.0);
                EXPECT_NEAR(W->YMax, E.Bottom * 0.72, 1.0);
            }
        }
    }
}

TEST_F(PrintEngineRender, ThePrintDialogChoosesThePages) {
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << NoPdfToText;
    TTwReport R;
    R.Title = "Differences";
    SpoolSideBySide(R, 3);
    R.PrintLine(6, "last");
    // Three pages of lines, plus the page begun by the last NewPage, which is where "last" goes.
    ASSERT_EQ(R.PageCount, 4);
    struct TCase {
        const char* Name;
        bool Accept;
        QPrinter::PrintRange Range;
        int From, To;
        std::vector<int> Pages;  // printed page numbers; none: no file
    };
    const TCase Cases[] = {
        {"all", true, QPrinter::AllPages, 0, 0, {1, 2, 3, 4}},
        {"2 to 3", true, QPrinter::PageRange, 2, 3, {2, 3}},
        // The printer keeps its range in order (from <= to) by itself.
        {"range left empty", true, QPrinter::PageRange, 0, 0, {1, 2, 3, 4}},
        {"cancelled", false, QPrinter::AllPages, 0, 0, {}},
        {"3 to 9", true, QPrinter::PageRange, 3, 9, {3, 4}},
    };
    // A new file for each case, so the cancelled case can check that no file was written.
    int Run = 0;
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString Pdf = FTemp.filePath(QStringLiteral("dialog%1.pdf").arg(Run++));
        ui::TScriptedUi Ui;
        // Each time, the dialog sees all pages from 1 to 4, even after an earlier case chose 2 to
        // 3, so Print sets the range again before showing it.
        Ui.OnDialog = [&](QDialog& D) {
            auto* Dlg = qobject_cast<QPrintDialog*>(&D);
            // Any other dialog is refused.
            if (!Dlg)
                return int(QDialog::Rejected);
            EXPECT_EQ(Dlg->minPage(), 1);
            EXPECT_EQ(Dlg->maxPage(), 4);
            EXPECT_TRUE(Dlg->testOption(QAbstractPrintDialog::PrintPageRange));
            QPrinter* P = Dlg->printer();
            EXPECT_EQ(P, &R.Printer());
            EXPECT_EQ(P->fromPage(), 1);
            EXPECT_EQ(P->toPage(), 4);
            EXPECT_EQ(P->printRange(), QPrinter::AllPages);
            P->setOutputFormat(QPrinter::PdfFormat);
            P->setOutputFileName(Pdf);
            P->setPrintRange(C.Range);
            if (C.Range == QPrinter::PageRange)
                P->setFromTo(C.From, C.To);
            return int(C.Accept ? QDialog::Accepted : QDialog::Rejected);
        };
        R.Print(true);
        EXPECT_EQ(Ui.DialogTitles.size(), 1u);
        EXPECT_TRUE(Ui.Messages.empty());
        // Checked for the cancelled case too: after Print(true) the printer is at 1200 dpi and
        // named after Title.
        EXPECT_EQ(R.Printer().resolution(), 1200);
        EXPECT_EQ(R.Printer().docName(), "Differences");
        if (C.Pages.empty()) {
            EXPECT_FALSE(QFileInfo::exists(Pdf));
            continue;
        }
        std::vector<TPdfPage> Pages;
        std::vector<TPdfWord> Words;
        ASSERT_TRUE(ReadPdf(Pdf, Pages, Words));
        ASSERT_EQ(Pages.size(), C.Pages.size());
        for (size_t I = 0; I < C.Pages.size(); ++I) {
            bool Found = false;
            for (const TPdfWord& W : Words)
                Found |= W.Page == int(I) + 1 && W.Text == "Page" + QString::number(C.Pages[I]);
            EXPECT_TRUE(Found) << C.Pages[I];
        }
    }
    // The spool stays: the same report prints again, and is gone with the engine.
    EXPECT_EQ(SpoolFiles().filter(QRegularExpression("^KV")).size(), 1);
}

// A printer whose job never ends well.
class TFailingEngine : public QPaintEngine, public QPrintEngine {
public:
    // Declares every feature, so QPainter passes its operations to this engine instead of
    // emulating them.
    TFailingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override {
        ++Begins;
        // Stays Active until end(), and printerState() reports it.
        FState = QPrinter::Active;
        return true;
    }
    bool end() override {
        ++Ends;
        // With FailEnd set, the printer is left in the Error state and end() reports failure.
        FState = FailEnd ? QPrinter::Error : QPrinter::Idle;
        return !FailEnd;
    }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    // Only text items are recorded; the tests look for the "PageN" headings among them.
    void drawTextItem(const QPointF&, const QTextItem& T) override { Texts.push_back(T.text()); }
    void drawLines(const QLineF*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }
    void setProperty(PrintEnginePropertyKey K, const QVariant& V) override { FProps[K] = V; }
    // A key that was never set gives an invalid QVariant.
    QVariant property(PrintEnginePropertyKey K) const override {
        auto It = FProps.find(K);
        return It == FProps.end() ? QVariant() : It->second;
    }
    bool newPage() override {
        ++NewPages;
        // Every call is counted, even the ones that fail.
        return !FailNewPage;
    }
    bool abort() override { return true; }
    // 600 dpi with 5100 by 6600 device pixels: 8.5 by 11 inches.
    int metric(QPaintDevice::PaintDeviceMetric M) const override {
        switch (M) {
        case QPaintDevice::PdmDpiX:
        case QPaintDevice::PdmDpiY:
        case QPaintDevice::PdmPhysicalDpiX:
        case QPaintDevice::PdmPhysicalDpiY: return 600;
        case QPaintDevice::PdmWidth: return 5100;
        case QPaintDevice::PdmHeight: return 6600;
        case QPaintDevice::PdmDepth: return 32;
        case QPaintDevice::PdmNumColors: return INT_MAX;
        case QPaintDevice::PdmDevicePixelRatio: return 1;
        case QPaintDevice::PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        // Any other metric gets 100.
        default: return 100;
        }
    }
    QPrinter::PrinterState printerState() const override { return FState; }

    int Begins = 0, Ends = 0, NewPages = 0;
    // end() fails unless a case turns it off.
    bool FailEnd = true, FailNewPage = false;
    QStringList Texts;

private:
    QPrinter::PrinterState FState = QPrinter::Idle;
    std::map<PrintEnginePropertyKey, QVariant> FProps;
};

class TFailingPrinter : public QPrinter {
public:
    // setEngines is protected in QPrinter, so a subclass is needed to put this engine behind it.
    // Each test declares the engine before the printer.
    explicit TFailingPrinter(TFailingEngine* E) { setEngines(E, E); }
};

// A failed end still prints all three headings through two page breaks and gives one message. A
// failed page break stops after page 1, with only "Page1" and one NewPage. In every case there is
// one begin and one end.
TEST_F(PrintEngineRender, AJobThatEndsBadlyIsReportedOnceAndNotPrintedAgain) {
    struct TCase {
        bool FailEnd, FailNewPage;
        int Messages, NewPages;
        QStringList Texts;
    };
    const TCase Cases[] = {
        {true, false, 1, 2, {"Page1", "Page2", "Page3"}},
        {false, true, 1, 1, {"Page1"}},
        {false, false, 0, 2, {"Page1", "Page2", "Page3"}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(::testing::Message() << C.FailEnd << C.FailNewPage);
        TFailingEngine Engine;
        Engine.FailEnd = C.FailEnd;
        Engine.FailNewPage = C.FailNewPage;
        TFailingPrinter Printer(&Engine);
        TTwReport R;
        // The report is pointed at this printer before spooling, so Print goes to the failing
        // engine.
        R.SetPrinter(&Printer);
        SpoolSideBySide(R, 2);
        ui::TScriptedUi Ui;
        R.Print(false);
        EXPECT_EQ(Engine.Begins, 1);
        EXPECT_EQ(Engine.Ends, 1);
        EXPECT_EQ(Engine.NewPages, C.NewPages);
        QStringList Pages = Engine.Texts.filter(QRegularExpression("^Page"));
        EXPECT_EQ(Pages, C.Texts);
        ASSERT_EQ(int(Ui.Messages.size()), C.Messages);
        if (C.Messages) {
            EXPECT_EQ(Ui.Messages[0].Text,
                      "The printer reported an error: the report may not have been printed completely.");
        }
    }
}

TEST_F(PrintEngineRender, AReportWithoutPagesStartsNoJob) {
    TFailingEngine Engine;
    TFailingPrinter Printer(&Engine);
    ui::TScriptedUi Ui;
    Ui.OnDialog = [](QDialog&) { return int(QDialog::Accepted); };
    TTwReport Unbegun;
    auto Begun = NewReport();
    Begun->PrintRule(1, 1, 1);  // dropped: no page
    // Both reports try Print(false) and Print(true). Neither starts the engine or shows the
    // dialog, though the handler would accept it.
    for (TTwReport* R : {&Unbegun, Begun.get()}) {
        R->SetPrinter(&Printer);
        R->Print(false);
        R->Print(true);
    }
    EXPECT_EQ(Engine.Begins, 0);
    EXPECT_TRUE(Ui.DialogTitles.empty());
    EXPECT_TRUE(Ui.Messages.empty());
}

TEST_F(PrintEngineRender, APrinterIndexOutsideTheMachinesPrintersIsRefused) {
    TFailingEngine Engine;
    TFailingPrinter Printer(&Engine);
    TTwReport R;
    R.SetPrinter(&Printer);
    SpoolSideBySide(R, 1);
    // -2 and 100000 both fall outside the machine's printer list, and the error comes before the
    // engine begins.
    for (int Index : {-2, 100000}) {
        R.DefaultPrinter = Index;
        EXPECT_THROW(R.Print(false), std::out_of_range) << Index;
    }
    EXPECT_EQ(Engine.Begins, 0);
}

TEST_F(PrintEngineRender, ASpoolThatCannotBeReadStopsTheJobWithItsError) {
    TFailingEngine Engine;
    Engine.FailEnd = false;
    TFailingPrinter Printer(&Engine);
    TTwReport R;
    R.SetPrinter(&Printer);
    SpoolSideBySide(R, 2);
    // Cut the spool short behind the engine's back.
    ASSERT_TRUE(QFile::resize(QDir(FTemp.path()).filePath(SpoolFiles().value(0)), 10));
    ui::TScriptedUi Ui;
    try {
        R.Print(false);
        ADD_FAILURE() << "no error";
    } catch (const EPrintSpoolError& E) {
        // The read error reaches the caller with EIO, rather than being shown as a message.
        EXPECT_EQ(E.ErrorCode, EIO);
    }
    // The job was begun and ended once before the error came out.
    EXPECT_EQ(Engine.Begins, 1);
    EXPECT_EQ(Engine.Ends, 1);
    EXPECT_TRUE(Ui.Messages.empty());
}

}  // namespace
