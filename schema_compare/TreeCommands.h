// The two commands on finished result trees, in bulk: the differences-only
// filter and expanding every node. Both cost time in proportion to the
// tree, whatever its expansion.
#pragma once

class QTreeWidget;
class QTreeWidgetItem;

// Images of the objects that the filter removes: present in both schemas
// without any difference.
bool IsEqualObjectImage(int Index);

// Removes from Tree every object (a child of a kind node below Root, the
// tree's top-level node) whose image is an equal object's, with everything
// below it. Everything else stays as it was: the order, which nodes are
// expanded, the current and the selected node, the scroll position, and the
// tree's signals stay quiet about it. A current object that goes is followed
// as the tree follows a removed current row: the next sibling that stays
// becomes current and selected, else the last one before it that stays,
// else the kind node; the tree reports that change and scrolls to it. A
// current node below a removed object leaves the tree without a current
// node, unreported.
void RemoveEqualObjects(QTreeWidget* Tree, QTreeWidgetItem* Root);

// Expands every node of Tree that has children, quietly (no expansion
// signals). A node without children stays as it is: the tree's own
// expandAll marks those too, each mark an index that the tree's model then
// keeps up to date through every later change.
void ExpandAllBranches(QTreeWidget* Tree);
