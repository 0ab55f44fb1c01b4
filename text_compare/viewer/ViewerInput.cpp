// Keys and mouse on the rows: selection, the divider drag and manual linking
// of two lines.
#include "ViewerForm.h"

#include "SyncProgressWindow.h"
#include "ViewerInternals.h"
#include "ui/BusyState.h"

#include <algorithm>

using namespace viewer_internal;

// ---- row input and manual linking ------------------------------------------

namespace {

// The Ctrl key's state as of the row list's input being handled.
bool IsCtrlDown(const TDblListBox* list) { return list->InputModifiers() & Qt::ControlModifier; }

}  // namespace

// Handles Ctrl+C or Ctrl+Insert, the menu key, and the Left and Right arrows with no modifier, Alt
// or Ctrl; key is zeroed only for these, so any other key or combination stays with the list's own
// handling.
void TViewerForm::ListBoxKeyDown(int& key, Qt::KeyboardModifiers shift) {
    // Masking drops every other modifier bit, such as the keypad flag, so the equality tests below
    // still match.
    shift &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    TDblListBox* l = FListBox;
    if ((key == Qt::Key_C || key == Qt::Key_Insert) && shift == Qt::ControlModifier) {
        key = 0;
        CopySelectionToClipboard();
        return;
    }
    if (key == Qt::Key_Menu) {
        if (l->ItemIndex() < 0) return;
        // The menu key acts as a right click on the focused row: x falls 10 pixels into the
        // current side's half, y two pixels above the row's bottom edge. E.g. width 800, side 2,
        // row 5 with top row 3 and height 16 gives x 410, y 46.
        const int x = (l->viewport()->width() / 2) * (CurrentSide - 1) + 10;
        const int y = (l->ItemIndex() - l->TopIndex() + 1) * l->ItemHeight() - 2;
        ListBoxMouseDown(Qt::RightButton, Qt::RightButton, Qt::NoModifier, x, y);
        return;
    }
    if (key != Qt::Key_Left && key != Qt::Key_Right) return;
    const bool right = key == Qt::Key_Right;
    // With no modifier the arrow picks the side; Alt moves the divider 100 pixels; Ctrl scrolls
    // horizontally by about half a pane.
    if (shift == Qt::NoModifier) {
        CurrentSide = right ? 2 : 1;
        Header->update();
        key = 0;
    } else if (shift == Qt::AltModifier) {
        FDividerOffset += right ? 100 : -100;
        Header->update();
        l->viewport()->update();
        key = 0;
    } else if (shift == Qt::ControlModifier) {
        // The width of 'T' stands for one character; the max keeps the division below from
        // dividing by zero.
        const int tWidth = std::max(1, QFontMetrics(l->font()).horizontalAdvance(u'T'));
        // E.g. an 800-pixel viewport and an 8-pixel 'T' give 400 / 8 - 4 = 46 columns.
        const int n = (l->viewport()->width() / 2) / tWidth - 4;
        if (right)
            ScrollRightBy(n);
        else
            ScrollLeftBy(n);
        key = 0;
    }
}

void TViewerForm::ListBoxKeyPress(char& key) {
    switch (key) {
    case 27:
        // Cancel ends only a modal form, and the viewer never runs modally.
        break;
    // Space marks or unmarks the focused line as a link anchor; Enter edits it on the current
    // side.
    case ' ': Link1Click(); break;
    case 13:
        FEditSide = CurrentSide;
        BeginLineEdit();
        break;
    default: break;
    }
}

void TViewerForm::ListBoxClick() {
    // LastRow is the row Link1Click anchors on.
    LastRow = FListBox->ItemIndex();
    UpdateLineNumbers();
    FThumbnail->update();
    UpdateEditState();
}

void TViewerForm::ListBoxDblClick() {
    TDblListBox* l = FListBox;
    const int r = l->ItemIndex();
    // A double click selects the whole block around a differing row; a matching row or a busy
    // engine leaves the selection as it is.
    if (r < 0 || FEngineBusy || FComparison->LineKind(l->LineIndex(r)) == lkMatch) return;
    {
        // The guard ends the update on any exit from the block, balancing the BeginUpdate below.
        struct Update {
            TDblListBox* l;
            ~Update() { l->EndUpdate(); }
        } update{l};
        l->BeginUpdate();
        int first = r, last = r;
        while (first > 0 && !l->IsBlockStart(first)) --first;
        while (last < l->Count() - 1 && !l->IsBlockStart(last + 1)) ++last;
        // Ctrl adds the block to the rows already selected.
        if (!IsCtrlDown(l)) l->ClearSelection();
        l->SelectRange(first, last);
    }
    UpdateLineNumbers();
    UpdateEditState();
}

void TViewerForm::ListBoxMouseDown(Qt::MouseButton, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x,
                                   int y, bool dbl) {
    TDblListBox* l = FListBox;
    const int w = l->viewport()->width();
    const int mid = w / 2 + FDividerOffset;
    // The divider is a five-pixel band around the half width shifted by FDividerOffset.
    FOverDivider = mid - 2 <= x && x <= mid + 2;
    if (FOverDivider)
        l->viewport()->setCursor(Qt::SplitHCursor);
    else
        l->viewport()->unsetCursor();
    shift &= Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (FOverDivider) {
        // Only a plain single left press starts a drag; any press over the divider leaves the side
        // and the selection unchanged.
        if (buttons == Qt::LeftButton && shift == Qt::NoModifier && !dbl) {
            FDraggingDivider = true;
            FDragStartX = x;
            FDragStartOffset = FDividerOffset;
        }
        return;
    }
    // The undisplaced middle decides the side.
    const int side = x <= w / 2 ? 1 : 2;
    if (side != CurrentSide) {
        CurrentSide = side;
        Header->update();
    }
    // A right press selects the row under the pointer and runs the click handling, so LastRow and
    // the panels follow it.
    if ((buttons & Qt::RightButton) && l->Count() > 0) {
        l->SelectAt(x, y);
        ListBoxClick();
    }
}

void TViewerForm::ListBoxMouseMove(int x, int) {
    TDblListBox* l = FListBox;
    const int w = l->viewport()->width();
    if (FDraggingDivider) {
        // The repaint starts at the leftmost of the old and new divider positions, so the old line
        // is erased and the new one drawn.
        int left = w / 2 + FDividerOffset - 3;
        FDividerOffset = FDragStartOffset + x - FDragStartX;
        left = std::min(left, w / 2 + FDividerOffset - 3);
        const int height = l->viewport()->height();
        // The last row's divider runs through the empty area below the rows.
        if ((l->Count() - l->TopIndex()) * l->ItemHeight() < height)
            l->viewport()->update();
        else
            l->viewport()->update(QRect(left, 0, std::max(0, w - left), height));
        return;
    }
    const int mid = w / 2 + FDividerOffset;
    FOverDivider = mid - 2 <= x && x <= mid + 2;
    if (FOverDivider)
        l->viewport()->setCursor(Qt::SplitHCursor);
    else
        l->viewport()->unsetCursor();
}

void TViewerForm::ListBoxMouseUp() { FDraggingDivider = false; }

void TViewerForm::ListBoxVScroll() { SyncThumbnail(); }

void TViewerForm::Link1Click() {
    // Linking re-aligns: not while other work uses the engine.
    if (ui::IsBusy() || FEngineBusy) return;
    TDblListBox* l = FListBox;
    const int s = CurrentSide == 2 ? 2 : 1;
    int offset = 0, number = 0;
    if (LastRow >= 0 && LastRow < l->Count()) {
        offset = LastRow - l->TopIndex();
        const int i = l->LineIndex(LastRow);
        int& anchor = s == 1 ? FLinkAnchor1 : FLinkAnchor2;
        const bool hasLine = (s == 1 ? FComparison->LineText1(i) : FComparison->LineText2(i)) != nullptr;
        if (anchor == i || !hasLine) {
            anchor = -1;
        } else {
            anchor = i;
            number = s == 1 ? FComparison->LineNumber1(i) : FComparison->LineNumber2(i);
        }
    }

    if (FLinkAnchor1 != -1 && FLinkAnchor2 != -1) {
        // Repaint at once so the new anchor shows before the alignment blocks.
        l->viewport()->repaint();
        struct Update {
            TDblListBox* l;
            ~Update() { l->EndUpdate(); }
        } update{l};
        l->BeginUpdate();
        {
            ui::TBusyGuard busy;
            BusyCursor cursor;
            struct EndAlign {
                TViewerForm* form;
                // Runs on any exit, an exception from AlignManually included: the busy flag
                // clears, the progress window hides and both anchors are dropped.
                ~EndAlign() {
                    form->FEngineBusy = false;
                    SyncProgress->hide();
                    form->FLinkAnchor1 = form->FLinkAnchor2 = -1;
                }
            } end{this};
            // Starts from whether a cancel is already pending.
            CancelRequested = ui::TBusyState::Instance().CancelPending();
            FEngineBusy = true;
            // An alignment that fails leaves part of a result.
            FResultComplete = false;
            // A result of -1 counts as incomplete.
            FResultComplete = FComparison->AlignManually(FLinkAnchor1, FLinkAnchor2) != -1;
        }
        BuildDisplay(l->TopIndex());
        // After the rebuild the focus goes to the first row whose line number on the anchored side
        // reaches the kept number, else to the last row.
        int row = l->Count() - 1;
        for (int r = 0; r < l->Count(); ++r) {
            const int i = l->LineIndex(r);
            if ((s == 1 ? FComparison->LineNumber1(i) : FComparison->LineNumber2(i)) >= number) {
                row = r;
                break;
            }
        }
        // The row is -1 only when the list is empty.
        if (row >= 0) {
            // The row keeps its distance from the top.
            l->SetTopIndex(std::max(0, row - offset));
            l->SetSelected(row, true);
            l->SetItemIndex(row);
        }
        // A new result, and the focus on another row: the panels and the
        // line details still show the pair the focus was on before.
        UpdateLineNumbers();
        UpdateEditState();
    } else {
        l->viewport()->update();
        // The line details paint the marked line as the rows do.
        FLineView->viewport()->update();
    }
    // The strip shows the anchors, so it repaints in both cases.
    FThumbnail->update();
}
