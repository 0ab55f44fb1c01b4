// Line keys and the per-side line index: what lets the match search go
// straight to the line pairs that can start a run instead of comparing every
// pair. Internal to the engine.
#pragma once

#include "TextComparison.h"
#include "charset/SystemCharset.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace linekeys {

constexpr uint32_t NoClass = UINT32_MAX;

// An allocator whose vectors leave new elements unset, so that growing a
// table to its full length touches no memory: the part that stays unused
// (the lines before the index's first) is never faulted in.
template <class T>
struct TUnset : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = TUnset<U>;
    };
    TUnset() = default;
    template <class U>
    TUnset(const TUnset<U>&) noexcept {}
    template <class U>
    void construct(U* P) noexcept {
        ::new (static_cast<void*>(P)) U;
    }
    template <class U, class... A>
    void construct(U* P, A&&... Args) {
        ::new (static_cast<void*>(P)) U(std::forward<A>(Args)...);
    }
};
template <class T>
using TTable = std::vector<T, TUnset<T>>;

inline bool IsWhite(unsigned char C) { return C == ' ' || C == '\t'; }

inline unsigned char UpCaseChar(unsigned char C) {
    return (C >= 'a' && C <= 'z') ? static_cast<unsigned char>(C - ('a' - 'A')) : C;
}

// Last column occupied by character C that starts at column Col (1-based).
inline int64_t CharEnd(unsigned char C, int64_t Col, int64_t Tab) {
    return C == '\t' ? ((Col + Tab - 1) / Tab) * Tab : Col;
}

// The compared columns as the line comparison, the keys and the weight
// bounds all take them: from First to Last, 1-based, with the tab width
// they are counted in. A range without an end runs to the line's end,
// however far its tabs push its last characters: also past column
// 2^31 - 1, as the display shows them.
struct TColumns {
    static constexpr int64_t NoEnd = INT64_MAX;
    int64_t Tab, First, Last;
    bool OpenEnded() const { return Last == NoEnd; }
    // Whole lines, compared character by character.
    bool Whole() const { return First == 1 && Last == NoEnd; }
};

inline TColumns ComparedColumns(const TRulesObject& R) {
    const int64_t First = std::max(1, R.StartColumn());
    return {R.TabStop <= 0 ? 1 : int64_t(R.TabStop), First, R.StopColumn() < First ? TColumns::NoEnd : R.StopColumn()};
}

// Whether the compared columns are other than whole lines, so that lines
// are counted in characters of the system's set.
inline bool CountsColumns(const TRulesObject& R) { return !ComparedColumns(R).Whole(); }

// What the keys of one run are made under.
struct TKeyTables {
    unsigned char Map[256];      // upper-cased character; 0 for white space and NUL
    bool MayOpen[256];           // may start a comment or a literal
    bool AnyOpener = false;
    bool EmbeddedMinor = false;
    // Columns count UTF-8 sequences as one character each, as the line
    // comparison counts them; the system's set is only asked where columns
    // are counted (the first call costs the loading of the locale).
    bool Utf8;

    explicit TKeyTables(const TRulesObject& R) : Utf8(CountsColumns(R) && charset::IsUtf8()) {
        for (int C = 0; C < 256; ++C) {
            Map[C] = IsWhite(static_cast<unsigned char>(C)) ? 0 : UpCaseChar(static_cast<unsigned char>(C));
            MayOpen[C] = C == '{' || C == '/' || C == '(' || C == '!' || C == '\'' || C == '"' ||
                         (!R.CommentToken.empty() && R.CommentToken[0] == char(C) && C != 0);
        }
        const uint32_t OpenerFlags = TRulesObject::mfLiteralsInApostrophes |
                                     TRulesObject::mfLiteralsInDblQuotes | 0x3F800u;
        AnyOpener = (R.MinorFlags & OpenerFlags) != 0;
        EmbeddedMinor = R.IgnoreEmbeddedWS();
    }
};

// The distinct keys of side 1 and which of them side 2 has too. A key is
// taken by its high half (its tag) only: keys that share it share a class,
// which only lets the search try a pair more, never miss one (a tag of 0,
// which marks a free slot, is taken as 1 for the same reason). A key is
// known by its slot; the slots side 2 has are then numbered densely, in
// slot order, to give the classes.
class TKeyTable {
public:
    static uint32_t TagOf(uint64_t Key) {
        const uint32_t Tag = uint32_t(Key >> 32);
        return Tag != 0 ? Tag : 1;
    }

    // Room for N tags without growing.
    void Reserve(size_t N) {
        if (SlotsFor(N) > FSlots.size())
            Grow(SlotsFor(N));
    }
    // The slot of Tag, which it takes when it is new. Slots given out
    // before the table grows (Grows counts how often) are stale after.
    uint32_t Insert(uint32_t Tag) {
        if (SlotsFor(FSize + 1) > FSlots.size())
            Grow(SlotsFor(FSize + 1));
        size_t I = Slot(Tag);
        for (; FSlots[I] != 0; I = (I + 1) & (FSlots.size() - 1))
            if (FSlots[I] == Tag)
                return uint32_t(I);
        FSlots[I] = Tag;
        ++FSize;
        return uint32_t(I);
    }
    size_t Grows = 0;
    // Where the key in Slot before the table last grew is now, until
    // ForgetMoves.
    uint32_t Moved(uint32_t Slot) const { return FMoved[Slot]; }
    void ForgetMoves() { std::vector<uint32_t>().swap(FMoved); }
    // Slot of Tag, NoClass when side 1 lacks it.
    uint32_t Find(uint32_t Tag) const {
        if (FSlots.empty())
            return NoClass;
        for (size_t I = Slot(Tag); FSlots[I] != 0; I = (I + 1) & (FSlots.size() - 1))
            if (FSlots[I] == Tag)
                return uint32_t(I);
        return NoClass;
    }
    void Prefetch(uint32_t Tag) const {
        if (FSlots.empty())
            return;
        const uint32_t* P = FSlots.data() + Slot(Tag);
#if defined(__x86_64__) || defined(__i386__)
        // The compiler drops a plain prefetch hint here as dead code.
        asm volatile("prefetcht0 %0" : : "m"(*P));
#else
        __builtin_prefetch(P);
#endif
    }
    size_t Size() const { return FSize; }

    // Side 2 has the key in Slot.
    void Share(uint32_t Slot) {
        if (FShared.empty())
            FShared.assign((FSlots.size() + 63) / 64, 0);
        FShared[Slot / 64] |= uint64_t(1) << (Slot % 64);
    }
    // Numbers the shared slots; their count.
    size_t NumberShared() {
        FRank.assign(FShared.size(), 0);
        uint32_t Count = 0;
        for (size_t W = 0; W < FShared.size(); ++W) {
            FRank[W] = Count;
            Count += PopCount(FShared[W]);
        }
        return Count;
    }
    // Class of the key in Slot: NoClass when side 2 lacks it.
    uint32_t ClassOf(uint32_t Slot) const {
        if (Slot == NoClass || FShared.empty())
            return NoClass;
        const uint64_t Word = FShared[Slot / 64];
        const uint64_t Bit = uint64_t(1) << (Slot % 64);
        return (Word & Bit) ? FRank[Slot / 64] + PopCount(Word & (Bit - 1)) : NoClass;
    }
    void Clear() {
        std::vector<uint32_t>().swap(FSlots);
        std::vector<uint32_t>().swap(FMoved);
        std::vector<uint64_t>().swap(FShared);
        std::vector<uint32_t>().swap(FRank);
        FSize = 0;
    }

private:
    // Slots for N tags, at most seven in ten of them used.
    static size_t SlotsFor(size_t N) {
        size_t Slots = 1024;
        while (N * 10 > Slots * 7)
            Slots *= 2;
        return Slots;
    }
    size_t Slot(uint32_t Tag) const { return size_t((uint64_t(Tag) * 0xD6E8FEB86659FD93ull) >> 32) & (FSlots.size() - 1); }
    // Set bits of W, counted inline: the machine's own instruction is not
    // assumed, and the library's routine costs a call per line.
    static uint32_t PopCount(uint64_t W) {
        W -= (W >> 1) & 0x5555555555555555ull;
        W = (W & 0x3333333333333333ull) + ((W >> 2) & 0x3333333333333333ull);
        W = (W + (W >> 4)) & 0x0F0F0F0F0F0F0F0Full;
        return uint32_t((W * 0x0101010101010101ull) >> 56);
    }
    void Grow(size_t Slots) {
        ++Grows;
        std::vector<uint32_t> Old(Slots, 0);
        Old.swap(FSlots);
        // The old slots then tell where their keys went.
        for (uint32_t& Tag : Old) {
            if (Tag == 0)
                continue;
            size_t I = Slot(Tag);
            while (FSlots[I] != 0)
                I = (I + 1) & (FSlots.size() - 1);
            FSlots[I] = Tag;
            Tag = uint32_t(I);
        }
        FMoved.swap(Old);
    }
    std::vector<uint32_t> FSlots;
    std::vector<uint32_t> FMoved;  // old slot to new, of the last growth
    size_t FSize = 0;
    std::vector<uint64_t> FShared;  // a bit per slot
    std::vector<uint32_t> FRank;    // shared slots before each word of FShared
};

// Key of a line under the rules: a hash of the characters that a line
// comparison pairs one to one, upper-cased, leaving out white space, comments
// and literal openers. Two lines that classify as a match or a minor
// difference always have equal keys; this holds when the compared columns
// run to the end of the line (TRangeKeys makes them for a range with an end).
uint64_t LineKey(const TRulesObject& R, const TKeyTables& T, const char* Line, size_t Length);

// The most a matching pair whose side-1 line is Line can weigh in the match
// search (IsHotLine aside): the weight of the first weights item found in
// the line, else 1 when nothing of the line lies in the compared columns
// and 2 otherwise. A negative item weight comes back as it is. Only the
// compared columns' start matters: the character that reaches it lies in
// the range, whether or not the range has an end.
int64_t PairWeightBound(const TRulesObject& R, const TKeyTables& T, const char* Line, size_t Length);

}  // namespace linekeys


// What the engine knows of one side's lines beyond their handles: their
// number, and a key class per line such that two lines of different classes
// can never classify as a match or a minor difference. The classes let the
// match search go straight to the pairs that can start a run.
struct TTextComparison::TLineIndex {
    int Count = 0;
    // The first line indexed: the tables below hold nothing for the lines
    // before it, which no search of the index reaches (a prefix of lines
    // both texts share, which the first run takes whole).
    int From = 0;
    linekeys::TTable<uint32_t> Class;  // NoClass: no line of the other side shares the key
    // For the diagonal search the classes in 16 bits instead, 0xFFFF for
    // NoClass: it reads half as much. Past 65534 classes they are folded
    // (NarrowOf); a class shared that way only lets the search try a pair
    // more, never miss one, as with keys that share a tag.
    linekeys::TTable<uint16_t> Narrow;
    static uint16_t NarrowOf(uint32_t Class) { return Class == linekeys::NoClass ? 0xFFFF : uint16_t(Class % 0xFFFF); }
    uint32_t ClassAt(size_t I) const {
        if (Narrow.empty())
            return Class[I];
        return Narrow[I] == 0xFFFF ? linekeys::NoClass : Narrow[I];
    }
    std::vector<uint32_t> ClassStart;  // lines of class c: Positions[ClassStart[c]..ClassStart[c+1])
    std::vector<uint32_t> Positions;   // ascending within a class
    // Side 1 only: PairWeightBound of each line in a byte (BoundByte).
    linekeys::TTable<uint8_t> WeightBound;
    // For the diagonal search (which then needs no class lists): the most
    // a run from each line on can weigh, from the weight bounds of the
    // lines up to the next one whose key the other side lacks, in a byte
    // (ByteOf).
    linekeys::TTable<uint8_t> Potential;
    // The largest potential of each block of 1 << BlockShift lines.
    std::vector<uint8_t> BlockPotential;
    // Per block, what a run needs to start in it on a given diagonal. A
    // pair whose class one of the sides has only once (an anchor) lies on
    // one diagonal only: AnchorBits holds the diagonals (L2 - L1) of the
    // anchors of the block's lines, as bits of a filter (AnchorBit). A run
    // without an anchor is of lines whose classes both sides have more than
    // once: BlockCommon is the most such lines from a line of the block on
    // can weigh, as Potential counts.
    std::vector<uint64_t> AnchorBits;
    std::vector<uint8_t> BlockCommon;
    // Side 1 only: the same told exactly, where it takes little room: each
    // diagonal and side-1 block holding an anchor pair (AnchorKey),
    // ascending; empty with AnchorsListed false when there are too many.
    std::vector<uint64_t> AnchorBlocks;
    bool AnchorsListed = false;
    static uint64_t AnchorKey(int64_t Diagonal, int64_t Block) {
        return uint64_t(Diagonal + (int64_t(1) << 31)) << 32 | uint64_t(Block);
    }
    static uint64_t AnchorBit(int64_t Diagonal) {
        return uint64_t(1) << ((uint64_t(Diagonal) * 0x9E3779B97F4A7C15ull) >> 58);
    }
    static constexpr int BlockShift = 6;
    static constexpr int MaxBound = 2 * 255 + 1;
    // A weight bound in a byte: 255 stands for anything from 255 on, read
    // back as MaxBound (no run needs more: the requirement is a byte, the
    // target twice that). Bounds are only ever taken too high.
    static uint8_t BoundByte(int64_t Bound) { return uint8_t(std::clamp<int64_t>(Bound, 0, 255)); }
    static int BoundOf(uint8_t Byte) { return Byte == 255 ? MaxBound : Byte; }
    // A weight in a byte: 255 stands for anything from 255 on, so that a
    // target above it is taken as 255 (Least), only ever too low.
    static uint8_t ByteOf(int Weight) { return uint8_t(std::min(Weight, 255)); }
    static int Least(int64_t Target) { return int(std::min<int64_t>(Target, 255)); }

    // Lines of class C lying in Lo..Hi, as a range of Positions.
    std::pair<const uint32_t*, const uint32_t*> Range(uint32_t C, int Lo, int Hi) const {
        const uint32_t* B = Positions.data() + ClassStart[C];
        const uint32_t* E = Positions.data() + ClassStart[C + 1];
        if (Hi < Lo)
            return {B, B};
        return {std::lower_bound(B, E, uint32_t(Lo)), std::upper_bound(B, E, uint32_t(Hi))};
    }
};

// The diagonal search's working lists, kept from one search to the next so
// that a search allocates nothing once they have grown.
struct TTextComparison::TSearchScratch {
    // A diagonal: the tries pairing side-1 line L1 with side-2 line
    // L1 + Offset. X diagonals hold the tries made at side 1's front (side 2
    // some distance behind it), Y diagonals those made at side 2's.
    struct TDiagonal {
        int32_t Offset = 0;    // L2 - L1
        int32_t Distance = 0;  // distance while both fronts advance
        int32_t Next = 0;      // first L1 not walked yet
        int32_t Last = 0;      // last L1 with both lines in range
        int32_t Look = 0;      // lines walked ahead before the walk waits
        uint32_t Start = 0;    // where the walk stands in Starts
        bool Y = false;
        bool Found = false;    // Next is a pair from which a run may start
    };
    // Each side's lines from which a run of a requirement can start (their
    // potentials reach it), ascending, and the same by class (the class in
    // the high half), for each requirement looked for since the index was
    // made (Index tells which).
    struct TStarts {
        int Need = 0;
        bool Few = false;  // listed: an eighth of either side's lines at most
        std::vector<uint32_t> Lines[2];
        std::vector<uint64_t> ByClass[2];
        // Those of the indexes X1 and X2 for the requirement Need (as the
        // potentials hold it); none listed without Shortcuts.
        static TStarts Of(const TLineIndex& X1, const TLineIndex& X2, int Need, bool Shortcuts);
    };
    std::vector<TStarts> Starts;
    // The blocks of each side where a run of lines both sides have many of
    // can weigh a requirement (BlockCommon), ascending, per requirement.
    struct TCommon {
        int Need = 0;
        std::vector<uint32_t> Blocks[2];
    };
    std::vector<TCommon> Common;
    uint64_t Index = 0;
    // Diagonals (L2 - L1) on which a try failed in the search under way,
    // and the last side-1 line of the tries that failure rules out.
    std::vector<std::pair<int64_t, int64_t>> Failed;
    // A front's tries worth making: ordinal, lines.
    struct TCandidate {
        int64_t Ordinal, L1, L2;
    };
    std::vector<TCandidate> Candidates;
    // The lines of a side that the fronts of the search under way have come
    // to and that can start a run, by class: a table of each class's last
    // such line, and each line's predecessor of its class.
    class TClassChains {
    public:
        struct TNode {
            int32_t Line, Prev;
        };
        // Empties the table: only the slots taken are cleared, as a search
        // takes few of them.
        void Clear() {
            for (const uint32_t S : FTaken)
                FSlots[S] = 0;
            FTaken.clear();
            Nodes.clear();
        }
        // The last line of class C added, as a node; -1 for none.
        int32_t Last(uint16_t C) const {
            if (FSlots.empty())
                return -1;
            for (size_t S = Home(C);; S = (S + 1) & (FSlots.size() - 1)) {
                const uint64_t E = FSlots[S];
                if (E == 0)
                    return -1;
                if ((E >> 32) == uint64_t(C) + 1)
                    return int32_t(uint32_t(E));
            }
        }
        void Add(uint16_t C, int32_t Line) {
            if (2 * (FTaken.size() + 1) > FSlots.size())
                Grow();
            for (size_t S = Home(C);; S = (S + 1) & (FSlots.size() - 1)) {
                uint64_t& E = FSlots[S];
                if (E == 0 || (E >> 32) == uint64_t(C) + 1) {
                    if (E == 0)
                        FTaken.push_back(uint32_t(S));
                    Nodes.push_back(TNode{Line, E == 0 ? -1 : int32_t(uint32_t(E))});
                    E = (uint64_t(C) + 1) << 32 | uint32_t(Nodes.size() - 1);
                    return;
                }
            }
        }
        std::vector<TNode> Nodes;

    private:
        size_t Home(uint16_t C) const { return size_t((uint64_t(C) * 0x9E3779B97F4A7C15ull) >> 40) & (FSlots.size() - 1); }
        void Grow() {
            std::vector<uint64_t> Old(std::max<size_t>(256, 2 * FSlots.size()), 0);
            Old.swap(FSlots);
            std::vector<uint32_t> Taken;
            Taken.swap(FTaken);
            for (const uint32_t T : Taken) {
                const uint64_t E = Old[T];
                size_t S = Home(uint16_t((E >> 32) - 1));
                while (FSlots[S] != 0)
                    S = (S + 1) & (FSlots.size() - 1);
                FSlots[S] = E;
                FTaken.push_back(uint32_t(S));
            }
        }
        std::vector<uint64_t> FSlots;  // class + 1 in the high half, its last node in the low; 0 for none
        std::vector<uint32_t> FTaken;  // the slots not 0
    };
    TClassChains Chains[2];
    std::vector<TDiagonal> Diagonals;
    std::vector<uint32_t> Free;  // Diagonals walked to their end, for reuse
    // Pending work, a heap with the soonest first: the try (front, distance,
    // X or Y) at which a diagonal has its next possible run or goes on with
    // its walk, and the diagonal.
    using TEvent = std::pair<uint64_t, uint32_t>;
    std::vector<TEvent> Events;
};
