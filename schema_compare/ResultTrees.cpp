// The nodes of the two result trees: their images, their text-pair records,
// finding or adding a child, and the checksum of a whole string.
#include "ResultTrees.h"

#include "Checksum.h"
#include "NodePool.h"
#include "charset/SystemCharset.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <memory>

static void InitIconResources() { Q_INIT_RESOURCE(resources); }

namespace {
// Roles that carry a node's state on a node the trees did not make (tests and
// callers may hand in a plain QTreeWidgetItem).
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int DiffRole = Qt::UserRole + 2;
// The bytes of the name a node was made for, and of what its text shows.
constexpr int NameRole = Qt::UserRole + 3;
constexpr int LabelRole = Qt::UserRole + 4;

QByteArray Bytes(const std::string& S) { return QByteArray(S.data(), qsizetype(S.size())); }

// A node of the result trees. A comparison run makes one per object, column,
// key and index on each side, and the next run deletes them all again, so the
// state is kept in plain members rather than as item data: the image as its
// index (the view asks for the icon when it paints), and a named node's text
// as the bytes it shows, decoded when asked for.
class TResultNode final : public QTreeWidgetItem {
public:
    static constexpr int NodeType = QTreeWidgetItem::UserType + 1;

    // Nodes come from a pool of their own (see NodePool.h); the class is
    // final, so every request is for one node.
    static void* operator new(size_t) { return Pool().Allocate(); }
    static void operator delete(void* P) { Pool().Release(P); }

    explicit TResultNode(const QString& Text) : QTreeWidgetItem(QStringList{Text}, NodeType) {}
    explicit TResultNode(std::string Name) : QTreeWidgetItem(NodeType), Name(std::move(Name)), HasName(true) {}

    // The base class deletes the children one after the other, each first
    // read from memory that a whole run has passed over since: they are asked
    // for all at once here, so that their reads overlap instead of waiting
    // one for the other.
    ~TResultNode() override {
        for (int I = 0, N = childCount(); I < N; ++I) __builtin_prefetch(child(I), 1);
    }

    QVariant data(int Column, int Role) const override {
        if (Column == 0) {
            if (HasName && (Role == Qt::DisplayRole || Role == Qt::EditRole))
                return NodeText(Label());
            if (Role == Qt::DecorationRole && Image >= 0 && Image < NodeImageCount) return NodeImages()[Image];
            // A label may be wider than the tree, or hold lines that its one
            // row shows run together: the whole text is a tool tip away.
            if (Role == Qt::ToolTipRole) {
                const QVariant Set = QTreeWidgetItem::data(Column, Role);
                return Set.isValid() ? Set : QVariant(LabelToolTip(data(Column, Qt::DisplayRole).toString()));
            }
        }
        return QTreeWidgetItem::data(Column, Role);
    }

    void setData(int Column, int Role, const QVariant& Value) override {
        if (Column == 0 && HasName && (Role == Qt::DisplayRole || Role == Qt::EditRole)) {
            SetLabel(charset::Encode(Value.toString()));
            emitDataChanged();
            return;
        }
        if (Column == 0 && Role == Qt::DecorationRole) Image = -1;  // an icon set from outside wins
        QTreeWidgetItem::setData(Column, Role, Value);
    }

    // Tells a view showing the node that its text or image changed.
    void Changed() { emitDataChanged(); }

    const std::string& Label() const { return Detailed ? *Detailed : Name; }
    void SetLabel(std::string Label) { Detailed = std::make_unique<std::string>(std::move(Label)); }

    // Few nodes ever show more than their name: the longer text is kept
    // apart, so that the many others stay small.
    TDiffRec* Diff = nullptr;
    std::string Name;                    // a named node's name
    std::unique_ptr<std::string> Detailed;  // what its text shows, when more than the name
    int Image = -1;
    bool HasName = false;

private:
    // Never destroyed: a tree may still go while static objects are.
    static TNodePool& Pool() {
        static TNodePool* const Nodes = new TNodePool(sizeof(TResultNode));
        return *Nodes;
    }
};

TResultNode* AsResultNode(QTreeWidgetItem* Node) {
    return Node && Node->type() == TResultNode::NodeType ? static_cast<TResultNode*>(Node) : nullptr;
}
const TResultNode* AsResultNode(const QTreeWidgetItem* Node) {
    return Node && Node->type() == TResultNode::NodeType ? static_cast<const TResultNode*>(Node) : nullptr;
}
}  // namespace

const QList<QIcon>& NodeImages() {
    static const QList<QIcon> Images = [] {
        InitIconResources();
        QList<QIcon> L;
        for (int I = 0; I < NodeImageCount; ++I)
            L.append(QIcon(QStringLiteral(":/icons/node%1.png").arg(I, 2, 10, QLatin1Char('0'))));
        return L;
    }();
    return Images;
}

int NodeImage(const QTreeWidgetItem* Node) {
    if (const TResultNode* R = AsResultNode(Node)) return R->Image;
    const QVariant V = Node->data(0, ImageRole);
    return V.isValid() ? V.toInt() : -1;
}

void SetNodeImage(QTreeWidgetItem* Node, int Index) {
    if (TResultNode* R = AsResultNode(Node)) {
        if (R->Image == Index) return;
        R->Image = Index;
        R->Changed();  // repaints only when the node is in a view
        return;
    }
    Node->setData(0, ImageRole, Index);
    const QList<QIcon>& Images = NodeImages();
    Node->setIcon(0, Index >= 0 && Index < Images.size() ? Images[Index] : QIcon());
}

TDiffRec* NodeDiff(const QTreeWidgetItem* Node) {
    if (const TResultNode* R = AsResultNode(Node)) return R->Diff;
    return reinterpret_cast<TDiffRec*>(Node->data(0, DiffRole).value<quintptr>());
}

void SetNodeDiff(QTreeWidgetItem* Node, TDiffRec* Diff) {
    if (TResultNode* R = AsResultNode(Node)) {
        R->Diff = Diff;
        return;
    }
    Node->setData(0, DiffRole, QVariant::fromValue(reinterpret_cast<quintptr>(Diff)));
}

int NodeLevel(const QTreeWidgetItem* Node) {
    int Level = 0;
    for (const QTreeWidgetItem* P = Node->parent(); P; P = P->parent())
        ++Level;
    return Level;
}

QString NodeText(const std::string& Name) { return charset::Decode(Name); }

namespace {
// The mark of each of Unicode's mandatory breaks, a text layout starting a
// new line at any of them; CR LF is one break with a mark of its own. Each
// kind has its own mark, so that labels that differ only in their kind of
// break still look apart, and each mark is drawn by the common desktop fonts
// (the pictures of the control characters are not). CR LF keeps the return
// arrow that stood for every break before; a lone CR goes back to the left
// and a lone LF down, as a typewriter's carriage and paper do.
QStringView BreakMark(const QString& Text, qsizetype I) {
    switch (Text[I].unicode()) {
        case u'\r': return I + 1 < Text.size() && Text[I + 1] == u'\n' ? u"\u21B5" : u"\u2190";
        case u'\n': return u"\u2193";
        case u'\v': return u"\u21D3";
        case u'\f': return u"\u00A7";
        case 0x0085: return u"\u2199";
        case 0x2028: return u"\u00AC";
        case 0x2029: return u"\u00B6";
        default: return {};
    }
}

// Text with every line break as its mark, followed by After.
QString MarkLineBreaks(const QString& Text, QStringView After) {
    qsizetype I = 0;
    const qsizetype N = Text.size();
    while (I < N && BreakMark(Text, I).isEmpty()) ++I;
    if (I == N) return Text;  // nearly every label
    QString Out;
    Out.reserve(N + 8);
    Out.append(QStringView(Text).first(I));
    for (; I < N; ++I) {
        const QStringView Mark = BreakMark(Text, I);
        if (Mark.isEmpty()) {
            Out.append(Text[I]);
            continue;
        }
        Out.append(Mark);
        Out.append(After);
        if (Text[I] == u'\r' && I + 1 < N && Text[I + 1] == u'\n') ++I;
    }
    return Out;
}
}  // namespace

QString LabelOnOneLine(const QString& Text) { return MarkLineBreaks(Text, {}); }

QString LabelToolTip(const QString& Text) {
    // Marked up, so that a text such as "A<B" is not taken for markup itself;
    // pre-wrap keeps runs of blanks and the lines, yet wraps a long line.
    // Each line ends in the mark of its break, as the row shows it.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + MarkLineBreaks(Text, u"\n").toHtmlEscaped() +
           QStringLiteral("</p>");
}

QTreeWidgetItem* NewNameNode(const std::string& Name) { return new TResultNode(Name); }

std::string NodeName(const QTreeWidgetItem* Node) {
    if (const TResultNode* R = AsResultNode(Node); R && R->HasName) return R->Name;
    const QVariant V = Node->data(0, NameRole);
    return V.isValid() ? V.toByteArray().toStdString() : charset::Encode(Node->text(0));
}

const std::string* NamedNodeLabel(const QTreeWidgetItem* Node) {
    const TResultNode* R = AsResultNode(Node);
    return R && R->HasName ? &R->Label() : nullptr;
}

std::string NodeLabel(const QTreeWidgetItem* Node) {
    if (const TResultNode* R = AsResultNode(Node); R && R->HasName) return R->Label();
    const QVariant V = Node->data(0, LabelRole);
    return V.isValid() ? V.toByteArray().toStdString() : charset::Encode(Node->text(0));
}

void AppendNodeDetail(QTreeWidgetItem* Node, const std::string& Detail) {
    const std::string Label = NodeLabel(Node) + " (" + Detail + ")";
    if (TResultNode* R = AsResultNode(Node)) {
        if (!R->HasName) {
            R->Name = NodeName(Node);
            R->HasName = true;
        }
        R->SetLabel(Label);
        R->Changed();
        return;
    }
    Node->setData(0, NameRole, Bytes(NodeName(Node)));
    Node->setData(0, LabelRole, Bytes(Label));
    Node->setText(0, NodeText(Label));
}

QTreeWidgetItem* AddChild(QTreeWidget* Tree, QTreeWidgetItem* Parent, const QString& Text) {
    auto* Node = new TResultNode(Text);
    if (Parent)
        Parent->addChild(Node);
    else
        Tree->addTopLevelItem(Node);
    return Node;
}

QTreeWidgetItem* FindOrAddChild(const std::string& Name, QTreeWidgetItem* Parent) {
    for (int I = 0; I < Parent->childCount(); ++I) {
        QTreeWidgetItem* Child = Parent->child(I);
        if (NodeName(Child) == Name)
            return Child;
    }
    QTreeWidgetItem* Node = NewNameNode(Name);
    Parent->addChild(Node);
    return Node;
}

uint32_t StringCRC(const std::string& S) { return UpdateCRC32(0, S.data(), S.size()); }
