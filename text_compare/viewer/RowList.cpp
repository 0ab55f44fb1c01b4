#include "RowList.h"

#include "ViewerProcs.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Gives every row the list's width and its fixed height; painting is the
// list's own.
class TRowDelegate : public QStyledItemDelegate {
public:
    explicit TRowDelegate(TDblListBox* list) : QStyledItemDelegate(list), FList(list) {}
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return QSize(std::max(1, FList->viewport()->width()), FList->ItemHeight());
    }

private:
    TDblListBox* FList;
};

}  // namespace

int TDblListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : FAnnounced; }

QVariant TDblListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole) return FBlockStart[size_t(index.row())] ? QStringLiteral("x") : QString();
    if (role == Qt::UserRole) return FLineIndex[size_t(index.row())];
    return {};
}

int TDblListModel::Add(bool blockStart, int lineIndex) {
    const int row = Size();
    FLineIndex.push_back(lineIndex);
    FBlockStart.push_back(blockStart);
    // While an update runs, new rows are announced in one piece at its end.
    if (FUpdating == 0) Announce();
    return row;
}

void TDblListModel::Announce() {
    if (FAnnounced == Size()) return;
    beginInsertRows(QModelIndex(), FAnnounced, Size() - 1);
    FAnnounced = Size();
    endInsertRows();
}

void TDblListModel::Clear() {
    beginResetModel();
    FLineIndex.clear();
    FBlockStart.clear();
    FAnnounced = 0;
    endResetModel();
}

void TDblListModel::BeginUpdate() { ++FUpdating; }

void TDblListModel::EndUpdate() {
    if (FUpdating > 0) --FUpdating;
    // Also at an inner end, so that the caller can select the new rows.
    Announce();
}

TDblListBox::TDblListBox(QWidget* parent) : QListView(parent), FModel(new TDblListModel(this)) {
    setModel(FModel);
    setItemDelegate(new TRowDelegate(this));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setResizeMode(QListView::Adjust);
    setSpacing(0);
    setFrameShape(QFrame::StyledPanel);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (OnVScroll) OnVScroll();
    });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { FChanged = true; });
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { FChanged = true; });
    // The divider's cursor follows the mouse also with no button held.
    viewport()->setMouseTracking(true);
}

int TDblListBox::GetCount() const { return FModel->Size(); }

int TDblListBox::LineIndex(int row) const { return FModel->LineIndex(row); }

bool TDblListBox::IsBlockStart(int row) const { return FModel->IsBlockStart(row); }

int TDblListBox::AddLine(bool blockStart, int lineIndex) { return FModel->Add(blockStart, lineIndex); }

void TDblListBox::Clear() {
    FModel->Clear();
    // The view would lay the rows out on a timer of its own, after the
    // next paint of the form: that paint would show the scroll bar of the
    // rows gone under everything else cleared.
    executeDelayedItemsLayout();
}

void TDblListBox::BeginUpdate() {
    if (FUpdateDepth++ == 0) viewport()->setUpdatesEnabled(false);
    FModel->BeginUpdate();
}

void TDblListBox::EndUpdate() {
    FModel->EndUpdate();
    if (FUpdateDepth > 0 && --FUpdateDepth == 0) {
        viewport()->setUpdatesEnabled(true);
        viewport()->update();
        // The new rows' scroll bar is painted with them, not a paint later.
        executeDelayedItemsLayout();
    }
}

void TDblListBox::ClearSelection() { selectionModel()->clearSelection(); }

void TDblListBox::SelectAt(int x, int y) {
    const int row = ItemAtPos(QPoint(x, y));
    LastRow = -1;
    if (row < 0) return;
    if (!Selected(row)) {
        ClearSelection();
        SetSelected(row, true);
        // Selecting a row makes it the focused one, as a click would.
        SetItemIndex(row);
    }
    LastRow = row;
    CurrentSide = x <= viewport()->width() / 2 ? 1 : 2;
}

void TDblListBox::SelectRange(int first, int last) {
    if (first > last) return;
    selectionModel()->select(QItemSelection(FModel->index(first, 0), FModel->index(last, 0)),
                             QItemSelectionModel::Select);
}

void TDblListBox::SetItemHeight(int h) {
    FItemHeight = std::max(1, h);
    doItemsLayout();
    viewport()->update();
}

int TDblListBox::TopIndex() const { return verticalScrollBar()->value(); }

void TDblListBox::SetTopIndex(int row) {
    // Rows added just now may not be laid out yet.
    if (row > verticalScrollBar()->maximum()) doItemsLayout();
    verticalScrollBar()->setValue(row);
}

int TDblListBox::ItemIndex() const {
    QModelIndex i = currentIndex();
    return i.isValid() ? i.row() : -1;
}

void TDblListBox::SetItemIndex(int row) {
    selectionModel()->setCurrentIndex(FModel->index(row, 0), QItemSelectionModel::NoUpdate);
}

bool TDblListBox::Selected(int row) const {
    return row < FModel->rowCount() && selectionModel()->isRowSelected(row, QModelIndex());
}

void TDblListBox::SetSelected(int row, bool selected) {
    selectionModel()->select(FModel->index(row, 0),
                             selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

int TDblListBox::ItemAtPos(const QPoint& p) const {
    if (p.y() < 0) return -1;
    const int row = TopIndex() + p.y() / FItemHeight;
    return row < Count() ? row : -1;
}

QRect TDblListBox::ItemRect(int row) const {
    return QRect(0, (row - TopIndex()) * FItemHeight, viewport()->width(), FItemHeight);
}

void TDblListBox::paintEvent(QPaintEvent* e) {
    if (!OnDrawItem) return;
    QPainter p(viewport());
    p.setFont(font());
    const QRect area = e->rect();
    const int count = Count();
    const int top = TopIndex();
    const int current = ItemIndex();
    const bool focused = hasFocus();
    int first = top + std::max(0, area.top()) / FItemHeight;
    int last = std::min(count - 1, top + area.bottom() / FItemHeight);
    // The last row also draws the divider through the empty area below it.
    if (count > 0 && ItemRect(count - 1).bottom() < area.bottom() && count - 1 >= top) last = count - 1;
    for (int row = std::max(first, top); row <= last; ++row) {
        TOwnerDrawState state;
        state.Selected = Selected(row);
        state.Focused = focused && row == current;
        p.save();
        try {
            OnDrawItem(p, row, ItemRect(row), state);
        } catch (...) {
            // A row that cannot be drawn stays blank; painting goes on.
        }
        p.restore();
    }
}

void TDblListBox::resizeEvent(QResizeEvent* e) {
    QListView::resizeEvent(e);
    // Both halves of every row depend on the width.
    viewport()->update();
}

void TDblListBox::keyPressEvent(QKeyEvent* e) {
    FInputModifiers = e->modifiers();
    int key = e->key();
    if (OnKeyDown) OnKeyDown(key, e->modifiers());
    if (key == 0) {
        e->accept();
        return;
    }
    FChanged = false;
    QListView::keyPressEvent(e);
    if (FChanged && OnClick) OnClick();
    const QString text = e->text();
    if (text.size() == 1 && text.at(0).unicode() < 256 && OnKeyPress) {
        char c = char(text.at(0).unicode());
        OnKeyPress(c);
    }
}

void TDblListBox::mousePressEvent(QMouseEvent* e) {
    FInputModifiers = e->modifiers();
    const QPoint p = e->position().toPoint();
    // Only the left button selects; a right click is the form's to handle.
    if (e->button() == Qt::LeftButton) {
        FChanged = false;
        QListView::mousePressEvent(e);
        if ((FChanged || ItemAtPos(p) >= 0) && OnClick) OnClick();
    } else {
        e->accept();
    }
    if (OnMouseDown) OnMouseDown(e->button(), e->buttons(), e->modifiers(), p.x(), p.y(), false);
}

void TDblListBox::mouseDoubleClickEvent(QMouseEvent* e) {
    FInputModifiers = e->modifiers();
    const QPoint p = e->position().toPoint();
    if (e->button() == Qt::LeftButton) {
        FChanged = false;
        QListView::mouseDoubleClickEvent(e);
        if (FChanged && OnClick) OnClick();
        if (OnDblClick) OnDblClick();
    } else {
        e->accept();
    }
    if (OnMouseDown) OnMouseDown(e->button(), e->buttons(), e->modifiers(), p.x(), p.y(), true);
}

void TDblListBox::mouseMoveEvent(QMouseEvent* e) {
    FInputModifiers = e->modifiers();
    FChanged = false;
    QListView::mouseMoveEvent(e);
    if (FChanged && OnClick) OnClick();
    const QPoint p = e->position().toPoint();
    if (OnMouseMove) OnMouseMove(p.x(), p.y());
}

void TDblListBox::mouseReleaseEvent(QMouseEvent* e) {
    FInputModifiers = e->modifiers();
    QListView::mouseReleaseEvent(e);
    if (OnMouseUp) OnMouseUp();
}
