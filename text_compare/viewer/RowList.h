// The viewer's row list: owner-drawn rows of one fixed height, extended
// selection, one item per result line of a comparison.
#pragma once

#include <QAbstractListModel>
#include <QListView>

#include <functional>
#include <vector>

class QPainter;

// What a row is drawn in.
struct TOwnerDrawState {
    bool Selected = false;
    bool Focused = false;
};

class TDblListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    int Add(bool blockStart, int lineIndex);
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    // Every row added, also those of an update still running.
    int Size() const { return int(FLineIndex.size()); }
    // A row outside the list is an error (std::out_of_range), as with any
    // list index.
    int LineIndex(int row) const { return FLineIndex.at(size_t(row)); }
    bool IsBlockStart(int row) const { return FBlockStart.at(size_t(row)); }

private:
    std::vector<int> FLineIndex;
    std::vector<bool> FBlockStart;
    void Announce();
    int FUpdating = 0;
    int FAnnounced = 0;
};

class TDblListBox : public QListView {
    Q_OBJECT
public:
    explicit TDblListBox(QWidget* parent = nullptr);

    int GetCount() const;
    int Count() const { return GetCount(); }
    int LineIndex(int row) const;
    bool IsBlockStart(int row) const;
    int AddLine(bool blockStart, int lineIndex);
    void Clear();
    void BeginUpdate();
    void EndUpdate();
    void ClearSelection();
    void SelectAt(int x, int y);
    // Adds rows first to last to the selection.
    void SelectRange(int first, int last);

    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int h);
    int TopIndex() const;
    void SetTopIndex(int row);
    // The focused row, -1 when none.
    int ItemIndex() const;
    void SetItemIndex(int row);
    bool Selected(int row) const;
    void SetSelected(int row, bool selected);
    // The row at a point of the client area, -1 below the last row.
    int ItemAtPos(const QPoint& p) const;
    QRect ItemRect(int row) const;
    // The modifier keys held when the list's latest key or mouse input
    // happened: the keyboard's state as of the input being handled.
    Qt::KeyboardModifiers InputModifiers() const { return FInputModifiers; }

    // Paints one row; the form supplies it. Rect spans the whole client width.
    std::function<void(QPainter& p, int index, const QRect& rect, TOwnerDrawState state)> OnDrawItem;
    std::function<void()> OnVScroll;
    // After every change of the selection or the focused row made by a
    // mouse click or a key.
    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    // Key is set to 0 by a handler that consumes it: the list does not act on it.
    std::function<void(int& key, Qt::KeyboardModifiers shift)> OnKeyDown;
    // The character a key produced (none for keys without one).
    std::function<void(char& key)> OnKeyPress;
    // Client coordinates; buttons are those held, the pressed one included;
    // dbl marks the press of a double click.
    std::function<void(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, int x, int y,
                       bool dbl)>
        OnMouseDown;
    std::function<void(int x, int y)> OnMouseMove;
    std::function<void()> OnMouseUp;

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TDblListModel* FModel;
    int FItemHeight = 16;
    int FUpdateDepth = 0;
    // The selection or the focused row changed since it was last cleared.
    bool FChanged = false;
    Qt::KeyboardModifiers FInputModifiers = Qt::NoModifier;
};
