#include "NameOrderedMerge.h"

#include "ResultTrees.h"

#include <QTreeWidgetItem>

#include <cstring>
#include <optional>

namespace {

constexpr int kOneSchemaOnly = 15;
constexpr int kContainsDifferences = 4;

// Reaches the node of a key under one parent: appended, or found or added.
class TNodeMaker {
public:
    TNodeMaker(const TMergeSpec& Spec, QTreeWidgetItem* Parent) : FParent(Parent) {
        if (Spec.FindOrAdd) FIndex.emplace(Parent);
    }
    QTreeWidgetItem* operator()(const std::string& Key) {
        if (FIndex) return FIndex->FindOrAdd(Key);
        QTreeWidgetItem* Node = NewNameNode(Key);
        FParent->addChild(Node);
        return Node;
    }

private:
    QTreeWidgetItem* FParent;
    std::optional<TChildIndex> FIndex;
};

void AddOneSided(const TMergeSpec& Spec, TNodeMaker& Make, const std::string& Key) {
    SetNodeImage(Make(Key), kOneSchemaOnly);
    if (Spec.MarkOneSided) {
        Spec.MarkOneSided(Spec.Parent1, Spec.Parent2);
    } else if (Spec.MarkParents) {
        SetNodeImage(Spec.Parent1, kContainsDifferences);
        SetNodeImage(Spec.Parent2, kContainsDifferences);
    }
}

}  // namespace

TChildIndex::TChildIndex(QTreeWidgetItem* Parent) : FParent(Parent) {
    for (int I = 0; I < Parent->childCount(); ++I) Learn(Parent->child(I));
}

// A child answers to its name alone, never to text read back from its
// label. The first child to answer to a name keeps it.
void TChildIndex::Learn(QTreeWidgetItem* Child) {
    if (FFewCount < FewChildren) {
        FFew[FFewCount++] = {NodeName(Child), Child};
        return;
    }
    if (FByName.empty())
        for (auto& [Name, Node] : FFew) FByName.emplace(std::move(Name), Node);
    FByName.emplace(NodeName(Child), Child);
}

QTreeWidgetItem* TChildIndex::FindOrAdd(const std::string& Name) {
    if (FByName.empty()) {
        for (size_t I = 0; I < FFewCount; ++I)
            if (FFew[I].first == Name) return FFew[I].second;
    } else if (auto It = FByName.find(Name); It != FByName.end()) {
        return It->second;
    }
    QTreeWidgetItem* Node = NewNameNode(Name);
    FParent->addChild(Node);
    Learn(Node);
    return Node;
}

bool KeyLess(const std::string& A, const std::string& B) {
    // std::string's ordering goes through char_traits<char>::compare, which
    // compares as unsigned char: exactly the byte order wanted here.
    return A < B;
}

void NameOrderedMerge(TMergeList& L1, TMergeList& L2, const TMergeSpec& Spec) {
    // Each side's details are read once per row, when the merge first stands
    // on it; a flag remembers whether the current row was already reached.
    bool Reached1 = false, Reached2 = false;
    TNodeMaker Make1(Spec, Spec.Parent1), Make2(Spec, Spec.Parent2);
    auto Reach = [](TMergeList& L, bool& Reached, const std::function<void()>& Hook) {
        if (!Reached && !L.Eof()) {
            Reached = true;
            if (Hook) Hook();
        }
    };
    for (;;) {
        Reach(L1, Reached1, Spec.OnReach1);
        Reach(L2, Reached2, Spec.OnReach2);
        if (L1.Eof() || L2.Eof()) break;
        const std::string& K1 = L1.Key();
        const std::string& K2 = L2.Key();
        if (K1 == K2) {
            QTreeWidgetItem* N1 = Make1(K1);
            QTreeWidgetItem* N2 = Make2(K2);
            SetNodeImage(N1, Spec.PairIcon);
            SetNodeImage(N2, Spec.PairIcon);
            if (Spec.PairAction) Spec.PairAction(N1, N2);
            L1.Next();
            L2.Next();
            Reached1 = Reached2 = false;
        } else if (KeyLess(K1, K2)) {
            AddOneSided(Spec, Make1, K1);
            L1.Next();
            Reached1 = false;
        } else {
            AddOneSided(Spec, Make2, K2);
            L2.Next();
            Reached2 = false;
        }
    }
    // Whatever is left in either list belongs to its own schema only.
    for (; !L1.Eof(); L1.Next(), Reached1 = false) {
        Reach(L1, Reached1, Spec.OnReach1);
        AddOneSided(Spec, Make1, L1.Key());
    }
    for (; !L2.Eof(); L2.Next(), Reached2 = false) {
        Reach(L2, Reached2, Spec.OnReach2);
        AddOneSided(Spec, Make2, L2.Key());
    }
}
