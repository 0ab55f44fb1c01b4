// The comparison engine object: its streams and readers, the result list in
// blocks, and the access to results, edit marks and manual alignment.
#include "TextComparison.h"

#include "LineKeys.h"

#include <QIODevice>

#include <algorithm>
#include <climits>
#include <cstring>

// ---- TLineControl ------------------------------------------------------------

void TLineControl::AddRun(int32_t L1, int32_t L2, int N, TLineKind Kind) {
    if (N <= 0)
        return;
    // Results whose line numbers do not fit the packed fields, or whose kind needs more than three
    // bits, go through Add one at a time instead of being packed.
    if (!Fits(L1 + N - 1) || !Fits(L2 + N - 1) || Kind >= 8) {
        for (int K = 0; K < N; ++K)
            Add(TLineResult{L1 + K, L2 + K, Kind, emNone});
        return;
    }
    // Step adds one to both line fields at once. Lines are stored plus one so that -1 (no line)
    // packs as 0. For example, L1 = 4 and L2 = 9 pack as 5 and 10, then 6 and 11, and so on. The
    // mark bits stay zero.
    const uint64_t Step = 1 | (uint64_t(1) << LineBits);
    uint64_t Packed = uint64_t(L1 + 1) | (uint64_t(L2 + 1) << LineBits) | (uint64_t(Kind) << (2 * LineBits));
    while (N > 0) {
        // Blocks are allocated only when Count first reaches them.
        const size_t Block = size_t(Count / BlockSize);
        while (FBlocks.size() <= Block)
            FBlocks.emplace_back(new uint64_t[BlockSize]);
        const int At = Count % BlockSize;
        // A run that crosses a block's end is split. Packed keeps counting on into the next block
        // because it lives outside this loop.
        const int Here = std::min(N, BlockSize - At);
        uint64_t* Slot = FBlocks[Block].get() + At;
        for (int K = 0; K < Here; ++K, Packed += Step)
            Slot[K] = Packed;
        Count += Here;
        N -= Here;
    }
}

void TLineControl::Get(int Index, TLineResult& Rec) const {
    if (Index < 0 || Index >= Count)
        throw ETextCompareError("Line out of bounds");
    const uint64_t Slot = FBlocks[size_t(Index / BlockSize)][Index % BlockSize];
    // A slot flagged Wide holds no fields; its result is found in FWide, which is sorted by index.
    // An entry for Index is expected to be there.
    if (Slot & Wide) {
        Rec = std::lower_bound(FWide.begin(), FWide.end(), Index,
                               [](const std::pair<int, TLineResult>& W, int I) { return W.first < I; })
                  ->second;
        return;
    }
    // The fields are stored plus one, so a zero field reads as -1. The kind takes three bits and
    // the mark the bits above it.
    Rec.Line1 = int32_t(Slot & LineMask) - 1;
    Rec.Line2 = int32_t((Slot >> LineBits) & LineMask) - 1;
    Rec.Kind = TLineKind((Slot >> (2 * LineBits)) & 7);
    Rec.Mark = uint8_t(Slot >> (2 * LineBits + 3));
}

TLineResult TLineControl::Get(int Index) const {
    TLineResult Rec;
    Get(Index, Rec);
    return Rec;
}

void TLineControl::Put(int Index, const TLineResult& Rec) {
    if (Index < 0 || Index >= Count)
        throw ETextCompareError("Line out of bounds");
    Store(Index, Rec, false);
}

// A negative LastIndex leaves zero results. Shrinking keeps the allocated blocks.
void TLineControl::SetCount(int LastIndex) {
    const int Old = Count;
    Count = std::max(0, LastIndex + 1);
    // Lines beyond the old end read as no lines, matching.
    while (FBlocks.size() * size_t(BlockSize) < size_t(Count))
        FBlocks.emplace_back(new uint64_t[BlockSize]);
    // Only the slots new to the count are zeroed; those below the old count keep their contents.
    for (int I = Old; I < Count; ++I)
        FBlocks[size_t(I / BlockSize)][I % BlockSize] = 0;
    // FWide is sorted by index, so every entry at or past the new count sits at its back.
    while (!FWide.empty() && FWide.back().first >= Count)
        FWide.pop_back();
}

void TLineControl::Clear() {
    FBlocks.clear();
    FWide.clear();
    Count = 0;
}

// Keeps FWide sorted by index, with one entry per index: an existing entry is overwritten rather
// than duplicated.
void TLineControl::StoreWide(int Index, const TLineResult& Rec) {
    const auto It = std::lower_bound(FWide.begin(), FWide.end(), Index,
                                     [](const std::pair<int, TLineResult>& W, int I) { return W.first < I; });
    if (It != FWide.end() && It->first == Index)
        It->second = Rec;
    else
        FWide.insert(It, {Index, Rec});
}

void TLineControl::DropWide(int Index) {
    const auto It = std::lower_bound(FWide.begin(), FWide.end(), Index,
                                     [](const std::pair<int, TLineResult>& W, int I) { return W.first < I; });
    if (It != FWide.end() && It->first == Index)
        FWide.erase(It);
}

// ---- TTextComparison ---------------------------------------------------------

TTextComparison::TTextComparison()
    : Cache1(std::make_unique<TStreamCache>()),
      Cache2(std::make_unique<TStreamCache>()),
      Results(std::make_unique<TLineControl>()),
      Rules(std::make_unique<TRulesObject>()) {
    // Both caches share the one rules object owned here.
    Handles1 = std::make_unique<TLineHandles>(Cache1.get());
    Handles2 = std::make_unique<TLineHandles>(Cache2.get());
    Cache1->Rules = Rules.get();
    Cache2->Rules = Rules.get();
}

TTextComparison::~TTextComparison() = default;

void TTextComparison::AttachStream(int Side, QIODevice* Stream) {
    // Side 1 selects the first stream, and any other value selects the second. Attaching clears
    // that side's handles and line index and the key rules, because all of them were made from the
    // old stream.
    TStreamCache& Cache = Side == 1 ? *Cache1 : *Cache2;
    Cache.Rules = Rules.get();
    Cache.SetStream(Stream);
    (Side == 1 ? *Handles1 : *Handles2).Clear();
    (Side == 1 ? FStream1 : FStream2) = Stream;
    (Side == 1 ? FIndex1 : FIndex2).reset();
    HeldRows = INT_MAX;
    FKeyRules.clear();
    // With either stream missing, the comparison is one-sided.
    OneSided = FStream1 == nullptr || FStream2 == nullptr;
}

void TTextComparison::LoadStream1(QIODevice* Stream) { AttachStream(1, Stream); }
void TTextComparison::LoadStream2(QIODevice* Stream) { AttachStream(2, Stream); }

void TTextComparison::Clear() {
    Results->Clear();
    EditedLines.clear();
    MaxLineLength = 0;
}

bool TTextComparison::IsHotLine(const char*, const char*) { return false; }


void TTextComparison::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Results->Count)
        throw ETextCompareError("Line out of bounds");
}

const char* TTextComparison::LineText1(int Index) {
    const TLineResult Rec = Results->Get(Index);
    // An edited line reads its text from the EditedLines entry with the same index. When there is
    // none, it falls back to the stream line.
    if (Rec.Mark == emEdited1)
        for (const TEditedLine& E : EditedLines)
            if (E.Index == Index)
                return E.Text.c_str();
    return Line1Ptr(Rec.Line1);
}

const char* TTextComparison::LineText2(int Index) {
    const TLineResult Rec = Results->Get(Index);
    if (Rec.Mark == emEdited2)
        for (const TEditedLine& E : EditedLines)
            if (E.Index == Index)
                return E.Text.c_str();
    return Line2Ptr(Rec.Line2);
}

int TTextComparison::LineNumber1(int Index) const { return Results->Get(Index).Line1 + 1; }
int TTextComparison::LineNumber2(int Index) const { return Results->Get(Index).Line2 + 1; }
TLineKind TTextComparison::LineKind(int Index) const { return Results->Get(Index).Kind; }
uint8_t TTextComparison::LineMark(int Index) const { return Results->Get(Index).Mark; }

void TTextComparison::SetLineMark(int Index, uint8_t Mark) {
    TLineResult Rec = Results->Get(Index);
    // Any edited text held for this index is dropped first, even when the new mark is an edited
    // one, so the line text then comes from the stream again.
    if (Rec.Mark == emEdited1 || Rec.Mark == emEdited2) {
        const auto It = std::find_if(EditedLines.begin(), EditedLines.end(),
                                     [Index](const TEditedLine& E) { return E.Index == Index; });
        if (It != EditedLines.end())
            EditedLines.erase(It);
    }
    Rec.Mark = Mark;
    Results->Put(Index, Rec);
}

int TTextComparison::AlignManually(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    const int Start1 = Results->Get(Index1).Line1;
    const int Start2 = Results->Get(Index2).Line2;
    // Both rows must hold a line on the side they stand for: Index1 on side 1 and Index2 on side
    // 2.
    if (Start1 < 0 || Start2 < 0)
        throw ETextCompareError("Line out of bounds");
    const int End1 = Handles1->GetCount() - 1;
    const int End2 = Handles2->GetCount() - 1;

    // Rows Lo to Hi - 1 lose their line on one side. With Index1 = 5 and Index2 = 2, rows 2 to 4
    // keep only their side-1 lines. Rows left with no line are dropped, and the rest move down
    // from Lo.
    const int Lo = std::min(Index1, Index2), Hi = std::max(Index1, Index2);
    int Kept = Lo;
    for (int I = Lo; I < Hi; ++I) {
        TLineResult Rec = Results->Get(I);
        if (Index1 >= Index2) {
            Rec.Line2 = -1;
            Rec.Kind = lkOnly1;
        } else {
            Rec.Line1 = -1;
            Rec.Kind = lkOnly2;
        }
        Rec.Mark = emNone;
        if (Rec.Line1 >= 0 || Rec.Line2 >= 0)
            Results->Put(Kept++, Rec);
    }
    // Everything from Kept on is cut off, including Hi and the rows after it. Compare then
    // rebuilds from the two start lines to each side's last line.
    Results->SetCount(Kept - 1);
    Compare(Start1, End1, Start2, End2, true);
    return Aborted ? -1 : 0;
}
