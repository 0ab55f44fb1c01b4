// The thumbnail strip: its scroll control, the picture of the comparison and
// the mouse moving the row list.
#include "ThumbnailStrip.h"
#include "ViewerProcs.h"
#include "ViewerForm.h"
#include "viewer_util.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QScrollBar>

#include <climits>

namespace {

using ViewerThumbTest = ViewerFixture;

}  // namespace

// TLongScroll must keep its range and position in bounds on a control 100 pixels high; a negative
// range is stored as INT_MAX.
TEST(LongScrollTest, RangeAndPositionStayInBounds) {
    TLongScroll s;
    s.resize(42, 100);
    s.SetRange(-1);
    EXPECT_EQ(s.Range(), INT_MAX);

    // A range no larger than the control: nothing moves.
    s.SetRange(80);
    // Range 80 is below the height of 100, so neither a delta nor a page step moves the position,
    // and the bar reports a range of 1.
    s.ScrollByDelta(8);
    s.WMVScroll(TLongScroll::SB_PAGEDOWN, 0);
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(s.BarRange(), 1);

    s.SetRange(1000);
    // On this 100-pixel control one line step moves 8 and one page step moves 98, so the position
    // reaches 106.
    s.WMVScroll(TLongScroll::SB_LINEDOWN, 0);
    EXPECT_EQ(s.Position(), 8);
    s.WMVScroll(TLongScroll::SB_PAGEDOWN, 0);
    EXPECT_EQ(s.Position(), 8 + 98);
    // An INT_MAX delta does not overflow. It stops at range minus height: 1000 - 100 = 900.
    s.ScrollByDelta(INT_MAX);
    EXPECT_EQ(s.Position(), 900);
    // Thumb tracking sets the position from the bar value with the same clamp, so a value of 1000
    // also gives 900.
    s.WMVScroll(TLongScroll::SB_THUMBTRACK, 0);
    EXPECT_EQ(s.Position(), 0);
    s.WMVScroll(TLongScroll::SB_THUMBTRACK, 1000);
    EXPECT_EQ(s.Position(), 900);

    // A shorter range pulls the position back.
    s.SetRange(300);
    // 900 lies beyond the new maximum of 300 - 100 = 200, so the position drops to 200.
    EXPECT_EQ(s.Position(), 200);
    // A negative request is not clamped to 0; the position stays at 200.
    s.SetPosition(-3);
    EXPECT_EQ(s.Position(), 200);

    // Long ranges are divided down to what a 16-bit bar carries.
    s.SetRange(100000);
    // 100000 / 6 truncates to 16666. A thumb value is multiplied back, so bar value 100 means
    // position 600.
    EXPECT_EQ(s.Divisor(), 6);
    EXPECT_EQ(s.BarRange(), 16666);
    s.WMVScroll(TLongScroll::SB_THUMBTRACK, 100);
    EXPECT_EQ(s.Position(), 600);
}

TEST_F(ViewerThumbTest, EachLineIsOnePixelRowColouredByKind) {
    TViewerForm v;
    Show(v);
    UseKinds(v, {lkMatch, lkDifferent, lkOnly1, lkOnly2, lkMinor, lkMatch});
    v.GoToItem(3, false);
    ASSERT_EQ(v.FThumbnail->Position(), 0);
    const QImage img = v.FThumbnail->grab().toImage();
    const QColor different = ToQColor(v.FDifferentColor), similar = ToQColor(v.FSimilarColor),
                 shadow = ToQColor(clBtnShadow), white(255, 255, 255), black(0, 0, 0);
    // A one-sided line paints its present half in the difference colour and its absent half in the
    // button shadow colour.
    struct Case {
        int line;
        QColor left, right;
    } cases[] = {
        {0, white, white},          {1, different, different}, {2, different, shadow},
        {3, shadow, different},     {4, similar, similar},     {5, white, white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const int y = c.line + 1;
        EXPECT_EQ(img.pixelColor(9, y), c.left);
        EXPECT_EQ(img.pixelColor(16, y), c.left);
        EXPECT_EQ(img.pixelColor(17, y), c.right);
        EXPECT_EQ(img.pixelColor(24, y), c.right);
    }
    // The box frames lines 0..5 with a row above and below; the arrow's tip
    // points at the current line.
    EXPECT_EQ(img.pixelColor(28, 0), black);
    EXPECT_EQ(img.pixelColor(28, 7), black);
    EXPECT_EQ(img.pixelColor(28, 8), ToQColor(clBtnFace));
    EXPECT_EQ(img.pixelColor(28, 4), white);
    EXPECT_EQ(img.pixelColor(7, 4), black);
    EXPECT_EQ(img.pixelColor(4, 4), QColor(0, 128, 128));
    EXPECT_EQ(img.pixelColor(1, 4), black);
    EXPECT_EQ(img.pixelColor(0, 4), ToQColor(clBtnFace));
}

// A press starts tracking and moves the list to the line under the mouse, which is y - 1. Drags
// are clamped to the first and last lines, and a release ends tracking.
TEST_F(ViewerThumbTest, PressAndDragMoveTheListToTheLineUnderTheMouse) {
    TViewerForm v;
    Show(v);
    UseKinds(v, std::vector<TLineKind>(40, lkMatch));
    const int last = v.FListBox->Count() - 1;
    auto mouse = [&](QEvent::Type type, int y) {
        const QPointF p(15, y);
        // A release event carries NoButton as its button state, because Qt reports the state after
        // the event.
        QMouseEvent e(type, p, v.FThumbnail->mapToGlobal(p), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v.FThumbnail, &e);
    };

    mouse(QEvent::MouseButtonPress, 26);  // line 25
    EXPECT_TRUE(v.FThumbTracking);
    EXPECT_EQ(v.FListBox->ItemIndex(), 25);
    EXPECT_TRUE(v.FListBox->Selected(25));
    EXPECT_EQ(v.FListBox->TopIndex(), 22);
    mouse(QEvent::MouseMove, 0);  // above the first line
    EXPECT_EQ(v.FListBox->ItemIndex(), 0);
    mouse(QEvent::MouseMove, 150);  // below the last
    EXPECT_EQ(v.FListBox->ItemIndex(), last);
    mouse(QEvent::MouseButtonRelease, 150);
    EXPECT_FALSE(v.FThumbTracking);
    // Once tracking has ended, a move changes nothing.
    mouse(QEvent::MouseMove, 5);
    EXPECT_EQ(v.FListBox->ItemIndex(), last);
}

// With 1000 lines the strip's range is 1000 + 4 = 1004. Wherever the list goes, its visible rows
// must stay inside the strip.
TEST_F(ViewerThumbTest, StripKeepsTheVisibleRowsInView) {
    TViewerForm v;
    Show(v);
    UseKinds(v, std::vector<TLineKind>(1000, lkMatch));
    const int h = v.FThumbnail->height();
    ASSERT_LT(h, 1000);
    EXPECT_EQ(v.FThumbnail->Range(), 1004);
    for (int row : {500, 999, 200, 0}) {
        SCOPED_TRACE(row);
        v.GoToItem(row, false);
        const int p = v.FThumbnail->Position();
        const int top = v.FListBox->TopIndex();
        const int lastShown = std::min(top + v.FVisibleRows - 1, 999);
        // The top shown row maps to strip pixel top - p, which must not be negative. The last
        // shown row plus three pixels of frame must still fit within h - 1.
        EXPECT_GE(top - p, 0);
        EXPECT_LE(lastShown - p + 3, h - 1);
    }
    // Going back to row 0 brings the strip back to position 0.
    EXPECT_EQ(v.FThumbnail->Position(), 0);
}

TEST_F(ViewerThumbTest, ListTooLowForOneRowFramesItsTopRow) {
    TViewerForm v;
    Show(v);
    UseKinds(v, std::vector<TLineKind>(40, lkMatch));
    // What a collapsed viewer panel leaves of the list.
    v.FVisibleRows = 0;
    v.SyncThumbnail();
    const QImage img = v.FThumbnail->grab().toImage();
    EXPECT_EQ(v.FThumbnail->Position(), 0);
    EXPECT_EQ(img.pixelColor(28, 0), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(28, 2), QColor(0, 0, 0));
    EXPECT_EQ(img.pixelColor(28, 5), ToQColor(clBtnFace));
}

// With no comparison, a click at y 5 selects nothing, so the item index stays -1. No pixel of
// column 12 carries the difference colour.
TEST_F(ViewerThumbTest, EmptyComparisonDrawsNoMarkAndIgnoresClicks) {
    TViewerForm v;
    Show(v);
    v.ThumbnailMouseDown(5);
    EXPECT_EQ(v.FListBox->ItemIndex(), -1);
    const QImage img = v.FThumbnail->grab().toImage();
    const QColor different = ToQColor(v.FDifferentColor);
    for (int y = 0; y < 20; ++y) EXPECT_NE(img.pixelColor(12, y), different);
}
