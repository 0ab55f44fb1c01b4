// The line-details view under the row list: the current pair in full, one
// line above the other, and the column under a click.
#include "ScrollCanvas.h"
#include "ViewerProcs.h"
#include "ViewerForm.h"
#include "viewer_util.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

#include <memory>

namespace {

using ViewerLineDetailsTest = ViewerFixture;

std::string Joined(const TSegments& s) { return s.Seg[0] + s.Seg[1] + s.Seg[2] + s.Seg[3] + s.Seg[4]; }

// Pixels of the view's rows y0 .. y1 - 1 that pass a colour test.
template <class Pred>
int CountPixels(const QImage& img, int y0, int y1, Pred pred) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(img.height(), y1); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (pred(QColor(img.pixel(x, y)))) ++n;
    return n;
}

bool IsLime(const QColor& c) { return c.green() > 200 && c.red() < 90 && c.blue() < 90; }
bool IsTeal(const QColor& c) { return c.red() < 60 && c.green() > 80 && c.green() < 170 && std::abs(c.green() - c.blue()) < 25; }
bool IsBlue(const QColor& c) { return c.blue() > 150 && c.red() < 90 && c.green() < 90; }

QImage Grab(TViewerForm& v) {
    return v.FLineView->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST_F(ViewerLineDetailsTest, ShowsTheCurrentPairWholeAndInItsColours) {
    TViewerForm v;
    Show(v);
    AttachAndRun(v, "same\r\nalpha\tbeta\r\nend\r\n", "same\r\nalphA\tbeta\r\nend\r\n");
    ASSERT_EQ(v.FListBox->Count(), 3);

    // Scrolled sideways, the view still shows the line from its start.
    v.FHorzShift = 3;
    v.GoToItem(1, false);
    EXPECT_EQ(v.FCurrentLine, v.FListBox->LineIndex(1));
    EXPECT_EQ(v.FCurrentKind, v.FComparison->LineKind(v.FCurrentLine));
    EXPECT_EQ(v.FLineHeight, v.FListBox->ItemHeight() + 2);
    EXPECT_EQ(Joined(v.FSegments1), "alpha   beta");
    EXPECT_EQ(Joined(v.FSegments2), "alphA   beta");

    // Kinds 1 and 2 are painted in the similar colour (blue by default), on
    // both rows.
    const int h = v.FLineHeight;
    QImage img = Grab(v);
    EXPECT_GT(CountPixels(img, 0, h, IsBlue), 0);
    EXPECT_GT(CountPixels(img, h + 1, 2 * h, IsBlue), 0);
    EXPECT_EQ(CountPixels(img, 0, 2 * h, IsLime), 0);

    // The right link anchor paints the bottom row lime, the left one the top.
    v.FLinkAnchor2 = v.FCurrentLine;
    img = Grab(v);
    EXPECT_EQ(CountPixels(img, 0, h, IsLime), 0);
    EXPECT_GT(CountPixels(img, h + 1, 2 * h, IsLime), 0);
    v.FLinkAnchor2 = -1;
    v.FLinkAnchor1 = v.FCurrentLine;
    img = Grab(v);
    EXPECT_GT(CountPixels(img, 0, h, IsLime), 0);
    EXPECT_EQ(CountPixels(img, h + 1, 2 * h, IsLime), 0);
    v.FLinkAnchor1 = -1;

    // A left line replaced by the right one: the top row shows the right
    // line's text, in teal.
    v.FComparison->SetLineMark(v.FCurrentLine, emCopyToLeft);
    v.UpdateEditState();
    EXPECT_EQ(v.FCurrentMark, emCopyToLeft);
    img = Grab(v);
    EXPECT_GT(CountPixels(img, 0, h, IsTeal), 0);
    EXPECT_EQ(CountPixels(img, h + 1, 2 * h, IsTeal), 0);
    v.FComparison->SetLineMark(v.FCurrentLine, emNone);

    // Without a current row the view keeps the last pair.
    v.FListBox->selectionModel()->clearCurrentIndex();
    ASSERT_EQ(v.FListBox->ItemIndex(), -1);
    v.UpdateEditState();
    EXPECT_EQ(Joined(v.FSegments1), "alpha   beta");

    // A new comparison empties the segments.
    v.LoadAndCompare();
    EXPECT_EQ(Joined(v.FSegments1), "");
}

TEST_F(ViewerLineDetailsTest, RuleColumnsAndTabStopShapeTheSegments) {
    TViewerForm v;
    Show(v);
    AttachAndRun(v, "ab\tcdefgh\r\n", "ab\tcdXfgh\r\n");
    TRulesObject& rules = *v.FComparison->Rules;

    // A tab stop of 0 counts as 1.
    rules.TabStop = 0;
    v.GoToItem(0, false);
    EXPECT_EQ(Joined(v.FSegments1), "ab cdefgh");

    // A stop column below the start column reaches to the line's end.
    rules.TabStop = 4;
    rules.SetStartColumn(3);
    rules.SetStopColumn(2);
    v.UpdateEditState();
    EXPECT_EQ(v.FSegments1[1], "ab");
    EXPECT_EQ(v.FSegments1[5], "");
    EXPECT_EQ(v.FSegments2[5], "");

    // A start column of 0 counts as 1, as the line comparison takes it:
    // the whole line is compared and its differing middle is marked.
    rules.SetStartColumn(0);
    rules.SetStopColumn(0);
    v.UpdateEditState();
    EXPECT_EQ(v.FSegments1[1], "");
    EXPECT_EQ(v.FSegments1[3], "e");
    EXPECT_EQ(v.FSegments2[3], "X");
    EXPECT_EQ(v.FSegments1[5], "");
}

TEST_F(ViewerLineDetailsTest, ClickBoxesTheColumnUnderTheMouse) {
    TViewerForm v;
    Show(v);
    AttachAndRun(v, "one\r\n" + QByteArray(300, 'x') + "\r\n", "one\r\n" + QByteArray(300, 'y') + "\r\n");
    v.GoToItem(1, false);
    const int h = v.FLineHeight;
    const int cw = QFontMetrics(v.FListBox->font()).horizontalAdvance(u't');

    struct Case {
        int x, y, column, side;
    } cases[] = {
        {0, 0, 1, 1},
        {cw - 1, h, 1, 1},  // the boundary row still counts as the top one
        {cw, h + 1, 2, 2},
        {5 * cw + 2, 2 * h - 1, 6, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        v.LineViewMouseDown(c.x, c.y);
        EXPECT_EQ(v.FColumn, c.column);
        EXPECT_EQ(v.FEditSide, c.side);
        EXPECT_EQ(v.LDColumnDisplay->text(), QStringLiteral("col=%1").arg(c.column));
    }

    // Scrolled right, the column is counted from the line's start; the box
    // is drawn where the column is shown.
    QScrollBar* bar = v.FLineView->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 10 * cw);
    bar->setValue(10 * cw);
    v.LineViewMouseDown(0, 0);
    EXPECT_EQ(v.FColumn, 11);
    const QImage img = Grab(v);
    const QColor shadow = ToQColor(clBtnShadow);
    EXPECT_EQ(QColor(img.pixel(cw, 1)), shadow);
    EXPECT_EQ(QColor(img.pixel(0, 2 * h - 1)), shadow);

    // A real press goes the same way.
    bar->setValue(0);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2 * cw + 1, h + 3), QPointF(), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(v.FLineView->viewport(), &press);
    EXPECT_EQ(v.LDColumnDisplay->text(), QStringLiteral("col=3"));
    EXPECT_EQ(v.FEditSide, 2);

    // Another row clears the box and the column display.
    v.GoToItem(0, false);
    EXPECT_EQ(v.FColumn, 0);
    EXPECT_EQ(v.LDColumnDisplay->text(), QString());
}

// Columns are counted in whole widths of a character: the characters must
// be drawn that wide, or a click far along the line names a column several
// characters off and its box misses the character.
TEST_F(ViewerLineDetailsTest, ClickedColumnIsTheCharacterUnderTheMouse) {
    TViewerForm v;
    Show(v);
    v.resize(1400, v.height());
    const QByteArray line = "a" + QByteArray(98, ' ') + "#" + QByteArray(20, ' ') + "\r\n";
    AttachAndRun(v, line, line);
    v.GoToItem(0, false);
    const int h = v.FLineHeight;
    QImage img = Grab(v);
    // The rightmost ink of the top row is the '#' of column 100.
    int left = -1, right = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 1; y < h - 1; ++y)
            if (qGray(img.pixel(x, y)) < 100) {
                if (x > right + 2) left = x;
                right = x;
                break;
            }
    ASSERT_GT(left, 600);
    v.LineViewMouseDown((left + right) / 2, 1);
    EXPECT_EQ(v.LDColumnDisplay->text().toStdString(), "col=100");
    img = Grab(v);
    const QColor shadow = ToQColor(clBtnShadow);
    int boxLeft = -1, boxRight = -1;
    for (int x = 0; x < img.width(); ++x)
        if (QColor(img.pixel(x, 2 * h - 1)) == shadow) {
            if (boxLeft < 0) boxLeft = x;
            boxRight = x;
        }
    EXPECT_LE(boxLeft, left);
    EXPECT_GE(boxRight, right);
}

TEST_F(ViewerLineDetailsTest, LineEditStartsOnlyOnAnEditableSide) {
    TViewerForm v;
    Show(v);
    AttachAndRun(v, "a\r\n", "b\r\n");
    v.GoToItem(0, false);
    v.FSides[1].Editable = false;
    v.FSides[2].Editable = true;

    v.LineViewMouseDown(0, 0);
    v.EditLeftClick();
    EXPECT_EQ(v.FColumn, 1);
    EXPECT_FALSE(v.LDColumnDisplay->isHidden());

    v.EditRightClick();
    EXPECT_EQ(v.FColumn, 0);
    EXPECT_TRUE(v.LDColumnDisplay->isHidden());
    EXPECT_EQ(v.LDColumnDisplay->text(), QString());
}

TEST(ScrollCanvasTest, InstallsDragCursorsAndDragsTheView) {
    TScrollCanvas c;
    c.resize(100, 60);
    c.SetHorzRange(1000);
    EXPECT_FALSE(ScreenCursor(crScrollOff).pixmap().isNull());
    EXPECT_FALSE(ScreenCursor(crScrollOn).pixmap().isNull());
    c.DragView = true;
    c.Loaded();
    c.show();
    QScrollBar* bar = c.horizontalScrollBar();
    bar->setValue(200);

    auto send = [&](QEvent::Type type, int x, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QMouseEvent e(type, QPointF(x, 10), QPointF(), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, mods);
        QApplication::sendEvent(c.viewport(), &e);
    };
    send(QEvent::MouseButtonPress, 50, Qt::LeftButton);
    EXPECT_TRUE(c.FDragging);
    EXPECT_FALSE(QApplication::overrideCursor()->pixmap().isNull());
    send(QEvent::MouseMove, 80, Qt::LeftButton);
    EXPECT_EQ(bar->value(), 170);
    send(QEvent::MouseMove, 60, Qt::LeftButton);
    EXPECT_EQ(bar->value(), 190);
    send(QEvent::MouseButtonRelease, 60, Qt::NoButton);
    EXPECT_FALSE(c.FDragging);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A press with Shift held does not drag.
    send(QEvent::MouseButtonPress, 50, Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_FALSE(c.FDragging);

    // A press whose release never came, then a new drag: one release ends
    // it and gives the cursor back.
    send(QEvent::MouseButtonPress, 50, Qt::LeftButton);
    send(QEvent::MouseButtonPress, 50, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 50, Qt::NoButton);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ScrollCanvasTest, ACanvasFreedDuringADragGivesTheCursorBack) {
    auto c = std::make_unique<TScrollCanvas>();
    c->resize(100, 60);
    c->DragView = true;
    c->show();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 10), QPointF(), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(c->viewport(), &press);
    ASSERT_TRUE(c->FDragging);
    c.reset();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}
