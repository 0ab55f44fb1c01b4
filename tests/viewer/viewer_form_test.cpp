// The viewer form: settings file, display rows and their painting.
#include "ProgressWindow.h"
#include "SyncProgressWindow.h"
#include "ViewerProcs.h"
#include "ViewerForm.h"
#include "settings/ProfileFile.h"
#include "ui/BusyState.h"
#include "viewer_util.h"
#include "widgets/FormPanel.h"

#include <QApplication>
#include <QBuffer>
#include <QStyle>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Every viewer of these tests reads and writes QUENBY.INI in a folder of its own.
class ViewerTest : public ViewerFixture {
protected:
    // Writes the settings file into the fixture's folder, replacing any earlier one.
    void WriteIni(const QByteArray& text) {
        QFile f(FDir.filePath(QStringLiteral("QUENBY.INI")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Returns an empty array when no settings file exists.
    QByteArray ReadIni() {
        QFile f(FDir.filePath(QStringLiteral("QUENBY.INI")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};


// A shown viewer with crisp (not smoothed) row text, so that text pixels
// carry exactly the colour they were drawn in.
void ShowCrisp(TViewerForm& v, QSize size = QSize(640, 300)) {
    // Text is drawn without antialiasing afterwards, so HasColor can match exact colours.
    v.resize(size);
    v.show();
    QFont f = v.FListBox->font();
    f.setStyleStrategy(QFont::NoAntialias);
    v.FListBox->setFont(f);
}

// Returns the first row whose comparison line has the given kind, or -1.
int RowOfKind(TViewerForm& v, TLineKind kind) {
    for (int r = 0; r < v.FListBox->Count(); ++r)
        if (v.FComparison->LineKind(v.FListBox->LineIndex(r)) == kind) return r;
    return -1;
}

// These are the colours the painted rows carry, checked against grabbed pixels.
const QColor Blue(0, 0, 255), Red(255, 0, 0), Silver(192, 192, 192), Black(0, 0, 0);

}  // namespace

// With no QUENBY.INI every setting keeps its default. Colours are COLORREF values, so 0xFF0000 is
// blue, 0x0000FF red and 0xC0C0C0 silver. The default font gives rows 16 high, and the rules equal
// a default-built TRulesObject.
TEST_F(ViewerTest, WithoutSettingsFileEverythingHasItsDefault) {
    TViewerForm v;
    EXPECT_EQ(FontToString(v.FListFont), QStringLiteral("Courier New;9"));
    EXPECT_EQ(v.FListBox->ItemHeight(), 16);
    EXPECT_EQ(v.FSimilarColor, 0xFF0000);
    EXPECT_EQ(v.FDifferentColor, 0x0000FF);
    EXPECT_EQ(v.FMissingColor, 0xC0C0C0);
    EXPECT_EQ(v.FMissingStyle, 2);
    EXPECT_FALSE(v.FHorizLines);
    EXPECT_EQ(v.FDiffSelectStyle, 0);
    EXPECT_EQ(v.FWindowPos, QString());
    EXPECT_EQ(v.FReportFont1, QStringLiteral("Arial;10"));
    EXPECT_EQ(v.FReportFont2, QStringLiteral("Courier;10"));
    EXPECT_EQ(v.FReportStyle, 0);
    EXPECT_EQ(v.FComparison->Rules->SaveToString(), TRulesObject().SaveToString());
    // FlatButtons and WindowsVersion are globals whose defaults are true and 3.
    EXPECT_TRUE(FlatButtons);
    EXPECT_EQ(WindowsVersion, 3);
}

// Section and key names match regardless of case ("[viewer window]", "[RULES]", "default").
// Colours may be written with $, with 0x, or in decimal.
TEST_F(ViewerTest, EveryKeyOfTheSettingsFileIsRead) {
    WriteIni("[Quenby Viewer]\r\n"
             "WindowPos=100 50 700 300\r\n"
             "Font=Arial;12;B;$0080;0\r\n"
             "SimilarColor=$00FF00\r\n"
             "DifferentColor=0x800080\r\n"
             "MissingColor=8421504\r\n"
             "MissingStyle=1\r\n"
             "HorizLines=1\r\n"
             "DiffSelectStyle=1\r\n"
             "[viewer window]\r\n"
             "ReportFont1=Times;14;B\r\n"
             "ReportFont2=Courier New;8\r\n"
             "ReportStyle=5\r\n"
             "[RULES]\r\n"
             "default=t8\r\n"
             "[Directory Window]\r\n"
             "FlatButtons=0\r\n");
    TViewerForm v;
    EXPECT_EQ(v.FWindowPos, QStringLiteral("100 50 700 300"));
    // The trailing ";0" of the font string is dropped. $0080 is the text colour, red 128 in
    // COLORREF byte order.
    EXPECT_EQ(FontToString(v.FListFont), QStringLiteral("Arial;12;B;$0080"));
    EXPECT_EQ(v.FListBox->ItemHeight(), 16 + 4);
    EXPECT_EQ(v.FListBox->palette().color(QPalette::Text), QColor(128, 0, 0));
    EXPECT_EQ(v.FSimilarColor, 0x00FF00);
    EXPECT_EQ(v.FDifferentColor, 0x800080);
    // 8421504 is the decimal form of 0x808080.
    EXPECT_EQ(v.FMissingColor, 8421504);
    EXPECT_EQ(v.FMissingStyle, 1);
    EXPECT_TRUE(v.FHorizLines);
    EXPECT_EQ(v.FDiffSelectStyle, 1);
    EXPECT_EQ(v.FReportFont1, QStringLiteral("Times;14;B"));
    EXPECT_EQ(v.FReportFont2, QStringLiteral("Courier New;8"));
    EXPECT_EQ(v.FReportStyle, 5);
    // "t8" gives a tab stop of 8, and the rules take the name "Default".
    EXPECT_EQ(v.FComparison->Rules->TabStop, 8);
    EXPECT_EQ(v.FComparison->Rules->Name, "Default");
    EXPECT_FALSE(FlatButtons);

    v.show();  // the window position is applied at the first show
    EXPECT_EQ(QRect(v.x(), v.y(), v.width(), v.height()), QRect(100, 50, 700, 300));
    // FlatButtons is global, so it is set back for later tests.
    FlatButtons = true;
}

// Values that do not parse fall back to their defaults rather than failing the load.
TEST_F(ViewerTest, OddSettingsFallBackWithoutHarm) {
    WriteIni("[Quenby Viewer]\n"
             "WindowPos=Maximized\n"
             "Font=Arial;x;B\n"
             "SimilarColor=green\n"
             "DifferentColor=99999999999\n"
             "MissingColor=\n"
             "MissingStyle=300\n"
             "HorizLines=yes\n"
             "DiffSelectStyle=-2147483648\n"
             "[Viewer Window]\n"
             "ReportStyle=0x\n"
             "[Rules]\n"
             "Default=zz;t;;q9\n");
    TViewerForm v;
    // The font name is taken; the size stops the font string there.
    EXPECT_EQ(v.FListFont.Name, QStringLiteral("Arial"));
    EXPECT_EQ(v.FListFont.Size, 8);
    EXPECT_FALSE(v.FListFont.Bold);
    // With size 8 the row height is 11 + 4.
    EXPECT_EQ(v.FListBox->ItemHeight(), 11 + 4);
    // "green", an eleven-digit number too large for an int, and an empty value all leave the
    // default colours.
    EXPECT_EQ(v.FSimilarColor, 0xFF0000);
    EXPECT_EQ(v.FDifferentColor, 0x0000FF);
    EXPECT_EQ(v.FMissingColor, 0xC0C0C0);
    EXPECT_EQ(v.FMissingStyle, 300 % 256);  // kept in a byte
    EXPECT_FALSE(v.FHorizLines);
    // The lowest int is kept as written: -2147483648 is 0x80000000.
    EXPECT_EQ(v.FDiffSelectStyle, int(0x80000000u));
    // "0x" with no digits after it gives 0.
    EXPECT_EQ(v.FReportStyle, 0);
    EXPECT_EQ(v.FReportFont1, QStringLiteral("Arial;10"));  // missing key

    // "Maximized" is not "Maximize": four zero numbers.
    v.show();
    EXPECT_FALSE(v.isMaximized());
    EXPECT_EQ(v.pos(), QPoint(0, 0));

    // A fill style outside 0 to 2 paints like 0.
    v.resize(400, 200);
    AttachAndRun(v, "a\r\nb\r\n", "a\r\n");
    // A one-sided row still paints with the stored style of 44, which lies outside 0 to 2.
    EXPECT_FALSE(v.FListBox->viewport()->grab().isNull());
}

// A size of two billion is bounded so that the row height stays above 4 and at most 1004.
TEST_F(ViewerTest, HugeFontSizeStillGivesAUsableRowHeight) {
    WriteIni("[Quenby Viewer]\nFont=Courier New;2000000000\n");
    TViewerForm v;
    EXPECT_GT(v.FListBox->ItemHeight(), 4);
    EXPECT_LE(v.FListBox->ItemHeight(), 1004);
}

// Sizes at and near the int limits, negative sizes and the $80000000 form must all give a font
// height within ±1000 and a row height above 4 and at most 1004.
TEST_F(ViewerTest, FontSizesOfAnySettingsValueGiveASaneHeight) {
    for (const char* size : {"1610612736", "-1610612736", "2147483647", "-2147483648", "$80000000", "1073741824"}) {
        SCOPED_TRACE(size);
        WriteIni(QByteArray("[Quenby Viewer]\nFont=Arial;") + size + "\n");
        TViewerForm v;
        EXPECT_GE(v.FListFont.Height(), -1000);
        EXPECT_LE(v.FListFont.Height(), 1000);
        EXPECT_GT(v.FListBox->ItemHeight(), 4);
        EXPECT_LE(v.FListBox->ItemHeight(), 1004);
    }
}

// Closing empties the list and the comparison and writes the viewer's keys. The comment line, the
// other section and the keys already there (SimilarColor=255, Extra=kept) stay in place; the other
// keys are appended to the section in a fixed order.
TEST_F(ViewerTest, ClosingWritesTheViewerKeysAndKeepsTheRest) {
    WriteIni("; mine\n[Rules]\nDefault=t8\n[Quenby Viewer]\nSimilarColor=255\nExtra=kept\n");
    TViewerForm v;
    v.resize(615, 200);
    v.move(10, 20);
    v.show();
    AttachAndRun(v, "a\r\n", "b\r\n");
    v.FHorizLines = true;
    v.close();
    EXPECT_EQ(v.FListBox->Count(), 0);
    EXPECT_EQ(v.FComparison->Stream1(), nullptr);
    EXPECT_EQ(v.FComparison->Count(), 0);
    // WindowPos is x, y, width and height. Colours are written in decimal: 255 is 0x0000FF (red)
    // and 12632256 is 0xC0C0C0. HorizLines=1 comes from the change made before closing.
    EXPECT_EQ(ReadIni(), QByteArray("; mine\n[Rules]\nDefault=t8\n[Quenby Viewer]\nSimilarColor=255\nExtra=kept\n"
                                    "WindowPos=10 20 615 200\nFont=Courier New;9\nDifferentColor=255\n"
                                    "MissingColor=12632256\nMissingStyle=2\nHorizLines=1\nDiffSelectStyle=0\n"));
}

// What is written to the settings file, by the rules dialog or by the viewer
// at close, the next viewer reads back whole: a hundred weights, and a font
// whose name is longer than the platform's original 31 characters.
TEST_F(ViewerTest, SettingsWrittenAreReadBackWhole) {
    // A hundred weights make a long rules string.
    TRulesObject rules;
    for (int i = 0; i < 100; ++i) rules.Weights.push_back({"procedure_name_" + std::to_string(i), 5});
    {
        // As the rules dialog writes them.
        TProfileFile ini(QStringLiteral("QUENBY.INI"));
        ini.WriteString(QStringLiteral("Rules"), QStringLiteral("Default"),
                        QString::fromLatin1(QByteArray::fromStdString(rules.SaveToString())));
    }
    const QString longName = QStringLiteral("Noto Sans Mono CJK JP Semi-Condensed Bold");
    {
        TViewerForm v;
        EXPECT_EQ(v.FComparison->Rules->Weights.size(), 100u);
        EXPECT_EQ(v.FComparison->Rules->SaveToString(), rules.SaveToString());
        TFontSpec font = v.FListFont;
        font.Name = longName;
        // The long font name reaches the settings file when this viewer closes.
        v.SetListFont(font);
        v.show();
        v.close();
    }
    // A fresh viewer must read both the font name and the rules back unchanged.
    TViewerForm next;
    EXPECT_EQ(next.FListFont.Name, longName);
    EXPECT_EQ(next.FComparison->Rules->SaveToString(), rules.SaveToString());
}

// Closing while work runs waits for the work; however often the user asks
// meanwhile, the viewer closes once when it ends, and a later piece of work
// does not close it again. Docked in a panel, as the main window shows it,
// every close of the viewer reaches its close handling.
TEST_F(ViewerTest, CloseAskedOftenWhileBusyClosesOnceWhenTheWorkEnds) {
    // Runs the same steps with the form as its own window and hosted in a TFormPanel.
    for (bool docked : {false, true}) {
        SCOPED_TRACE(docked ? "docked" : "window");
        ui::TFormPanel panel;
        TViewerForm v;
        if (docked) {
            panel.resize(640, 300);
            panel.SetHostedForm(&v);
            panel.show();
        }
        Show(v);
        AttachAndRun(v, "a\r\n", "b\r\n");
        // Counts the Close events that reach the form, without filtering them out.
        struct TCloseCounter : QObject {
            int Closes = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::Close) ++Closes;
                return false;
            }
        } counter;
        v.installEventFilter(&counter);
        {
            ui::TBusyGuard busy;
            // Three close requests arrive during the work; the form stays shown and keeps its
            // comparison.
            for (int i = 0; i < 3; ++i) v.close();
            EXPECT_TRUE(v.isVisible());
            EXPECT_GT(v.FComparison->Count(), 0);
            // The count is reset so that only the close delivered after the work counts.
            counter.Closes = 0;
        }
        // Once the guard has ended and events are processed, exactly one Close arrives and the
        // comparison is emptied.
        QCoreApplication::processEvents();
        EXPECT_FALSE(v.isVisible());
        EXPECT_EQ(counter.Closes, 1);
        EXPECT_EQ(v.FComparison->Count(), 0);

        // A later piece of work with no close request must not close the shown form again.
        Show(v);
        { ui::TBusyGuard busy; }
        QCoreApplication::processEvents();
        EXPECT_TRUE(v.isVisible());
        EXPECT_EQ(counter.Closes, 1);
        v.removeEventFilter(&counter);
        // The form is detached from the panel before both leave scope.
        panel.SetHostedForm(nullptr);
    }
}

// One form runs three comparisons in turn; each is checked for block starts, summary and scroll
// ranges.
TEST_F(ViewerTest, RowsBlocksAndSummary) {
    TViewerForm v;
    v.resize(600, 300);
    v.show();
    struct Case {
        QByteArray left, right;
        bool firstIsBlockStart;
        const char* summary;
    } cases[] = {
        {"same\r\nsame2\r\n", "same\r\nsame2\r\n", false, "Files match"},
        {"x1\r\nsame\r\n", "y1\r\nsame\r\n", true, "1 section(s) different"},
        {"a\r\nb1\r\nc\r\nd1\r\ne\r\n", "a\r\nb2\r\nc\r\nd2\r\ne\r\n", false, "2 section(s) different"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.summary);
        AttachAndRun(v, c.left, c.right);
        ASSERT_EQ(v.FListBox->Count(), v.FComparison->Count());
        // Row 0 starts a block only when the first rows differ.
        EXPECT_EQ(v.FListBox->IsBlockStart(0), c.firstIsBlockStart);
        // From row 1 on, a block starts wherever the kind switches between 0 and any other value.
        for (int r = 1; r < v.FListBox->Count(); ++r)
            EXPECT_EQ(v.FListBox->IsBlockStart(r),
                      (v.FComparison->LineKind(r) == 0) != (v.FComparison->LineKind(r - 1) == 0));
        EXPECT_EQ(v.Summary->text(), QString::fromLatin1(c.summary));
        // The strip's range is the row count plus 4, and the horizontal bar's maximum is 50 for
        // these short lines.
        EXPECT_EQ(v.FThumbnail->Range(), v.FListBox->Count() + 4);
        EXPECT_EQ(v.ScrollBar->maximum(), 50);
        EXPECT_EQ(v.FHorzShift, 0);
    }

    // One side without a text: no summary at all.
    QIODevice* old = v.FComparison->Stream2();
    // Side 2 loses its stream, and the test deletes the old stream after detaching it.
    v.FComparison->LoadStream2(nullptr);
    delete old;
    v.RunComparison();
    // With one side lacking text, no summary is shown.
    EXPECT_EQ(v.Summary->text(), QString());
}

// The gutter is one '1'-width wider than the largest line number: 9 lines (one digit) give 2, 10
// give 3, 100 give 4, and an empty text still gives 1.
TEST_F(ViewerTest, GutterFitsTheLargestLineNumber) {
    TViewerForm v;
    v.show();
    const int one = QFontMetrics(v.FListBox->font()).horizontalAdvance(u'1');
    struct Case {
        int lines;
        int widths;
    } cases[] = {{9, 2}, {10, 3}, {99, 3}, {100, 4}, {0, 1}};
    for (const Case& c : cases) {
        AttachAndRun(v, NumberedLines(c.lines, "l"), NumberedLines(c.lines, "l"));
        EXPECT_EQ(v.FGutterWidth, one * c.widths) << c.lines;
        // Text starts 4 pixels after the gutter.
        EXPECT_EQ(v.FTextOffset, v.FGutterWidth + 4);
    }
}

// Each kind is painted in its colour: matches black, minor differences blue, a differing pair blue
// with its differing middle red, and a one-sided line red with the absent half silver.
TEST_F(ViewerTest, RowColoursFollowTheLineKind) {
    TViewerForm v;
    ShowCrisp(v);
    AttachAndRun(v, "same line\r\nCase Only\r\nshared differs here\r\nleft only A\r\nleft only B\r\ntail\r\n",
            "same line\r\ncase only\r\nshared changed here\r\ntail\r\nright only C\r\n");
    const QImage img = v.FListBox->viewport()->grab().toImage();
    const int h = v.FListBox->ItemHeight();
    const int mid = v.FListBox->viewport()->width() / 2;
    // A half's text area runs from its text offset to 3 pixels (left half) or 2 pixels (right
    // half) short of the middle.
    auto leftText = [&](int row) { return QRect(v.FTextOffset, row * h, mid - 3 - v.FTextOffset, h); };
    auto rightText = [&](int row) { return QRect(mid + 2 + v.FTextOffset, row * h, mid - 2 - v.FTextOffset, h); };

    // Rows are found by kind value: 0 match, 1 minor, 2 different, 3 left only, 4 right only.
    const int match = RowOfKind(v, 0), minor = RowOfKind(v, 1), different = RowOfKind(v, 2);
    const int only1 = RowOfKind(v, 3), only2 = RowOfKind(v, 4);
    ASSERT_GE(match, 0);
    ASSERT_GE(minor, 0);
    ASSERT_GE(different, 0);
    ASSERT_GE(only1, 0);
    ASSERT_GE(only2, 0);

    EXPECT_TRUE(HasColor(img, leftText(match), Black));
    EXPECT_FALSE(HasColor(img, leftText(match), Blue));
    EXPECT_TRUE(HasColor(img, leftText(minor), Blue));
    EXPECT_FALSE(HasColor(img, leftText(minor), Red));
    // A different pair: blue, with its differing middle red.
    EXPECT_TRUE(HasColor(img, leftText(different), Blue));
    EXPECT_TRUE(HasColor(img, leftText(different), Red));
    EXPECT_TRUE(HasColor(img, rightText(different), Red));
    // One side only: red text, the absent side filled silver.
    EXPECT_TRUE(HasColor(img, leftText(only1), Red));
    EXPECT_EQ(img.pixelColor(rightText(only1).center()), Silver);
    EXPECT_TRUE(HasColor(img, rightText(only2), Red));
    EXPECT_EQ(img.pixelColor(leftText(only2).center()), Silver);
}

TEST_F(ViewerTest, SettingsColoursReachThePaintedRows) {
    WriteIni("[Quenby Viewer]\nSimilarColor=$00FF00\nDifferentColor=$800080\nMissingColor=$FFFF00\n");
    TViewerForm v;
    ShowCrisp(v);
    AttachAndRun(v, "Case Only\r\nleft only\r\n", "case only\r\n");
    const QImage img = v.FListBox->viewport()->grab().toImage();
    const int h = v.FListBox->ItemHeight();
    const int mid = v.FListBox->viewport()->width() / 2;
    const int minor = RowOfKind(v, 1), only1 = RowOfKind(v, 3);
    ASSERT_GE(minor, 0);
    ASSERT_GE(only1, 0);
    // The case-only row uses the similar colour $00FF00, painted as (0, 255, 0). The left-only row
    // uses the different colour $800080, painted as (128, 0, 128).
    EXPECT_TRUE(HasColor(img, QRect(v.FTextOffset, minor * h, mid - v.FTextOffset, h), QColor(0, 255, 0)));
    EXPECT_TRUE(HasColor(img, QRect(v.FTextOffset, only1 * h, mid - v.FTextOffset, h), QColor(128, 0, 128)));
    // COLORREF: $FFFF00 is cyan (blue in the high byte).
    EXPECT_EQ(img.pixelColor(mid + 40, only1 * h + h / 2), QColor(0, 255, 255));
}

// Style 0 fills the absent half with button face, style 1 hatches it in the inverse of the window
// colour, and style 2 fills it with the default missing colour, silver.
TEST_F(ViewerTest, AbsentSideFillStyles) {
    TViewerForm v;
    ShowCrisp(v);
    const QColor face = ToQColor(clBtnFace);
    const TColor window = ColorToRGB(clWindow);
    // The hatch colour inverts each byte of the window colour, with red in the low byte.
    const QColor hatch(255 - (window & 0xFF), 255 - ((window >> 8) & 0xFF), 255 - ((window >> 16) & 0xFF));
    for (int style : {0, 1, 2}) {
        SCOPED_TRACE(style);
        v.FMissingStyle = uint8_t(style);
        AttachAndRun(v, "left only\r\n", "");
        const QImage img = v.FListBox->viewport()->grab().toImage();
        const int h = v.FListBox->ItemHeight();
        const int mid = v.FListBox->viewport()->width() / 2;
        const QRect right(mid + 2 + v.FGutterWidth, 0, 60, h);
        if (style == 0) { EXPECT_EQ(img.pixelColor(right.center()), face); }
        if (style == 1) {
            const QRect gutter(mid + 2, 0, v.FGutterWidth, h);
            EXPECT_TRUE(HasColor(img, right, hatch));
            // Style 1 also hatches over the right gutter, which still holds button-face pixels as
            // well.
            EXPECT_TRUE(HasColor(img, gutter, hatch));  // drawn over the gutter too
            EXPECT_TRUE(HasColor(img, gutter, face));
        }
        if (style == 2) { EXPECT_EQ(img.pixelColor(right.center()), Silver); }
    }
}

// The six pixel columns from mid - 3 to mid + 2 form the divider. They carry the same colours on
// every row and in the empty area below the last row.
TEST_F(ViewerTest, DividerSplitsEveryRowAndTheEmptyAreaBelow) {
    TViewerForm v;
    ShowCrisp(v);
    AttachAndRun(v, "a\r\nb\r\n", "a\r\nc\r\n");
    // Left to right: face, highlight, face, face, shadow, frame.
    const QColor colors[6] = {ToQColor(clBtnFace), ToQColor(clBtnHighlight), ToQColor(clBtnFace),
                              ToQColor(clBtnFace), ToQColor(clBtnShadow), ToQColor(clWindowFrame)};
    const int h = v.FListBox->ItemHeight();
    // FDividerOffset moves the divider away from the middle by 0, -57 or 80 pixels.
    for (int offset : {0, -57, 80}) {
        SCOPED_TRACE(offset);
        v.FDividerOffset = offset;
        const QImage img = v.FListBox->viewport()->grab().toImage();
        const int mid = img.width() / 2 + offset;
        for (int y : {1, h + 3, img.height() - 2})  // first row, second row, below the last row
            for (int k = 0; k < 6; ++k) EXPECT_EQ(img.pixelColor(mid - 3 + k, y), colors[k]) << y << " " << k;
        // The right gutter starts just after the divider.
        EXPECT_EQ(img.pixelColor(mid + 3, 1), ToQColor(clBtnFace));
        // The pixel just past the right half's gutter has the list's base colour.
        EXPECT_EQ(img.pixelColor(mid + 2 + v.FGutterWidth + 1, 1), v.FListBox->palette().color(QPalette::Base));
    }
}

// A shift of 3 moves each row's text three characters left. A longer line widens the bar's range,
// a new comparison resets the shift, and FHorizLines draws grey lines between rows.
TEST_F(ViewerTest, HorizontalShiftAndBlockLines) {
    TViewerForm v;
    ShowCrisp(v);
    AttachAndRun(v, "abcdefghij\r\nxx\r\n", "abcdefghij\r\nyy\r\n");
    const int h = v.FListBox->ItemHeight();
    const QImage before = v.FListBox->viewport()->grab().toImage();
    v.ScrollBar->setValue(3);
    EXPECT_EQ(v.FHorzShift, 3);
    const QImage shifted = v.FListBox->viewport()->grab().toImage();
    // The width of 'T' is used as the width of every character in the list font.
    const int w = QFontMetrics(v.FListBox->font()).horizontalAdvance(u'T');
    // Column 3 now stands where column 0 stood.
    const QRect col0(v.FTextOffset, 0, w, h), col3(v.FTextOffset + 3 * w, 0, w, h);
    EXPECT_EQ(shifted.copy(col0), before.copy(col3));

    // A line longer than the visible width widens the horizontal range.
    const QByteArray longLine = QByteArray(200, 'w') + "\r\n";
    AttachAndRun(v, longLine, longLine);
    // Each half shows (viewport width - 2 * text offset) / (2 * w) characters, and the maximum
    // shift is 200 minus that count plus 1.
    EXPECT_EQ(v.ScrollBar->maximum(), 200 - (v.FListBox->viewport()->width() - 2 * v.FTextOffset) / (2 * w) + 1);
    // Scrolled far right, then a comparison of short lines: its rows start
    // again from the first column, although the bar's range shrinks.
    v.ScrollBar->setValue(v.ScrollBar->maximum());
    ASSERT_GT(v.FHorzShift, 50);
    AttachAndRun(v, "abcdefghij\r\nxx\r\n", "abcdefghij\r\nyy\r\n");
    // The shift and the bar value both return to 0, and column 0 paints as it did at first.
    EXPECT_EQ(v.FHorzShift, 0);
    EXPECT_EQ(v.ScrollBar->value(), 0);
    EXPECT_EQ(v.FListBox->viewport()->grab().toImage().copy(col0), before.copy(col0));

    const QColor grey(128, 128, 128);
    v.FHorizLines = false;
    // Grey is looked for along y = h, the top edge of row 1, just past the left gutter.
    EXPECT_FALSE(HasColor(v.FListBox->viewport()->grab().toImage(), QRect(v.FGutterWidth + 1, h, 20, 1), grey));
    v.FHorizLines = true;
    EXPECT_TRUE(HasColor(v.FListBox->viewport()->grab().toImage(), QRect(v.FGutterWidth + 1, h, 20, 1), grey));
}

// The progress windows close again whether the alignment throws or is cancelled, and the
// formatting window appears only above 2000 rows.
TEST_F(ViewerTest, ProgressWindowsHiddenAfterAFailingOrCancelledRun) {
    TViewerForm v;
    v.show();
    ASSERT_NE(SyncProgress, nullptr);
    const QByteArray left = NumberedLines(300, "left "), right = NumberedLines(300, "right ");

    // The alignment fails after its window came up. Rows left from before
    // are not painted from the engine while it aligns.
    AttachAndRun(v, "row text\r\n", "row text\r\n");
    // The installed progress handler is wrapped: the original runs, then the window's visibility
    // and a grab of the list are recorded, and then the alignment is made to fail.
    auto progress = v.FComparison->OnProgress;
    bool shown = false;
    QImage during;
    v.FComparison->OnProgress = [&](TTextComparison* s, int c1, int c2, int l1, int l2, int s1, int s2, int n,
                                    bool& abort) {
        progress(s, c1, c2, l1, l2, s1, s2, n, abort);
        shown = SyncProgress->isVisible();
        during = v.FListBox->viewport()->grab().toImage();
        throw ETextCompareError("failed");
    };
    // The error propagates out of AttachAndRun.
    EXPECT_THROW(AttachAndRun(v, NumberedLines(1000, "same "), NumberedLines(1000, "same ")), ETextCompareError);
    EXPECT_TRUE(shown);
    ASSERT_GT(v.FComparison->Count(), 0);  // rows of the partial result would be readable
    const QColor base = v.FListBox->palette().color(QPalette::Base);
    // Every pixel of the first row's left text area has the base colour, so no rows were painted
    // from the engine during alignment.
    for (int x = v.FTextOffset; x < during.width() / 2 - 4; ++x)
        for (int y = 0; y < v.FListBox->ItemHeight(); ++y) ASSERT_EQ(during.pixelColor(x, y), base) << x << "," << y;
    EXPECT_FALSE(SyncProgress->isVisible());
    // The original handler is put back for the next runs.
    v.FComparison->OnProgress = progress;

    // Cancel pressed while the alignment runs.
    QTimer::singleShot(0, SyncProgress->CancelBtn, &QPushButton::click);
    // The zero-delay timer fires at the first event processing inside this alignment.
    AttachAndRun(v, left, right);
    EXPECT_FALSE(SyncProgress->isVisible());
    // A cancelled run leaves both sides read-only.
    EXPECT_FALSE(v.FSides[1].Editable);
    EXPECT_FALSE(v.FSides[2].Editable);

    // The formatting window comes up above 2000 rows only.
    struct ShowCounter : QObject {
        int shows = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show) ++shows;
            return false;
        }
    } counter;
    // Counts the formatting window's Show events: 2000 rows bring none, 2001 bring exactly one.
    ShowProgress->installEventFilter(&counter);
    AttachAndRun(v, NumberedLines(2000, "same "), NumberedLines(2000, "same "));
    EXPECT_EQ(counter.shows, 0);
    AttachAndRun(v, NumberedLines(2001, "same "), NumberedLines(2001, "same "));
    EXPECT_EQ(counter.shows, 1);
    EXPECT_EQ(v.FListBox->Count(), 2001);
    EXPECT_FALSE(ShowProgress->isVisible());
    ShowProgress->removeEventFilter(&counter);

    // Cancel pressed while the rows are built.
    QTimer::singleShot(0, ShowProgress->CancelBtn, &QPushButton::click);
    // Rebuilds the rows from index 0 with a cancel pending, so the build stops part way.
    v.BuildDisplay(0);
    EXPECT_FALSE(ShowProgress->isVisible());
    EXPECT_EQ(ShowProgress->windowTitle(), QStringLiteral("Formatting Text for Display..."));
    EXPECT_LT(v.FListBox->Count(), 2001);
    EXPECT_GT(v.FListBox->Count(), 0);
    // The strip still pictures the whole result.
    EXPECT_EQ(v.FThumbnail->Range(), v.FComparison->Count() + 4);
    // CancelRequested is global, so it is cleared for later tests.
    CancelRequested = false;
}

// The current side's header, set by the global CurrentSide, is painted in the highlight colour and
// the other header in button face.
TEST_F(ViewerTest, PaneHeadersHighlightTheCurrentSide) {
    TViewerForm v;
    v.resize(600, 200);
    v.show();
    v.FSides[1].FileName = QStringLiteral("/a/left.sql");
    v.FSides[2].FileName = QStringLiteral("/b/right.sql");
    const QColor highlight = ToQColor(clHighlight), face = ToQColor(clBtnFace);
    // The sample points are measured from the list's left edge, in form coordinates.
    const int l = v.FListBox->mapTo(&v, QPoint(0, 0)).x();
    const int w = v.FListBox->viewport()->width();
    for (int side : {1, 2}) {
        CurrentSide = side;
        const QImage img = v.Header->grab().toImage();
        const QPoint leftPane(l + 4, 12), rightPane(l + w / 2 + 8, 12);
        EXPECT_EQ(img.pixelColor(side == 1 ? leftPane : rightPane), highlight);
        EXPECT_EQ(img.pixelColor(side == 1 ? rightPane : leftPane), face);
    }
    CurrentSide = 1;
}

// The strip width, its panel width and the line view height follow the style's scrollbar extent,
// except with WindowsVersion 1.
TEST_F(ViewerTest, ResizeSizesTheStripAndTheLineViewByPlatform) {
    const int extent = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    {
        TViewerForm v;
        v.show();
        EXPECT_EQ(v.FThumbnail->width(), extent + 30);
        EXPECT_EQ(v.ThumbnailPanel->width(), extent + 36);
        // The line view height is two rows of 16 + 2, plus 9 pixels, plus one scrollbar extent.
        EXPECT_EQ(v.LineViewPanel->height(), 2 * (16 + 2) + 9 + extent);
    }
    {
        TViewerForm v;
        WindowsVersion = 1;  // NT 3 keeps the sizes of the form file
        v.show();
        EXPECT_EQ(v.FThumbnail->width(), 43);
        EXPECT_EQ(v.ThumbnailPanel->width(), 28);
        EXPECT_EQ(v.LineViewPanel->height(), 45);
    }
    // WindowsVersion is global, so its default of 3 is restored.
    WindowsVersion = 3;
}

// Each size, 0 × 0 included, must get through empty, two-line and one-sided comparisons, the
// follow-up calls, and a resize there and back, painting after each step.
TEST_F(ViewerTest, TinySizesEmptyAndOneSidedTextsPaint) {
    // Docked, the viewer takes whatever its panel gives, down to the few
    // pixels of a collapsed panel.
    for (QSize size : {QSize(0, 0), QSize(3, 6), QSize(20, 40), QSize(640, 6)}) {
        // The trace encodes the size as width * 1000 + height.
        SCOPED_TRACE(size.width() * 1000 + size.height());
        QWidget panel;
        panel.resize(700, 400);
        // The form is parented to panel, so Qt deletes it with the panel at the end of each pass.
        auto* v = new TViewerForm(&panel);
        v->setGeometry(QRect(QPoint(0, 0), size));
        panel.show();
        v->show();
        AttachAndRun(*v, "", "");
        EXPECT_EQ(v->FListBox->Count(), 0);
        panel.grab();
        AttachAndRun(*v, "a\r\nb\r\n", "a\r\nc\r\n");
        // What the main window runs after handing texts over.
        v->SyncThumbnail();
        v->UpdateModifiedStatus();
        v->FListBox->SetItemIndex(1);
        v->UpdateLineNumbers();
        EXPECT_EQ(v->LineNum2->text(), QStringLiteral("2"));
        panel.grab();
        // Side 2 without a text.
        QIODevice* old = v->FComparison->Stream2();
        // Side 2 loses its stream; the two left lines still make two rows.
        v->FComparison->LoadStream2(nullptr);
        delete old;
        v->RunComparison();
        EXPECT_EQ(v->FListBox->Count(), 2);
        v->GoToItem(1, false);
        v->setGeometry(0, 0, 640, 300);
        v->setGeometry(QRect(QPoint(0, 0), size));
        panel.grab();
    }
}

// On first show, a top-level form gives focus to its row list. Hosted inside another widget, it
// leaves the focus where it was.
TEST_F(ViewerTest, FirstShowFocusesTheRowListOnlyWhenTheFormIsAWindow) {
    {
        TViewerForm v;
        v.show();
        QApplication::setActiveWindow(&v);
        EXPECT_TRUE(v.FListBox->hasFocus());
    }
    // Docked: the control the user clicked keeps the keyboard.
    QWidget host;
    auto* tree = new QLineEdit(&host);
    auto* v = new TViewerForm(&host);
    v->hide();
    v->move(0, 30);
    host.resize(640, 330);
    host.show();
    QApplication::setActiveWindow(&host);
    tree->setFocus();
    ASSERT_TRUE(tree->hasFocus());
    v->show();
    EXPECT_TRUE(tree->hasFocus());
}

// Minimising the form also minimises the application's other top-level windows.
TEST_F(ViewerTest, MinimisingTheViewerMinimisesTheApplication) {
    QWidget other;
    other.show();
    TViewerForm v;
    v.show();
    v.setWindowState(Qt::WindowMinimized);
    EXPECT_TRUE(other.isMinimized());
}

// A copy mark makes its target half teal and adds a red arrow near the middle. A delete mark makes
// the deleted half grey. emNone leaves both halves plain.
TEST_F(ViewerTest, EditMarksAndLinkAnchorsColourTheirHalf) {
    TViewerForm v;
    ShowCrisp(v);
    const QColor teal(0, 128, 128), grey(128, 128, 128), lime(0, 255, 0);
    struct Case {
        uint8_t mark;
        bool leftTeal, rightTeal, leftGrey, rightGrey, arrow;
    } cases[] = {
        {emCopyToRight, false, true, false, false, true},
        {emCopyToLeft, true, false, false, false, true},
        {emDelete1, false, false, true, false, false},
        {emDelete2, false, false, false, true, false},
        {emNone, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mark));
        AttachAndRun(v, "same text\r\n", "same text\r\n");
        v.FComparison->SetLineMark(0, c.mark);
        const QImage img = v.FListBox->viewport()->grab().toImage();
        const int h = v.FListBox->ItemHeight(), mid = img.width() / 2;
        const QRect left(v.FTextOffset, 0, mid - 3 - v.FTextOffset, h);
        const QRect right(mid + 2 + v.FTextOffset, 0, mid - 2 - v.FTextOffset, h);
        EXPECT_EQ(HasColor(img, left, teal), c.leftTeal);
        EXPECT_EQ(HasColor(img, right, teal), c.rightTeal);
        EXPECT_EQ(HasColor(img, left, grey), c.leftGrey);
        EXPECT_EQ(HasColor(img, right, grey), c.rightGrey);
        // The arrow is looked for in an 8 × 8 square centred on the middle, from 12 to 4 pixels
        // above the row's bottom.
        EXPECT_EQ(HasColor(img, QRect(mid - 4, h - 12, 8, 8), Red), c.arrow);
    }

    // A line marked for linking stays lime on a selected row.
    v.FComparison->SetLineMark(0, emNone);
    v.FLinkAnchor1 = 0;
    v.FListBox->SetSelected(0, true);
    const QImage img = v.FListBox->viewport()->grab().toImage();
    const int h = v.FListBox->ItemHeight(), mid = img.width() / 2;
    EXPECT_TRUE(HasColor(img, QRect(v.FTextOffset, 0, mid - 3 - v.FTextOffset, h), lime));
    EXPECT_TRUE(HasColor(img, QRect(mid + 2 + v.FTextOffset, 0, mid - 2 - v.FTextOffset, h),
                         v.FListBox->palette().color(QPalette::HighlightedText)));
}
