// Keys, clicks, double clicks and divider drags on the viewer's row list,
// and the manual linking of two lines.
#include "ViewerProcs.h"
#include "ViewerForm.h"
#include "ui/UiServices.h"
#include "ui/BusyState.h"
#include "widgets/ScriptedUi.h"
#include "viewer_util.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

#include <functional>

namespace {

using ViewerInputTest = ViewerFixture;

void Key(TViewerForm& v, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = QString()) {
    QKeyEvent e(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(v.FListBox, &e);
}

void Mouse(TViewerForm& v, QEvent::Type type, int x, int y, Qt::MouseButton button,
           Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove ? Qt::NoButton : button;
    QMouseEvent e(type, QPointF(x, y), v.FListBox->viewport()->mapToGlobal(QPointF(x, y)),
                  type == QEvent::MouseMove ? Qt::NoButton : button, held, mods);
    QApplication::sendEvent(v.FListBox->viewport(), &e);
}

// A press and release in the middle of a row's left or right half.
void ClickRow(TViewerForm& v, int row, int side, Qt::MouseButton button = Qt::LeftButton) {
    const int w = v.FListBox->viewport()->width();
    const int x = side == 1 ? w / 4 : w * 3 / 4;
    const int y = (row - v.FListBox->TopIndex()) * v.FListBox->ItemHeight() + v.FListBox->ItemHeight() / 2;
    Mouse(v, QEvent::MouseButtonPress, x, y, button);
    Mouse(v, QEvent::MouseButtonRelease, x, y, button);
}

std::vector<int> SelectedRows(TViewerForm& v) {
    std::vector<int> rows;
    for (int r = 0; r < v.FListBox->Count(); ++r)
        if (v.FListBox->Selected(r)) rows.push_back(r);
    return rows;
}

}  // namespace

TEST_F(ViewerInputTest, KeysChooseSidesMoveTheDividerAndScrollSideways) {
    ui::TScriptedUi ui;
    TViewerForm v;
    Show(v);
    QByteArray left, right;
    for (int i = 0; i < 10; ++i) {
        left += QByteArray(400, 'a') + QByteArray::number(i) + "\r\n";
        right += QByteArray(400, 'a') + QByteArray::number(i) + "\r\n";
    }
    AttachAndRun(v, left, right);
    v.GoToItem(2, false);
    CurrentSide = 1;

    // Plain arrows choose the side and leave the selection.
    Key(v, Qt::Key_Right);
    EXPECT_EQ(CurrentSide, 2);
    Key(v, Qt::Key_Left);
    EXPECT_EQ(CurrentSide, 1);
    EXPECT_EQ(v.FListBox->ItemIndex(), 2);

    // Alt moves the divider by 100 pixels, without a limit.
    for (int i = 0; i < 3; ++i) Key(v, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(v.FDividerOffset, 300);
    Key(v, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(v.FDividerOffset, 200);

    // Ctrl scrolls half a row's width of columns and never moves the selection.
    const int tWidth = QFontMetrics(v.FListBox->font()).horizontalAdvance(u'T');
    const int n = (v.FListBox->viewport()->width() / 2) / tWidth - 4;
    ASSERT_GT(n, 0);
    Key(v, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(v.FHorzShift, n);
    Key(v, Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(v.FHorzShift, 0);
    EXPECT_EQ(v.FListBox->ItemIndex(), 2);
    EXPECT_EQ(SelectedRows(v), std::vector<int>{2});

    // Other keys are the list's own; the selection change is a click.
    Key(v, Qt::Key_Down);
    EXPECT_EQ(v.FListBox->ItemIndex(), 3);
    EXPECT_EQ(LastRow, 3);
    EXPECT_EQ(v.LineNum1->text(), QStringLiteral("4"));
    EXPECT_EQ(v.FCurrentLine, 3);

    // Only Ctrl+C and Ctrl+Insert copy.
    Key(v, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    Key(v, Qt::Key_C, Qt::AltModifier);
    EXPECT_TRUE(ui.DialogTitles.empty());
    Key(v, Qt::Key_C, Qt::ControlModifier);
    Key(v, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(ui.DialogTitles.size(), 2u);

    // The context-menu key right-clicks the focused row on the current side.
    v.FDividerOffset = 0;
    CurrentSide = 2;
    v.FListBox->SetItemIndex(5);
    Key(v, Qt::Key_Menu);
    EXPECT_EQ(LastRow, 5);
    EXPECT_EQ(CurrentSide, 2);
    EXPECT_EQ(SelectedRows(v), std::vector<int>{5});
}

TEST_F(ViewerInputTest, ClicksChooseTheSideByTheUndisplacedMiddle) {
    TViewerForm v;
    Show(v);
    UseKinds(v, {M, M, M, M});
    const int w = v.FListBox->viewport()->width();
    const int mid = w / 2;
    v.FDividerOffset = 100;
    CurrentSide = 1;

    // Right of the list's middle but left of the divider: the right side.
    Mouse(v, QEvent::MouseButtonPress, mid + 1, 3, Qt::LeftButton);
    Mouse(v, QEvent::MouseButtonRelease, mid + 1, 3, Qt::LeftButton);
    EXPECT_EQ(CurrentSide, 2);
    EXPECT_EQ(LastRow, 0);
    Mouse(v, QEvent::MouseButtonPress, mid, 3, Qt::LeftButton);
    Mouse(v, QEvent::MouseButtonRelease, mid, 3, Qt::LeftButton);
    EXPECT_EQ(CurrentSide, 1);

    // A right click selects its row and focuses it; below the last row it
    // keeps the selection.
    ClickRow(v, 2, 2, Qt::RightButton);
    EXPECT_EQ(LastRow, 2);
    EXPECT_EQ(v.FListBox->ItemIndex(), 2);
    EXPECT_EQ(SelectedRows(v), std::vector<int>{2});
    Mouse(v, QEvent::MouseButtonPress, 10, v.FListBox->viewport()->height() - 2, Qt::RightButton);
    EXPECT_EQ(SelectedRows(v), std::vector<int>{2});

    // Space with no row or a row past the last marks nothing.
    for (int row : {-1, 4}) {
        LastRow = row;
        Key(v, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        EXPECT_EQ(v.FLinkAnchor1, -1);
        EXPECT_EQ(v.FLinkAnchor2, -1);
    }
}

TEST_F(ViewerInputTest, DividerDragStartsWithinTwoPixels) {
    TViewerForm v;
    Show(v);
    UseKinds(v, {M, M});
    const int mid = v.FListBox->viewport()->width() / 2;
    struct Case {
        int x;
        Qt::KeyboardModifiers mods;
        bool drags;
    } cases[] = {
        {mid - 2, Qt::NoModifier, true},
        {mid + 2, Qt::NoModifier, true},
        {mid + 3, Qt::NoModifier, false},
        {mid - 3, Qt::NoModifier, false},
        {mid, Qt::ShiftModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x - mid);
        v.FDividerOffset = 0;
        Mouse(v, QEvent::MouseButtonPress, c.x, 5, Qt::LeftButton, c.mods);
        EXPECT_EQ(v.FDraggingDivider, c.drags);
        Mouse(v, QEvent::MouseMove, c.x + 40, 5, Qt::LeftButton);
        EXPECT_EQ(v.FDividerOffset, c.drags ? 40 : 0);
        Mouse(v, QEvent::MouseButtonRelease, c.x + 40, 5, Qt::LeftButton);
        EXPECT_FALSE(v.FDraggingDivider);
    }
    // Over the divider the cursor becomes the split cursor.
    Mouse(v, QEvent::MouseMove, mid + 1, 5, Qt::NoButton);
    EXPECT_TRUE(v.FOverDivider);
    EXPECT_EQ(v.FListBox->viewport()->cursor().shape(), Qt::SplitHCursor);
    Mouse(v, QEvent::MouseMove, mid + 10, 5, Qt::NoButton);
    EXPECT_FALSE(v.FOverDivider);
}

TEST_F(ViewerInputTest, DoubleClickSelectsTheWholeDifferenceBlock) {
    TViewerForm v;
    Show(v);
    //          0  1  2  3  4  5  6
    UseKinds(v, {M, L, D, R, M, D, M});
    auto dblClick = [&](int row, Qt::KeyboardModifiers mods) {
        const int y = row * v.FListBox->ItemHeight() + 3;
        Mouse(v, QEvent::MouseButtonPress, 20, y, Qt::LeftButton, mods);
        Mouse(v, QEvent::MouseButtonRelease, 20, y, Qt::LeftButton, mods);
        Mouse(v, QEvent::MouseButtonDblClick, 20, y, Qt::LeftButton, mods);
        Mouse(v, QEvent::MouseButtonRelease, 20, y, Qt::LeftButton, mods);
    };
    dblClick(2, Qt::NoModifier);
    EXPECT_EQ(SelectedRows(v), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(v.LineNum1->text(), QStringLiteral("3"));

    // A matching row changes nothing more than its click did.
    dblClick(0, Qt::NoModifier);
    EXPECT_EQ(SelectedRows(v), std::vector<int>{0});

    // With Ctrl the block is added to the selection.
    dblClick(1, Qt::NoModifier);
    dblClick(5, Qt::ControlModifier);
    EXPECT_EQ(SelectedRows(v), (std::vector<int>{1, 2, 3, 5}));
}

TEST_F(ViewerInputTest, SpaceOnTwoLinesLinksThemAndKeepsTheRowsPlace) {
    TViewerForm v;
    Show(v);
    QByteArray left = NumberedLines(40, "line "), right = left;
    right.replace("line 20\r\n", "other 20\r\n");
    AttachAndRun(v, left, right);
    // Line 20 of each side alone, in two rows.
    v.FComparison->Results->Clear();
    for (int i = 0; i < 40; ++i) {
        if (i == 20) {
            v.FComparison->Results->Add({20, -1, lkOnly1});
            v.FComparison->Results->Add({-1, 20, lkOnly2});
        } else {
            v.FComparison->Results->Add({i, i, lkMatch});
        }
    }
    v.BuildDisplay(0);
    ASSERT_EQ(v.FListBox->Count(), 41);
    ASSERT_LT(v.FVisibleRows, 25);
    v.FListBox->SetTopIndex(15);
    auto space = [&] { Key(v, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")); };

    // Space on a row without a line on the current side unmarks that side.
    ClickRow(v, 20, 1);
    space();
    EXPECT_EQ(v.FLinkAnchor1, 20);
    ClickRow(v, 21, 1);
    space();
    EXPECT_EQ(v.FLinkAnchor1, -1);
    // A second Space on the marked line unmarks it.
    ClickRow(v, 20, 1);
    space();
    space();
    EXPECT_EQ(v.FLinkAnchor1, -1);

    // Left half of row 20, right half of row 21: one pair.
    space();
    EXPECT_EQ(v.FLinkAnchor1, 20);
    ClickRow(v, 21, 2);
    ASSERT_EQ(LastRow, 21);
    ASSERT_EQ(CurrentSide, 2);
    space();

    EXPECT_EQ(v.FLinkAnchor1, -1);
    EXPECT_EQ(v.FLinkAnchor2, -1);
    ASSERT_EQ(v.FComparison->Count(), 40);
    const TLineResult linked = v.FComparison->Results->Get(20);
    EXPECT_EQ(linked.Line1, 20);
    EXPECT_EQ(linked.Line2, 20);
    EXPECT_EQ(v.FComparison->Results->Get(21), (TLineResult{21, 21, lkMatch}));
    EXPECT_EQ(v.FListBox->Count(), 40);
    // The row holding the right line is selected, as far from the top as
    // the clicked row was.
    EXPECT_EQ(v.FListBox->ItemIndex(), 20);
    EXPECT_EQ(SelectedRows(v), std::vector<int>{20});
    EXPECT_EQ(v.FListBox->TopIndex(), 20 - 6);
    EXPECT_EQ(LastRow, 21);
    EXPECT_FALSE(ui::IsBusy());
}

TEST_F(ViewerInputTest, FailedLinkLeavesNoMarksBusyStateOrHourglass) {
    ui::TScriptedUi ui;
    TViewerForm v;
    Show(v);
    UseKinds(v, {M, R, M});
    // A left mark on a row without a left line: the engine refuses the pair.
    v.FLinkAnchor1 = 1;
    LastRow = 0;
    CurrentSide = 2;
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(v.FListBox, &space);

    ASSERT_EQ(ui.Messages.size(), 1u);
    EXPECT_EQ(ui.Messages[0].Icon, ui::TMsgIcon::Error);
    EXPECT_EQ(v.FLinkAnchor1, -1);
    EXPECT_EQ(v.FLinkAnchor2, -1);
    EXPECT_FALSE(ui::IsBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(v.FListBox->viewport()->updatesEnabled());
    EXPECT_EQ(v.FListBox->Count(), 3);
}

// Link marks, line details and line numbers belong to one result: whatever
// brings the next texts (the main window's hand-off, a drop, a reload), the
// new result starts without them, and a link made in it pairs its own lines.
TEST_F(ViewerInputTest, ANewResultStartsWithoutTheMarksAndLineOfTheOldOne) {
    auto write = [&](const QString& name, const QByteArray& bytes) {
        const QString path = FDir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    const QByteArray shortLeft = "one\r\ntwo\r\nthree\r\n", shortRight = "one\r\nTWO\r\nthree\r\n";
    struct Case {
        const char* name;
        std::function<void(TViewerForm&)> replace;
    } cases[] = {
        {"hand-off", [&](TViewerForm& v) { AttachAndRun(v, shortLeft, shortRight); }},
        {"drop",
         [&](TViewerForm& v) {
             const QStringList names{write("c.txt", shortLeft), write("d.txt", shortRight)};
             v.WMDropFiles(names, v.FListBox->viewport()->mapToGlobal(QPoint(5, 5)));
         }},
        {"reload",
         [&](TViewerForm& v) {
             write("a.txt", shortLeft);
             write("b.txt", shortRight);
             v.ReloadFiles();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TScriptedUi ui;
        TViewerForm v;
        Show(v);
        v.FSides[1].FileName = write("a.txt", NumberedLines(30, "x"));
        v.FSides[2].FileName = write("b.txt", NumberedLines(30, "x"));
        v.ReloadFiles();
        ASSERT_EQ(v.FListBox->Count(), 30);
        // End, then Space on the left: the last row's left line is marked.
        ClickRow(v, 0, 1);
        Key(v, Qt::Key_End);
        ASSERT_EQ(LastRow, 29);
        Key(v, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        ASSERT_GE(v.FLinkAnchor1, 0);
        ClickRow(v, 5, 1);
        ASSERT_FALSE(v.LineNum1->text().isEmpty());
        auto joined = [](const TSegments& seg) { return seg[1] + seg[2] + seg[3] + seg[4] + seg[5]; };
        ASSERT_FALSE(joined(v.FSegments1).empty());

        c.replace(v);
        ASSERT_EQ(v.FListBox->Count(), 3);
        EXPECT_EQ(v.FLinkAnchor1, -1);
        EXPECT_EQ(v.FLinkAnchor2, -1);
        EXPECT_EQ(v.LineNum1->text(), QString());
        EXPECT_EQ(v.LineNum2->text(), QString());
        EXPECT_EQ(joined(v.FSegments1), std::string());
        EXPECT_EQ(joined(v.FSegments2), std::string());

        // A right-hand row and Space: one mark, on the right, nothing refused.
        ClickRow(v, 1, 2);
        Key(v, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        EXPECT_TRUE(ui.Messages.empty());
        EXPECT_EQ(v.FLinkAnchor1, -1);
        EXPECT_EQ(v.FLinkAnchor2, v.FListBox->LineIndex(1));
    }
}

// The line-number panels and the line details show the focused row whenever
// a command gives a new result and puts the focus on a row of it.
TEST_F(ViewerInputTest, LineNumbersAndDetailsFollowTheFocusAfterEveryNewResult) {
    auto space = [](TViewerForm& v) { Key(v, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")); };
    struct Case {
        const char* name;
        std::function<void(TViewerForm&)> command;
    } cases[] = {
        {"manual link",
         [&](TViewerForm& v) {
             // Line 4 of each side alone, in two rows: left of row 4, right
             // of row 5, linked.
             v.FComparison->Results->Clear();
             for (int i = 0; i < 8; ++i) {
                 if (i == 4) {
                     v.FComparison->Results->Add({4, -1, lkOnly1});
                     v.FComparison->Results->Add({-1, 4, lkOnly2});
                 } else {
                     v.FComparison->Results->Add({i, i, lkMatch});
                 }
             }
             v.BuildDisplay(0);
             ClickRow(v, 4, 1);
             space(v);
             ClickRow(v, 5, 2);
             ASSERT_EQ(v.LineNum1->text(), QString());
             space(v);
             ASSERT_EQ(v.FLinkAnchor2, -1);
             ASSERT_EQ(v.FComparison->LineNumber2(v.FListBox->LineIndex(v.FListBox->ItemIndex())), 5);
         }},
        {"refresh",
         [](TViewerForm& v) {
             ClickRow(v, 5, 1);
             v.RefreshBtnClick();
         }},
        {"rules",
         [](TViewerForm& v) {
             ClickRow(v, 5, 1);
             v.RulesBtnClick();
         }},
    };
    auto joined = [](const TSegments& seg) { return seg[1] + seg[2] + seg[3] + seg[4] + seg[5]; };
    auto number = [](int n) { return n == 0 ? QString() : QString::number(n); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TScriptedUi ui;
        ui.OnDialog = [](QDialog& d) { return d.inherits("TRulesProperties") ? int(QDialog::Accepted) : 0; };
        TViewerForm v;
        Show(v);
        // The right side one line ahead: every pair has two line numbers.
        AttachAndRun(v, NumberedLines(8, "line "), "first\r\n" + NumberedLines(8, "line "));
        c.command(v);

        const int row = v.FListBox->ItemIndex();
        ASSERT_GE(row, 0);
        const int i = v.FListBox->LineIndex(row);
        ASSERT_NE(v.FComparison->LineNumber1(i), 0);
        EXPECT_EQ(v.LineNum1->text(), number(v.FComparison->LineNumber1(i)));
        EXPECT_EQ(v.LineNum2->text(), number(v.FComparison->LineNumber2(i)));
        EXPECT_EQ(v.FCurrentLine, i);
        EXPECT_EQ(joined(v.FSegments1), std::string(v.FComparison->LineText1(i)));
        const char* right = v.FComparison->LineText2(i);
        EXPECT_EQ(joined(v.FSegments2), std::string(right ? right : ""));
        EXPECT_TRUE(ui.Messages.empty());
    }
}
