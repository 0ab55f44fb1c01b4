// The text comparison engine: compares two texts line by line and aligns them
// into a list of result lines, each pairing a line of side 1 with a line of
// side 2 or holding a line of one side alone.
#pragma once

#include "ComparisonRules.h"
#include "DisplayFormat.h"
#include "LineReader.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QIODevice;

// Class of a result line.
enum : TLineKind {
    lkMatch = 0,      // equal under the rules (also header lines, one-sided texts)
    lkMinor = 1,      // every difference is minor under the rules
    lkDifferent = 2,
    lkOnly1 = 3,      // side-1 line alone
    lkOnly2 = 4,      // side-2 line alone
};

// Edit marks of a result line (0 after every alignment).
enum : uint8_t {
    emNone = 0,
    emCopyToRight = 1,  // side 1's line replaces side 2's
    emCopyToLeft = 2,   // side 2's line replaces side 1's
    emDelete1 = 3,
    emDelete2 = 4,
    emEdited1 = 7,      // side 1's line edited; text in EditedLines
    emEdited2 = 8,      // side 2's line edited; text in EditedLines
};

struct TLineResult {
    int32_t Line1 = -1;  // 0-based side-1 line, -1 for none
    int32_t Line2 = -1;
    TLineKind Kind = lkMatch;
    uint8_t Mark = emNone;
    bool operator==(const TLineResult&) const = default;
};

// The result list, in blocks of 8192 records of 8 bytes each: the two line
// numbers (plus one) in 26 bits each, the kind and the mark. A record whose
// lines or kind do not fit there (never one that an alignment makes: its
// lines come before its place in the list) is kept whole apart.
class TLineControl {
public:
    static constexpr int BlockSize = 8192;

    int Add(const TLineResult& Rec) {
        const size_t Block = size_t(Count / BlockSize);
        while (FBlocks.size() <= Block)
            FBlocks.emplace_back(new uint64_t[BlockSize]);
        ++Count;
        Store(Count - 1, Rec, true);
        return Count - 1;
    }
    // N records (L1 + K, L2 + K, Kind) for K from 0 to N - 1, as N calls of
    // Add make them (L1 and L2 at least 0).
    void AddRun(int32_t L1, int32_t L2, int N, TLineKind Kind);
    // Index must lie in 0..Count-1, else "Line out of bounds".
    void Get(int Index, TLineResult& Rec) const;
    TLineResult Get(int Index) const;
    void Put(int Index, const TLineResult& Rec);
    void SetCount(int LastIndex);  // keeps lines 0..LastIndex
    void Clear();

    int Count = 0;

private:
    static constexpr int LineBits = 26;
    static constexpr uint64_t LineMask = (uint64_t(1) << LineBits) - 1;
    static constexpr uint64_t Wide = uint64_t(1) << 63;
    static bool Fits(int32_t Line) { return Line >= -1 && uint64_t(int64_t(Line) + 1) <= LineMask; }
    // Fresh: nothing was stored at Index before.
    void Store(int Index, const TLineResult& Rec, bool Fresh) {
        uint64_t& Slot = FBlocks[size_t(Index / BlockSize)][Index % BlockSize];
        if (Fits(Rec.Line1) && Fits(Rec.Line2) && Rec.Kind < 8) {
            if (!Fresh && (Slot & Wide))
                DropWide(Index);
            Slot = uint64_t(Rec.Line1 + 1) | (uint64_t(Rec.Line2 + 1) << LineBits) |
                   (uint64_t(Rec.Kind) << (2 * LineBits)) | (uint64_t(Rec.Mark) << (2 * LineBits + 3));
        } else {
            StoreWide(Index, Rec);
            Slot = Wide;
        }
    }
    void StoreWide(int Index, const TLineResult& Rec);
    void DropWide(int Index);
    std::vector<std::unique_ptr<uint64_t[]>> FBlocks;
    std::vector<std::pair<int, TLineResult>> FWide;  // by index
};

class TTextComparison;

// How many lines past the last line of a side that the rows up to it take
// the search may read before those rows are settled: a try within the
// tolerance of the front, and the run it follows for the match requirement
// with every pair at its lightest (weight 1). A side read that much further
// aligns within those rows as the whole text does. Where a weights item
// weighs nothing or less a run has no end in lines: INT_MAX.
int SearchReach(const TRulesObject& Rules);

// Progress of a run, called every ProgressInterval ticks. Setting Abort stops it.
using TComparisonProgressEvent =
    std::function<void(TTextComparison* Sender, int Count1, int Count2, int LastLine1,
                       int LastLine2, int SearchLine1, int SearchLine2, int MatchNeed,
                       bool& Abort)>;

// An edited line text and the result line it belongs to.
struct TEditedLine {
    std::string Text;
    int Index = -1;
};

class TTextComparison {
public:
    TTextComparison();
    virtual ~TTextComparison();
    TTextComparison(const TTextComparison&) = delete;
    TTextComparison& operator=(const TTextComparison&) = delete;

    // Classifies a pair of lines (either may be nullptr); Weight gets 0, 1 or 2.
    virtual TLineKind CompareLines(const char* Line1, const char* Line2, int& Weight);
    // True gives a matching pair the weight 20 in the match search.
    virtual bool IsHotLine(const char* Line1, const char* Line2);

    // Attach a side's text (nullptr for none). The stream is neither copied
    // nor owned; it is read whenever a line of that side is needed.
    void LoadStream1(QIODevice* Stream);
    void LoadStream2(QIODevice* Stream);
    QIODevice* Stream1() const { return FStream1; }
    QIODevice* Stream2() const { return FStream2; }

    void Clear();
    // Runs the whole comparison: 0 when it ran to the end, -1 when aborted.
    int Execute();
    // Aligns two line ranges (inclusive) and appends their result lines.
    void Compare(int Start1, int End1, int Start2, int End2, bool Forced);

    // ---- results ----
    int Count() const { return Results->Count; }
    const char* LineText1(int Index);
    const char* LineText2(int Index);
    int LineNumber1(int Index) const;  // 1-based, 0 for none
    int LineNumber2(int Index) const;
    TLineKind LineKind(int Index) const;
    uint8_t LineMark(int Index) const;
    void SetLineMark(int Index, uint8_t Mark);
    // Ties the side-1 line of result line Index1 to the side-2 line of result
    // line Index2 and re-aligns from there: 0, or -1 when aborted.
    int AlignManually(int Index1, int Index2);

    // ---- fields ----
    std::unique_ptr<TStreamCache> Cache1, Cache2;
    std::unique_ptr<TLineHandles> Handles1, Handles2;
    std::unique_ptr<TLineControl> Results;
    int MaxLines = 32500;
    // The rows the texts attached can settle, where a side was cut short of
    // what MaxLines needs (its bytes bounded): the run stops there with the
    // same warning as at MaxLines.
    int HeldRows = INT_MAX;
    int MaxLineLength = 0;  // longest line placed in the result since Clear
    bool OneSided = true;   // at least one side has no stream
    std::unique_ptr<TRulesObject> Rules;
    TComparisonProgressEvent OnProgress;
    std::vector<TEditedLine> EditedLines;
    int ProgressInterval = 128;
    // The search passes over long stretches of tries it knows will fail,
    // each costing next to nothing, yet at one call every ProgressInterval
    // ticks such a stretch can make millions of calls. When set, a stretch
    // makes only the last of the calls it would make in each few thousand
    // fronts, with the figures that call would have had; the ticks counted,
    // every other call and what an abort in a call does stay as they are.
    bool CoalesceSkippedProgress = false;
    bool Aborted = false;
    int Count1 = 0, Count2 = 0;
    int LastLine1 = -1, LastLine2 = -1;
    int SearchLine1 = -1, SearchLine2 = -1;
    int MatchNeed = 0;
    int ProgressTicks = 0;

    // Pairs classified line against line since Execute or Compare started
    // (pairs told apart by their line keys alone are not counted).
    int64_t Classifications = 0;

protected:
    void Align(int Start1, int End1, int Start2, int End2, int Need, bool Forced);
    bool MatchRun(int L1, int L2, int End1, int End2, int Need, std::vector<TLineKind>& Kinds,
                  int& RunCount);
    static bool IsMatchKind(TLineKind Kind) { return Kind == lkMatch || Kind == lkMinor; }
    void AddResultLine(int L1, int L2, TLineKind Kind);
    // Of N ticks counted from now, the offset of the last whose count calls
    // the handler; -1 when none does.
    int64_t LastCallingTick(int64_t N) const {
        const int64_t Interval = std::max(1, ProgressInterval);
        const int64_t First = std::max<int64_t>(0, Interval - 1 - ProgressTicks);
        return N <= First ? -1 : First + (N - 1 - First) / Interval * Interval;
    }
    void ProgressTick() {
        if (++ProgressTicks >= ProgressInterval) {
            ProgressTicks = 0;
            if (OnProgress)
                OnProgress(this, Count1, Count2, LastLine1, LastLine2, SearchLine1, SearchLine2, MatchNeed, Aborted);
        }
    }

private:
    struct TLineIndex;      // line count and per-line keys of one side
    struct TSearchScratch;  // working lists of the diagonal search

    const char* Line1Ptr(int Line) {
        return Line < 0 ? nullptr : Cache1->LinePtr(Handles1->Handles(Line));
    }
    const char* Line2Ptr(int Line) {
        return Line < 0 ? nullptr : Cache2->LinePtr(Handles2->Handles(Line));
    }
    // The texts of lines L1 and L2 (both present) to classify, as Line1Ptr
    // and Line2Ptr give them, valid until the next call.
    void PairTexts(int L1, int L2, const char*& P1, const char*& P2);
    bool RunPossible(int L1, int L2, int End1, int End2, int Need) const;
    TLineKind ClassifyPair(int L1, int L2);
    // Whether two lines are the same texts, told from the bytes of streams
    // held in memory, without reading them; false when it cannot tell.
    bool SameText(int L1, int L2);
    // How many pairs from (L1, L2) on, up to N, are told the same texts
    // that way, their keys agreeing.
    int SameRun(int L1, int L2, int N);
    // The weight of a matching pair in the match search, W being the weight
    // CompareLines gave it.
    int64_t RunWeight(const char* P1, const char* P2, int W);
    // Adds the pairs (L1 + K, L2 + K), K from 0 to N - 1, known to be the
    // same texts, as AddResultLine does one by one until the run is aborted;
    // how many were added.
    int AddMatches(int L1, int L2, int N);
    // Pairs from (L1, L2) on, up to the ends, known to be the same texts.
    int SameAhead(int L1, int L2, int End1, int End2) const {
        const int K = L1 - FPrefix.Start1;
        if (K < 0 || K >= FPrefix.Same || L2 - FPrefix.Start2 != K)
            return 0;
        return std::max(0, std::min({FPrefix.Same - K, End1 - L1 + 1, End2 - L2 + 1}));
    }
    // Whether the search from (Start1, Start2) finds the run of the shared
    // prefix at once, with its first try (FPrefix).
    bool PrefixRunAt(int Start1, int End1, int Start2, int End2, int Need) const {
        return FPrefix.Run > 0 && Start1 == FPrefix.Start1 && Start2 == FPrefix.Start2 && Need == FPrefix.Need &&
               End1 - Start1 + 1 >= FPrefix.Run && End2 - Start2 + 1 >= FPrefix.Run;
    }
    bool FindNextMatch(int& Cur1, int& Cur2, int End1, int End2, std::vector<TLineKind>& Kinds,
                       int& RunCount);
    bool FindNextMatchFast(int& Cur1, int& Cur2, int End1, int End2,
                           std::vector<TLineKind>& Kinds, int& RunCount);
    bool FindNextMatchDiagonal(int& Cur1, int& Cur2, int End1, int End2,
                               std::vector<TLineKind>& Kinds, int& RunCount);
    // Reads both texts and makes their line index; with Prefix, a prefix of
    // lines both texts share, which the first run of Execute's alignment
    // takes whole, is left out of it.
    void PrepareIndex(bool Prefix);
    void PrepareDiagonals(size_t Classes);
    // Part of it, where the lines are of a handful of classes
    // (SharedStretches.cpp).
    void BoundByStretches(size_t Classes);
    void AttachStream(int Side, QIODevice* Stream);
    void CheckIndex(int Index) const;

    QIODevice* FStream1 = nullptr;
    QIODevice* FStream2 = nullptr;
    std::unique_ptr<TLineIndex> FIndex1, FIndex2;
    bool FKeysValid = false;       // keys of both sides fit the rules in force
    std::string FKeyRules;         // rules string the keys were made under
    int FMaxWeight = 2;            // the most one matching pair can weigh
    bool FDiagonalSearch = false;  // the search may follow runs along diagonals
    int FMostWeight = 1;           // the heaviest weight bound of a side-1 line
    bool FDiagonalsMade = false;   // PrepareDiagonals has run for the index
    size_t FDiagonalClasses = 0;   // the classes it is to be made for
    bool FAnchored = false;        // every matching pair weighs something: runs are found by their anchors
    std::unique_ptr<TSearchScratch> FSearchScratch;
    uint64_t FIndexMade = 0;  // counts the line indexes made
    // The ways around work that the results do not need: the shared prefix
    // taken whole, lines told the same in their streams' memory, tries found
    // from the few lines that can start a run. Tests turn them off to hold
    // the engine to its own search, call for call.
    bool FShortcuts = true;
    friend struct TShortcutSwitch;
    // Lines the two texts share from the start of Execute's alignment on:
    // Same pairs (Start1 + K, Start2 + K) are the same texts. When Run is
    // not 0, the search from (Start1, Start2) with the requirement Need
    // finds at once the run of Run pairs there, as its first try.
    struct TPrefix {
        int Start1 = 0, Start2 = 0, Same = 0, Run = 0, Need = 0;
    } FPrefix;
};
