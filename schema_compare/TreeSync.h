// Selection sync between the two result trees and the hand-off of a
// differing text pair to the docked viewer.
#pragma once

#include <QString>

#include <string>

class QIODevice;
class QTreeWidgetItem;

// A text as the viewer reads it: every line (split at CR LF, a lone CR or a
// lone LF; a break at the very end adds no line) followed by CR LF, in a new
// readable in-memory stream owned by the caller.
QIODevice* MakeTextStream(const std::string& Text);

// How many leading characters a level-3 node is matched by in the other tree:
// the 1-based position of its first " (" (the blank takes part), or 40 when
// it has none.
int SubItemMatchLength(const QString& Text);

// Mirrors the selection of Node into the tree whose first top-level node is
// OtherRoot (may be null), and shows Node's two texts in the viewer when its
// object carries a TDiffRec.
void SyncTreesAndShowDiff(QTreeWidgetItem* OtherRoot, QTreeWidgetItem* Node);
