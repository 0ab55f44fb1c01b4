// The thumbnail strip beside the rows, and moving through the comparison:
// next and previous difference, go to line, sideways scrolling.
#include "ViewerForm.h"

#include "GoToLineDialog.h"
#include "ViewerInternals.h"
#include "ui/UiServices.h"

#include <QPainter>
#include <QRadioButton>
#include <QScrollBar>

#include <algorithm>

using namespace viewer_internal;

// ---- thumbnail strip -------------------------------------------------------

void TViewerForm::ThumbnailBox(int& top, int& bottom) const {
    const TDblListBox* l = FListBox;
    const int p = FThumbnail->Position();
    const int topIndex = l->TopIndex();
    // With no valid top row (an empty list), the frame covers the strip's first FVisibleRows + 2
    // rows.
    if (topIndex < 0 || topIndex >= l->Count()) {
        top = 0;
        bottom = FVisibleRows + 2;
        return;
    }
    const int first = l->LineIndex(topIndex);
    // A list squeezed below one row's height (the collapsed panel) still
    // frames its top row rather than reading the row before it.
    const int lastRow = std::max(topIndex, std::min(topIndex + FVisibleRows - 1, l->Count() - 1));
    const int last = l->LineIndex(lastRow);
    top = first - p;
    bottom = last - p + 3;
}

void TViewerForm::SyncThumbnail() {
    UpdateThumbnailPosition();
    FThumbnail->update();
}

// Moves the strip so the frame stays inside its height h. With h = 200 and bottom = 210, the
// position rises by 11, so bottom lands on row 199.
void TViewerForm::UpdateThumbnailPosition() {
    const int h = FThumbnail->height();
    const int p = FThumbnail->Position();
    int top = 0, bottom = 0;
    ThumbnailBox(top, bottom);
    if (top <= 0 && bottom >= h - 1) {
        // The list shows more lines than the strip has rows: follow the
        // current row, never past the box.
        if (FListBox->ItemIndex() < 0 || FListBox->Count() < 1) return;
        const int c = FListBox->LineIndex(FListBox->ItemIndex()) - p + 1;
        // Keeps the current row at least three rows from either end of the strip, but never moves
        // past the frame. With c = 2 and top = -5, the position moves by max(-1, -5) = -1, which
        // puts the current row at row 3.
        if (c >= top && c - 3 < 0)
            FThumbnail->SetPosition(p + std::max(c - 3, top));
        else if (c <= bottom && c + 3 >= h)
            FThumbnail->SetPosition(p + std::min(c + 3, bottom) - h + 1);
        return;
    }
    if (top < 0)
        FThumbnail->SetPosition(p + top);
    else if (bottom >= h)
        FThumbnail->SetPosition(p + bottom - h + 1);
}

// Painting reads no line kinds while the engine aligns or before the rows are built: count is then
// 0, so only the frame and the edge are drawn.
void TViewerForm::ThumbnailPaint(QPainter& p, const QRect& clip) {
    const int pos = FThumbnail->Position();
    const int count = FEngineBusy || !FResultShown ? 0 : FComparison->Count();

    // 1. The rows the list shows.
    int boxTop = 0, boxBottom = 0;
    ThumbnailBox(boxTop, boxBottom);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawRect(LTRB(5, boxTop, 30, boxBottom).adjusted(0, 0, -1, -1));

    // 2. The sunken edge round the whole comparison.
    int edgeTop = std::max(-16, -pos);
    int edgeBottom = std::min(FThumbnail->height() + 16, count + 2 - pos);
    p.setPen(ToQColor(clBtnShadow));
    p.drawLine(8, edgeTop, 25, edgeTop);
    p.drawLine(8, edgeTop, 8, edgeBottom - 1);
    p.setPen(ToQColor(clBtnHighlight));
    p.drawLine(25, edgeTop, 25, edgeBottom - 1);
    p.drawLine(8, edgeBottom - 1, 25, edgeBottom - 1);

    // 3. One pixel row per aligned line, only where painting is needed.
    const int first = std::max(0, pos + clip.top() - 1);
    const int last = std::min(count - 1, pos + clip.top() + clip.height() - 1);
    const QColor similar = ToQColor(FSimilarColor), different = ToQColor(FDifferentColor),
                 shadow = ToQColor(clBtnShadow);
    auto mark = [&p](const QColor& c, int x0, int x1, int y) {
        p.setPen(c);
        p.drawLine(x0, y, x1 - 1, y);
    };
    for (int i = first; i <= last; ++i) {
        const int y = i - pos + 1;
        switch (FComparison->LineKind(i)) {
        case lkMinor: mark(similar, 9, 25, y); break;
        case lkDifferent: mark(different, 9, 25, y); break;
        // A line on one side only is marked in that side's half, and the other half is shaded.
        case lkOnly1:
            mark(different, 9, 17, y);
            mark(shadow, 17, 25, y);
            break;
        case lkOnly2:
            mark(shadow, 9, 17, y);
            mark(different, 17, 25, y);
            break;
        default: break;
        }
    }

    // 4. The arrow at the current line.
    if (FListBox->ItemIndex() >= 0 && FListBox->Count() > 0) {
        // The tip at column 7 of row 3: a triangle stretched to the full width.
        static const char* const shape[8] = {
            ".K......", ".KKK....", ".KTTKK..", ".KTTTTKK", ".KTTKK..", ".KKK....", ".K......", "........",
        };
        // The arrow's tip is on row 3 of the shape, so the shape starts three rows above the
        // current line's strip row (line - pos + 1 - 3).
        const int y0 = FListBox->LineIndex(FListBox->ItemIndex()) - pos - 2;
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const char c = shape[y][x];
                if (c == '.') continue;  // the olive ground is transparent
                p.setPen(c == 'K' ? QColor(0, 0, 0) : QColor(0, 128, 128));
                p.drawPoint(x, y0 + y);
            }
    }
}

// Turns a strip row back into a line with the inverse of the paint's y = i - pos + 1. It then
// takes the first list row showing that line or a later one, or the last row if none does.
void TViewerForm::ThumbnailMoveList(int y) {
    // While the engine aligns, its result no longer matches the rows.
    if (FEngineBusy) return;
    const int count = FComparison->Count();
    if (FListBox->Count() == 0 || count == 0) return;
    const int line = std::clamp(FThumbnail->Position() + y - 1, 0, count - 1);
    int row = FListBox->Count() - 1;
    for (int r = 0; r < FListBox->Count(); ++r)
        if (FListBox->LineIndex(r) >= line) {
            row = r;
            break;
        }
    GoToItem(row, false);
}

// Dragging moves the list only between a press and its release on the strip.
void TViewerForm::ThumbnailMouseDown(int y) {
    FThumbTracking = true;
    ThumbnailMoveList(y);
}

void TViewerForm::ThumbnailMouseMove(int y) {
    if (FThumbTracking) ThumbnailMoveList(y);
}

void TViewerForm::ThumbnailMouseUp() { FThumbTracking = false; }

// ---- navigation ------------------------------------------------------------

void TViewerForm::GoToItem(int row, bool positionOnly) {
    TDblListBox* l = FListBox;
    if (l->Count() == 0) return;
    row = std::clamp(row, 0, l->Count() - 1);
    const bool far = row < l->TopIndex() + 3 || row > l->TopIndex() + FVisibleRows - 3;
    struct Update {
        TDblListBox* l;
        bool on;
        ~Update() {
            if (on) l->EndUpdate();
        }
    } update{l, far};
    if (far) l->BeginUpdate();
    l->ClearSelection();
    l->SetSelected(row, true);
    l->SetItemIndex(row);
    if (far) l->SetTopIndex(std::max(0, row - 3));
    // For positionOnly the row becomes current but is not left selected.
    if (positionOnly) l->SetSelected(row, false);
    if (far) {
        // The guard is disarmed first, so EndUpdate runs exactly once.
        update.on = false;
        l->EndUpdate();
    }
    UpdateLineNumbers();
    UpdateEditState();
}

// Steps from block start to block start below the current row and returns the first one whose line
// is not lkMatch. It returns -1 once the last row is passed.
int TViewerForm::FindNextDifference() const {
    const TDblListBox* l = FListBox;
    const int c = l->ItemIndex(), last = l->Count() - 1;
    if (c >= last) return -1;
    int r = c;
    bool found = false;
    do {
        ++r;
        while (!l->IsBlockStart(r) && r < last) ++r;
        // The scan stopped at the last row without finding a block start, so no later block
        // exists.
        if (!l->IsBlockStart(r)) return -1;
        found = FComparison->LineKind(l->LineIndex(r)) != lkMatch;
    } while (!found && r != last);
    return found ? r : -1;
}

// First backs up to the start of the current block, so that block is not found again, then checks
// each earlier block start in turn.
int TViewerForm::FindPrevDifference() const {
    const TDblListBox* l = FListBox;
    int r = l->ItemIndex();
    if (r > 0)
        while (!l->IsBlockStart(r) && r > 0) --r;
    for (;;) {
        --r;
        if (r < 0) return -1;
        while (!l->IsBlockStart(r) && r > 0) --r;
        if (FComparison->LineKind(l->LineIndex(r)) != lkMatch) return r;
    }
}

void TViewerForm::NextBtnClick() {
    const int r = FindNextDifference();
    if (r >= 0)
        GoToItem(r, FDiffSelectStyle == 0);
    else
        ui::ShowMessage(this, QStringLiteral("Next difference not found"), ui::TMsgIcon::Warning, ui::mbOK);
}

void TViewerForm::PrevBtnClick() {
    const int r = FindPrevDifference();
    if (r >= 0)
        GoToItem(r, FDiffSelectStyle == 0);
    else
        ui::ShowMessage(this, QStringLiteral("Previous difference not found"), ui::TMsgIcon::Warning, ui::mbOK);
}

// Finds the row by binary search on the chosen side's line numbers, which therefore must rise
// along the rows.
void TViewerForm::GoToBtnClick() {
    int target = 0, side = 1;
    {
        TGoToLine dialog(this);
        if (ui::ExecDialog(dialog) != 1) return;
        target = dialog.LineNumber;
        side = dialog.LeftSide->isChecked() ? 1 : 2;
    }
    const TDblListBox* l = FListBox;
    auto lineNumber = [&](int r) {
        const int i = l->LineIndex(r);
        return side == 1 ? FComparison->LineNumber1(i) : FComparison->LineNumber2(i);
    };
    int lo = 0, hi = l->Count() - 1, n = 0, r = 0;
    bool found = false;
    while (lo <= hi && !found) {
        r = (lo + hi) / 2;
        n = lineNumber(r);
        found = n == target;
        if (found) break;
        // A row numbered 0 gives no order to compare with, so the search stops there.
        if (n == 0) break;
        if (n < target)
            lo = r + 1;
        else
            hi = r - 1;
    }
    // After a stop on a 0, the rows still in range are scanned one by one.
    if (!found && n == 0)
        for (r = lo; r <= hi; ++r)
            if (lineNumber(r) == target) {
                found = true;
                break;
            }
    if (found)
        GoToItem(r, false);
    else
        ui::ShowMessage(this, QStringLiteral("Line number not found"), ui::TMsgIcon::Warning, ui::mbOK);
}

void TViewerForm::ScrollLeftBy(int n) {
    if (FHorzShift <= 0) return;
    FHorzShift = std::max(0, FHorzShift - n);
    ScrollBar->setValue(FHorzShift);
    FListBox->viewport()->update();
}

// limit is the longest line less the columns one half of the viewport holds, plus one. With
// FMaxLineLength 200, width 808, FTextOffset 4 and cw 8, that is 200 - 800 / 16 + 1 = 151.
void TViewerForm::ScrollRightBy(int n) {
    const int cw = std::max(1, QFontMetrics(FListBox->font()).horizontalAdvance(u'T'));
    int limit = FMaxLineLength - (FListBox->viewport()->width() - 2 * FTextOffset) / (2 * cw) + 1;
    // The scroll bar's maximum is raised to the limit but never lowered, and it is raised before a
    // negative limit is clamped to 0.
    if (ScrollBar->maximum() < limit) ScrollBar->setMaximum(limit);
    if (limit < 0) limit = 0;
    if (FHorzShift >= limit) return;
    const int shift = std::min(FHorzShift + n, limit);
    if (shift == FHorzShift) return;
    FHorzShift = shift;
    ScrollBar->setValue(FHorzShift);
    FListBox->viewport()->update();
}
