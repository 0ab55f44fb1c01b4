// The comparison run of the main window and its comparers: one per object
// kind, each reading both schemas' dictionaries and merging the two
// name-ordered lists into the two trees.
#include "MainWindow.h"

#include "Checksum.h"
#include "ComparedText.h"
#include "NameOrderedMerge.h"
#include "ResultTrees.h"
#include "ui/UiServices.h"
#include "ui/BusyState.h"
#include "ui/EventPacer.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

namespace {

// Node states (indexes into the tree image list).
enum : int {
    icTable = 1,
    icEqual = 2,
    icTextDiffers = 3,
    icContainsDiffs = 4,
    icIndex = 5,
    icColConstraints = 7,
    icFunction = 8,
    icKey = 9,
    icView = 10,
    icPackage = 11,
    icProcedure = 12,
    icDetailsDiffer = 13,
    icOneSchemaOnly = 15,
    icTrigger = 16,
};

ui::TEventPacer& Pacer() {
    static ui::TEventPacer P;
    return P;
}

void Drain() { Pacer().Drain(); }

// Within a kind, the run passes here once per table, trigger, key or index:
// thousands of times a second on a large schema. Handling the window's events
// at display rate keeps it as responsive and the status line as current as
// handling them at every pass, at a fraction of the cost.
void KeepResponsive() {
    if (Pacer().Due()) Drain();
}

// Runs one dictionary query under its own error trap: the user sees the
// query's fixed text, never the database's own message.
template <class F>
bool Trap(QWidget* Parent, const char* FailText, F&& Open) {
    try {
        Open();
        return true;
    } catch (const std::exception&) {
        ui::ShowError(Parent, QString::fromLatin1(FailText));
        return false;
    }
}

// Gives both list queries the same SQL text and bind values and executes
// them, schema 1 first; false when one failed (its message has been shown).
bool ExecuteBoth(QWidget* Parent, ora::TOracleQuery& Q1, ora::TOracleQuery& Q2, const char* Sql,
                 const ora::TBindList& Binds, const char* Fail1, const char* Fail2) {
    for (ora::TOracleQuery* Q : {&Q1, &Q2}) {
        Q->DeleteVariables();
        Q->SQL = Sql;
        for (const auto& [Name, Value] : Binds) Q->SetVariable(Name, Value);
    }
    return Trap(Parent, Fail1, [&] { Q1.Execute(); }) && Trap(Parent, Fail2, [&] { Q2.Execute(); });
}

// The same for the two detail data sets, which are closed first.
bool OpenBoth(QWidget* Parent, ora::TOracleDataSet& D1, ora::TOracleDataSet& D2, const char* Sql,
              const ora::TBindList& Binds, const char* Fail1, const char* Fail2) {
    for (ora::TOracleDataSet* D : {&D1, &D2}) {
        D->Close();
        D->SQL = Sql;
        for (const auto& [Name, Value] : Binds) D->SetVariable(Name, Value);
    }
    return Trap(Parent, Fail1, [&] { D1.Open(); }) && Trap(Parent, Fail2, [&] { D2.Open(); });
}

// Holds off repainting of both trees while a merge adds nodes: tree 2 first,
// then tree 1, released in the same order however the merge ends. While the
// trees do not repaint, the two nodes being filled are also out of their
// trees: a node added below them then costs the tree's view nothing. They
// go back to their places, with all that was added, before the trees paint.
class TUpdateBlock {
public:
    TUpdateBlock(QTreeWidget* T2, QTreeWidget* T1, QTreeWidgetItem* Filled2, QTreeWidgetItem* Filled1)
        : FT2(T2), FT1(T1) {
        FT2->setUpdatesEnabled(false);
        FT1->setUpdatesEnabled(false);
        FOut[0] = TakeOut(Filled2);
        FOut[1] = TakeOut(Filled1);
    }
    ~TUpdateBlock() {
        for (const TOut& Out : FOut)
            if (Out.Parent) Out.Parent->insertChild(Out.Index, Out.Node);
        FT2->setUpdatesEnabled(true);
        FT1->setUpdatesEnabled(true);
    }

private:
    struct TOut {
        QTreeWidgetItem* Node = nullptr;
        QTreeWidgetItem* Parent = nullptr;
        int Index = -1;
    };
    static TOut TakeOut(QTreeWidgetItem* Node) {
        TOut Out;
        if (!Node || !Node->parent()) return Out;
        Out.Node = Node;
        Out.Parent = Node->parent();
        Out.Index = Out.Parent->indexOfChild(Node);
        Out.Parent->takeChild(Out.Index);
        return Out;
    }
    QTreeWidget* FT2;
    QTreeWidget* FT1;
    TOut FOut[2];
};

// A name written as a quoted string literal for a data-set filter.
std::string Quoted(const std::string& Name) {
    std::string Out = "'";
    for (char C : Name) {
        if (C == '\'') Out += '\'';
        Out += C;
    }
    return Out + "'";
}

void FilterOn(ora::TOracleDataSet& D, const std::string& Column, const std::string& Value) {
    D.SetFiltered(false);
    D.SetFilter(Column + " = " + Quoted(Value));
    D.SetFiltered(true);
    D.First();
}

long long AsInteger(const std::string& S) { return std::strtoll(S.c_str(), nullptr, 10); }

std::string UpperAscii(std::string S) {
    for (char& C : S)
        if (C >= 'a' && C <= 'z') C = char(C - 'a' + 'A');
    return S;
}

std::string RemoveAll(const std::string& S, char Drop) {
    std::string Out;
    Out.reserve(S.size());
    for (char C : S)
        if (C != Drop) Out += C;
    return Out;
}

// One left-to-right pass: a pair that only forms once another is deleted stays.
std::string RemoveCrLfPairs(const std::string& S) {
    std::string Out;
    Out.reserve(S.size());
    for (size_t I = 0; I < S.size(); ++I) {
        if (S[I] == '\r' && I + 1 < S.size() && S[I + 1] == '\n') {
            ++I;
            continue;
        }
        Out += S[I];
    }
    return Out;
}

QString Text(const std::string& S) { return NodeText(S); }

// Whether both data sets hold as many rows and every row the same Column
// value, byte for byte. Leaves both data sets past their last row.
bool SameLines(ora::TOracleDataSet& D1, ora::TOracleDataSet& D2, const char* Column) {
    const int C1 = D1.FieldIndex(Column), C2 = D2.FieldIndex(Column);
    if (C1 < 0 || C2 < 0 || D1.RecordCount() != D2.RecordCount()) return false;
    for (D1.First(), D2.First(); !D1.Eof(); D1.Next(), D2.Next())
        if (D1.FieldValue(C1) != D2.FieldValue(C2)) return false;
    return true;
}

}  // namespace

// Stored source is equal when it differs only in ASCII letter case and in
// blanks, tabs and line breaks.
std::string NormaliseSource(const std::string& Source) {
    std::string Out;
    Out.reserve(Source.size());
    for (char C : Source) {
        if (C == ' ' || C == '\r' || C == '\n' || C == '\t') continue;
        Out += (C >= 'a' && C <= 'z') ? char(C - 'a' + 'A') : C;
    }
    return Out;
}

namespace {

constexpr bool DroppedFromSource(char C) { return C == ' ' || C == '\r' || C == '\n' || C == '\t'; }
constexpr char SourceUpper(char C) { return (C >= 'a' && C <= 'z') ? char(C - 'a' + 'A') : C; }

// What normalising makes of each byte, as tables: the walk over a text then
// takes no branch per byte, where blanks and line ends come at random.
struct TNormalTables {
    unsigned char Out[256];   // the byte upper-cased
    unsigned char Keep[256];  // 1, or 0 for a byte that is dropped
};
constexpr TNormalTables MakeNormalTables() {
    TNormalTables T{};
    for (int C = 0; C < 256; ++C) {
        T.Out[C] = static_cast<unsigned char>(SourceUpper(char(C)));
        T.Keep[C] = DroppedFromSource(char(C)) ? 0 : 1;
    }
    return T;
}
constexpr TNormalTables NormalTables = MakeNormalTables();

// Continues Crc over the normalised form of Count bytes from P.
uint32_t UpdateNormalisedCRC(uint32_t Crc, const char* P, size_t Count) {
    constexpr size_t BlockSize = 4096;
    unsigned char Block[BlockSize];
    size_t N = 0;
    for (size_t I = 0; I < Count; ++I) {
        const auto C = static_cast<unsigned char>(P[I]);
        Block[N] = NormalTables.Out[C];
        N += NormalTables.Keep[C];
        if (N == BlockSize) {
            Crc = UpdateCRC32(Crc, Block, N);
            N = 0;
        }
    }
    return UpdateCRC32(Crc, Block, N);
}

// How many bytes A and B have in common from their start, eight at a time.
size_t CommonPrefix(const std::string& A, const std::string& B) {
    const size_t End = std::min(A.size(), B.size());
    size_t K = 0;
    for (uint64_t X, Y; K + 8 <= End; K += 8) {
        std::memcpy(&X, A.data() + K, 8);
        std::memcpy(&Y, B.data() + K, 8);
        if (X != Y) break;
    }
    while (K < End && A[K] == B[K]) ++K;
    return K;
}

}  // namespace

bool SameNormalisedSource(const std::string& A, const std::string& B) {
    if (A == B) return true;  // most stored sources are the same byte for byte
    // Copies that differ mostly share a long start, which normalises alike:
    // the comparison begins where the bytes part, and that start is summed
    // once for both.
    const size_t Common = CommonPrefix(A, B);
    size_t I = Common, J = Common;
    for (;;) {
        while (I < A.size() && DroppedFromSource(A[I])) ++I;
        while (J < B.size() && DroppedFromSource(B[J])) ++J;
        if (I == A.size() || J == B.size() || SourceUpper(A[I]) != SourceUpper(B[J])) break;
        ++I;
        ++J;
    }
    if (I == A.size() && J == B.size()) return true;
    // Different texts still count as equal when their checksums are.
    const uint32_t Start = UpdateNormalisedCRC(0, A.data(), Common);
    return UpdateNormalisedCRC(Start, A.data() + Common, A.size() - Common) ==
           UpdateNormalisedCRC(Start, B.data() + Common, B.size() - Common);
}

// Trigger bodies lose their blanks and their CR LF pairs, then are upper-cased;
// tabs and lone line-break characters still count.
std::string NormaliseTriggerBody(const std::string& Body) {
    return UpperAscii(RemoveCrLfPairs(RemoveAll(Body, ' ')));
}

std::string KeyDetailsText(const TKeyDetails& K, bool Foreign) {
    std::string T = "Table Name:          " + K.TableName + "\n\n";
    T += "Column Name:         " + K.Columns + "\n";
    T += "Status:              " + K.Status + "\n";
    if (Foreign) {
        T += "Ref Constraint Name: " + K.RefConstraint + "\n";
        T += "Delete Rule:         " + K.DeleteRule + "\n";
    }
    return T;
}

// ---- the run ---------------------------------------------------------------------

void TfmMain::btnCompareClick() {
    if (ui::IsBusy()) return;
    if (!FRootNode1 || !FRootNode2) {
        // A side with no tree (never logged on, or its last log-on failed or
        // was cancelled) has nothing to compare. Leaving a busy state enables
        // Compare whatever the trees hold, so the press must say why it cannot
        // run rather than do nothing.
        if (!FRootNode1)
            ui::ShowError(this, QStringLiteral("First schema is not connected to Oracle\n\nPlease log on to Oracle."));
        if (!FRootNode2)
            ui::ShowError(this, QStringLiteral("Second schema is not connected to Oracle\n\nPlease log on to Oracle."));
        (FRootNode2 ? btnLogOn1 : btnLogOn2)->setFocus();
        return;
    }
    SetStatusText(QStringLiteral("Opening Schemas..."));
    int FailedSide = 0;
    auto Cleanup = [&] {
        FBusy = false;
        SetStatusText(QStringLiteral("Complete"));
        SetBusy(false);
        if (FailedSide == 1) btnLogOn1->setFocus();
        if (FailedSide == 2) btnLogOn2->setFocus();
    };
    try {
        FBusy = true;
        SetBusy(true);
        CollapseMemo(4);  // a height this low is never remembered either way
        // Each kind node goes with its whole subtree in one removal: taking the
        // children first would walk every node once more only to unlink it.
        for (QTreeWidgetItem* Root : {FRootNode1, FRootNode2})
            while (Root->childCount() > 0) delete Root->child(Root->childCount() - 1);
        FKindNode1 = FKindNode2 = nullptr;

        if (!OracleSession1.Connected()) {
            ui::ShowError(this, QStringLiteral("First schema is not connected to Oracle\n\nPlease log on to Oracle."));
            FailedSide = 1;
        }
        if (!OracleSession2.Connected()) {
            ui::ShowError(this, QStringLiteral("Second schema is not connected to Oracle\n\nPlease log on to Oracle."));
            FailedSide = 2;
        }
        Drain();
        if (FailedSide == 0) {
            struct TKind {
                QCheckBox* Box;
                const char* Text;
                int Icon;
                std::function<void()> Run;
            };
            const TKind Kinds[] = {
                {cbxTables, "Tables", icTable, [this] { CompareTables(); }},
                {cbxViews, "Views", icView, [this] { CompareViews(); }},
                {cbxProcedures, "Procedures", icProcedure, [this] { CompareProcs("PROCEDURE"); }},
                {cbxFunctions, "Functions", icFunction, [this] { CompareProcs("FUNCTION"); }},
                {cbxPackages, "Packages", icPackage, [this] { CompareProcs("PACKAGE"); }},
                {cbxPackageBodies, "Package Bodies", icPackage, [this] { CompareProcs("PACKAGE BODY"); }},
                {cbxTriggers, "Triggers", icTrigger, [this] { CompareTriggers(); }},
                {cbxPriKeys, "Primary Keys", icKey, [this] { CompareConstraints("P", FKindNode1, FKindNode2); }},
                {cbxForKeys, "Foreign Keys", icKey, [this] { CompareConstraints("R", FKindNode1, FKindNode2); }},
                {cbxColConstraints, "Column Constraints", icColConstraints,
                 [this] { CompareColConstraints(FKindNode1, FKindNode2); }},
                {cbxIndexes, "Indexes", icIndex, [this] { CompareIndexes(FKindNode1, FKindNode2); }},
            };
            for (const TKind& K : Kinds) {
                if (K.Box->isChecked()) {
                    FKindNode1 = AddChild(TreeView1, FRootNode1, QString::fromLatin1(K.Text));
                    FKindNode2 = AddChild(TreeView2, FRootNode2, QString::fromLatin1(K.Text));
                    SetNodeImage(FKindNode1, K.Icon);
                    SetNodeImage(FKindNode2, K.Icon);
                    K.Run();
                    ResetDataSets();
                }
                Drain();
            }
            Drain();
        }
    } catch (const std::exception& E) {
        // An error no comparer expects (a fetch failing mid-way, say) ends the
        // run; the trees keep what was added so far.
        Cleanup();
        ui::ShowException(this, E);
        return;
    } catch (...) {
        Cleanup();  // the busy state must end whatever was thrown
        throw;
    }
    Cleanup();
}

void TfmMain::ResetDataSets() {
    QCol1.Close();
    QCol2.Close();
    QCol1.SQL.clear();
    QCol2.SQL.clear();
    QCol1.ClearVariables();
    QCol2.ClearVariables();
    QCol1.SetFilter("");
    QCol2.SetFilter("");
    QCol1.SetFiltered(false);
    QCol2.SetFiltered(false);
}

// ---- tables, views and columns -------------------------------------------------------

void TfmMain::CompareTables() {
    CompareTablesOrViews("SELECT TABLE_NAME FROM USER_TABLES ORDER BY TABLE_NAME",
                         "Unable to open Schema 1\r\n(Error: 1936)", "Unable to open Schema 2\r\n(Error: 1943)",
                         "Comparing Schema1 Tables to Schema2.", "TABLE_NAME", icTable);
}

void TfmMain::CompareViews() {
    CompareTablesOrViews("SELECT VIEW_NAME, TEXT FROM USER_VIEWS ORDER BY VIEW_NAME",
                         "Unable to open Schema 1 Views\r\n(Error: 2183)",
                         "Unable to open Schema 2 Views\r\n(Error: 2190)", "Comparing Views: Schema1 to Schema2.",
                         "VIEW_NAME", icView);
}

void TfmMain::CompareTablesOrViews(const char* Sql, const char* Fail1, const char* Fail2, const char* Status,
                                   const char* Key, int PairIcon) {
    if (!ExecuteBoth(this, Q1, Q2, Sql, {}, Fail1, Fail2)) return;
    SetStatusText(QString::fromLatin1(Status));
    TUpdateBlock Block(TreeView2, TreeView1, FKindNode2, FKindNode1);
    TQueryMergeList L1(Q1, Key), L2(Q2, Key);
    TMergeSpec Spec;
    Spec.Parent1 = FKindNode1;
    Spec.Parent2 = FKindNode2;
    Spec.PairIcon = PairIcon;
    Spec.PairAction = [this](QTreeWidgetItem* N1, QTreeWidgetItem* N2) {
        if (cbxColumns->isChecked()) CompareColumns(N1, N2);
    };
    NameOrderedMerge(L1, L2, Spec);
}

void TfmMain::CompareColumns(QTreeWidgetItem* TableNode1, QTreeWidgetItem* TableNode2) {
    const std::string Name = NodeName(TableNode1);
    if (!OpenBoth(this, QCol1, QCol2,
                  "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH FROM USER_TAB_COLUMNS "
                  "WHERE TABLE_NAME = :TABNAME ORDER BY COLUMN_NAME",
                  {{"TABNAME", Name}}, "Unable to open \r\nColumn Metadata for Schema 1\r\n(Error: 1380)",
                  "Unable to open \r\nColumn Metadata for Schema 2\r\n(Error: 1388)"))
        return;
    SetStatusText(QStringLiteral("Comparing Schema 1 Columns to Schema2 Columns - Table: ") + Text(Name));
    KeepResponsive();
    QCol1.First();
    TDataSetMergeList L1(QCol1, "COLUMN_NAME"), L2(QCol2, "COLUMN_NAME");
    TMergeSpec Spec;
    Spec.Parent1 = TableNode1;
    Spec.Parent2 = TableNode2;
    Spec.PairIcon = icEqual;
    Spec.MarkParents = true;
    // Every column pair passes here: its fields are read in place.
    const int TypeField1 = QCol1.FieldIndex("DATA_TYPE"), TypeField2 = QCol2.FieldIndex("DATA_TYPE");
    const int LengthField1 = QCol1.FieldIndex("DATA_LENGTH"), LengthField2 = QCol2.FieldIndex("DATA_LENGTH");
    Spec.PairAction = [&](QTreeWidgetItem* C1, QTreeWidgetItem* C2) {
        const std::string& Type1 = QCol1.FieldValue(TypeField1);
        const std::string& Type2 = QCol2.FieldValue(TypeField2);
        const long long Len1 = AsInteger(QCol1.FieldValue(LengthField1));
        const long long Len2 = AsInteger(QCol2.FieldValue(LengthField2));
        if (Type1 == Type2 && Len1 == Len2) return;
        SetNodeImage(C1, icDetailsDiffer);
        SetNodeImage(C2, icDetailsDiffer);
        SetNodeImage(TableNode1, icContainsDiffs);
        SetNodeImage(TableNode2, icContainsDiffs);
        AppendNodeDetail(C1, Type1 + ", " + std::to_string(Len1));
        AppendNodeDetail(C2, Type2 + ", " + std::to_string(Len2));
    };
    NameOrderedMerge(L1, L2, Spec);
}

// ---- stored source and triggers ---------------------------------------------------------

void TfmMain::CompareProcs(const std::string& ObjType) {
    const int KindIcon = ObjType == "PROCEDURE" ? icProcedure : ObjType == "FUNCTION" ? icFunction : icPackage;
    if (!ExecuteBoth(this, Q1, Q2, "SELECT DISTINCT NAME FROM USER_SOURCE WHERE TYPE = :PTYPE ORDER BY NAME",
                     {{"PTYPE", ObjType}}, "Unable to open Schema 1 Procs\r\n(Error: 2133)",
                     "Unable to open Schema 2 Procs\r\n(Error: 2151)"))
        return;
    SetStatusText("Comparing " + Text(ObjType) + "s: Schema1 to Schema2.");
    KeepResponsive();
    TUpdateBlock Block(TreeView2, TreeView1, FKindNode2, FKindNode1);
    TQueryMergeList L1(Q1, "NAME"), L2(Q2, "NAME");
    TMergeSpec Spec;
    Spec.Parent1 = FKindNode1;
    Spec.Parent2 = FKindNode2;
    Spec.PairIcon = KindIcon;
    Spec.PairAction = [&](QTreeWidgetItem* N1, QTreeWidgetItem* N2) {
        CompareSource(ObjType, NodeName(N1), N1, N2);
    };
    NameOrderedMerge(L1, L2, Spec);
}

void TfmMain::CompareSource(const std::string& ObjType, const std::string& Name, QTreeWidgetItem* Node1,
                            QTreeWidgetItem* Node2) {
    // The extra row sorts first with an empty text, so every source text
    // begins with one line feed.
    if (!OpenBoth(this, QCol1, QCol2,
                  "SELECT NAME, TYPE, LINE, TEXT, 0 LINES FROM USER_SOURCE "
                  "WHERE TYPE = :OBJTYPE AND NAME = :OBJNAME "
                  "UNION SELECT :OBJNAME, 'LINE COUNT', 0, '', MAX(LINE) FROM USER_SOURCE "
                  "WHERE TYPE = :OBJTYPE AND NAME = :OBJNAME ORDER BY LINE",
                  {{"OBJTYPE", ObjType}, {"OBJNAME", Name}},
                  "Unable to open \r\nSource Metadata for Schema 1\r\n(Error: 1567)",
                  "Unable to open \r\nSource Metadata for Schema 2\r\n(Error: 1575)"))
        return;
    // Most stored sources are the same in both schemas line for line: their
    // texts are then equal byte for byte, and neither is put together.
    if (SameLines(QCol1, QCol2, "TEXT")) return;
    auto Read = [](ora::TOracleDataSet& D) {
        std::string Text;
        const int Column = D.FieldIndex("TEXT");
        if (Column >= 0) {
            size_t Size = 0;
            for (D.First(); !D.Eof(); D.Next()) Size += D.FieldValue(Column).size() + 1;
            Text.reserve(Size);
        }
        for (D.First(); !D.Eof(); D.Next()) {
            if (Column < 0)
                Text += D.FieldByName("TEXT");  // fails as a missing field does
            else
                Text += D.FieldValue(Column);
            Text += '\n';
        }
        return Text;
    };
    std::string Text1 = Read(QCol1), Text2 = Read(QCol2);
    if (SameNormalisedSource(Text1, Text2)) return;
    MarkTextPair(Node1, Node2, icTextDiffers, std::move(Text1), std::move(Text2));
}

void TfmMain::MarkTextPair(QTreeWidgetItem* Node1, QTreeWidgetItem* Node2, int Icon, std::string Text1,
                           std::string Text2) {
    SetNodeImage(Node1, Icon);
    SetNodeImage(Node2, Icon);
    DiffList.push_back(std::make_unique<TDiffRec>(TDiffRec{std::move(Text1), std::move(Text2)}));
    SetNodeDiff(Node1, DiffList.back().get());
    SetNodeDiff(Node2, DiffList.back().get());
}

void TfmMain::CompareTriggers() {
    if (!ExecuteBoth(this, Q1, Q2,
                     "SELECT TRIGGER_NAME, TRIGGER_TYPE, TABLE_NAME, TRIGGER_BODY FROM USER_TRIGGERS "
                     "ORDER BY TRIGGER_NAME",
                     {}, "Unable to open Schema 1 Triggers\r\n(Error: 1250)",
                     "Unable to open Schema 2 Triggers\r\n(Error: 1257)"))
        return;
    SetStatusText(QStringLiteral("Comparing Triggers: Schema1 to Schema2."));
    KeepResponsive();
    TUpdateBlock Block(TreeView2, TreeView1, FKindNode2, FKindNode1);
    TQueryMergeList L1(Q1, "TRIGGER_NAME"), L2(Q2, "TRIGGER_NAME");
    TMergeSpec Spec;
    Spec.Parent1 = FKindNode1;
    Spec.Parent2 = FKindNode2;
    Spec.PairIcon = icTrigger;
    Spec.PairAction = [&](QTreeWidgetItem* N1, QTreeWidgetItem* N2) {
        CompareTriggerBody(NodeName(N1), N1, N2);
    };
    NameOrderedMerge(L1, L2, Spec);
}

void TfmMain::CompareTriggerBody(const std::string& Name, QTreeWidgetItem* Node1, QTreeWidgetItem* Node2) {
    if (!OpenBoth(this, QCol1, QCol2, "SELECT TRIGGER_BODY FROM USER_TRIGGERS WHERE TRIGGER_NAME = :TRIGNAME",
                  {{"TRIGNAME", Name}}, "Unable to open \r\nSource Metadata for Schema 1\r\n(Error: 1651)",
                  "Unable to open \r\nSource Metadata for Schema 2\r\n(Error: 1658)"))
        return;
    std::string Body1 = QCol1.FieldByName("TRIGGER_BODY");
    std::string Body2 = QCol2.FieldByName("TRIGGER_BODY");
    SetStatusText(QStringLiteral("Comparing Schema 1 Triggers to Schema2 "));
    KeepResponsive();
    // Bodies the same byte for byte normalise alike: most do, and need no checksum.
    if (Body1 == Body2 || StringCRC(NormaliseTriggerBody(Body1)) == StringCRC(NormaliseTriggerBody(Body2))) return;
    MarkTextPair(Node1, Node2, icTextDiffers, std::move(Body1), std::move(Body2));
}

// ---- primary and foreign keys ------------------------------------------------------------

void TfmMain::CompareConstraints(const std::string& ConsType, QTreeWidgetItem* KindNode1,
                                 QTreeWidgetItem* KindNode2) {
    if (!ExecuteBoth(this, Q1, Q2,
                     "SELECT CONSTRAINT_NAME, TABLE_NAME, R_CONSTRAINT_NAME, DELETE_RULE, STATUS FROM "
                     "SYS.USER_CONSTRAINTS  WHERE CONSTRAINT_TYPE = :OBJTYPE ORDER BY CONSTRAINT_NAME",
                     {{"OBJTYPE", ConsType}}, "Unable to open \r\nConstraint Metadata for Schema 1\r\n(Error: 700)",
                     "Unable to open \r\nConstraint Metadata for Schema 2\r\n(Error: 709)"))
        return;
    if (!OpenBoth(this, QCol1, QCol2,
                  "SELECT CONSTRAINT_NAME, COLUMN_NAME FROM SYS.USER_CONS_COLUMNS  ORDER BY POSITION", {},
                  "Unable to open \r\nConstraint Metadata for Schema\r\n(Error: 728)",
                  "Unable to open \r\nConstraint Metadata for Schema\r\n(Error: 736)"))
        return;
    SetStatusText(QStringLiteral("Comparing Constraints"));
    KeepResponsive();

    TKeyDetails Key1, Key2;
    auto ReadDetails = [](ora::TOracleQuery& Q, ora::TOracleDataSet& Cols) {
        TKeyDetails K;
        K.Name = Q.Field("CONSTRAINT_NAME");
        K.TableName = Q.Field("TABLE_NAME");
        K.RefConstraint = Q.Field("R_CONSTRAINT_NAME");
        K.DeleteRule = Q.Field("DELETE_RULE");
        K.Status = Q.Field("STATUS");
        FilterOn(Cols, "CONSTRAINT_NAME", K.Name);
        for (; !Cols.Eof(); Cols.Next()) {
            if (!K.Columns.empty()) K.Columns += ", ";
            K.Columns += Cols.FieldByName("COLUMN_NAME");
        }
        return K;
    };
    TQueryMergeList L1(Q1, "CONSTRAINT_NAME"), L2(Q2, "CONSTRAINT_NAME");
    TMergeSpec Spec;
    Spec.Parent1 = KindNode1;
    Spec.Parent2 = KindNode2;
    Spec.PairIcon = icEqual;
    Spec.OnReach1 = [&] {
        Key1 = ReadDetails(Q1, QCol1);
        SetStatusText(QStringLiteral("Comparing Schema 1 Constraints to Schema2 ") + Text(Key1.Name));
        KeepResponsive();
    };
    Spec.OnReach2 = [&] { Key2 = ReadDetails(Q2, QCol2); };
    Spec.PairAction = [&](QTreeWidgetItem* N1, QTreeWidgetItem* N2) {
        if (Key1.TableName == Key2.TableName && Key1.Columns == Key2.Columns &&
            Key1.RefConstraint == Key2.RefConstraint && Key1.DeleteRule == Key2.DeleteRule &&
            Key1.Status == Key2.Status)
            return;
        const bool Foreign = ConsType == "R";
        MarkTextPair(N1, N2, icDetailsDiffer, KeyDetailsText(Key1, Foreign), KeyDetailsText(Key2, Foreign));
    };
    NameOrderedMerge(L1, L2, Spec);
}

// ---- check constraints ----------------------------------------------------------------------

void TfmMain::CompareColConstraints(QTreeWidgetItem* KindNode1, QTreeWidgetItem* KindNode2) {
    if (!ExecuteBoth(this, Q1, Q2,
                     "SELECT DISTINCT TABLE_NAME FROM SYS.USER_CONSTRAINTS  WHERE CONSTRAINT_TYPE = 'C'ORDER BY "
                     "TABLE_NAME",
                     {}, "Unable to open \r\nConstraint Column Metadata for Schema 1\r\n(Error: 949)",
                     "Unable to open \r\nConstraint Column Metadata for Schema 2\r\n(Error: 957)"))
        return;
    if (!OpenBoth(this, QCol1, QCol2, "SELECT * FROM SYS.USER_CONSTRAINTS  WHERE CONSTRAINT_TYPE = 'C'", {},
                  "Unable to open \r\nConstraint Column Metadata for Schema 1A\r\n(Error: 943)",
                  "Unable to open \r\nConstraint Column Metadata for Schema 2A\r\n(Error: 951)"))
        return;
    SetStatusText(QStringLiteral("Beginning Column Constraint Compare... "));
    KeepResponsive();
    TQueryMergeList L1(Q1, "TABLE_NAME"), L2(Q2, "TABLE_NAME");
    TMergeSpec Spec;
    Spec.Parent1 = KindNode1;
    Spec.Parent2 = KindNode2;
    Spec.FindOrAdd = true;
    Spec.PairIcon = icEqual;
    Spec.PairAction = [this](QTreeWidgetItem* T1, QTreeWidgetItem* T2) { CompareTableColConstraints(T1, T2); };
    NameOrderedMerge(L1, L2, Spec);
}

void TfmMain::CompareTableColConstraints(QTreeWidgetItem* TableNode1, QTreeWidgetItem* TableNode2) {
    SetStatusText(QStringLiteral("Comparing Column Constraints"));
    KeepResponsive();
    FilterOn(QCol1, "TABLE_NAME", NodeName(TableNode1));
    FilterOn(QCol2, "TABLE_NAME", NodeName(TableNode2));
    struct TCondition {
        std::string Condition, Status;
    };
    // Each side's conditions in byte order of their text; the merge walks
    // them in that same order and matches identical texts only.
    auto Read = [](ora::TOracleDataSet& D) {
        std::vector<TCondition> List;
        for (D.First(); !D.Eof(); D.Next())
            List.push_back({D.FieldByName("SEARCH_CONDITION"), D.FieldByName("STATUS")});
        std::stable_sort(List.begin(), List.end(),
                         [](const TCondition& A, const TCondition& B) { return KeyLess(A.Condition, B.Condition); });
        return List;
    };
    const std::vector<TCondition> C1 = Read(QCol1), C2 = Read(QCol2);
    std::vector<std::string> K1, K2;
    for (auto& C : C1) K1.push_back(C.Condition);
    for (auto& C : C2) K2.push_back(C.Condition);
    TVectorMergeList L1(K1), L2(K2);
    TMergeSpec Spec;
    Spec.Parent1 = TableNode1;
    Spec.Parent2 = TableNode2;
    Spec.FindOrAdd = true;
    Spec.PairIcon = icEqual;
    // A condition on one side only is a difference of the table as much as a
    // status difference is, so the differences-only filter keeps its table.
    Spec.MarkParents = true;
    Spec.PairAction = [&](QTreeWidgetItem* N1, QTreeWidgetItem* N2) {
        const std::string& S1 = C1[L1.Position()].Status;
        const std::string& S2 = C2[L2.Position()].Status;
        if (S1 == S2) return;
        AppendNodeDetail(N1, "Status: " + S1);
        AppendNodeDetail(N2, "Status: " + S2);
        for (QTreeWidgetItem* N : {N1, N2, TableNode1, TableNode2}) SetNodeImage(N, icContainsDiffs);
    };
    NameOrderedMerge(L1, L2, Spec);
}

// ---- indexes -----------------------------------------------------------------------------------

void TfmMain::CompareIndexes(QTreeWidgetItem* KindNode1, QTreeWidgetItem* KindNode2) {
    struct TCleanup {
        TfmMain* M;
        ~TCleanup() {
            M->Q1.Variables.ClearVariables();
            M->Q2.Variables.ClearVariables();
        }
    } Cleanup{this};
    TUpdateBlock Block(TreeView2, TreeView1, KindNode2, KindNode1);
    if (!OpenBoth(this, QCol1, QCol2,
                  "SELECT INDEX_NAME, COLUMN_NAME, TABLE_NAME FROM USER_IND_COLUMNS ORDER BY "
                  "TABLE_NAME,INDEX_NAME,COLUMN_POSITION ",
                  {}, "Unable to open Index Metadata for Schema\r\n(Error: 315)",
                  "Unable to open \r\nIndex Metadata for Schema\r\n(Error: 323)"))
        return;
    if (!ExecuteBoth(this, Q1, Q2, "SELECT DISTINCT TABLE_NAME FROM SYS.USER_IND_COLUMNS ORDER BY TABLE_NAME", {},
                     "Unable to open Schema 1\r\n(Error: 345)", "Unable to open Schema 2\r\n(Error: 352)"))
        return;

    // Tables with indexed columns in both schemas, in schema 1's order.
    std::vector<std::string> Common;
    std::unordered_set<std::string> Tables2;
    for (; !Q2.Eof(); Q2.Next()) Tables2.insert(Q2.Field("TABLE_NAME"));
    for (; !Q1.Eof(); Q1.Next()) {
        std::string Name = Q1.Field("TABLE_NAME");
        if (Tables2.count(Name)) Common.push_back(std::move(Name));
    }
    Tables2.clear();

    for (ora::TOracleQuery* Q : {&Q1, &Q2}) {
        Q->SQL = "SELECT DISTINCT INDEX_NAME FROM SYS.USER_IND_COLUMNS WHERE TABLE_NAME = :TABLENM ORDER BY "
                 "INDEX_NAME";
        Q->Variables.ClearVariables();
        Q->DeclareVariable("TABLENM");
    }
    TChildIndex Tables1(KindNode1), Tables2ByName(KindNode2);
    for (const std::string& Table : Common) {
        QTreeWidgetItem* T1 = Tables1.FindOrAdd(Table);
        QTreeWidgetItem* T2 = Tables2ByName.FindOrAdd(Table);
        SetNodeImage(T1, icTable);
        SetNodeImage(T2, icTable);
        Q1.SetVariable("TABLENM", Table);
        Q2.SetVariable("TABLENM", Table);
        if (!Trap(this, "Unable to open Schema 1\r\n(Error: 418)", [&] { Q1.Execute(); })) return;
        if (!Trap(this, "Unable to open Schema 2\r\n(Error: 426)", [&] { Q2.Execute(); })) return;
        SetStatusText(QStringLiteral("Comparing Indexes: Schema1 to Schema2."));
        TQueryMergeList L1(Q1, "INDEX_NAME"), L2(Q2, "INDEX_NAME");
        TMergeSpec Spec;
        Spec.Parent1 = T1;
        Spec.Parent2 = T2;
        Spec.FindOrAdd = true;
        Spec.PairIcon = icIndex;
        Spec.MarkParents = true;
        Spec.PairAction = [this](QTreeWidgetItem* I1, QTreeWidgetItem* I2) { CompareIndexColumns(I1, I2); };
        NameOrderedMerge(L1, L2, Spec);
    }
}

void TfmMain::CompareIndexColumns(QTreeWidgetItem* IndexNode1, QTreeWidgetItem* IndexNode2) {
    const std::string Name = NodeName(IndexNode1);
    FilterOn(QCol1, "INDEX_NAME", Name);
    FilterOn(QCol2, "INDEX_NAME", Name);
    SetStatusText(QStringLiteral("Comparing Index ") + Text(Name));
    KeepResponsive();
    // Columns are taken in index order; a column out of step shows as a
    // difference, so the same columns in another order do not match.
    TDataSetMergeList L1(QCol1, "COLUMN_NAME"), L2(QCol2, "COLUMN_NAME");
    TMergeSpec Spec;
    Spec.Parent1 = IndexNode1;
    Spec.Parent2 = IndexNode2;
    Spec.FindOrAdd = true;
    Spec.PairIcon = icEqual;
    Spec.MarkOneSided = [](QTreeWidgetItem* I1, QTreeWidgetItem* I2) {
        SetNodeImage(I1, icOneSchemaOnly);
        SetNodeImage(I2, icOneSchemaOnly);
        SetNodeImage(I1->parent(), icContainsDiffs);
        SetNodeImage(I2->parent(), icContainsDiffs);
    };
    NameOrderedMerge(L1, L2, Spec);
}
