// The nodes of the two result trees: their images, their text-pair records,
// finding or adding a child, and the checksum of a whole string.
#include "ResultTrees.h"

#include "Checksum.h"
#include "charset/SystemCharset.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>


static void InitIconResources() { Q_INIT_RESOURCE(resources); }

namespace {
constexpr int ImageRole = Qt::UserRole + 1;
constexpr int DiffRole = Qt::UserRole + 2;
// The bytes of the name a node was made for, and of what its text shows.
constexpr int NameRole = Qt::UserRole + 3;
constexpr int LabelRole = Qt::UserRole + 4;

QByteArray Bytes(const std::string& S) { return QByteArray(S.data(), qsizetype(S.size())); }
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
    const QVariant V = Node->data(0, ImageRole);
    return V.isValid() ? V.toInt() : -1;
}

void SetNodeImage(QTreeWidgetItem* Node, int Index) {
    Node->setData(0, ImageRole, Index);
    const QList<QIcon>& Images = NodeImages();
    Node->setIcon(0, Index >= 0 && Index < Images.size() ? Images[Index] : QIcon());
}

TDiffRec* NodeDiff(const QTreeWidgetItem* Node) {
    return reinterpret_cast<TDiffRec*>(Node->data(0, DiffRole).value<quintptr>());
}

void SetNodeDiff(QTreeWidgetItem* Node, TDiffRec* Diff) {
    Node->setData(0, DiffRole, QVariant::fromValue(reinterpret_cast<quintptr>(Diff)));
}

int NodeLevel(const QTreeWidgetItem* Node) {
    int Level = 0;
    for (const QTreeWidgetItem* P = Node->parent(); P; P = P->parent())
        ++Level;
    return Level;
}

QString NodeText(const std::string& Name) { return charset::Decode(Name); }

QTreeWidgetItem* NewNameNode(const std::string& Name) {
    // A run makes a node per object: one copy of the bytes serves both roles.
    auto* Node = new QTreeWidgetItem;
    Node->setText(0, NodeText(Name));
    const QByteArray NameBytes = Bytes(Name);
    Node->setData(0, NameRole, NameBytes);
    Node->setData(0, LabelRole, NameBytes);
    return Node;
}

std::string NodeName(const QTreeWidgetItem* Node) {
    const QVariant V = Node->data(0, NameRole);
    return V.isValid() ? V.toByteArray().toStdString() : charset::Encode(Node->text(0));
}

std::string NodeLabel(const QTreeWidgetItem* Node) {
    const QVariant V = Node->data(0, LabelRole);
    return V.isValid() ? V.toByteArray().toStdString() : charset::Encode(Node->text(0));
}

void AppendNodeDetail(QTreeWidgetItem* Node, const std::string& Detail) {
    const std::string Label = NodeLabel(Node) + " (" + Detail + ")";
    Node->setData(0, NameRole, Bytes(NodeName(Node)));
    Node->setData(0, LabelRole, Bytes(Label));
    Node->setText(0, NodeText(Label));
}

QTreeWidgetItem* AddChild(QTreeWidget* Tree, QTreeWidgetItem* Parent, const QString& Text) {
    auto* Node = new QTreeWidgetItem(QStringList{Text});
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
