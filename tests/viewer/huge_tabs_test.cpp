// Rows and line details under a huge tab stop: what is painted and kept
// is bounded by the visible width, and scrolling reaches the line's end.
#include "ComparisonRules.h"
#include "ViewerForm.h"
#include "viewer_util.h"

#include <QImage>
#include <QScreen>
#include <QScrollBar>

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

}  // namespace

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
