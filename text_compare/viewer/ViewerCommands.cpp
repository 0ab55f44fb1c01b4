// The viewer's commands: refreshing the comparison or the rows while keeping
// the user's place, the comparison counts, the options dialog, the edit marks
// and a few display commands. No control invokes them; each is a complete
// operation of the viewer form.
#include "ViewerForm.h"

#include "ComparisonInfoDialog.h"
#include "RulesDialog.h"
#include "SyncProgressWindow.h"
#include "ViewerInternals.h"
#include "ViewerOptionsDialog.h"
#include "ui/UiServices.h"
#include "ui/BusyState.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QScrollBar>
#include <QTabWidget>

#include <algorithm>
#include <climits>

using namespace viewer_internal;

namespace {

// Suspends the row list's updates until the end of the scope, also when a
// step fails.
struct ListUpdate {
    explicit ListUpdate(TDblListBox* list) : List(list) { List->BeginUpdate(); }
    ~ListUpdate() { List->EndUpdate(); }
    TDblListBox* List;
};

}  // namespace

// ---- keeping the place -----------------------------------------------------

void TViewerForm::SavePosition() {
    FSavedRowOffset = 0;
    FSavedLine1 = 1;
    FSavedLine2 = 1;
    const TDblListBox* l = FListBox;
    const int row = l->ItemIndex();
    if (l->Count() == 0 || row < 0 || row >= l->Count()) return;
    const int i = l->LineIndex(row);
    // While the engine aligns, its result no longer matches the rows.
    if (FEngineBusy || i >= FComparison->Count()) return;
    FSavedRowOffset = row - l->TopIndex();
    FSavedLine1 = FComparison->LineNumber1(i);
    FSavedLine2 = FComparison->LineNumber2(i);
}

void TViewerForm::RestorePosition() {
    TDblListBox* l = FListBox;
    if (l->Count() == 0 || FEngineBusy) return;
    ListUpdate update(l);
    int row = 0;
    const int count = std::min(l->Count(), FComparison->Count());
    for (int r = 0; r < count; ++r) {
        const int i = l->LineIndex(r);
        if ((FSavedLine1 != 0 && FComparison->LineNumber1(i) == FSavedLine1) ||
            (FSavedLine2 != 0 && FComparison->LineNumber2(i) == FSavedLine2)) {
            row = r;
            break;
        }
    }
    l->ClearSelection();
    l->SetSelected(row, true);
    l->SetItemIndex(row);
    l->scrollTo(l->model()->index(row, 0));
    // The row keeps its distance from the top.
    l->SetTopIndex(std::max(0, row - FSavedRowOffset));
}

// ---- comparing again -------------------------------------------------------

void TViewerForm::CompareAgain() {
    // The running alignment reads the attached texts: they stay.
    if (ui::IsBusy() || FEngineBusy) return;
    if (!FSides[1].FileName.isEmpty() && !FSides[2].FileName.isEmpty()) {
        ReloadFiles();
        return;
    }
    BusyCursor cursor;
    // Reading a large file lets the event queue drain.
    ui::TBusyGuard busy;
    CancelRequested = ui::TBusyState::Instance().CancelPending();
    FLoadCancelled = false;
    ForgetShownResult();
    QIODevice* old[3] = {nullptr, FComparison->Stream1(), FComparison->Stream2()};
    QIODevice* next[3] = {nullptr, old[1], old[2]};
    for (int side = 1; side <= 2; ++side) {
        if (FSides[side].FileName.isEmpty()) continue;
        LoadSide(side);
        next[side] = FSides[side].Stream;
        FSides[side].Stream = nullptr;
    }
    SyncProgress->hide();
    // Attaching again reads every text afresh, also the kept ones.
    FComparison->LoadStream1(next[1]);
    FComparison->LoadStream2(next[2]);
    FComparison->HeldRows = std::min(FSides[1].FileName.isEmpty() ? INT_MAX : FSides[1].HeldRows,
                                     FSides[2].FileName.isEmpty() ? INT_MAX : FSides[2].HeldRows);
    // A stream replaced by its file goes, unless it still serves the other
    // side; one stream serving both sides is freed once.
    for (int side = 1; side <= 2; ++side) {
        QIODevice* s = old[side];
        if (!s || s == next[1] || s == next[2] || (side == 2 && s == old[1])) continue;
        delete s;
    }
    if (FLoadCancelled) {
        // A cancelled reading leaves nothing to align.
        FResultComplete = false;
        FSides[1].Editable = FSides[2].Editable = false;
        FThumbnail->update();
        UpdateModifiedStatus();
        return;
    }
    RunComparison();
    FThumbnail->update();
    SyncThumbnail();
    UpdateModifiedStatus();
}

void TViewerForm::RefreshBtnClick() {
    if (ui::IsBusy() || FEngineBusy) return;
    SavePosition();
    if ((FSides[1].Modified || FSides[2].Modified) &&
        ui::ShowMessage(this, QStringLiteral("Lose modifications?"), ui::TMsgIcon::Question, ui::mbYes | ui::mbNo) !=
            ui::TMsgResult::Yes)
        return;
    CompareAgain();
    RestorePosition();
    // The new result's row in focus, not the blanks the comparison left.
    UpdateLineNumbers();
    UpdateEditState();
}

void TViewerForm::DisplayBtnClick() {
    if (ui::IsBusy() || FEngineBusy) return;
    SavePosition();
    {
        BusyCursor cursor;
        ListUpdate update(FListBox);
        BuildDisplay(0);
        RestorePosition();
    }
    UpdateLineNumbers();
    UpdateEditState();
}

// ---- dialogs ---------------------------------------------------------------

void TViewerForm::ComparisonInfo1Click() {
    int matches = 0, mismatches = 0, leftOnly = 0, rightOnly = 0;
    if (!FEngineBusy) {
        const int count = std::min(FListBox->Count(), FComparison->Count());
        for (int r = 0; r < count; ++r) {
            switch (FComparison->LineKind(FListBox->LineIndex(r))) {
            case lkMatch: ++matches; break;
            case lkOnly1: ++leftOnly; break;
            case lkOnly2: ++rightOnly; break;
            default: ++mismatches; break;
            }
        }
    }
    TComparisonInfo info(this);
    info.MatchCount->setText(QString::number(matches));
    info.MismatchCount->setText(QString::number(mismatches));
    info.LeftOnlyCount->setText(QString::number(leftOnly));
    info.RightOnlyCount->setText(QString::number(rightOnly));
    ui::ExecDialog(info);
}

void TViewerForm::RulesBtnClick() {
    // The dialog edits the engine's own rules: not while it aligns by them.
    if (ui::IsBusy() || FEngineBusy) return;
    TRulesProperties rules(FComparison->Rules.get(), this);
    if (ui::ExecDialog(rules) != QDialog::Accepted) return;
    ListUpdate update(FListBox);
    bool apply = true;
    if (FSides[1].Modified || FSides[2].Modified)
        apply = ui::ShowMessage(this, QStringLiteral("Apply new rules and lose modifications?"),
                                ui::TMsgIcon::Question, ui::mbYes | ui::mbNo) == ui::TMsgResult::Yes;
    if (!apply) return;
    SavePosition();
    CompareAgain();
    RestorePosition();
    UpdateLineNumbers();
    UpdateEditState();
}

void TViewerForm::SetPropertiesBtnClick() {
    TViewerProperties properties(this);
    properties.Notebook->setCurrentIndex(0);
    if (ui::ExecDialog(properties) == 1) FListBox->viewport()->update();
}

// ---- edit marks ------------------------------------------------------------

void TViewerForm::EditSelectedLines(uint8_t op) {
    // Marks change the result the running alignment builds.
    if (ui::IsBusy() || FEngineBusy) return;
    TDblListBox* l = FListBox;
    {
        ListUpdate update(l);
        // Copies right and deletes on the right change side 2; copies left
        // and deletes on the left change side 1. Only an editable side takes
        // a pending edit, and only a row that has the line the edit works
        // on: the line copied or the line deleted. Undo is always allowed.
        const int changed = op == emCopyToRight || op == emDelete2 ? 2 : op == emCopyToLeft || op == emDelete1 ? 1 : 0;
        const bool allowed = changed == 0 || FSides[changed].Editable;
        const int count = std::min(l->Count(), FComparison->Count());
        for (int row = 0; row < count; ++row) {
            if (!l->Selected(row)) continue;
            const int i = l->LineIndex(row);
            bool hasLine = true;
            switch (op) {
            case emCopyToRight:
            case emDelete1: hasLine = FComparison->LineNumber1(i) != 0; break;
            case emCopyToLeft:
            case emDelete2: hasLine = FComparison->LineNumber2(i) != 0; break;
            default: break;
            }
            if (allowed && hasLine) FComparison->SetLineMark(i, op);
            l->SetSelected(row, false);
        }
    }
    UpdateModifiedStatus();
    UpdateEditState();
}

void TViewerForm::UndoEditClick() { EditSelectedLines(emNone); }
void TViewerForm::CopyRightClick() { EditSelectedLines(emCopyToRight); }
void TViewerForm::CopyLeftClick() { EditSelectedLines(emCopyToLeft); }
void TViewerForm::DeleteLeftClick() { EditSelectedLines(emDelete1); }
void TViewerForm::DeleteRightClick() { EditSelectedLines(emDelete2); }

// ---- display commands ------------------------------------------------------

void TViewerForm::ShowWhitespaceBtnClick() {
    // Spaces are always drawn as spaces: there is no option to switch.
    FListBox->viewport()->update();
    UpdateLineDetails();
    FLineView->viewport()->update();
}

void TViewerForm::Thumbnail1Click() { ThumbnailBtnClick(); }

void TViewerForm::CloseBtnClick() { ModalResult = mrCancel; }

void TViewerForm::RecalcFontMetrics() {
    // While the engine aligns, its result is no measure of anything.
    if (!FEngineBusy) CalcGutterWidth();
    // Page step, status bar and the line-details panel follow the row height.
    FormResize();
    // The panel's new height reaches the row list now, not at the next turn
    // of the event loop, so that the visible rows are counted in it.
    if (layout()) layout()->activate();
    FVisibleRows = FListBox->viewport()->height() / FListBox->ItemHeight();
    LayoutStatusBar();

    // The horizontal range as a build sets it; the shift stays where it was
    // unless the range no longer reaches it.
    const int w = std::max(1, QFontMetrics(FListBox->font()).horizontalAdvance(u'T'));
    int maxShift = FMaxLineLength - (FListBox->viewport()->width() - 2 * FTextOffset) / (2 * w) + 1;
    if (maxShift < 50) maxShift = 50;
    ScrollBar->setMaximum(maxShift);
    SetLineViewRange();

    UpdateLineDetails();
    FListBox->viewport()->update();
    Header->update();
    FLineView->viewport()->update();
    SyncThumbnail();
}
