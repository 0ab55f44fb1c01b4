// The row list control.
#include "RowList.h"
#include "ViewerProcs.h"

#include <QCoreApplication>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// The viewport is 100 pixels high with 10-pixel rows. The five rows get result indexes 100 to 104,
// and the even rows are marked as block starts.
struct RowList {
    explicit RowList(int height = 100) {
        list.resize(200, height + 2 * list.frameWidth());
        list.SetItemHeight(10);
        list.OnDrawItem = [](QPainter&, int, const QRect&, TOwnerDrawState) {};
        list.show();
        for (int i = 0; i < 5; ++i) list.AddLine(i % 2 == 0, 100 + i);
    }
    TDblListBox list;
};

}  // namespace

TEST(ViewerRowList, ItemsHoldTheResultIndexAndTheBlockMark) {
    RowList r;
    ASSERT_EQ(r.list.Count(), 5);
    EXPECT_EQ(r.list.LineIndex(3), 103);
    EXPECT_TRUE(r.list.IsBlockStart(2));
    EXPECT_FALSE(r.list.IsBlockStart(3));
    // Each item's display data is "x"; the text is painted by OnDrawItem.
    EXPECT_EQ(r.list.model()->index(2, 0).data().toString(), QStringLiteral("x"));

    // Rows added inside an update show up when it ends.
    r.list.BeginUpdate();
    r.list.Clear();
    EXPECT_EQ(r.list.AddLine(true, 7), 0);
    EXPECT_EQ(r.list.AddLine(false, 8), 1);
    EXPECT_EQ(r.list.Count(), 2);
    // During an update Count already counts the new rows, but the model shows none of them until
    // EndUpdate.
    EXPECT_EQ(r.list.model()->rowCount(), 0);
    r.list.EndUpdate();
    EXPECT_EQ(r.list.model()->rowCount(), 2);
}

// SelectAt maps y to a row by 10-pixel rows, so y 35 is row 3 and y 5 is row 0. It maps x to a
// side at half the viewport width.
TEST(ViewerRowList, SelectAtRecordsRowAndSide) {
    RowList r;
    const int half = r.list.viewport()->width() / 2;
    r.list.SetSelected(1, true);
    r.list.SetSelected(3, true);

    // Inside the selection: the whole selection stays.
    CurrentSide = 2;
    r.list.SelectAt(half, 35);
    EXPECT_EQ(LastRow, 3);
    EXPECT_EQ(CurrentSide, 1);  // the exact middle counts as the left side
    EXPECT_TRUE(r.list.Selected(1));
    EXPECT_TRUE(r.list.Selected(3));

    // Outside it: only the row clicked.
    r.list.SelectAt(half + 1, 5);
    EXPECT_EQ(LastRow, 0);
    EXPECT_EQ(CurrentSide, 2);
    EXPECT_TRUE(r.list.Selected(0));
    EXPECT_FALSE(r.list.Selected(1));
    EXPECT_FALSE(r.list.Selected(3));

    // Below the last row: nothing changes but LastRow.
    r.list.SelectAt(5, 95);
    EXPECT_EQ(LastRow, -1);
    EXPECT_EQ(CurrentSide, 2);
    EXPECT_TRUE(r.list.Selected(0));

    r.list.ClearSelection();
    EXPECT_FALSE(r.list.Selected(0));
    // CurrentSide and LastRow are global, so they are reset for later tests.
    CurrentSide = 1;
    LastRow = 0;
}

// A 30-pixel viewport with the top at row 1 draws rows 1, 2 and 3. A throw while painting row 2
// does not stop row 3 from being painted at y 20.
TEST(ViewerRowList, PaintsEveryVisibleRowAcrossTheFullWidth) {
    RowList r(30);
    std::vector<std::pair<int, QRect>> drawn;
    r.list.OnDrawItem = [&](QPainter&, int index, const QRect& rect, TOwnerDrawState) {
        drawn.emplace_back(index, rect);
        if (index == 2) throw std::runtime_error("a row that cannot be painted");
    };
    r.list.SetTopIndex(1);
    r.list.viewport()->grab();
    ASSERT_EQ(r.list.TopIndex(), 1);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0].first, 1);
    EXPECT_EQ(drawn[0].second, QRect(0, 0, r.list.viewport()->width(), 10));
    EXPECT_EQ(drawn[2].first, 3);
    EXPECT_EQ(drawn[2].second.top(), 20);
}

// After the resize, an item's area reaches the new right edge, so y 15 near that edge still hits
// row 1.
TEST(ViewerRowList, RowsSpanTheWidthAfterAResize) {
    RowList r;
    r.list.resize(600, 100);
    QCoreApplication::processEvents();
    const QPoint farRight(r.list.viewport()->width() - 3, 15);
    EXPECT_EQ(r.list.indexAt(farRight).row(), 1);
}
