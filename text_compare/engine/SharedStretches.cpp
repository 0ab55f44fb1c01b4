// Longest shared stretches by a suffix automaton of the other side read
// backwards: walking this side backwards through it, the state reached at
// a line holds the longest stretch starting there that the other side has.
// A state's moves are a row of a table, one per class, as the classes are
// few where this is used; and the potentials of the diagonal search bounded
// by those stretches.
#include "SharedStretches.h"

#include "LineKeys.h"

#include <algorithm>
#include <memory>

namespace sharedstretches {

namespace {

class TAutomaton {
public:
    // Room for a text of up to Lines lines, of symbols below Symbols. The
    // tables are left unset: only the rows of the states made are written
    // (and so touched), a state's moves when it is made.
    TAutomaton(size_t Lines, size_t Symbols)
        : FSymbols(Symbols),
          FLength(new int32_t[2 * Lines + 1]),
          FLink(new int32_t[2 * Lines + 1]),
          FNext(new int32_t[(2 * Lines + 1) * Symbols]) {
        NewState(0, -1);
    }

    // Appends a line of symbol C to the text the automaton knows.
    void Add(size_t C) {
        // Linked to the first state, the empty text, unless a shorter
        // suffix ending here is known already.
        const int32_t Cur = NewState(FLength[size_t(FLast)] + 1, 0);
        int32_t P = FLast;
        for (; P != -1 && Move(P, C) < 0; P = FLink[size_t(P)])
            Move(P, C) = Cur;
        FLast = Cur;
        if (P == -1)
            return;
        const int32_t Q = Move(P, C);
        if (FLength[size_t(P)] + 1 == FLength[size_t(Q)]) {
            FLink[size_t(Cur)] = Q;
            return;
        }
        const int32_t Clone = NewState(FLength[size_t(P)] + 1, FLink[size_t(Q)]);
        std::copy_n(&FNext[size_t(Q) * FSymbols], FSymbols, &FNext[size_t(Clone) * FSymbols]);
        for (; P != -1 && Move(P, C) == Q; P = FLink[size_t(P)])
            Move(P, C) = Clone;
        FLink[size_t(Q)] = Clone;
        FLink[size_t(Cur)] = Clone;
    }

    // The state reached from S by a line of symbol C; -1 for none.
    int32_t Next(int32_t S, size_t C) const { return FNext[size_t(S) * FSymbols + C]; }
    int32_t Link(int32_t S) const { return FLink[size_t(S)]; }
    int32_t Length(int32_t S) const { return FLength[size_t(S)]; }

private:
    int32_t& Move(int32_t S, size_t C) { return FNext[size_t(S) * FSymbols + C]; }
    int32_t NewState(int32_t Length, int32_t Link) {
        const int32_t S = FStates++;
        FLength[size_t(S)] = Length;
        FLink[size_t(S)] = Link;
        for (size_t C = 0; C < FSymbols; ++C)
            FNext[size_t(S) * FSymbols + C] = -1;
        return S;
    }
    size_t FSymbols;
    std::unique_ptr<int32_t[]> FLength, FLink, FNext;
    int32_t FStates = 0;
    int32_t FLast = 0;
};

}  // namespace

void LongestShared(const uint16_t* A, size_t FromA, size_t NA, const uint16_t* B, size_t FromB, size_t NB,
                   size_t Classes, std::vector<uint32_t>& Out) {
    Out.assign(NA > FromA ? NA - FromA : 0, 0);
    if (Out.empty() || NB <= FromB)
        return;
    // B backwards: a stretch from a line of A is then a suffix of A read
    // backwards to that line. B's lines of class Alone stay in the text as
    // one symbol that A never has (a row of them as one), so that no
    // stretch runs across them.
    const size_t Separator = Classes;
    TAutomaton Of(NB - FromB, Classes + 1);
    bool Separated = false;
    for (size_t J = NB; J-- > FromB;) {
        const bool Lone = B[J] == Alone;
        if (Lone && Separated)
            continue;
        Of.Add(Lone ? Separator : B[J]);
        Separated = Lone;
    }
    int32_t State = 0;
    uint32_t Length = 0;
    for (size_t L = NA; L-- > FromA;) {
        const size_t C = A[L];
        if (A[L] == Alone) {
            State = 0;
            Length = 0;
            continue;
        }
        while (State != 0 && Of.Next(State, C) < 0) {
            State = Of.Link(State);
            Length = uint32_t(Of.Length(State));
        }
        if (const int32_t To = Of.Next(State, C); To >= 0) {
            State = To;
            ++Length;
        } else {
            Length = 0;
        }
        Out[L - FromA] = Length;
    }
}

}  // namespace sharedstretches

namespace {

// Classes up to which the potentials are bounded by whole shared stretches:
// with more, pairs of lines bound them well or the stretches are long, and
// the automaton's rows grow with the classes.
constexpr size_t FewClasses = 4;

}  // namespace

// Where a handful of distinct lines repeat, every two lines of one side
// tend to follow each other somewhere on the other, and runs of such pairs
// seem to go on for ever: the side-1 potentials are bounded again by the
// weight of the whole stretch from each line that side 2 has too.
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
    std::vector<uint32_t> Stretch;
    sharedstretches::LongestShared(X1.Narrow.data(), From1, N1, X2.Narrow.data(), size_t(X2.From), size_t(X2.Count),
                                   Classes, Stretch);
    // The weight bounds of the lines from each line to the end.
    const uint8_t* W1 = X1.WeightBound.data();
    std::vector<int64_t> Rest(N1 - From1 + 1, 0);
    for (size_t I = N1; I-- > From1;)
        Rest[I - From1] = Rest[I - From1 + 1] + TLineIndex::BoundOf(W1[I]);
    uint8_t* Potential = X1.Potential.data();
    std::fill(X1.BlockPotential.begin() + std::ptrdiff_t(From1 >> Shift), X1.BlockPotential.end(), uint8_t(0));
    for (size_t I = From1; I < N1; ++I) {
        const int64_t Weight = Rest[I - From1] - Rest[I - From1 + Stretch[I - From1]];
        Potential[I] = std::min(Potential[I], TLineIndex::ByteOf(int(std::min<int64_t>(Weight, TLineIndex::MaxBound))));
        uint8_t& Most = X1.BlockPotential[I >> Shift];
        Most = std::max(Most, Potential[I]);
    }
}
