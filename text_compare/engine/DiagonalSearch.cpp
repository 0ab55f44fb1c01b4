// The match search followed along diagonals: the same tries in the same
// order as the search defines them, with the same progress, but every try
// known to fail is only counted.
//
// A try pairs side-1 line L1 with side-2 line L2; the tries of one diagonal
// (one L2 - L1) come front after front, one line further each time. A run
// starting at a pair covers the matching pairs that follow it on its
// diagonal, so (no pair weighing less than nothing) when the try from L1
// fails at the pair L1 + k, every try on that diagonal from L1 to L1 + k
// fails as well. The search therefore walks each diagonal once, on the line
// keys, to the next pair from which enough weight of key-equal pairs
// follows, and makes only those tries, in the order of their fronts. Which
// of them succeeds is left to the run match itself.
//
// The walk looks at 64 pairs at a time and passes over pairs from which no
// run can reach the requirement: a run ends at the first line whose key the
// other side lacks, or where the other side never has the same two keys one
// after the other, so the weight up to there (a line's potential) bounds
// every run from it, on any diagonal. Blocks of lines whose potentials all
// fall short are passed over whole, and a search in which no line of a side
// can start a run only counts its tries. On a given diagonal a block is
// passed over too when no run can start in it there: such a run either
// holds a pair whose key one side has only once (an anchor, which lies on
// one diagonal only) soon after its start, or is of keys both sides have
// many of, and the blocks tell the diagonals of their anchors and what such
// runs can weigh.
#include "TextComparison.h"

#include "LineKeys.h"
#include "PairBits.h"
#include "SearchFronts.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

using namespace linekeys;
using namespace pairbits;

namespace {

constexpr int64_t FirstLook = 64;
constexpr int64_t MaxLook = int64_t(1) << 16;
// Tries looked at per front, on average, up to which the search finds them
// from the classes of the lines at the fronts rather than by walking
// diagonals; and the failed tries, each of which every later one is checked
// against, up to which it does.
constexpr int64_t ClassBudget = 4;
constexpr size_t MaxFailed = 16;
// The fronts past which the diagonals take over in any case: a long search
// costs them less per front.
constexpr int64_t ClassFronts = 512;

}  // namespace

bool TTextComparison::FindNextMatchDiagonal(int& Cur1, int& Cur2, int End1, int End2,
                                            std::vector<TLineKind>& Kinds, int& RunCount) {
    const int64_t C1 = Cur1, C2 = Cur2;
    const int64_t T = Rules->Tolerance();
    const TLineIndex& X1 = *FIndex1;
    const TLineIndex& X2 = *FIndex2;
    // Last lines a run may use: beyond them a run fails.
    const int64_t E1 = std::min<int64_t>(End1, X1.Count - 1);
    const int64_t E2 = std::min<int64_t>(End2, X2.Count - 1);
    const int64_t Target = 2 * int64_t(MatchNeed);
    const TSearchFronts Order{C1, C2, End1, End2, T, std::max<int64_t>(End1 - C1, End2 - C2) + 1};
    const int64_t Fronts = Order.Fronts;
    using TFront = TSearchFronts::TFront;

    auto Try = [&](int64_t L1, int64_t L2) -> bool {
        SearchLine1 = int(L1);
        SearchLine2 = int(L2);
        ProgressTick();
        if (MatchRun(int(L1), int(L2), End1, End2, MatchNeed, Kinds, RunCount)) {
            Cur1 = int(L1);
            Cur2 = int(L2);
            return true;
        }
        return false;
    };
    // After an abort at a try the search still ends the distance it was at.
    auto FinishAbort = [&](int64_t F, int64_t O) -> bool {
        int64_t L1, L2, D;
        bool IsX;
        Order.PairAt(F, O, L1, L2, IsX, D);
        if (IsX && D >= 1 && D <= Order.FrontOf(F).QY)
            return Try(Order.A(F) - D, Order.B(F));
        return false;
    };

    // The next try not made or counted yet.
    int64_t PosF = 0, PosO = 0;
    int64_t AbortF = -1, AbortO = -1;
    // The tick of the try at (F, O), which calls the progress handler; false
    // when the call aborted the run.
    auto CallAt = [&](int64_t F, int64_t O) -> bool {
        int64_t L1, L2, D;
        bool IsX;
        Order.PairAt(F, O, L1, L2, IsX, D);
        SearchLine1 = int(L1);
        SearchLine2 = int(L2);
        ProgressTick();
        if (!Aborted)
            return true;
        AbortF = F;
        AbortO = O;
        PosF = F;
        PosO = O;
        Order.Advance(PosF, PosO, 1);
        return false;
    };
    // Counts the ticks of the failing tries up to (ToF, ToO), calling the
    // progress handler where the tries would; false when it aborted.
    auto Skip = [&](int64_t ToF, int64_t ToO) -> bool {
        if (PosF == ToF && PosO == ToO)
            return true;
        int64_t L1, L2, D;
        bool IsX;
        if (!OnProgress) {
            const int64_t N = Order.Between(PosF, PosO, ToF, ToO);
            if (ProgressInterval <= 1)
                ProgressTicks = 0;
            else
                ProgressTicks = int((ProgressTicks + N) % ProgressInterval);
        } else if (CoalesceSkippedProgress) {
            // A few thousand fronts at a time, so that a call still comes
            // within microseconds however long the stretch.
            constexpr int64_t StretchFronts = 4096;
            int64_t F = PosF, O = PosO;
            while (F != ToF || O != ToO) {
                const int64_t StopF = std::min(ToF, F + StretchFronts);
                const int64_t StopO = StopF == ToF ? ToO : 0;
                const int64_t N = Order.Between(F, O, StopF, StopO);
                const int64_t Last = LastCallingTick(N);
                if (Last >= 0) {
                    Order.Advance(F, O, Last);
                    ProgressTicks = std::max(0, ProgressInterval - 1);
                    if (!CallAt(F, O))
                        return false;
                    ProgressTicks = int(N - 1 - Last);
                } else {
                    ProgressTicks += int(N);
                }
                F = StopF;
                O = StopO;
            }
        } else {
            // From one try whose tick calls the handler to the next, a
            // front at a time.
            int64_t F = PosF, O = PosO;
            TFront Fr = Order.FrontOf(F);
            for (;;) {
                int64_t N = std::max<int64_t>(1, int64_t(ProgressInterval) - ProgressTicks) - 1;
                bool Reached = false;
                for (;;) {
                    const int64_t Rest = (F == ToF ? ToO : Fr.Total()) - O;
                    if (N < Rest) {
                        O += N;
                        ProgressTicks += int(N);
                        break;
                    }
                    ProgressTicks += int(Rest);
                    N -= Rest;
                    if (F == ToF) {
                        Reached = true;
                        break;
                    }
                    ++F;
                    O = 0;
                    Fr = Order.FrontOf(F);
                }
                if (Reached)
                    break;
                if (!CallAt(F, O))
                    return false;
                if (++O == Fr.Total() && F != ToF) {
                    ++F;
                    O = 0;
                    Fr = Order.FrontOf(F);
                }
                if (F == ToF && O == ToO)
                    break;
            }
        }
        // The last try counted.
        int64_t F = ToF, O = ToO;
        if (O == 0) {
            --F;
            O = Order.FrontOf(F).Total();
        }
        Order.PairAt(F, O - 1, L1, L2, IsX, D);
        SearchLine1 = int(L1);
        SearchLine2 = int(L2);
        PosF = ToF;
        PosO = ToO;
        return true;
    };

    if (Aborted) {
        // Only the first try is made before the search notices.
        return Try(C1, C2);
    }

    const uint8_t* W1 = X1.WeightBound.data();
    const uint16_t* K1 = X1.Narrow.data();
    const uint16_t* K2 = X2.Narrow.data();
    if (!FSearchScratch)
        FSearchScratch = std::make_unique<TSearchScratch>();
    // Diagonals on which a try failed, and the last side-1 line of the tries
    // that failure rules out, for the searches below that find tries
    // without walking diagonals.
    std::vector<std::pair<int64_t, int64_t>>& Failed = FSearchScratch->Failed;
    Failed.clear();
    // Whether key-equal pairs from (L1, L2) weigh the target, as a walk of
    // their diagonal finds them.
    auto Worth = [&](int64_t L1, int64_t L2) {
        const int64_t Off = L2 - L1;
        for (const auto& [Diagonal, Upto] : Failed)
            if (Diagonal == Off && L1 <= Upto)
                return false;
        const int64_t Last = std::min(E1, E2 - Off);
        int64_t Sum = 0;
        for (int64_t K = L1; K <= Last && K1[K] == K2[K + Off] && K1[K] != NoNarrow; ++K)
            if ((Sum += TLineIndex::BoundOf(W1[K])) >= Target)
                return true;
        return false;
    };
    // Makes try O of front F, pairing L1 with L2, after counting those
    // passed over: true, with what the search returns in Result, when the
    // search ends there.
    auto TryAt = [&](int64_t F, int64_t O, int64_t L1, int64_t L2, bool& Result) {
        if (!Skip(F, O)) {
            Result = FinishAbort(AbortF, AbortO);
            return true;
        }
        if (Try(L1, L2))
            return Result = true;
        PosF = F;
        PosO = O;
        Order.Advance(PosF, PosO, 1);
        if (Aborted) {
            Result = FinishAbort(F, O);
            return true;
        }
        // The pair that ended the run ends the runs of the tries between on
        // its diagonal.
        Failed.emplace_back(L2 - L1, L1 + RunCount);
        return false;
    };
    std::vector<TSearchScratch::TCandidate>& Candidates = FSearchScratch->Candidates;
    // The same for the tries of front F listed in Candidates, in their order.
    auto TryCandidates = [&](int64_t F, bool& Result) {
        std::sort(Candidates.begin(), Candidates.end(),
                  [](const auto& X, const auto& Y) { return X.Ordinal < Y.Ordinal; });
        for (const TSearchScratch::TCandidate& Cand : Candidates)
            if (Worth(Cand.L1, Cand.L2) && TryAt(F, Cand.Ordinal, Cand.L1, Cand.L2, Result))
                return true;
        return false;
    };
    // The first fronts try by try: most searches find their run within
    // them, and then need no diagonal walked. The diagonals they reach are
    // started at the front after them.
    constexpr int64_t ProbeFronts = 8;
    int64_t Probed = FShortcuts ? std::min(Fronts, ProbeFronts) : 0;
    for (int64_t F = 0; F < Probed; ++F) {
        const TFront Fr = Order.FrontOf(F);
        for (int64_t O = 0; O < Fr.Total(); ++O) {
            int64_t L1, L2, D;
            bool IsX;
            Order.PairOf(F, Fr, O, L1, L2, IsX, D);
            if (L1 <= E1 && L2 <= E2 && K1[L1] != NoNarrow && K1[L1] == K2[L2] && Worth(L1, L2))
                if (bool Result = false; TryAt(F, O, L1, L2, Result))
                    return Result;
        }
    }
    if (Probed >= Fronts) {
        if (!Skip(Fronts, 0))
            return FinishAbort(AbortF, AbortO);
        return false;
    }
    // What the search needs beyond the first fronts is made once per index,
    // when a search first gets past them.
    if (!FDiagonalsMade) {
        PrepareDiagonals(FDiagonalClasses);
        FDiagonalsMade = true;
    }

    // ---- diagonals ----
    const uint8_t* P1 = X1.Potential.data();
    const uint8_t* P2 = X2.Potential.data();
    const uint8_t* B1 = X1.BlockPotential.data();
    const uint8_t* B2 = X2.BlockPotential.data();
    const uint8_t* M1 = X1.BlockCommon.data();
    const uint8_t* M2 = X2.BlockCommon.data();
    const int Need = TLineIndex::Least(Target);  // what potentials in a byte compare with
    const uint64_t* A1 = X1.AnchorBits.data();
    const uint64_t* A2 = X2.AnchorBits.data();
    const int64_t Count1Last = X1.Count - 1, Count2Last = X2.Count - 1;
    constexpr int BlockShift = TLineIndex::BlockShift;
    // No run has fewer pairs than the target over the heaviest pair.
    const int64_t MinPairs = std::max<int64_t>(1, (Target + FMostWeight - 1) / FMostWeight);
    // What the scratch knows of the lines is of the index it was made for.
    if (FSearchScratch->Index != FIndexMade) {
        FSearchScratch->Starts.clear();
        FSearchScratch->Common.clear();
        FSearchScratch->Index = FIndexMade;
    }
    using TDiagonal = TSearchScratch::TDiagonal;
    std::vector<TDiagonal>& Diagonals = FSearchScratch->Diagonals;
    std::vector<uint32_t>& Free = FSearchScratch->Free;
    std::vector<TSearchScratch::TEvent>& Events = FSearchScratch->Events;
    Diagonals.clear();
    Free.clear();
    Events.clear();
    // Tries are told apart by their keys alone: no two diagonals wait for
    // the same try.
    const auto Later = [](const TSearchScratch::TEvent& X, const TSearchScratch::TEvent& Y) { return X.first > Y.first; };

    // Tries in their order: by front, then distance, X before Y. Distances
    // are at most 65535 (the tolerance is a 16-bit value).
    auto Key = [](int64_t F, int64_t D, bool Y) { return (uint64_t(F) << 18) | (uint64_t(D) << 1) | uint64_t(Y); };
    // Front, distance and kind of try of the pair on Dg at L1.
    auto KeyOf = [&](const TDiagonal& Dg, int64_t L1, int64_t& F, int64_t& D) {
        const int64_t L2 = L1 + Dg.Offset;
        if (Dg.Y) {
            F = L2 - C2;
            D = std::min<int64_t>(Dg.Distance, int64_t(End1) + 1 - L1);
        } else {
            F = L1 - C1;
            D = std::min<int64_t>(Dg.Distance, int64_t(End2) + 1 - L2);
        }
    };
    auto Schedule = [&](uint32_t Index) {
        const TDiagonal& Dg = Diagonals[Index];
        if (Dg.Next > Dg.Last) {
            Free.push_back(Index);
            return;
        }
        int64_t F, D;
        KeyOf(Dg, Dg.Next, F, D);
        Events.push_back({Key(F, D, Dg.Y), Index});
        std::push_heap(Events.begin(), Events.end(), Later);
    };
    // The first I from From to Stop at which a run could start and from
    // which MinPairs key-equal pairs follow on Dg, or Stop + 1. Pairs are
    // looked at 64 at a time; a run may go on past Stop up to the last pair.
    const int Span = int(std::min<int64_t>(MinPairs, 64));
    // The first line from P on at which a run may start on Dg, told by the
    // listed anchors and the blocks where common lines can carry a run: a
    // run that common lines do not carry to the target meets its first
    // anchor within Target - 1 pairs (a pair weighs at least 1).
    const bool Leaps = FAnchored && X1.AnchorsListed && FShortcuts;
    const std::vector<uint32_t>* Good1 = nullptr;
    const std::vector<uint32_t>* Good2 = nullptr;
    if (Leaps) {
        for (const TSearchScratch::TCommon& Cm : FSearchScratch->Common)
            if (Cm.Need == Need) {
                Good1 = &Cm.Blocks[0];
                Good2 = &Cm.Blocks[1];
            }
        if (!Good1) {
            TSearchScratch::TCommon Cm;
            Cm.Need = Need;
            for (int Side = 0; Side < 2; ++Side) {
                const std::vector<uint8_t>& M = Side == 0 ? X1.BlockCommon : X2.BlockCommon;
                for (size_t B = 0; B < M.size(); ++B)
                    if (M[B] >= Need)
                        Cm.Blocks[Side].push_back(uint32_t(B));
            }
            FSearchScratch->Common.push_back(std::move(Cm));
            Good1 = &FSearchScratch->Common.back().Blocks[0];
            Good2 = &FSearchScratch->Common.back().Blocks[1];
        }
    }
    // Where common lines can carry runs in many blocks, leaps are few.
    const bool Leaping = Leaps && Good1->size() * 8 <= X1.BlockCommon.size() && Good2->size() * 8 <= X2.BlockCommon.size();
    const std::vector<uint64_t>& Listed = X1.AnchorBlocks;
    auto Leap = [&](const TDiagonal& Dg, int64_t P) -> int64_t {
        if (!Leaping || P > Dg.Last)
            return P;
        const int64_t Off = Dg.Offset;
        constexpr int64_t Block = int64_t(1) << BlockShift;
        int64_t Best = int64_t(Dg.Last) + 1;
        const auto It = std::lower_bound(Listed.begin(), Listed.end(), TLineIndex::AnchorKey(Off, P >> BlockShift));
        if (It != Listed.end() && (*It >> 32) == (TLineIndex::AnchorKey(Off, 0) >> 32))
            Best = std::min(Best, std::max(P, int64_t(uint32_t(*It)) * Block - (Target - 1)));
        // A line of a block where common lines can carry a run, whose
        // partner lies in such a block too.
        for (int64_t Q = P; Q < Best;) {
            const auto G1 = std::lower_bound(Good1->begin(), Good1->end(), uint32_t(Q >> BlockShift));
            if (G1 == Good1->end())
                break;
            Q = std::max(Q, int64_t(*G1) * Block);
            const auto G2 = std::lower_bound(Good2->begin(), Good2->end(), uint32_t(std::max<int64_t>(0, Q + Off) >> BlockShift));
            if (G2 == Good2->end())
                break;
            const int64_t Q2 = std::max(Q, int64_t(*G2) * Block - Off);
            if ((Q2 >> BlockShift) == (Q >> BlockShift) || Q2 == Q) {
                Best = std::min(Best, Q2);
                break;
            }
            Q = Q2;
        }
        return Best;
    };
    auto FirstRun = [&](const TDiagonal& Dg, int64_t From, int64_t Stop) -> int64_t {
        const int64_t Off = Dg.Offset;
        const int64_t End = std::min<int64_t>(Dg.Last, Stop + MinPairs - 1);
        auto BitsAt = [&](int64_t Pos) {
            if (Pos > End)
                return TPairBits();
            return PairBits(K1 + Pos, K2 + Pos + Off, P1 + Pos, P2 + Pos + Off, Need,
                            std::min<int64_t>(64, End + 1 - Pos));
        };
        // Whether a run may start at one of the 64 pairs from Pos, told by
        // the blocks of lines they lie in.
        auto StartsIn = [&](int64_t Pos) {
            const int64_t Hi = std::min(Pos + 63, Stop);
            if (std::max(B1[Pos >> BlockShift], B1[Hi >> BlockShift]) < Need ||
                std::max(B2[(Pos + Off) >> BlockShift], B2[(Hi + Off) >> BlockShift]) < Need)
                return false;
            if (!FAnchored)
                return true;
            // A run of common lines alone, or one with an anchor on this
            // diagonal: a pair weighs at least 1, so a run that its common
            // lines do not carry to the target meets its first anchor
            // within Target - 1 pairs.
            if (std::max(M1[Pos >> BlockShift], M1[Hi >> BlockShift]) >= Need &&
                std::max(M2[(Pos + Off) >> BlockShift], M2[(Hi + Off) >> BlockShift]) >= Need)
                return true;
            const uint64_t Bit = TLineIndex::AnchorBit(Off);
            const int64_t Reach1 = std::min(Hi + Target - 1, Count1Last);
            for (int64_t B = Pos >> BlockShift; B <= Reach1 >> BlockShift; ++B)
                if (A1[B] & Bit)
                    return true;
            const int64_t Reach2 = std::min(Hi + Off + Target - 1, Count2Last);
            for (int64_t B = (Pos + Off) >> BlockShift; B <= Reach2 >> BlockShift; ++B)
                if (A2[B] & Bit)
                    return true;
            return false;
        };
        TPairBits Now;
        int64_t NowAt = -1;
        for (int64_t Pos = From; Pos <= Stop; Pos += 64) {
            if (!StartsIn(Pos)) {
                // On to where a run may start again.
                Pos = Leap(Dg, Pos + 64) - 64;
                continue;
            }
            if (NowAt != Pos)
                Now = BitsAt(Pos);
            // The next 64 pairs are needed only for a start whose pairs
            // reach past these: taken as equal, a start found before the
            // last Span - 1 pairs stands whatever they hold.
            uint64_t Found = RunStarts(Now.Same, ~uint64_t(0), Span) & Now.Start;
            if (Found == 0)
                continue;
            if (std::countr_zero(Found) > 64 - Span) {
                const TPairBits Next = BitsAt(Pos + 64);
                Found = RunStarts(Now.Same, Next.Same, Span) & Now.Start;
                Now = Next;
                NowAt = Pos + 64;
            }
            if (Found != 0)
                return std::min(Pos + std::countr_zero(Found), Stop + 1);
        }
        return Stop + 1;
    };
    // Walks Dg from Next to the next pair from which key-equal pairs weigh
    // at least the target, or Look lines on; Next is left there.
    auto Walk = [&](TDiagonal& Dg) {
        const int64_t Off = Dg.Offset;
        const int64_t Stop = std::min<int64_t>(Dg.Last, int64_t(Dg.Next) + Dg.Look - 1);
        int64_t I = Dg.Next;
        while (I <= Stop) {
            I = Leap(Dg, I);
            if (I > Stop)
                break;
            I = FirstRun(Dg, I, Stop);
            if (I > Stop)
                break;
            // Key-equal pairs from I on.
            int64_t Sum = 0;
            int64_t K = I;
            while (K <= Dg.Last && K1[K] == K2[K + Off] && K1[K] != NoNarrow) {
                Sum += TLineIndex::BoundOf(W1[K]);
                if (Sum >= Target) {
                    Dg.Next = int32_t(I);
                    Dg.Found = true;
                    return;
                }
                ++K;
            }
            // Every try from I to K fails: the pair at K ends their runs.
            I = K + 1;
        }
        // No run starts before where the next may.
        Dg.Next = int32_t(std::min<int64_t>(Leap(Dg, I), int64_t(Dg.Last) + 1));
        Dg.Found = false;
        Dg.Look = int32_t(std::min<int64_t>(MaxLook, 2 * int64_t(Dg.Look)));
    };
    auto Activate = [&](int64_t Distance, bool Y, int64_t L1) {
        TDiagonal Dg;
        const int64_t Offset = Y ? (C2 - C1) + Distance : (C2 - C1) - Distance;
        const int64_t Last = std::min(E1, E2 - Offset);
        if (L1 > Last)
            return;
        Dg.Distance = int32_t(Distance);
        Dg.Y = Y;
        Dg.Offset = int32_t(Offset);
        Dg.Next = int32_t(L1);
        Dg.Last = int32_t(Last);
        Dg.Look = int32_t(FirstLook);
        Walk(Dg);
        if (Dg.Next > Dg.Last)
            return;  // no run on it
        uint32_t Index;
        if (Free.empty()) {
            Index = uint32_t(Diagonals.size());
            Diagonals.push_back(Dg);
        } else {
            Index = Free.back();
            Free.pop_back();
            Diagonals[Index] = Dg;
        }
        Schedule(Index);
    };

    // Diagonals start when the fronts reach their first try: those within
    // the tolerance of (C1, C2) at the front of their distance, the others
    // once a front has stopped at its range's end and they come within the
    // tolerance of it.
    const int64_t Late1 = std::max<int64_t>(0, int64_t(End1) + 1 - C1 - T);
    const int64_t Late2 = std::max<int64_t>(0, int64_t(End2) + 1 - C2 - T);
    int64_t NextX = 0, NextY = 1;
    bool MoreX = true, MoreY = true;
    auto StartX = [&](int64_t Dist) { return Dist <= T ? Dist : Dist + Late2; };
    auto StartY = [&](int64_t Dist) { return Dist <= T ? Dist : Dist + Late1; };
    // The first try of the next X or Y diagonal (false: there is none).
    auto FirstOfX = [&](uint64_t& K, int64_t& L1) {
        if (!MoreX)
            return false;
        const int64_t F = StartX(NextX);
        const int64_t L2 = C2 + F - NextX;
        L1 = C1 + F;
        if (L1 > E1 || L2 > E2)
            return MoreX = false;
        K = Key(F, std::min<int64_t>(NextX, int64_t(End2) + 1 - L2), false);
        return true;
    };
    auto FirstOfY = [&](uint64_t& K, int64_t& L1) {
        if (!MoreY)
            return false;
        const int64_t F = StartY(NextY);
        const int64_t L2 = C2 + F;
        L1 = C1 + F - NextY;
        if (L1 > E1 || L2 > E2)
            return MoreY = false;
        K = Key(F, std::min<int64_t>(NextY, int64_t(End1) + 1 - L1), true);
        return true;
    };

    // Whether a run can start from some line of each side at all: when the
    // requirement is out of reach everywhere, no diagonal needs a walk.
    // The lines from From to To can start a run: line by line at the ends,
    // by whole blocks between.
    auto AnyStarts = [&](const uint8_t* P, const uint8_t* Blocks, int64_t From, int64_t To) {
        const int64_t Block = int64_t(1) << BlockShift;
        for (; From <= To && (From & (Block - 1)) != 0; ++From)
            if (P[From] >= Need)
                return true;
        for (; From + Block - 1 <= To; From += Block)
            if (Blocks[From >> BlockShift] >= Need)
                return true;
        for (; From <= To; ++From)
            if (P[From] >= Need)
                return true;
        return false;
    };
    auto AnyRunPossible = [&]() { return AnyStarts(P1, B1, C1, E1) && AnyStarts(P2, B2, C2, E2); };
    // Told before any class or diagonal is looked at, as that costs far
    // more than the look at the blocks: where the texts are of a handful of
    // lines that repeat, searches of the larger requirements end this way.
    if (!AnyRunPossible()) {
        if (!Skip(Fronts, 0))
            return FinishAbort(AbortF, AbortO);
        return false;
    }

    // Where few lines of either side can start a run, the tries worth
    // making are found front by front from those lines and their classes
    // instead: the same tries, in the same order.
    const TSearchScratch::TStarts* Starts = nullptr;
    for (const TSearchScratch::TStarts& S : FSearchScratch->Starts)
        if (S.Need == Need)
            Starts = &S;
    if (!Starts) {
        FSearchScratch->Starts.push_back(TSearchScratch::TStarts::Of(X1, X2, Need, FShortcuts));
        Starts = &FSearchScratch->Starts.back();
    }
    if (FShortcuts && Starts->Few) {
        const std::vector<uint32_t>& S1 = Starts->Lines[0];
        const std::vector<uint32_t>& S2 = Starts->Lines[1];
        // The first front from F on at which a line that can start a run
        // comes to a side's front.
        auto NextFront = [&](int64_t F) {
            int64_t Next = Fronts;
            if (C1 + F <= E1)
                if (const auto It = std::lower_bound(S1.begin(), S1.end(), uint32_t(C1 + F)); It != S1.end() && *It <= E1)
                    Next = std::min<int64_t>(Next, int64_t(*It) - C1);
            if (C2 + F <= E2)
                if (const auto It = std::lower_bound(S2.begin(), S2.end(), uint32_t(C2 + F)); It != S2.end() && *It <= E2)
                    Next = std::min<int64_t>(Next, int64_t(*It) - C2);
            return Next;
        };
        // The lines of class C on a side from Lo to Hi that can start a run.
        auto OfClass = [&](int Side, uint16_t C, int64_t Lo, int64_t Hi) {
            const std::vector<uint64_t>& V = Starts->ByClass[Side];
            const uint64_t From = uint64_t(C) << 32 | uint64_t(std::max<int64_t>(Lo, 0));
            const uint64_t To = uint64_t(C) << 32 | uint64_t(std::max<int64_t>(Hi, 0));
            const auto B = std::lower_bound(V.begin(), V.end(), From);
            return std::make_pair(B, Hi < Lo ? B : std::upper_bound(B, V.end(), To));
        };
        for (int64_t F = NextFront(Probed); F < Fronts; F = NextFront(F + 1)) {
            const TFront Fr = Order.FrontOf(F);
            const int64_t Af = Order.A(F), Bf = Order.B(F);
            Candidates.clear();
            if (Af <= E1 && P1[Af] >= Need)
                for (auto [It, Over] = OfClass(1, K1[Af], Bf - Fr.PX, std::min(Bf, E2)); It != Over; ++It) {
                    const int64_t L2 = int64_t(uint32_t(*It));
                    Candidates.push_back(TSearchScratch::TCandidate{TSearchFronts::OrdinalOf(Fr, Bf - L2, false), Af, L2});
                }
            if (Bf <= E2 && P2[Bf] >= Need && Fr.QY >= 1)
                for (auto [It, Over] = OfClass(0, K2[Bf], Af - Fr.QY, std::min(Af - 1, E1)); It != Over; ++It) {
                    const int64_t L1 = int64_t(uint32_t(*It));
                    Candidates.push_back(TSearchScratch::TCandidate{TSearchFronts::OrdinalOf(Fr, Af - L1, true), L1, Bf});
                }
            if (bool Result = false; TryCandidates(F, Result))
                return Result;
        }
        if (!Skip(Fronts, 0))
            return FinishAbort(AbortF, AbortO);
        return false;
    }
    if (Probed == ProbeFronts && Probed < Fronts) {
        // Then front by front from the lines at the fronts, each paired with
        // the lines of its class the other side's front has come to, for as
        // long as those stay few: a diagonal's walk costs as much as a few
        // of them. The diagonals take over at the first front where they do
        // not.
        TSearchScratch::TClassChains& Chain1 = FSearchScratch->Chains[0];
        TSearchScratch::TClassChains& Chain2 = FSearchScratch->Chains[1];
        Chain1.Clear();
        Chain2.Clear();
        auto Arrive = [&](int64_t F) {
            const int64_t Af = Order.A(F), Bf = Order.B(F);
            if (Af <= E1 && P1[Af] >= Need)
                Chain1.Add(K1[Af], int32_t(Af));
            if (Bf <= E2 && P2[Bf] >= Need)
                Chain2.Add(K2[Bf], int32_t(Bf));
        };
        for (int64_t F = 0; F < Probed; ++F)
            Arrive(F);
        // The next front from F on at which a line that can start a run
        // comes to a side's front, passing over the blocks of lines where
        // none can.
        auto NextFront = [&](int64_t F) {
            constexpr int64_t Block = int64_t(1) << BlockShift;
            while (F < Fronts) {
                const int64_t Af = Order.A(F), Bf = Order.B(F);
                const bool In1 = Af <= E1, In2 = Bf <= E2;
                if (!In1 && !In2)
                    return Fronts;
                if ((!In1 || B1[Af >> BlockShift] < Need) && (!In2 || B2[Bf >> BlockShift] < Need)) {
                    int64_t Next = Fronts;
                    if (In1)
                        Next = std::min(Next, F + Block - (Af & (Block - 1)));
                    if (In2)
                        Next = std::min(Next, F + Block - (Bf & (Block - 1)));
                    F = Next;
                    continue;
                }
                if ((In1 && P1[Af] >= Need) || (In2 && P2[Bf] >= Need))
                    return F;
                ++F;
            }
            return Fronts;
        };
        int64_t Looked = 0;
        int64_t F = NextFront(Probed);
        for (; F < Fronts && F < ClassFronts; F = NextFront(F + 1)) {
            Arrive(F);
            const int64_t Allowed = ClassBudget * (F - ProbeFronts + 1) - Looked;
            const TFront Fr = Order.FrontOf(F);
            const int64_t Af = Order.A(F), Bf = Order.B(F);
            Candidates.clear();
            if (Af <= E1 && P1[Af] >= Need)
                for (int32_t N = Chain2.Last(K1[Af]); N >= 0 && Chain2.Nodes[size_t(N)].Line >= Bf - Fr.PX;
                     N = Chain2.Nodes[size_t(N)].Prev) {
                    const int64_t L2 = Chain2.Nodes[size_t(N)].Line;
                    Candidates.push_back(TSearchScratch::TCandidate{TSearchFronts::OrdinalOf(Fr, Bf - L2, false), Af, L2});
                    if (int64_t(Candidates.size()) > Allowed)
                        break;
                }
            if (Bf <= E2 && P2[Bf] >= Need && Fr.QY >= 1 && int64_t(Candidates.size()) <= Allowed)
                for (int32_t N = Chain1.Last(K2[Bf]); N >= 0 && Chain1.Nodes[size_t(N)].Line >= Af - Fr.QY;
                     N = Chain1.Nodes[size_t(N)].Prev) {
                    const int64_t L1 = Chain1.Nodes[size_t(N)].Line;
                    if (L1 == Af)
                        continue;
                    Candidates.push_back(TSearchScratch::TCandidate{TSearchFronts::OrdinalOf(Fr, Af - L1, true), L1, Bf});
                    if (int64_t(Candidates.size()) > Allowed)
                        break;
                }
            Looked += int64_t(Candidates.size());
            if (int64_t(Candidates.size()) > Allowed || Failed.size() > MaxFailed)
                break;
            if (bool Result = false; TryCandidates(F, Result))
                return Result;
        }
        if (F >= Fronts) {
            if (!Skip(Fronts, 0))
                return FinishAbort(AbortF, AbortO);
            return false;
        }
        Probed = F;
    }
    if (Probed > 0) {
        // The diagonals whose tries began before the front they take over
        // at, from their try at that front on, past the tries a failure
        // before it ruled out (the fronts start them in order of distance).
        auto Resume = [&](int64_t Distance, bool Y) {
            const int64_t Off = Y ? (C2 - C1) + Distance : (C2 - C1) - Distance;
            int64_t L1 = Y ? C2 + Probed - Off : C1 + Probed;
            for (const auto& [Diagonal, Upto] : Failed)
                if (Diagonal == Off)
                    L1 = std::max(L1, Upto + 1);
            Activate(Distance, Y, L1);
        };
        for (; NextX < Probed && StartX(NextX) < Probed; ++NextX)
            Resume(NextX, false);
        for (; NextY < Probed && StartY(NextY) < Probed; ++NextY)
            Resume(NextY, true);
    }
    constexpr uint64_t None = UINT64_MAX;
    for (;;) {
        // A diagonal starts when the tries reach its first; until then the
        // tries of those started go first.
        uint64_t KeyX = None, KeyY = None;
        int64_t FromX = 0, FromY = 0;
        FirstOfX(KeyX, FromX);
        FirstOfY(KeyY, FromY);
        const uint64_t First = std::min(KeyX, KeyY);
        if (First != None && (Events.empty() || Events.front().first > First)) {
            if (KeyX < KeyY)
                Activate(NextX++, false, FromX);
            else
                Activate(NextY++, true, FromY);
            continue;
        }
        if (Events.empty())
            break;
        const uint32_t Index = Events.front().second;
        std::pop_heap(Events.begin(), Events.end(), Later);
        Events.pop_back();
        TDiagonal& Dg = Diagonals[Index];
        const int64_t L1 = Dg.Next;
        // A walk that stopped short goes on; one that found a pair tries it.
        if (!Dg.Found) {
            Walk(Dg);
            Schedule(Index);
            continue;
        }
        int64_t F, D;
        KeyOf(Dg, L1, F, D);
        const int64_t O = TSearchFronts::OrdinalOf(Order.FrontOf(F), D, Dg.Y);
        if (!Skip(F, O))
            return FinishAbort(AbortF, AbortO);
        if (Try(L1, L1 + Dg.Offset))
            return true;
        PosF = F;
        PosO = O;
        Order.Advance(PosF, PosO, 1);
        if (Aborted)
            return FinishAbort(F, O);
        // The pair that ended the run ends the runs of the tries between.
        Dg.Next = int32_t(std::min<int64_t>(L1 + RunCount + 1, int64_t(Dg.Last) + 1));
        Walk(Dg);
        Schedule(Index);
    }
    if (!Skip(Fronts, 0))
        return FinishAbort(AbortF, AbortO);
    return false;
}
