// The name-ordered merge every comparer uses.
#include "NameOrderedMerge.h"
#include "ResultTrees.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// "NAME:icon" of every child of Node, in order, separated by blanks.
std::string Children(QTreeWidgetItem* Node) {
    std::string Out;
    for (int I = 0; I < Node->childCount(); ++I) {
        if (!Out.empty()) Out += ' ';
        Out += NodeLabel(Node->child(I)) + ":" + std::to_string(NodeImage(Node->child(I)));
    }
    return Out;
}

struct Trees {
    QTreeWidget T1, T2;
    QTreeWidgetItem* P1 = new QTreeWidgetItem(&T1, QStringList{"Tables"});
    QTreeWidgetItem* P2 = new QTreeWidgetItem(&T2, QStringList{"Tables"});
    Trees() {
        SetNodeImage(P1, 1);
        SetNodeImage(P2, 1);
    }
};

}  // namespace

TEST(NameOrderedMerge, PlacesEveryKeyInItsOwnTree) {
    struct Case {
        std::vector<std::string> L1, L2;
        const char* Tree1;
        const char* Tree2;
        int Pairs;
    } Cases[] = {
        {{}, {}, "", "", 0},
        {{"A", "B"}, {}, "A:15 B:15", "", 0},
        {{}, {"A", "B"}, "", "A:15 B:15", 0},
        {{"A", "B", "C"}, {"B"}, "A:15 B:2 C:15", "B:2", 1},
        {{"C"}, {"A", "B", "C"}, "C:2", "A:15 B:15 C:2", 1},
        {{"A", "C", "E"}, {"B", "C", "D"}, "A:15 C:2 E:15", "B:15 C:2 D:15", 1},
        {{"A", "B"}, {"A", "B"}, "A:2 B:2", "A:2 B:2", 2},
        // Names that differ only in case are different keys ('B' < 'a').
        {{"ABC"}, {"abc"}, "ABC:15", "abc:15", 0},
        // Byte order: 'Z' (0x5A) sorts before '_' (0x5F); a prefix sorts first.
        {{"AZ", "A_B"}, {"AZ", "A_B"}, "AZ:2 A_B:2", "AZ:2 A_B:2", 2},
        {{"EMP", "EMP_AUDIT"}, {"EMP_AUDIT"}, "EMP:15 EMP_AUDIT:2", "EMP_AUDIT:2", 1},
        // Bytes above 0x7F sort after ASCII.
        {{"A", "\xC4"}, {"\xC4"}, "A:15 \xC4:2", "\xC4:2", 1},
    };
    for (const Case& C : Cases) {
        Trees T;
        TVectorMergeList L1(C.L1), L2(C.L2);
        int Pairs = 0;
        TMergeSpec Spec;
        Spec.Parent1 = T.P1;
        Spec.Parent2 = T.P2;
        Spec.PairIcon = 2;
        Spec.PairAction = [&](QTreeWidgetItem* N1, QTreeWidgetItem* N2) {
            EXPECT_EQ(N1->text(0), N2->text(0));
            EXPECT_EQ(NodeImage(N1), 2);  // the pair icon is set before the action runs
            ++Pairs;
        };
        NameOrderedMerge(L1, L2, Spec);
        EXPECT_EQ(Children(T.P1), C.Tree1);
        EXPECT_EQ(Children(T.P2), C.Tree2);
        EXPECT_EQ(Pairs, C.Pairs);
        EXPECT_EQ(NodeImage(T.P1), 1);  // no marking asked for
    }
}

TEST(NameOrderedMerge, MarksTheEnclosingPairForOneSidedKeys) {
    struct Case {
        std::vector<std::string> L1, L2;
        int ParentIcon;
    } Cases[] = {
        {{"A"}, {"A"}, 1},
        {{"A", "B"}, {"A"}, 4},   // left over at the end of list 1
        {{"A"}, {"A", "B"}, 4},   // left over at the end of list 2
        {{"B"}, {"A", "B"}, 4},   // one-sided before a pair
    };
    for (const Case& C : Cases) {
        Trees T;
        TVectorMergeList L1(C.L1), L2(C.L2);
        TMergeSpec Spec;
        Spec.Parent1 = T.P1;
        Spec.Parent2 = T.P2;
        Spec.MarkParents = true;
        NameOrderedMerge(L1, L2, Spec);
        EXPECT_EQ(NodeImage(T.P1), C.ParentIcon);
        EXPECT_EQ(NodeImage(T.P2), C.ParentIcon);
    }
}

TEST(NameOrderedMerge, ReachesEveryRowOnceBeforeComparingIt) {
    std::vector<std::string> K1{"A", "C", "D"}, K2{"B", "C", "E", "F"};
    Trees T;
    TVectorMergeList L1(K1), L2(K2);
    std::string Seen;
    TMergeSpec Spec;
    Spec.Parent1 = T.P1;
    Spec.Parent2 = T.P2;
    Spec.OnReach1 = [&] { Seen += "1" + L1.Key() + " "; };
    Spec.OnReach2 = [&] { Seen += "2" + L2.Key() + " "; };
    NameOrderedMerge(L1, L2, Spec);
    EXPECT_EQ(Seen, "1A 2B 1C 2C 1D 2E 2F ");
}

TEST(NameOrderedMerge, FindOrAddReusesNodesWithADetail) {
    Trees T;
    QTreeWidgetItem* Existing = NewNameNode("CODE");
    T.P1->addChild(Existing);
    AppendNodeDetail(Existing, "VARCHAR2, 4");
    SetNodeImage(Existing, 13);
    std::vector<std::string> K1{"CODE", "CODE2"}, K2{"CODE2"};
    TVectorMergeList L1(K1), L2(K2);
    TMergeSpec Spec;
    Spec.Parent1 = T.P1;
    Spec.Parent2 = T.P2;
    Spec.FindOrAdd = true;
    NameOrderedMerge(L1, L2, Spec);
    EXPECT_EQ(Children(T.P1), "CODE (VARCHAR2, 4):15 CODE2:2");
}

// The index must answer exactly as FindOrAddChild does, for every name.
TEST(NameOrderedMerge, ChildIndexAgreesWithFindOrAddChild) {
    // Names, and the detail the program appended to some of them.
    const std::pair<std::string, std::string> Existing[] = {
        {"CODE2", ""}, {"CODE", "VARCHAR2, 4"}, {"A (x)", "y"}, {"x IN ('A')", ""}, {"CODE", ""}, {"B (", ""},
        {"AMOUNT (USD)", ""}};
    const std::string Names[] = {"CODE", "CODE2", "COD",  "A",      "A (x)",        "x IN",   "x",
                                 "B",    "B (",   "NEW",  "NEW",    "AMOUNT (USD)", "AMOUNT", "",
                                 "CODE", "x"};  // again, once the parent has many children
    QTreeWidget T1, T2;
    auto* P1 = new QTreeWidgetItem(&T1, QStringList{"P"});
    auto* P2 = new QTreeWidgetItem(&T2, QStringList{"P"});
    for (const auto& [Name, Detail] : Existing)
        for (QTreeWidgetItem* P : {P1, P2}) {
            P->addChild(NewNameNode(Name));
            if (!Detail.empty()) AppendNodeDetail(P->child(P->childCount() - 1), Detail);
        }
    TChildIndex Index(P2);
    for (const std::string& N : Names) {
        QTreeWidgetItem* A = FindOrAddChild(N, P1);
        QTreeWidgetItem* B = Index.FindOrAdd(N);
        EXPECT_EQ(P1->indexOfChild(A), P2->indexOfChild(B)) << N;
        EXPECT_EQ(P1->childCount(), P2->childCount()) << N;
    }
}
