// Selection sync between the two result trees and the hand-off of a
// differing text pair to the docked viewer.
#pragma once

#include <string>

class QIODevice;
class QTreeWidgetItem;

// A text as the viewer reads it: every line (split at CR LF, a lone CR or a
// lone LF; a break at the very end adds no line) followed by CR LF, in a new
// readable in-memory stream owned by the caller.
QIODevice* MakeTextStream(const std::string& Text);

// Mirrors the selection of Node into the tree whose first top-level node is
// OtherRoot (may be null), and shows Node's two texts in the viewer when its
// object carries a TDiffRec. A node's counterpart has the same name, byte for
// byte (NodeName): a column matches whatever type the other tree appended to
// it, and never another column whose name merely begins the same way.
void SyncTreesAndShowDiff(QTreeWidgetItem* OtherRoot, QTreeWidgetItem* Node);
