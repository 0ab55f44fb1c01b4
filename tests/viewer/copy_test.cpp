// Copying the selected rows to the clipboard, and choosing the current side
// by a click on the pane headers.
#include "CopyDialog.h"
#include "ViewerProcs.h"
#include "ViewerForm.h"
#include "ui/UiServices.h"
#include "widgets/ScriptedUi.h"
#include "viewer_util.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

namespace {

using ViewerCopyTest = ViewerFixture;

// Attaches the texts and replaces the result by the given records.
void SetResult(TViewerForm& v, const QByteArray& left, const QByteArray& right, const std::vector<TLineResult>& recs) {
    AttachAndRun(v, left, right);
    v.FComparison->Results->Clear();
    for (const TLineResult& r : recs) v.FComparison->Results->Add(r);
    v.BuildDisplay(0);
}

// Runs the copy command with the dialog answered by the button of choice
// (0 Cancel) and returns the clipboard text.
QString CopyWith(TViewerForm& v, int choice) {
    ui::TScriptedUi ui;
    ui.OnDialog = [choice](QDialog& d) {
        auto& dlg = static_cast<TClipboardDlg&>(d);
        QPushButton* buttons[] = {dlg.CancelBtn, dlg.JustLeftBtn, dlg.JustRightBtn, dlg.BothBtn};
        buttons[choice]->click();
        return d.result();
    };
    v.CopySelectionToClipboard();
    EXPECT_EQ(ui.DialogTitles, std::vector<QString>{QStringLiteral("Copy to Clipboard")});
    return QApplication::clipboard()->text();
}

void SelectRows(TViewerForm& v, std::initializer_list<int> rows) {
    v.FListBox->ClearSelection();
    for (int r : rows) v.FListBox->SetSelected(r, true);
}

}  // namespace

TEST_F(ViewerCopyTest, SelectedRowsGoToTheClipboardPerChosenSide) {
    TViewerForm v;
    v.resize(640, 300);
    v.show();
    //                       line 0       1 (empty)  2
    SetResult(v, "a\tb\r\n\r\nc\r\n", "x\ty\r\nr\r\nz\r\n",
              {{0, 0, lkDifferent}, {-1, 1, lkOnly2}, {1, -1, lkOnly1}, {2, 2, lkMatch}});
    ASSERT_EQ(v.FListBox->Count(), 4);

    struct Case {
        std::initializer_list<int> rows;
        int choice;
        const char* text;
    } cases[] = {
        // TABs stay with one side; rows without that side's line add nothing;
        // an empty line still ends with CR LF.
        {{0, 1, 2, 3}, 1, "a\tb\r\n\r\nc\r\n"},
        {{0, 1, 2, 3}, 2, "x\ty\r\nr\r\nz\r\n"},
        // Both sides: one TAB between them, TABs inside the lines as blanks.
        {{0, 1, 2, 3}, 3, "a b\tx y\r\n\tr\r\n\t\r\nc\tz\r\n"},
        // Row order, whatever order they were selected in.
        {{3, 0}, 2, "x\ty\r\nz\r\n"},
        {{1}, 1, ""},
        {{}, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SelectRows(v, c.rows);
        EXPECT_EQ(CopyWith(v, c.choice), QString::fromLatin1(c.text));
    }

    // Cancel leaves the clipboard as it was.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    SelectRows(v, {0});
    EXPECT_EQ(CopyWith(v, 0), QStringLiteral("kept"));
}

TEST_F(ViewerCopyTest, CopyStopsAfterTwoHundredThousandCharacters) {
    TViewerForm v;
    const QByteArray line(150000, 'a');
    AttachAndRun(v, line + "\r\n" + line + "\r\n", line + "\r\n" + line + "\r\n");
    ASSERT_EQ(v.FListBox->Count(), 2);
    SelectRows(v, {0, 1});
    const QString text = CopyWith(v, 1);
    ASSERT_EQ(text.size(), 200000);
    EXPECT_EQ(text.mid(150000, 2), QStringLiteral("\r\n"));
    EXPECT_EQ(text.back(), QChar(u'a'));
}

TEST_F(ViewerCopyTest, HeaderHalvesChooseTheCurrentSide) {
    TViewerForm v;
    v.resize(640, 300);
    v.show();
    AttachAndRun(v, "a\r\n", "b\r\n");
    v.GoToItem(0, false);
    const int left = v.FListBox->mapTo(&v, QPoint(0, 0)).x();
    const int middle = left + v.FListBox->viewport()->width() / 2;
    // The header halves ignore the divider.
    v.FDividerOffset = -200;

    auto click = [&](int x) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(x, 5), QPointF(), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(v.Header, &press);
    };
    CurrentSide = 1;
    click(middle);
    EXPECT_EQ(CurrentSide, 1);

    // A change of side refreshes the line details, which clears the column box.
    v.LineViewMouseDown(0, 0);
    click(middle + 1);
    EXPECT_EQ(CurrentSide, 2);
    EXPECT_EQ(v.FColumn, 0);

    // The same side again changes nothing.
    v.LineViewMouseDown(0, 0);
    click(v.width() - 5);
    EXPECT_EQ(CurrentSide, 2);
    EXPECT_EQ(v.FColumn, 1);

    click(3);
    EXPECT_EQ(CurrentSide, 1);
}
