// Rows and line details under a huge tab stop: what is painted and kept
// is bounded by the visible width, and scrolling reaches the line's end.
#include "ComparisonRules.h"
#include "ViewerForm.h"
#include "ViewerProcs.h"
#include "viewer_util.h"

#include <QImage>
#include <QScreen>
#include <QScrollBar>

#include <chrono>
#include <climits>
#include <map>

namespace {

using ViewerHugeTabsTest = ViewerFixture;

std::string Joined(const TSegments& s) { return s.Seg[0] + s.Seg[1] + s.Seg[2] + s.Seg[3] + s.Seg[4]; }

// Pixels of the first row's left half, inside its focus lines, that differ
// from the colour most of them have.
int InkInFirstRow(TViewerForm& v) {
    const QImage img = v.FListBox->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int mid = img.width() / 2;
    std::map<QRgb, int> counts;
    for (int y = 2; y < v.FListBox->ItemHeight() - 2; ++y)
        for (int x = v.FTextOffset; x < mid - 4; ++x) ++counts[img.pixel(x, y)];
    int total = 0, most = 0;
    for (const auto& [color, n] : counts) {
        total += n;
        most = std::max(most, n);
    }
    return total - most;
}

// Pixels of the line-details view's top line, columns From to To - 1 as the
// view shows them now, that differ from the colour most of them have.
int InkInDetails(TViewerForm& v, int64_t From, int64_t To) {
    const QImage img = v.FLineView->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int64_t cw = QFontMetrics(v.FListBox->font()).horizontalAdvance(u't');
    const int64_t hpos = v.FLineView->horizontalScrollBar()->value();
    std::map<QRgb, int> counts;
    for (int y = 2; y < v.FLineHeight - 2; ++y)
        for (int64_t x = std::max<int64_t>(0, From * cw - hpos + 1); x < std::min<int64_t>(img.width(), To * cw - hpos + 1); ++x)
            ++counts[img.pixel(int(x), y)];
    int total = 0, most = 0;
    for (const auto& [color, n] : counts) {
        total += n;
        most = std::max(most, n);
    }
    return total - most;
}

}  // namespace

// A font chosen after the rows measured a line of two billion columns: the
// line view's width is that many characters, held to what a scroll bar
// takes, and selecting a row builds no more line details than the view can
// show wherever it is scrolled.
TEST_F(ViewerHugeTabsTest, FontChangeMeasuresTheLongestLineWithoutOverflow) {
    TViewerForm v;
    Show(v);
    v.FComparison->Rules->LoadFromString("t7FFFFFFF");
    AttachAndRun(v, "a\tb\tc\r\nsame\r\n", "a\tb\tX\r\nsame\r\n");
    (void)v.FListBox->viewport()->grab();
    ASSERT_EQ(v.FMaxLineLength, INT_MAX - 1);
    const QScreen* screen = v.FLineView->screen();
    const int64_t viewWidth = std::max(v.FLineView->viewport()->width(), screen ? screen->geometry().width() : 0);
    for (const char* font : {"Courier New;9", "Courier New;10", "Courier New;11", "Courier New;12", "Courier New;14"}) {
        SCOPED_TRACE(font);
        TFontSpec chosen;
        StringToFont(QString::fromLatin1(font), chosen);
        v.SetListFont(chosen);
        v.RecalcFontMetrics();
        const int64_t cw = QFontMetrics(v.FListBox->font()).horizontalAdvance(u't');
        ASSERT_GT(cw, 1);
        EXPECT_EQ(v.FLineView->HorzRange(), INT_MAX);

        const auto start = std::chrono::steady_clock::now();
        v.GoToItem(1, false);
        v.GoToItem(0, false);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        const size_t bound = size_t(viewWidth / cw + 2);
        EXPECT_EQ(Joined(v.FSegments1).substr(0, 4), "a   ");
        EXPECT_LE(Joined(v.FSegments1).size(), bound);
        EXPECT_LE(Joined(v.FSegments2).size(), bound);
        EXPECT_GT(InkInDetails(v, 0, 1), 0);

        // Scrolled to its end, the view holds the blanks of the first tab
        // there, no more than it can show.
        QScrollBar* bar = v.FLineView->horizontalScrollBar();
        bar->setValue(bar->maximum());
        EXPECT_LE(Joined(v.FSegments1).size(), bound);
        EXPECT_EQ(Joined(v.FSegments1).find_first_not_of(' '), std::string::npos);
        bar->setValue(0);
        EXPECT_EQ(Joined(v.FSegments1).substr(0, 4), "a   ");
    }
}

// Scrolled far into a long line, the line details show the characters that
// lie there, and the column under a click counts from the line's start.
TEST_F(ViewerHugeTabsTest, LineDetailsScrolledFarShowTheCharactersThere) {
    TViewerForm v;
    Show(v);
    v.FComparison->Rules->LoadFromString("tF4240");  // a million columns
    AttachAndRun(v, "a\tb\tc\r\nsame\r\n", "a\tb\tX\r\nsame\r\n");
    (void)v.FListBox->viewport()->grab();
    v.RecalcFontMetrics();
    v.GoToItem(0, false);
    const int cw = QFontMetrics(v.FListBox->font()).horizontalAdvance(u't');
    QScrollBar* bar = v.FLineView->horizontalScrollBar();
    ASSERT_EQ(v.FLineView->HorzRange(), 2000001 * cw);

    // The b after the first tab in the middle of the view.
    bar->setValue(1000000 * cw - v.FLineView->viewport()->width() / 2);
    EXPECT_GT(InkInDetails(v, 1000000 - 20, 1000000 + 20), 0);
    std::string shown = Joined(v.FSegments1);
    ASSERT_NE(shown.find('b'), std::string::npos);
    EXPECT_EQ(shown.find_first_not_of(' '), shown.find('b'));
    v.LineViewMouseDown(10, 0);
    EXPECT_EQ(v.FColumn, (bar->value() + 10) / cw + 1);

    // At the end of the range, the line's end is held.
    bar->setValue(bar->maximum());
    shown = Joined(v.FSegments1);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), 'c');

    // Inside a tab, blanks only; back at the start, the line's first
    // characters again.
    bar->setValue(1500000 * cw);
    EXPECT_EQ(InkInDetails(v, 1500000, 1500040), 0);
    bar->setValue(0);
    EXPECT_GT(InkInDetails(v, 0, 1), 0);
    EXPECT_EQ(Joined(v.FSegments1).substr(0, 4), "a   ");
}

TEST_F(ViewerHugeTabsTest, RowsAndLineDetailsStayWithinTheVisibleWidth) {
    for (const char* tab : {"t1000000", "tFFFFFFF", "t7FFFFFFF"}) {
        SCOPED_TRACE(tab);
        TViewerForm v;
        Show(v);
        v.FComparison->Rules->LoadFromString(tab);
        AttachAndRun(v, "a\tb\tc\r\nsame\r\n", "a\tb\tX\r\nsame\r\n");
        ASSERT_EQ(v.FListBox->Count(), 2);
        const int64_t stop = v.FComparison->Rules->TabStop;

        // Painting measures the whole line.
        EXPECT_GT(InkInFirstRow(v), 0);
        EXPECT_EQ(v.FMaxLineLength, int(std::min<int64_t>(2 * stop + 1, INT_MAX - 1)));

        // The line details hold the line's start and no more than the view
        // can show when scrolled to its end and widened to the screen.
        v.GoToItem(0, false);
        const std::string shown = Joined(v.FSegments1);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.substr(0, 4), "a   ");
        const QScreen* screen = v.FLineView->screen();
        const int64_t bound = int64_t(v.FLineView->horizontalScrollBar()->maximum()) +
                              std::max(v.FLineView->viewport()->width(), screen ? screen->geometry().width() : 0) + 1;
        EXPECT_LE(int64_t(shown.size()), bound);
        EXPECT_LE(int64_t(Joined(v.FSegments2).size()), bound);

        // Far inside the first tab the row shows blanks only; scrolled to the
        // end it shows the last characters again.
        v.ScrollBar->setMaximum(INT_MAX - 1);
        v.ScrollBar->setValue(int(stop / 2));
        ASSERT_EQ(v.FHorzShift, int(stop / 2));
        EXPECT_EQ(InkInFirstRow(v), 0);
        v.ScrollBar->setValue(0);
        for (int k = 0; k < 3; ++k) v.ScrollRightBy(INT_MAX / 4);
        EXPECT_GT(int64_t(v.FHorzShift), std::min<int64_t>(stop, INT_MAX / 2));
        if (2 * stop < INT_MAX - 1) {
            EXPECT_GT(InkInFirstRow(v), 0);
        }
    }
}
