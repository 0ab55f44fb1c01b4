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

// Dictionary names and texts are bytes; a node shows them decoded in the
// system's character set.
QString NodeText(const std::string& Name);

// A label as a tree shows it, on its one line: every line break becomes a
// mark of its kind (CR LF U+21B5, a lone CR U+2190, a lone LF U+2193, VT
// U+21D3, FF U+00A7, NEL U+2199, U+2028 U+00AC, U+2029 U+00B6), so that
// two texts that part only after a break, or only in the kind of a break,
// still look apart. The report prints rows so.
QString LabelOnOneLine(const QString& Text);
// The whole text of a label as a tool tip: each line on a line of its own,
// ended by the mark of its break as the row shows it, every blank kept,
// nothing read as markup.
QString LabelToolTip(const QString& Text);

// A node for the dictionary name Name: its text shows the name, and it keeps
// the name's bytes, by which it is found again whatever the text shows (a
// name whose bytes are not valid in the character set shows replacement
// characters, yet matches byte for byte).
QTreeWidgetItem* NewNameNode(const std::string& Name);
// The name a node stands for, as bytes: the name it was made for, without the
// detail the program appended to its text; for a node made from a text alone
// (a root, a kind node), that text in the system's character set.
std::string NodeName(const QTreeWidgetItem* Node);
// What the node's text shows, as bytes: its name and the detail appended.
std::string NodeLabel(const QTreeWidgetItem* Node);
// The bytes a named node's text shows, without a copy; null for a node made
// from a text alone.
const std::string* NamedNodeLabel(const QTreeWidgetItem* Node);
// Appends " (", Detail and ")" to the node's text; its name stays.
void AppendNodeDetail(QTreeWidgetItem* Node, const std::string& Detail);

// Appends a new last child (or top-level node when Parent is null) with Text.
QTreeWidgetItem* AddChild(QTreeWidget* Tree, QTreeWidgetItem* Parent, const QString& Text);

// The first child of Parent whose name (NodeName) is Name, byte for byte,
// whatever detail the program appended to its text; otherwise a new last
// child for Name. Neither a longer name that merely starts with Name (CODE2
// for CODE) nor one that goes on with " (" (a quoted "AMOUNT (USD)" for
// AMOUNT) is a match. The new child's image is left to the caller.
QTreeWidgetItem* FindOrAddChild(const std::string& Name, QTreeWidgetItem* Parent);

// Checksum of all bytes of S with the seed 0; 0 for an empty string.
uint32_t StringCRC(const std::string& S);

