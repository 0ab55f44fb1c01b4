// Moving the viewer's row list: context rows, next and previous difference,
// Go To Line and sideways scrolling.
#include "GoToLineDialog.h"
#include "ViewerProcs.h"
#include "ViewerForm.h"
#include "ui/UiServices.h"
#include "widgets/ScriptedUi.h"
#include "viewer_util.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

namespace {

using ViewerNavTest = ViewerFixture;

}  // namespace

// With 60 rows that are all M and at least 8 visible, GoToItem leaves three rows of context above
// the target, so row 30 puts the top at 27.
TEST_F(ViewerNavTest, GoToItemKeepsThreeRowsOfContext) {
    TViewerForm v;
    Show(v);
    UseKinds(v, std::vector<TLineKind>(60, M));
    ASSERT_GE(v.FVisibleRows, 8);
    // Rows run from 0 to 59, so last is 59.
    const int last = v.FListBox->Count() - 1;

    v.GoToItem(30, false);
    EXPECT_EQ(v.FListBox->TopIndex(), 27);
    EXPECT_EQ(v.FListBox->ItemIndex(), 30);
    EXPECT_TRUE(v.FListBox->Selected(30));

    // Three rows inside the visible part: no scroll, the old selection goes.
    v.GoToItem(31, false);
    // Row 31 is already more than three rows below the top at 27, so the top stays where it is.
    EXPECT_EQ(v.FListBox->TopIndex(), 27);
    EXPECT_FALSE(v.FListBox->Selected(30));
    EXPECT_TRUE(v.FListBox->Selected(31));

    // Position only: the focus row moves, nothing is selected.
    v.GoToItem(32, true);
    EXPECT_EQ(v.FListBox->ItemIndex(), 32);
    EXPECT_FALSE(v.FListBox->Selected(32));

    // Out-of-range targets are clamped: -5 goes to row 0 with the top at 0, and 1000 goes to row
    // 59.
    v.GoToItem(-5, false);
    EXPECT_EQ(v.FListBox->ItemIndex(), 0);
    EXPECT_EQ(v.FListBox->TopIndex(), 0);
    v.GoToItem(1000, false);
    EXPECT_EQ(v.FListBox->ItemIndex(), last);
    EXPECT_EQ(v.LineNum1->text(), QString::number(60));

    // A new result starts with empty line numbers; without rows the panels
    // keep what they show.
    AttachAndRun(v, "", "");
    // Two empty texts give no rows, and the new result clears the left line number.
    EXPECT_EQ(v.LineNum1->text(), QString());
    v.LineNum1->setText(QString::number(60));
    v.GoToItem(0, false);
    v.UpdateLineNumbers();
    // With no rows, UpdateLineNumbers keeps the text that was set by hand.
    EXPECT_EQ(v.LineNum1->text(), QString::number(60));
}

TEST_F(ViewerNavTest, NextAndPreviousDifferenceFindBlockStarts) {
    TViewerForm v;
    Show(v);
    //                 0  1  2  3  4  5  6  7  8  9  10 11
    UseKinds(v, {M, M, L, L, M, M, R, M, D, D, D, M});
    // The blocks are L at rows 2 and 3, R at row 6 and D at rows 8 to 10. next is the start of the
    // first block after the current row's block, and prev is the start of the block before it.
    // From row 3, inside the block at 2, next is 6 and prev is -1. From row 5, an M row, prev is
    // 2.
    struct Case {
        int current, next, prev;
    } cases[] = {
        {-1, 2, -1}, {0, 2, -1}, {2, 6, -1}, {3, 6, -1}, {5, 6, 2},
        {6, 8, 2},   {8, -1, 6}, {9, -1, 6}, {11, -1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        v.FListBox->SetItemIndex(c.current);
        EXPECT_EQ(v.FindNextDifference(), c.next);
        EXPECT_EQ(v.FindPrevDifference(), c.prev);
    }
}

TEST_F(ViewerNavTest, NextDifferenceSelectsByStyleOrReportsNone) {
    ui::TScriptedUi scripted;
    TViewerForm v;
    Show(v);
    UseKinds(v, {M, M, L, M, D, M});
    // Style 0 only moves the focus row to the block start, and style 1 also selects it.
    for (int style : {0, 1}) {
        SCOPED_TRACE(style);
        v.FDiffSelectStyle = style;
        v.GoToItem(0, false);
        v.NextBtnClick();
        EXPECT_EQ(v.FListBox->ItemIndex(), 2);
        EXPECT_EQ(v.FListBox->Selected(2), style == 1);
        EXPECT_EQ(v.LineNum2->text(), QString());  // a left-only row
        // Row 2 is the third row that holds a left line, so the left panel shows 3 and the right
        // panel is empty.
        EXPECT_EQ(v.LineNum1->text(), QStringLiteral("3"));
    }
    // Row 5 is the last row and no block follows it, and row 0 has none before it. Each search
    // shows a warning and leaves the focus row at 0.
    v.GoToItem(5, false);
    v.NextBtnClick();
    v.GoToItem(0, false);
    v.PrevBtnClick();
    ASSERT_EQ(scripted.Messages.size(), 2u);
    EXPECT_EQ(scripted.Messages[0].Text, QStringLiteral("Next difference not found"));
    EXPECT_EQ(scripted.Messages[1].Text, QStringLiteral("Previous difference not found"));
    EXPECT_EQ(scripted.Messages[0].Icon, ui::TMsgIcon::Warning);
    EXPECT_EQ(v.FListBox->ItemIndex(), 0);
}

TEST_F(ViewerNavTest, GoToLineBisectsAndFallsBackToALinearSearch) {
    ui::TScriptedUi scripted;
    TViewerForm v;
    Show(v);
    // Rows 3..9 hold left lines only: the right side's numbers are 0 there.
    UseKinds(v, {M, M, M, L, L, L, L, L, L, L, M, M, M});
    struct Case {
        const char* entry;
        bool right;
        int row;  // -1: not found
    } cases[] = {
        {"7", false, 6}, {"13", false, 12}, {"5", true, 11}, {"1", true, 0},
        {"100", true, -1}, {"", true, 6}, {"", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.entry) + (c.right ? " right" : " left"));
        scripted.Messages.clear();
        // The scripted dialog fills in the entry and the side, presses OK and returns 1 as its
        // result.
        scripted.OnDialog = [&](QDialog& d) {
            auto& g = dynamic_cast<TGoToLine&>(d);
            EXPECT_EQ(g.windowTitle(), QStringLiteral("Go To Line"));
            g.LineNumberEdit->setText(QString::fromLatin1(c.entry));
            (c.right ? g.RightSide : g.LeftSide)->setChecked(true);
            g.OKBtnClick();
            return 1;
        };
        v.GoToItem(0, false);
        v.GoToBtnClick();
        if (c.row < 0) {
            ASSERT_EQ(scripted.Messages.size(), 1u);
            EXPECT_EQ(scripted.Messages[0].Text, QStringLiteral("Line number not found"));
            EXPECT_EQ(v.FListBox->ItemIndex(), 0);
        } else {
            EXPECT_TRUE(scripted.Messages.empty());
            EXPECT_EQ(v.FListBox->ItemIndex(), c.row);
            EXPECT_TRUE(v.FListBox->Selected(c.row));
        }
    }
    // Cancel goes nowhere.
    scripted.OnDialog = [](QDialog&) { return 2; };
    v.GoToItem(4, false);
    v.GoToBtnClick();
    EXPECT_EQ(v.FListBox->ItemIndex(), 4);
}

TEST_F(ViewerNavTest, GoToLineEditTakesDigitsOnly) {
    TGoToLine g;
    g.show();
    // Only digits get into the edit: 'x', the space and '-' are dropped, which leaves "12".
    for (char ch : {'1', 'x', '2', ' ', '-'}) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QLatin1Char(ch)));
        QApplication::sendEvent(g.LineNumberEdit, &press);
    }
    EXPECT_EQ(g.LineNumberEdit->text(), QStringLiteral("12"));
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\b"));
    QApplication::sendEvent(g.LineNumberEdit, &back);
    // Backspace still works on the digits and leaves "1".
    EXPECT_EQ(g.LineNumberEdit->text(), QStringLiteral("1"));
    g.OKBtnClick();
    EXPECT_EQ(g.LineNumber, 1);
    // The left side is the default when no side is chosen.
    EXPECT_TRUE(g.LeftSide->isChecked());
}

TEST_F(ViewerNavTest, SidewaysScrollStopsAtTheLongestLine) {
    TViewerForm v;
    Show(v);
    AttachAndRun(v, QByteArray(300, 'x') + "\r\n", "short\r\n");
    const int cw = QFontMetrics(v.FListBox->font()).horizontalAdvance(u'T');
    // Each half of the list shows (viewport width - 2 * FTextOffset) / (2 * cw) whole columns, and
    // the shift stops when the 300-character line's end is in view. For example, a width of 800,
    // an offset of 4 and a cw of 8 give 49 columns and a limit of 252.
    const int limit = 300 - (v.FListBox->viewport()->width() - 2 * v.FTextOffset) / (2 * cw) + 1;
    ASSERT_GT(limit, 20);
    v.ScrollRightBy(20);
    EXPECT_EQ(v.FHorzShift, 20);
    EXPECT_EQ(v.ScrollBar->value(), 20);
    // Scrolling right is clamped at the limit, and scrolling left is clamped at 0.
    v.ScrollRightBy(100000);
    EXPECT_EQ(v.FHorzShift, limit);
    EXPECT_EQ(v.ScrollBar->value(), limit);
    v.ScrollLeftBy(5);
    EXPECT_EQ(v.FHorzShift, limit - 5);
    v.ScrollLeftBy(100000);
    EXPECT_EQ(v.FHorzShift, 0);

    // Lines shorter than half the list: nothing to scroll.
    AttachAndRun(v, "a\r\n", "b\r\n");
    v.ScrollRightBy(10);
    EXPECT_EQ(v.FHorzShift, 0);
}
