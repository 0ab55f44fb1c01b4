// The viewer's commands: refresh and redisplay keeping the user's place, the
// comparison counts, the edit marks and the display commands.
#include "ComparisonInfoDialog.h"
#include "RulesDialog.h"
#include "ViewerProcs.h"
#include "ViewerForm.h"
#include "ui/UiServices.h"
#include "ui/BusyState.h"
#include "widgets/ScriptedUi.h"
#include "viewer_util.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <functional>
#include <string>

namespace {

// These helpers reach into the form's sides, list box and comparison directly. Sides are indexed 1
// for left and 2 for right.
class ViewerCommandsTest : public ViewerFixture {
protected:
    // Loads two files into the viewer as a drop does.
    static void LoadFiles(TViewerForm& v, const QString& left, const QString& right) {
        // Only the file names are set here; ReloadFiles reads both files and compares them.
        v.FSides[1].FileName = left;
        v.FSides[2].FileName = right;
        v.ReloadFiles();
    }
    // Returns the first row whose left line number equals line, or -1. A row with no left line
    // reports 0, so line must be at least 1 to be found.
    static int RowOfLeftLine(TViewerForm& v, int line) {
        for (int r = 0; r < v.FListBox->Count(); ++r)
            if (v.FComparison->LineNumber1(v.FListBox->LineIndex(r)) == line) return r;
        return -1;
    }
    // Makes row current (selected and focused) at a distance from the top.
    static void PlaceRow(TViewerForm& v, int row, int offset) {
        // The top index is set before selecting. The assertion then checks that making the row
        // current did not scroll the list away from row - offset.
        v.FListBox->SetTopIndex(row - offset);
        v.FListBox->ClearSelection();
        v.FListBox->SetSelected(row, true);
        v.FListBox->SetItemIndex(row);
        ASSERT_EQ(v.FListBox->TopIndex(), row - offset);
    }
    static std::string LeftText(TViewerForm& v, int row) {
        const char* t = v.FComparison->LineText1(v.FListBox->LineIndex(row));
        return t ? t : "<none>";
    }
    static std::string RightText(TViewerForm& v, int row) {
        const char* t = v.FComparison->LineText2(v.FListBox->LineIndex(row));
        return t ? t : "<none>";
    }
    // Marks are read by comparison index, one per comparison line, not by list row.
    static std::vector<int> Marks(TViewerForm& v) {
        std::vector<int> marks;
        for (int i = 0; i < v.FComparison->Count(); ++i) marks.push_back(v.FComparison->LineMark(i));
        return marks;
    }
    static void SelectAll(TViewerForm& v) {
        // Selects every row and makes row 0 current.
        v.FListBox->SelectRange(0, v.FListBox->Count() - 1);
        v.FListBox->SetItemIndex(0);
    }
};

// Left and right texts of 100 lines with a few differences.
QByteArray Lines100(const char* changed) {
    QByteArray text;
    for (int i = 1; i <= 100; ++i) text += (i % 17 == 0 ? QByteArray(changed) : QByteArray("line ")) + QByteArray::number(i) + "\r\n";
    return text;
}

// Files reads the texts through file names. Attached hands the texts over directly and leaves the
// sides without names.
enum class Source { Files, Attached };
using Command = void (TViewerForm::*)();

// One row of the table: a trace name, where the texts come from, and the member command to run.
struct PlaceCase {
    const char* name;
    Source source;
    Command command;
};

}  // namespace

TEST_F(ViewerCommandsTest, RefreshAndRedisplayKeepTheCurrentLineAtItsDistanceFromTheTop) {
    const PlaceCase cases[] = {
        {"refresh files", Source::Files, &TViewerForm::RefreshBtnClick},
        {"refresh attached texts", Source::Attached, &TViewerForm::RefreshBtnClick},
        {"redisplay files", Source::Files, &TViewerForm::DisplayBtnClick},
        {"redisplay attached texts", Source::Attached, &TViewerForm::DisplayBtnClick},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TScriptedUi scripted;
        TViewerForm v;
        Show(v);
        // Both files are written in every case, so the later rewrite of left.txt is the same step
        // whatever the source.
        const QString left = Write("left.txt", Lines100("left ")), right = Write("right.txt", Lines100("right "));
        if (c.source == Source::Files)
            LoadFiles(v, left, right);
        else
            AttachAndRun(v, Lines100("left "), Lines100("right "));
        const int rows = v.FListBox->Count();
        // An offset of 5 needs more than six visible rows. row40 above 5 keeps the top index at 1
        // or more.
        ASSERT_GT(v.FVisibleRows, 6);
        const int row40 = RowOfLeftLine(v, 40);
        ASSERT_GT(row40, 5);
        PlaceRow(v, row40, 5);
        // New lines at the top of the left file move line 40 down by three
        // rows when the file is read again.
        Write("left.txt", "new 1\r\nnew 2\r\nnew 3\r\n" + Lines100("left "));
        // Only a refresh of file-based texts reads left.txt again. A redisplay, or a refresh of
        // attached texts, keeps the old result, which is three rows shorter.
        const bool reread = c.source == Source::Files && c.command == &TViewerForm::RefreshBtnClick;

        (v.*c.command)();

        // The three new left lines add three rows only when the file was reread.
        EXPECT_EQ(v.FListBox->Count(), reread ? rows + 3 : rows);
        const int row = v.FListBox->ItemIndex();
        ASSERT_GE(row, 0);
        EXPECT_EQ(v.FComparison->LineNumber1(v.FListBox->LineIndex(row)), 40);
        EXPECT_EQ(row, reread ? RowOfLeftLine(v, 40) : row40);
        EXPECT_EQ(row - v.FListBox->TopIndex(), 5);
        EXPECT_TRUE(v.FListBox->Selected(row));
        // Only the redisplay shows the line numbers again.
        if (c.command == &TViewerForm::DisplayBtnClick) {
            EXPECT_EQ(v.LineNum1->text(), QStringLiteral("40"));
        }
        // No edits are pending, so no message may appear.
        EXPECT_TRUE(scripted.Messages.empty());
    }
}

// With no current row, both commands make row 0 current and scroll to the top, even though row 0
// holds only a right line.
TEST_F(ViewerCommandsTest, WithoutACurrentRowTheRowOfLineOneOfEitherSideBecomesCurrent) {
    for (Command command : {&TViewerForm::RefreshBtnClick, &TViewerForm::DisplayBtnClick}) {
        SCOPED_TRACE(command == &TViewerForm::RefreshBtnClick ? "refresh" : "redisplay");
        ui::TScriptedUi scripted;
        TViewerForm v;
        Show(v);
        // The right text's extra first line makes the first row hold only
        // right line 1.
        AttachAndRun(v, NumberedLines(60, "x"), "extra\r\n" + NumberedLines(60, "x"));
        // Row 0's left number is 0, so a search by left line alone would not find it.
        ASSERT_EQ(v.FComparison->LineNumber1(v.FListBox->LineIndex(0)), 0);
        ASSERT_EQ(v.FListBox->ItemIndex(), -1);
        // The list is first scrolled away, so the expected top index of 0 shows that the command
        // scrolled back.
        v.FListBox->SetTopIndex(30);
        (v.*command)();
        EXPECT_EQ(v.FListBox->ItemIndex(), 0);
        EXPECT_EQ(v.FListBox->TopIndex(), 0);
        EXPECT_TRUE(v.FListBox->Selected(0));
    }
}

TEST_F(ViewerCommandsTest, RefreshWhoseNewResultLacksTheRememberedLinesMakesTheFirstRowCurrent) {
    ui::TScriptedUi scripted;
    TViewerForm v;
    Show(v);
    LoadFiles(v, Write("a.txt", Lines100("a ")), Write("b.txt", Lines100("b ")));
    PlaceRow(v, RowOfLeftLine(v, 40), 5);
    Write("a.txt", NumberedLines(10, "a"));
    Write("b.txt", NumberedLines(10, "a"));
    v.RefreshBtnClick();
    EXPECT_EQ(v.FListBox->Count(), 10);
    EXPECT_EQ(v.FListBox->ItemIndex(), 0);
    EXPECT_EQ(v.FListBox->TopIndex(), 0);
}

// With pending marks a refresh asks once: No keeps the old result and its marks, Yes rereads.
// Without marks it rereads without asking.
TEST_F(ViewerCommandsTest, RefreshAsksBeforeLosingPendingEditsAndOnlyThen) {
    struct Case {
        const char* name;
        bool marked;
        ui::TMsgResult answer;
        bool asked, reloaded;
    } cases[] = {
        {"no marks", false, ui::TMsgResult::No, false, true},
        {"marks, answer No", true, ui::TMsgResult::No, true, false},
        {"marks, answer Yes", true, ui::TMsgResult::Yes, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TScriptedUi scripted;
        scripted.Answer = c.answer;
        TViewerForm v;
        Show(v);
        LoadFiles(v, Write("a.txt", NumberedLines(5, "a")), Write("b.txt", NumberedLines(5, "b")));
        if (c.marked) {
            // Copying row 1 to the right marks side 2 as modified.
            v.FListBox->SetSelected(1, true);
            v.CopyRightClick();
            ASSERT_TRUE(v.FSides[2].Modified);
        }
        // The left file grows to six lines, so a reread shows up in the count of left lines.
        Write("a.txt", NumberedLines(6, "a"));
        v.RefreshBtnClick();
        ASSERT_EQ(scripted.Messages.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(scripted.Messages[0].Text, QStringLiteral("Lose modifications?"));
            EXPECT_EQ(scripted.Messages[0].Buttons, ui::mbYes | ui::mbNo);
        }
        // Counts the comparison lines with a non-zero left number: 6 after a reread, 5 when the
        // old result stays.
        int leftLines = 0;
        for (int i = 0; i < v.FComparison->Count(); ++i) leftLines += v.FComparison->LineNumber1(i) != 0;
        EXPECT_EQ(leftLines, c.reloaded ? 6 : 5);
        EXPECT_EQ(v.FSides[2].Modified, c.marked && !c.reloaded);
        // Side 2's status panel reads "Modified" only while the kept marks remain.
        EXPECT_EQ(v.Info2->text(), c.marked && !c.reloaded ? QStringLiteral("Modified") : QString());
    }
}

// Texts handed over by the main window have no file name: a refresh compares
// them again instead of emptying the panes.
TEST_F(ViewerCommandsTest, RefreshComparesAttachedTextsAgainWhereASideHasNoFileName) {
    // Both cases attach "old" on the left; the second then gives the left side a file holding
    // "new". The refresh takes a side from its file when it has a name and from its attached
    // stream otherwise.
    struct Case {
        const char* name;
        bool leftFile;
        const char* lefts;  // the left lines after the refresh
    } cases[] = {
        {"both sides attached", false, "old0;old1;old2;old3;"},
        {"left from its file, right attached", true, "new0;new1;new2;new3;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TScriptedUi scripted;
        TViewerForm v;
        Show(v);
        AttachAndRun(v, NumberedLines(4, "old"), NumberedLines(4, "right"));
        if (c.leftFile) v.FSides[1].FileName = Write("left.txt", NumberedLines(4, "new"));
        // The right stream object is remembered, because after the refresh the comparison must
        // still hold that same object.
        QIODevice* right = v.FComparison->Stream2();
        v.RefreshBtnClick();
        EXPECT_TRUE(scripted.Messages.empty());
        EXPECT_EQ(v.FComparison->Stream2(), right);
        std::string lefts, rights;
        // Texts are gathered in row order, skipping rows where that side has no line.
        for (int r = 0; r < v.FListBox->Count(); ++r) {
            const int i = v.FListBox->LineIndex(r);
            if (v.FComparison->LineNumber1(i) != 0) lefts += LeftText(v, r) + ";";
            if (v.FComparison->LineNumber2(i) != 0) rights += RightText(v, r) + ";";
        }
        EXPECT_EQ(lefts, c.lefts);
        EXPECT_EQ(rights, "right0;right1;right2;right3;");
        // Both sides carry text, so the result must not be one-sided.
        EXPECT_FALSE(v.FComparison->OneSided);
    }
}

// The four counts are compared as one space-separated string. The first case never calls UseKinds
// and must give all zeros.
TEST_F(ViewerCommandsTest, ComparisonInfoCountsTheRowsByKind) {
    struct Case {
        std::vector<TLineKind> kinds;
        const char* counts;  // matches, mismatches, left only, right only
    } cases[] = {
        {{}, "0 0 0 0"},
        {{M, M, M}, "3 0 0 0"},
        {{M, D, lkMinor, L, L, R, M}, "2 2 2 1"},
        {{R, R, L}, "0 0 1 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counts);
        ui::TScriptedUi scripted;
        TViewerForm v;
        Show(v);
        // An empty kind list skips UseKinds, so the viewer has no comparison at all.
        if (!c.kinds.empty()) UseKinds(v, c.kinds);
        QString seen;
        // The scripted UI hands the opened dialog to this callback. It checks the four labels,
        // reads the counts, presses the default button and returns the dialog's result.
        scripted.OnDialog = [&](QDialog& d) {
            auto& info = dynamic_cast<TComparisonInfo&>(d);
            EXPECT_EQ(info.Label1->text(), QStringLiteral("Matches:"));
            EXPECT_EQ(info.Label2->text(), QStringLiteral("Mismatches:"));
            EXPECT_EQ(info.Label3->text(), QStringLiteral("Left side only:"));
            EXPECT_EQ(info.Label4->text(), QStringLiteral("Right side only:"));
            EXPECT_TRUE(info.BitBtn1->isDefault());
            seen = QStringList{info.MatchCount->text(), info.MismatchCount->text(), info.LeftOnlyCount->text(),
                               info.RightOnlyCount->text()}
                       .join(u' ');
            info.BitBtn1->click();
            return info.result();
        };
        v.ComparisonInfo1Click();
        // Exactly one dialog must open, with this title.
        EXPECT_EQ(scripted.DialogTitles, std::vector<QString>{QStringLiteral("Comparison Info")});
        EXPECT_EQ(seen, QString::fromLatin1(c.counts));
    }
}

// Rows: a match, a difference, a left line alone, a right line alone; all
// selected when the command runs.
TEST_F(ViewerCommandsTest, EditCommandsMarkOnlyAnEditableChangedSideAndRowsHavingTheLine) {
    // Mark values 1 to 4 follow the command order. A copy marks the rows that have a line on its
    // source side; a delete marks the rows that have a line on the side it deletes from. Nothing
    // is marked when the side that would change is read-only; for example, copy right with side 2
    // read-only gives 0 0 0 0.
    struct Case {
        const char* name;
        Command command;
        bool editable1, editable2;
        std::vector<int> marks;
        const char *info1, *info2;
    } cases[] = {
        {"copy right", &TViewerForm::CopyRightClick, false, true, {1, 1, 1, 0}, "", "Modified"},
        {"copy right onto a read-only right side", &TViewerForm::CopyRightClick, true, false, {0, 0, 0, 0}, "", ""},
        {"copy left", &TViewerForm::CopyLeftClick, true, false, {2, 2, 0, 2}, "Modified", ""},
        {"copy left onto a read-only left side", &TViewerForm::CopyLeftClick, false, true, {0, 0, 0, 0}, "", ""},
        {"delete left", &TViewerForm::DeleteLeftClick, true, false, {3, 3, 3, 0}, "Modified", ""},
        {"delete left of a read-only side", &TViewerForm::DeleteLeftClick, false, true, {0, 0, 0, 0}, "", ""},
        {"delete right", &TViewerForm::DeleteRightClick, false, true, {4, 4, 0, 4}, "", "Modified"},
        {"delete right of a read-only side", &TViewerForm::DeleteRightClick, true, false, {0, 0, 0, 0}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TScriptedUi scripted;
        TViewerForm v;
        Show(v);
        UseKinds(v, {M, D, L, R});
        v.FSides[1].Editable = c.editable1;
        v.FSides[2].Editable = c.editable2;
        SelectAll(v);
        (v.*c.command)();
        EXPECT_EQ(Marks(v), c.marks);
        // Every row ends deselected, whether or not anything was marked.
        for (int r = 0; r < 4; ++r) EXPECT_FALSE(v.FListBox->Selected(r)) << r;
        // The changed side's status panel reads "Modified"; the other panel stays empty.
        EXPECT_EQ(v.Info1->text(), QString::fromLatin1(c.info1));
        EXPECT_EQ(v.Info2->text(), QString::fromLatin1(c.info2));
    }
}

// Undo clears the marks of selected rows 0 to 2 even though both sides are read-only. Row 3 keeps
// emDelete2, so side 2 still shows "Modified" while side 1 shows nothing.
TEST_F(ViewerCommandsTest, UndoRemovesTheMarksOfTheSelectedRowsWhateverTheSides) {
    ui::TScriptedUi scripted;
    TViewerForm v;
    Show(v);
    UseKinds(v, {M, D, L, R});
    for (int i = 0; i < 4; ++i) v.FComparison->SetLineMark(i, i == 3 ? emDelete2 : emCopyToLeft);
    v.FSides[1].Editable = v.FSides[2].Editable = false;
    v.FListBox->SelectRange(0, 2);
    v.UndoEditClick();
    EXPECT_EQ(Marks(v), (std::vector<int>{0, 0, 0, emDelete2}));
    EXPECT_EQ(v.Info1->text(), QString());
    EXPECT_EQ(v.Info2->text(), QStringLiteral("Modified"));
    EXPECT_FALSE(v.FListBox->Selected(0));
}

TEST_F(ViewerCommandsTest, ACopiedLineIsPaintedTealWithItsArrow) {
    ui::TScriptedUi scripted;
    TViewerForm v;
    Show(v);
    // Without antialiasing, the text and arrow pixels carry exactly the colours the checks look
    // for.
    QFont f = v.FListBox->font();
    f.setStyleStrategy(QFont::NoAntialias);
    v.FListBox->setFont(f);
    UseKinds(v, {M, D, M});
    v.FSides[2].Editable = true;
    v.FListBox->SetSelected(1, true);
    v.CopyRightClick();
    ASSERT_EQ(v.FComparison->LineMark(1), emCopyToRight);
    const QImage img = v.FListBox->viewport()->grab().toImage();
    const QRect row = v.FListBox->ItemRect(1);
    const int mid = row.width() / 2;
    auto has = [&](const QRect& area, const QColor& c) {
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (img.pixelColor(x, y) == c) return true;
        return false;
    };
    // The right half starts two pixels past the middle and must contain teal. The red arrow lies
    // within four pixels on either side of the middle.
    EXPECT_TRUE(has(QRect(mid + 2, row.top(), mid - 2, row.height()), QColor(0, 128, 128)));
    EXPECT_TRUE(has(QRect(mid - 4, row.top(), 8, row.height()), QColor(255, 0, 0)));
}

// GoToItem formats the current line's left text into FSegments1, here "l1". The segments are then
// emptied to show that each command rebuilds them.
TEST_F(ViewerCommandsTest, DisplayCommandsRefreshWhatTheyShow) {
    ui::TScriptedUi scripted;
    TViewerForm v;
    Show(v);
    UseKinds(v, {M, D, M});
    v.GoToItem(1, false);
    auto formatted = [&v] {
        std::string all;
        for (const std::string& s : v.FSegments1.Seg) all += s;
        return all;
    };
    ASSERT_EQ(formatted(), "l1");

    // White space: the line details are formatted again.
    v.FSegments1 = TSegments();
    v.FSegments2 = TSegments();
    v.ShowWhitespaceBtnClick();
    EXPECT_EQ(formatted(), "l1");

    // Thumbnail: the status panels are placed under the halves again.
    const int left = v.LineNum1->x();
    // LineNum1 is pushed 40 pixels right; Thumbnail1Click must put it back at its old x.
    v.LineNum1->move(left + 40, v.LineNum1->y());
    v.Thumbnail1Click();
    EXPECT_EQ(v.LineNum1->x(), left);

    // Close ends the form with mrCancel.
    v.CloseBtnClick();
    EXPECT_EQ(v.ModalResult, mrCancel);
}

// On this four-row comparison, with rows 1 and 2 selected, no command in the list may change rows,
// marks, selection, current row, horizontal shift or modal result, or show any message or dialog.
TEST_F(ViewerCommandsTest, CommandsThatDoNothingChangeNothing) {
    ui::TScriptedUi scripted;
    TViewerForm v;
    Show(v);
    UseKinds(v, {M, D, L, R});
    v.FSides[1].Editable = v.FSides[2].Editable = true;
    v.FListBox->SelectRange(1, 2);
    v.FListBox->SetItemIndex(2);
    const Command commands[] = {
        &TViewerForm::SaveBtnClick,           &TViewerForm::MakeBackupsClick,
        &TViewerForm::FindBtnClick,           &TViewerForm::FindDialogFind,
        &TViewerForm::ConfigureToolbar1Click, &TViewerForm::ShowToolbarClick,
        &TViewerForm::ShowStatusbarClick,     &TViewerForm::ShiftLeftBtnClick,
        &TViewerForm::ShiftRightBtnClick,     &TViewerForm::ShowAllClick,
        &TViewerForm::JustDifferencesClick,   &TViewerForm::JustMajorDifferencesClick,
        &TViewerForm::JustMatchingTextClick,  &TViewerForm::ShowWhitespace1Click,
        &TViewerForm::About1Click,
    };
    // Runs every command through its member pointer, in list order.
    for (Command command : commands) (v.*command)();
    EXPECT_EQ(v.FListBox->Count(), 4);
    EXPECT_EQ(Marks(v), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_TRUE(v.FListBox->Selected(1) && v.FListBox->Selected(2));
    EXPECT_EQ(v.FListBox->ItemIndex(), 2);
    EXPECT_EQ(v.FHorzShift, 0);
    EXPECT_EQ(v.ModalResult, 0);
    EXPECT_TRUE(scripted.Messages.empty());
    EXPECT_TRUE(scripted.DialogTitles.empty());
}

// Copy, refresh and redisplay run while a TBusyGuard lives. The checks after the guard ends, with
// no events processed, find nothing changed.
TEST_F(ViewerCommandsTest, CommandsThatChangeTheResultWaitForRunningWork) {
    ui::TScriptedUi scripted;
    TViewerForm v;
    Show(v);
    UseKinds(v, {M, D, L, R});
    v.FSides[1].Editable = v.FSides[2].Editable = true;
    v.FListBox->SelectRange(0, 3);
    v.FListBox->SetTopIndex(0);
    {
        ui::TBusyGuard busy;
        v.CopyRightClick();
        v.RefreshBtnClick();
        v.DisplayBtnClick();
    }
    EXPECT_EQ(Marks(v), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(v.FListBox->Count(), 4);
    // No row becomes current, although a redisplay without the guard makes row 0 current.
    EXPECT_EQ(v.FListBox->ItemIndex(), -1);
}

namespace {

// Answers the rules dialog: ticks "ignore minor differences" and presses OK,
// or cancels.
std::function<int(QDialog&)> RulesAnswer(bool ok) {
    // Any dialog other than the rules dialog is rejected, and so is every dialog when ok is false.
    return [ok](QDialog& d) {
        auto* rules = qobject_cast<TRulesProperties*>(&d);
        if (!rules) return int(QDialog::Rejected);
        if (!ok) return int(QDialog::Rejected);
        // FormShow is called before the box is ticked and OK is pressed; the dialog's own result
        // is returned.
        rules->FormShow();
        rules->IgnoreMinorDiff->setChecked(true);
        rules->OkBtn->click();
        return rules->result();
    };
}

}  // namespace

// Rules accepted in the dialog are always stored. They realign the attached texts only when no
// edits are pending, or when the user agrees to lose them.
TEST_F(ViewerCommandsTest, NewRulesRealignTheAttachedTextsUnlessEditsAreKept) {
    struct Case {
        const char* name;
        bool ok;
        bool modified;
        ui::TMsgResult answer;
        bool realigned;
    };
    const Case cases[] = {
        {"cancelled", false, false, ui::TMsgResult::None, false},
        {"accepted", true, false, ui::TMsgResult::None, true},
        {"accepted, edits kept", true, true, ui::TMsgResult::No, false},
        {"accepted, edits dropped", true, true, ui::TMsgResult::Yes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // OK writes the rules where the next viewer reads them.
        QFile::remove(FDir.filePath(QStringLiteral("QUENBY.INI")));
        TViewerForm v;
        Show(v);
        // Texts that differ only in case: minor differences until the rules
        // ignore them. They come from the main window: no file names.
        AttachAndRun(v, "Alpha\r\nBeta\r\n", "alpha\r\nbeta\r\n");
        ASSERT_EQ(v.FComparison->LineKind(0), lkMinor);
        // Flagging side 1 as modified stands in for pending edits without making any.
        v.FSides[1].Modified = c.modified;
        ui::TScriptedUi ui;
        ui.OnDialog = RulesAnswer(c.ok);
        ui.Answer = c.answer;
        v.RulesBtnClick();
        // The new rule is taken whenever OK is pressed, even when the edits are kept and the texts
        // are not realigned.
        EXPECT_EQ(v.FComparison->Rules->IgnoreMinorDiff(), c.ok);
        ASSERT_EQ(v.FComparison->Count(), 2);
        // Ignoring minor differences turns the case-only pair into a match, but only when the
        // texts are realigned.
        EXPECT_EQ(v.FComparison->LineKind(0), c.realigned ? lkMatch : lkMinor);
        // The left text itself is unchanged in every case.
        EXPECT_STREQ(v.FComparison->LineText1(1), "Beta");
        // The question appears only when edits are pending.
        EXPECT_EQ(ui.Messages.size(), c.modified ? 1u : 0u);
        if (c.modified) {
            EXPECT_EQ(ui.Messages[0].Text, "Apply new rules and lose modifications?");
        }
    }
}
