// The tree commands in bulk. Each change of a tree's rows makes its model
// walk all of its persistent indexes, and the tree keeps one for every
// expanded node: removing objects one by one from an expanded tree of a
// large schema took hours. The filter takes the expansion marks off at once,
// then a kind node's objects leave the tree in one removal and those that
// stay come back in one insertion.
#include "TreeCommands.h"

#include "ResultTrees.h"

#include <QAbstractItemModel>
#include <QList>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <utility>
#include <vector>

bool IsEqualObjectImage(int Index) {
    switch (Index) {
        case 1: case 2: case 8: case 10: case 11: case 12: case 16: return true;
        default: return false;
    }
}

namespace {

// Node, at Index of Tree's model, and the nodes below it that the tree shows
// expanded: the filter takes the marks off, these get theirs back. Reached
// by index rather than by node, which looks its row up among its siblings,
// thousands of them below a kind node.
void CollectExpanded(const QTreeView* Tree, const QModelIndex& Index, QTreeWidgetItem* Node,
                     std::vector<QTreeWidgetItem*>& Out) {
    if (Tree->isExpanded(Index)) Out.push_back(Node);
    for (int I = 0; I < Node->childCount(); ++I)
        CollectExpanded(Tree, Index.model()->index(I, 0, Index), Node->child(I), Out);
}

// Marks as expanded every node below Parent that has children.
void ExpandBelow(QTreeView* Tree, const QAbstractItemModel* Model, const QModelIndex& Parent) {
    for (int Row = 0, Rows = Model->rowCount(Parent); Row < Rows; ++Row) {
        const QModelIndex Child = Model->index(Row, 0, Parent);
        if (!Model->hasChildren(Child)) continue;
        Tree->expand(Child);
        ExpandBelow(Tree, Model, Child);
    }
}

// The object (level 2) that Node is or lies below; null above that level.
QTreeWidgetItem* ObjectOf(QTreeWidgetItem* Node, const QTreeWidgetItem* Root) {
    for (QTreeWidgetItem* N = Node; N && N->parent(); N = N->parent())
        if (N->parent()->parent() == Root) return N;
    return nullptr;
}

}  // namespace

void RemoveEqualObjects(QTreeWidget* Tree, QTreeWidgetItem* Root) {
    QTreeWidgetItem* const Current = Tree->currentItem();
    QTreeWidgetItem* const CurrentObject = Current ? ObjectOf(Current, Root) : nullptr;
    // The current node goes with its object; when it is the object itself,
    // the tree moves its current row as it does for any removed row: to the
    // next sibling that stays, else to the last one before it, else to the
    // kind node.
    const bool CurrentGoes = CurrentObject && IsEqualObjectImage(NodeImage(CurrentObject));
    const bool CurrentMoves = CurrentGoes && Current == CurrentObject;
    QTreeWidgetItem* Successor = CurrentMoves ? CurrentObject->parent() : nullptr;

    // Each kind node's objects that stay, in their order, for the kind nodes
    // that lose some; every node that stays and is expanded.
    std::vector<std::pair<QTreeWidgetItem*, QList<QTreeWidgetItem*>>> Cuts;
    std::vector<QTreeWidgetItem*> Removed, Expanded;
    const QAbstractItemModel* Model = Tree->model();
    for (int T = 0; T < Tree->topLevelItemCount(); ++T)
        if (QTreeWidgetItem* Top = Tree->topLevelItem(T); Top != Root)
            CollectExpanded(Tree, Model->index(T, 0), Top, Expanded);
    const QModelIndex RootIndex = Tree->indexFromItem(Root);
    if (Tree->isExpanded(RootIndex)) Expanded.push_back(Root);
    for (int K = 0; K < Root->childCount(); ++K) {
        QTreeWidgetItem* Kind = Root->child(K);
        const QModelIndex KindIndex = Model->index(K, 0, RootIndex);
        if (Tree->isExpanded(KindIndex)) Expanded.push_back(Kind);
        const bool HoldsCurrent = CurrentMoves && Kind == CurrentObject->parent();
        bool PastCurrent = false, FoundAfter = false;
        const size_t RemovedBefore = Removed.size();
        QList<QTreeWidgetItem*> Kept;
        for (int I = 0; I < Kind->childCount(); ++I) {
            QTreeWidgetItem* Object = Kind->child(I);
            if (IsEqualObjectImage(NodeImage(Object))) {
                Removed.push_back(Object);
                PastCurrent = PastCurrent || Object == CurrentObject;
                continue;
            }
            if (HoldsCurrent && !FoundAfter) {
                Successor = Object;
                FoundAfter = PastCurrent;
            }
            Kept.append(Object);
            CollectExpanded(Tree, Model->index(I, 0, KindIndex), Object, Expanded);
        }
        if (Removed.size() > RemovedBefore) Cuts.emplace_back(Kind, std::move(Kept));
    }
    if (Removed.empty()) return;

    const QList<QTreeWidgetItem*> Selected = Tree->selectedItems();
    const int Top = Tree->verticalScrollBar()->value(), Left = Tree->horizontalScrollBar()->value();
    {
        // Without a current row the tree has nothing to move while the
        // objects are out; what it does meanwhile is no change of the user's,
        // and must not scroll it.
        const QSignalBlocker Quiet(Tree);
        const bool AutoScroll = Tree->hasAutoScroll();
        Tree->setAutoScroll(false);
        Tree->setCurrentItem(nullptr, 0, QItemSelectionModel::Clear);
        // The expansion marks go all at once, rather than each one being
        // checked at every removal; the nodes that stay get theirs back.
        Tree->collapseAll();
        for (auto& [Kind, Kept] : Cuts) {
            Kind->takeChildren();
            Kind->addChildren(Kept);
        }
        for (QTreeWidgetItem* Node : Expanded) Node->setExpanded(true);
        if (Current && !CurrentGoes) Tree->setCurrentItem(Current, 0, QItemSelectionModel::NoUpdate);
        for (QTreeWidgetItem* Node : Selected)
            if (Node->treeWidget() == Tree) Node->setSelected(true);
        Tree->setAutoScroll(AutoScroll);
        // Where the removals leave the rows that were in view, as when the
        // objects went one by one.
        Tree->doItemsLayout();
        Tree->verticalScrollBar()->setValue(Top);
        Tree->horizontalScrollBar()->setValue(Left);
    }
    qDeleteAll(Removed);
    if (CurrentMoves) Tree->setCurrentItem(Successor);
}

void ExpandAllBranches(QTreeWidget* Tree) {
    const QSignalBlocker Quiet(Tree);
    const QAbstractItemModel* Model = Tree->model();
    // Expanding a shown node lays its rows out there and then, each one moving
    // all the rows after it: node by node, that is quadratic. Expanded this
    // way, a top-level node leaves the layout for later, so every other node
    // is only marked, and the tree is laid out once, from the top.
    for (int Row = 0, Rows = Model->rowCount(); Row < Rows; ++Row)
        if (const QModelIndex Top = Model->index(Row, 0); Model->hasChildren(Top)) Tree->expandRecursively(Top, 0);
    ExpandBelow(Tree, Model, QModelIndex());
    Tree->doItemsLayout();
}
