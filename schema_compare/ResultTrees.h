// Shared pieces of the schema comparison: the record that carries a differing
// text pair, the node helpers of the two result trees, and the checksum of a
// whole string.
#pragma once

#include <QIcon>
#include <QList>
#include <QString>

#include <cstdint>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;

// The two texts of one object pair whose texts differ (8-bit, as read).
// The main window's DiffList owns every record; tree nodes only point at one.
struct TDiffRec {
    std::string Schema1Text;
    std::string Schema2Text;
};

// Number of node states, and so of images in the tree image list.
constexpr int NodeImageCount = 17;

// The 16 x 16 node images, index = node state.
const QList<QIcon>& NodeImages();

// Image index of a node (its comparison state); -1 for none.
int NodeImage(const QTreeWidgetItem* Node);
// Sets the image and the selected image of a node together.
void SetNodeImage(QTreeWidgetItem* Node, int Index);

// The TDiffRec a node points at, or nullptr.
TDiffRec* NodeDiff(const QTreeWidgetItem* Node);
void SetNodeDiff(QTreeWidgetItem* Node, TDiffRec* Diff);

// Depth of a node: 0 for a top-level node.
int NodeLevel(const QTreeWidgetItem* Node);

// Dictionary names are 8-bit bytes; node texts show them one byte per
// character so that comparing texts stays a byte comparison.
QString NodeText(const std::string& Name);
std::string NodeName(const QString& Text);

// Appends a new last child (or top-level node when Parent is null) with Text.
QTreeWidgetItem* AddChild(QTreeWidget* Tree, QTreeWidgetItem* Parent, const QString& Text);

// The first child of Parent whose text is Name, or Name followed by " (" and
// the detail the program appended itself; otherwise a new last child with the
// text Name. A longer name that merely starts with Name is no match (an index
// column CODE must not be found as CODE2). The new child's image is left to
// the caller.
QTreeWidgetItem* FindOrAddChild(const QString& Name, QTreeWidgetItem* Parent);

// Checksum of all bytes of S with the seed 0; 0 for an empty string.
uint32_t StringCRC(const std::string& S);

