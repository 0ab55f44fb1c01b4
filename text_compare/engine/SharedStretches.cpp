// Shared stretches told by the stretches of up to Window lines the other
// side has: with at most four classes a line is two bits, and every such
// stretch, one bit in a table of its own length, fits in a few KB. A
// stretch shorter than Window is then known exactly; a longer one goes on
// at least as far as every Window lines from one of its lines on are there.
#include "SharedStretches.h"

#include "LineKeys.h"

#include <algorithm>
#include <bit>

namespace sharedstretches {

TShortStretches::TShortStretches(const uint16_t* B, size_t From, size_t N) {
    size_t Words = 0;
    for (int K = 1; K <= Window; ++K) {
        FFirst[K] = Words;
        Words += std::max<size_t>(1, (size_t(1) << (2 * K)) / 64);
    }
    FBits.assign(Words, 0);
    // Backwards, the classes of the next Window lines from each line on and
    // how many of them lie before a line the other side lacks; the shorter
    // beginnings of the longest stretches after.
    uint32_t Code = 0;
    int Valid = 0;
    for (size_t J = N; J-- > From;) {
        Code = (uint32_t(B[J] & 3) << (2 * Window - 2)) | (Code >> 2);
        Valid = B[J] == Alone ? 0 : std::min(Window, Valid + 1);
        if (Valid < Window)
            for (int K = 1; K <= Valid; ++K)
                Add(Code, K);
        else
            Add(Code, Window);
    }
    // What a stretch of K + 1 lines starts with is bit Key / 4 of the table
    // of K.
    for (int K = Window - 1; K >= 1; --K) {
        const size_t Of = FFirst[K + 1], Count = std::max<size_t>(1, (size_t(1) << (2 * (K + 1))) / 64);
        for (size_t W = 0; W < Count; ++W)
            for (uint64_t Bits = FBits[Of + W]; Bits != 0; Bits &= Bits - 1) {
                const uint32_t Key = uint32_t(W * 64 + size_t(std::countr_zero(Bits))) / 4;
                FBits[FFirst[K] + Key / 64] |= uint64_t(1) << (Key % 64);
            }
    }
}

void TShortStretches::Add(uint32_t Code, int Length) {
    const uint32_t Key = Code >> (2 * (Window - Length));
    FBits[FFirst[Length] + Key / 64] |= uint64_t(1) << (Key % 64);
}

}  // namespace sharedstretches

namespace {

// Classes up to which the potentials are bounded by shared stretches: a
// line's class in two bits. With more, pairs of lines bound them well or
// the stretches are long.
constexpr size_t FewClasses = 4;

}  // namespace

// Where a handful of distinct lines repeat, every two lines of one side
// tend to follow each other somewhere on the other, and runs of such pairs
// seem to go on for ever: the side-1 potentials are bounded again by the
// weight of the stretch from each line that side 2 has too.
void TTextComparison::BoundByStretches(size_t Classes) {
    if (Classes > FewClasses)
        return;
    TLineIndex& X1 = *FIndex1;
    const TLineIndex& X2 = *FIndex2;
    constexpr int Shift = TLineIndex::BlockShift;
    const size_t From1 = size_t(X1.From), N1 = size_t(X1.Count);
    // Only where pairs of lines leave many blocks with a line that seems to
    // start a run of the first requirement: the search passes over the
    // other blocks at little cost.
    const int Need = TLineIndex::Least(2 * int64_t(Rules->MinMatch()));
    const auto First = X1.BlockPotential.begin() + std::ptrdiff_t(From1 >> Shift);
    if (std::count_if(First, X1.BlockPotential.end(), [Need](uint8_t P) { return P >= Need; }) <=
        (X1.BlockPotential.end() - First) / 8)
        return;
    const sharedstretches::TShortStretches Of(X2.Narrow.data(), size_t(X2.From), size_t(X2.Count));
    // The weight of each stretch, in a window that slides back: a stretch
    // ends no later than that of the line after it.
    const uint8_t* W1 = X1.WeightBound.data();
    uint8_t* Potential = X1.Potential.data();
    std::fill(X1.BlockPotential.begin() + std::ptrdiff_t(From1 >> Shift), X1.BlockPotential.end(), uint8_t(0));
    int64_t Weight = 0;
    size_t End = N1;
    sharedstretches::EachStretch(X1.Narrow.data(), From1, N1, Of, [&](size_t L, size_t Lines) {
        Weight += TLineIndex::BoundOf(W1[L]);
        for (const size_t To = L + Lines; End > To;)
            Weight -= TLineIndex::BoundOf(W1[--End]);
        for (const size_t To = L + Lines; End < To; ++End)
            Weight += TLineIndex::BoundOf(W1[End]);
        Potential[L] = std::min(Potential[L], TLineIndex::ByteOf(int(std::min<int64_t>(Weight, TLineIndex::MaxBound))));
        uint8_t& Most = X1.BlockPotential[L >> Shift];
        Most = std::max(Most, Potential[L]);
    });
}
