// The view of one result tree. Every row is one line high, so that the tree
// can place rows by multiplying (a large schema has hundreds of thousands of
// them); a label still shows whole on that line: its line breaks as marks,
// never cut short, the tree scrolling sideways as far as its widest row.
#pragma once

#include <QHash>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include <array>

class TResultTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TResultTreeView(QWidget* Parent = nullptr);
    ~TResultTreeView() override;

    // A full layout of the rows: they may have been shown or hidden with the
    // tree's signals blocked (expand all, the differences-only filter).
    void doItemsLayout() override;
    // Scrolls sideways only where nothing of the row would be in view, and
    // then to the row's start. The base class goes back to the left edge
    // whenever the column is wider than the view, which, as wide as the
    // widest row, it often is: every key would undo the user's scrolling.
    void scrollTo(const QModelIndex& Index, ScrollHint Hint = EnsureVisible) override;

protected:
    void updateGeometries() override;
    void changeEvent(QEvent* Event) override;

private:
    // Measuring every row shown (a few hundred thousand once a large schema
    // is expanded) would cost as much as laying them out. Each row gets an
    // upper bound of its width instead, cheap to take from its label's bytes,
    // as it enters the tree or its label changes; the tree keeps the highest
    // over all its rows, shown or not. Only when that could reach past the
    // view are the rows shown walked, and only those that could are measured.
    int RowBound(const QTreeWidgetItem* Node, int Level);
    int TextBound(const QTreeWidgetItem* Node);
    qreal Advance(QChar C);
    void BoundRows(QTreeWidgetItem* Node, int Level);  // Node and all below it
    void RowsInserted(const QModelIndex& Parent, int First, int Last);
    void RowsGoing(const QModelIndex& Parent, int First, int Last);
    void LabelsChanged(const QModelIndex& TopLeft, const QModelIndex& BottomRight);
    void ForgetMetrics();
    void ForgetMaxBound();
    void LearnMetrics();
    // The right edge of the widest row shown, from the tree's left edge; 0
    // where no row reaches past Floor.
    int WidestRowPast(int Floor);

    // The font's advance of each printable ASCII character, of the other
    // characters met so far, and what a row with an image measures beside
    // its text (the image, the gap, the text's margins).
    bool FMetricsKnown = false;
    std::array<qreal, 0x7F - 0x20> FAsciiAdvance{};
    QHash<char16_t, qreal> FAdvance;
    qreal FEm = 0;
    int FRowExtra = 0;
    int FIndentation = 0;

    // The highest row bound over all rows, and its row (unknown after that
    // row left the tree: then found again when next needed).
    bool FMaxKnown = true;
    int FMaxBound = 0;
    const QTreeWidgetItem* FMaxNode = nullptr;

    // The rows shown or their labels changed since the widest was taken;
    // FWidestRow holds for views at least FFloor wide.
    bool FRowsChanged = true;
    int FWidestRow = 0;
    int FFloor = 0;

    // The scroll bars are being placed from within the view's own layout.
    bool FPlacingBars = false;
};
