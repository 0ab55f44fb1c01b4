// The name-ordered merge: the one algorithm by which every comparer turns the
// two name-ordered dictionary lists of the two schemas into the two trees.
#pragma once

#include "OracleAccess.h"

#include <array>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class QTreeWidgetItem;

// One side's list as the merge walks it: forwards, once.
class TMergeList {
public:
    virtual ~TMergeList() = default;
    virtual bool Eof() = 0;
    // The current row's key, valid until the list moves on. The merge asks
    // for it once per step, so a row is asked about as often as the other
    // list moves while it waits.
    virtual const std::string& Key() = 0;
    virtual void Next() = 0;
};

// An executed query, keyed by one column.
class TQueryMergeList : public TMergeList {
public:
    TQueryMergeList(ora::TOracleQuery& Q, std::string KeyField) : FQ(Q), FKey(std::move(KeyField)) {}
    bool Eof() override { return FQ.Eof(); }
    const std::string& Key() override {
        // Read once per row, the key column looked up by name once: every
        // row has the same columns.
        if (!FHaveValue) {
            if (FIndex < 0) FIndex = FQ.FieldIndex(FKey);
            FValue = FIndex < 0 ? FQ.Field(FKey) : FQ.Field(FIndex);
            FHaveValue = true;
        }
        return FValue;
    }
    void Next() override {
        FHaveValue = false;
        FQ.Next();
    }

private:
    ora::TOracleQuery& FQ;
    std::string FKey;
    int FIndex = -1;
    std::string FValue;  // the current row's key, when FHaveValue
    bool FHaveValue = false;
};

// An open data set from its current row on, keyed by one column.
class TDataSetMergeList : public TMergeList {
public:
    TDataSetMergeList(ora::TOracleDataSet& D, std::string KeyField) : FD(D), FKey(std::move(KeyField)) {}
    bool Eof() override { return FD.Eof(); }
    const std::string& Key() override {
        // As for a query: the key column is looked up by name once. The
        // data set holds its rows, so the key is read in place.
        if (FIndex < 0) FIndex = FD.FieldIndex(FKey);
        if (FIndex >= 0) return FD.FieldValue(FIndex);
        FValue = FD.FieldByName(FKey);  // fails as a missing field does
        return FValue;
    }
    void Next() override { FD.Next(); }

private:
    ora::TOracleDataSet& FD;
    std::string FKey;
    int FIndex = -1;
    std::string FValue;
};

// A list of keys held in memory.
class TVectorMergeList : public TMergeList {
public:
    explicit TVectorMergeList(const std::vector<std::string>& Keys) : FKeys(Keys) {}
    bool Eof() override { return FPos >= FKeys.size(); }
    const std::string& Key() override { return FKeys[FPos]; }
    void Next() override { ++FPos; }
    size_t Position() const { return FPos; }

private:
    const std::vector<std::string>& FKeys;
    size_t FPos = 0;
};

// FindOrAddChild for many names under one parent without scanning the
// children for each name: the same node as FindOrAddChild would return, in
// constant time per name. Only nodes added through it (or present when it is
// made) are known to it.
class TChildIndex {
public:
    explicit TChildIndex(QTreeWidgetItem* Parent);
    QTreeWidgetItem* FindOrAdd(const std::string& Name);

private:
    void Learn(QTreeWidgetItem* Child);
    QTreeWidgetItem* FParent;
    // Most parents reached this way get a handful of children (the columns
    // of an index, the indexes of a table): those are looked through in
    // place, and only a parent with more gets a hash table.
    static constexpr size_t FewChildren = 8;
    std::array<std::pair<std::string, QTreeWidgetItem*>, FewChildren> FFew;
    size_t FFewCount = 0;
    std::unordered_map<std::string, QTreeWidgetItem*> FByName;
};

// The parameters a comparer fills in.
struct TMergeSpec {
    QTreeWidgetItem* Parent1 = nullptr;  // parent in tree 1
    QTreeWidgetItem* Parent2 = nullptr;  // parent in tree 2
    bool FindOrAdd = false;              // reach nodes through FindOrAddChild instead of appending
    int PairIcon = 2;                    // icon of a key present in both lists
    // Detail comparison of a pair; runs after both nodes carry the pair icon.
    std::function<void(QTreeWidgetItem* Node1, QTreeWidgetItem* Node2)> PairAction;
    // A one-sided key marks the enclosing pair: icon 4 on both parents.
    bool MarkParents = false;
    // Replaces the icon-4 marking where a comparer marks in a way of its own.
    std::function<void(QTreeWidgetItem* Parent1, QTreeWidgetItem* Parent2)> MarkOneSided;
    // Called once for every row of list 1 (or 2) when the merge first reaches
    // it, before its key is compared; comparers read row details here.
    std::function<void()> OnReach1;
    std::function<void()> OnReach2;
};

// Keys compare as 8-bit strings, byte by byte (unsigned), a prefix before the
// longer key; nothing is folded or trimmed.
bool KeyLess(const std::string& A, const std::string& B);

// Merges L1 (schema 1) and L2 (schema 2), both ascending by key, into the two
// trees: a key in both lists gets a node in each tree with the pair icon and
// the pair action; a key in one list only gets a node with icon 15 in its own
// tree only.
void NameOrderedMerge(TMergeList& L1, TMergeList& L2, const TMergeSpec& Spec);
