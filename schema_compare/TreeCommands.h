// The differences-only filter of a result tree, in bulk: its time is in
// proportion to the tree, whatever its expansion.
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
