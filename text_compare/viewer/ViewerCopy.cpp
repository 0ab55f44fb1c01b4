// Copying the selected rows to the clipboard, and choosing the side by the
// pane headers.
#include "ViewerForm.h"

#include "CopyDialog.h"
#include "charset/SystemCharset.h"
#include "ui/UiServices.h"

#include <QApplication>
#include <QClipboard>

#include <algorithm>

// ---- row copy and side selection -------------------------------------------

void TViewerForm::CopytoClipboard1Click() { CopySelectionToClipboard(); }

void TViewerForm::CopySelectionToClipboard() {
    // While the engine aligns, its texts must not be read.
    if (FEngineBusy) return;
    int choice = 0;
    {
        TClipboardDlg dialog(this);
        ui::ExecDialog(dialog);
        choice = dialog.Choice;
    }
    if (choice == 0) return;

    constexpr size_t CopyLimit = 200000;
    // The text is cut between characters, so the clipboard holds what the
    // rows show: a character that would cross the limit is left out whole,
    // and the limit falls before it.
    size_t limit = CopyLimit;
    const bool utf8 = charset::IsUtf8();
    std::string text;
    auto add = [&](const char* line) {
        while (*line && text.size() < limit) {
            const int n = charset::CharLength(line, utf8);
            if (text.size() + size_t(n) > limit) {
                limit = text.size();
                break;
            }
            for (int k = 0; k < n; ++k) text += choice == 3 && line[k] == '\t' ? ' ' : line[k];
            line += n;
        }
    };
    std::vector<int> rows;
    for (const QModelIndex& index : FListBox->selectionModel()->selectedRows()) rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    for (int row : rows) {
        if (text.size() >= limit) break;
        const int i = FListBox->LineIndex(row);
        const char* left = choice != 2 ? FComparison->LineText1(i) : nullptr;
        const char* right = choice != 1 ? FComparison->LineText2(i) : nullptr;
        if (!left && !right) continue;
        if (left) add(left);
        if (choice == 3) text += '\t';
        if (right) add(right);
        text += "\r\n";
    }
    if (text.size() > limit) text.resize(limit);
    QApplication::clipboard()->setText(charset::Decode(text));
}

void TViewerForm::HeaderMouseDown(int x, int) {
    // The header's halves, without the divider offset.
    const int formX = Header->mapTo(this, QPoint(x, 0)).x();
    const int listLeft = FListBox->mapTo(this, QPoint(0, 0)).x();
    const int side = formX > FListBox->viewport()->width() / 2 + listLeft ? 2 : 1;
    if (side == CurrentSide) return;
    CurrentSide = side;
    Header->update();
    UpdateEditState();
}
