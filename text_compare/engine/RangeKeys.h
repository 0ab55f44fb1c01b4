// Line keys when the compared columns end before the lines may: what lets
// the match search skip pairs under a column range such as 1 to 80.
// Internal to the engine.
#pragma once

#include "LineKeys.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace linekeys {

// The compared text of a line: the characters that occupy columns of the
// range, counted as the line comparison counts them.
struct TRangeText {
    ptrdiff_t Begin = 0;  // its first byte; the line's end when nothing reaches the range
    ptrdiff_t Last = -1;  // its last byte, Begin - 1 when it is empty
    bool Cut = false;     // the line goes on after it
};

// Keys of both texts' lines under a column range with an end. A key is a
// hash of the characters that the line comparison pairs one to one within
// the compared text: upper-cased, without its outer white space, and
// without any white space, comments and literal openers where the rules
// let those differ.
//
// Within the range, two lines that classify as a match or a minor
// difference pair these characters alike as far as the shorter of them
// goes. Their numbers may differ: where white space (or a comment) is
// minor, one line's text may sit further right, and once a side's compared
// text is used up, the comparison goes on with the characters that follow
// it in the line, up to the other side's end. Only a line that goes on
// past the range can be that side, and only against a line whose
// characters continue with those that follow it: without comments and
// literals, such a line shares its key with each of those lines. With
// them, the comparison may pass over some of the characters that follow
// the range, with comments: such a line shares its key with each line
// whose characters begin with its own and go on with some of those that
// follow, in their order; so does a line whose range ends in what opens a
// comment only if the characters after it say so, with its key ending
// before it. Where more than a few follow, keys take no more characters
// than the fewest such a line has, and where it has none, or finding those
// lines would take too long, no key is made: the search then compares pair
// by pair.
class TRangeKeys {
public:
    TRangeKeys(const TRulesObject& R, const TKeyTables& T);

    // Room for N lines of Side.
    void Reserve(int Side, size_t N);
    // The next line of side 0 or side 1, the lines of a side in order.
    void Add(int Side, const char* Line);
    // Once both sides are read: makes the keys final, reading through
    // LineOf (side, line number) the lines that it needs again. False when
    // no key could tell lines apart.
    bool Settle(const std::function<const char*(int, size_t)>& LineOf);
    // The tags (TKeyTable::TagOf) of Side's keys, line by line, handed over.
    std::vector<uint32_t> TakeTags(int Side) { return std::move(FSides[Side].Tags); }

    TRangeText TextOf(const unsigned char* L) const;

private:
    // How the key characters are taken from the compared text.
    enum class TMode {
        Trimmed,  // every character between the outer white space
        Letters,  // every character but white space
        Openers,  // as the comparison steps over white space, comments and literals
    };
    // A key is known by its tag alone, as in the key table: lines whose
    // keys share one only cost the search a try more.
    struct TSide {
        std::vector<uint32_t> Tags;     // of the hash of each line's key characters, then of its key
        std::vector<uint32_t> Counts;   // Openers: the number of each line's key characters
        std::vector<uint32_t> Letters;  // Trimmed: of the hash of each line's characters but white space
        // Lines that go on past the range (or whose range ends in what may
        // open a comment), where that matters.
        std::vector<uint32_t> Cut;
        uint32_t MostLetters = 0;       // the most characters but white space of any line's text
    };

    // Calls Emit with each key character of the compared text Rg of line L
    // until it returns false. Where the range's end cuts off what may open
    // a comment, the key characters end before it: its place, else -1.
    template <class F>
    ptrdiff_t KeyChars(const unsigned char* L, const TRangeText& Rg, F&& Emit) const;
    // Does whether a comment opens at P of Line depend on what follows
    // Last, the end of the compared text?
    bool OpensPastRange(const char* Line, ptrdiff_t P, ptrdiff_t Last) const;
    // Calls Found with the key tag of each line of the other side whose
    // characters but white space are those of the compared text of L, a
    // line of Side, followed by one or more of those that follow it in L.
    template <class F>
    void Continuations(int Side, const unsigned char* L, F&& Found) const;
    // The tag that stands for all the tags joined with Tag.
    uint32_t Find(uint32_t Tag);
    void Join(uint32_t A, uint32_t B);
    // Under comments or literals: joins the key of each line that goes on
    // past the range with those of the other side's lines that it may be
    // paired with. False when that takes too long.
    bool JoinOpeners(const std::function<const char*(int, size_t)>& LineOf);
    static constexpr int64_t MostJoinWork = int64_t(1) << 26;
    // The most characters after a line's range that are followed; keys
    // take no more characters than the fewest of a line with more.
    static constexpr size_t MostAfter = 32;

    const TRulesObject& FRules;
    const TKeyTables& FTables;
    TColumns FColumns;
    TMode FMode;
    // A minor difference can move a line's characters to other columns.
    bool FShifting;
    TSide FSides[2];
    // Each side's lines by their characters but white space: (tag of
    // those, key tag), sorted.
    std::vector<std::pair<uint32_t, uint32_t>> FByLetters[2];
    std::unordered_map<uint32_t, uint32_t> FJoined;  // key tags joined, each to one closer to its group's
};

}  // namespace linekeys
