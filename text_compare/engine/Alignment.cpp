// The alignment itself: the search for matching runs under the match
// requirement and the tolerance, and the recursive alignment of the gaps
// between them, with progress and the result-line limit.
#include "TextComparison.h"

#include "LineKeys.h"
#include "ui/UiServices.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

using namespace linekeys;

int SearchReach(const TRulesObject& Rules) {
    for (const TWeightItem& Item : Rules.Weights)
        if (!Item.Text.empty() && Item.Weight < 1)
            return INT_MAX;
    return Rules.Tolerance() + 2 * Rules.MinMatch();
}

int TTextComparison::Execute() {
    Clear();
    Aborted = false;
    ProgressTicks = 0;
    Classifications = 0;
    PrepareIndex(true);
    Count1 = FIndex1->Count;
    Count2 = FIndex2->Count;

    int I1 = 0, I2 = 0;
    for (int N = 0; N < Rules->HeaderLines() && !Aborted; ++N) {
        const bool Has1 = I1 < Count1, Has2 = I2 < Count2;
        if (!Has1 && !Has2)
            break;
        TLineKind Kind;
        if (Rules->IgnoreMinorDiff()) {
            Kind = lkMatch;
        } else if (Has1 != Has2) {
            Kind = lkMinor;
        } else {
            int W;
            const char* P1 = Line1Ptr(I1);
            const char* P2 = Line2Ptr(I2);
            Kind = CompareLines(P1, P2, W) != lkMatch ? lkMinor : lkMatch;
        }
        AddResultLine(Has1 ? I1 : -1, Has2 ? I2 : -1, Kind);
        if (Has1)
            ++I1;
        if (Has2)
            ++I2;
    }
    if (!Aborted)
        Compare(I1, Count1 - 1, I2, Count2 - 1, false);
    return Aborted ? -1 : 0;
}

void TTextComparison::Compare(int Start1, int End1, int Start2, int End2, bool Forced) {
    const int Need = OneSided ? 0 : Rules->MinMatch();
    // An index that leaves out lines this alignment may search is made
    // again whole.
    if (FIndex1 && FIndex2 && (Start1 < FIndex1->From || Start2 < FIndex2->From) &&
        (Forced || !PrefixRunAt(Start1, End1, Start2, End2, Need)))
        FKeyRules.clear();
    PrepareIndex(false);
    ProgressTicks = 0;
    Aborted = false;
    Align(Start1, End1, Start2, End2, Need, Forced);
}

void TTextComparison::AddResultLine(int L1, int L2, TLineKind Kind) {
    const TLineResult Rec{L1, L2, OneSided ? TLineKind(lkMatch) : Kind, emNone};
    if (L1 >= 0)
        MaxLineLength = int(std::clamp<int64_t>(Handles1->LineLength(L1), MaxLineLength, INT_MAX));
    if (L2 >= 0)
        MaxLineLength = int(std::clamp<int64_t>(Handles2->LineLength(L2), MaxLineLength, INT_MAX));
    if (Results->Count >= std::min(MaxLines, HeldRows)) {
        if (!Aborted) {
            ui::ShowMessage(nullptr, QStringLiteral("Too many lines!"), ui::TMsgIcon::Warning,
                            ui::mbOK);
            Aborted = true;
        }
    } else {
        Results->Add(Rec);
    }
    if (L1 >= 0)
        LastLine1 = L1;
    if (L2 >= 0)
        LastLine2 = L2;
    ProgressTick();
}

int TTextComparison::AddMatches(int L1, int L2, int N) {
    int Done = 0;
    while (Done < N && !Aborted) {
        // Lines that go in without a progress call and within the limit.
        int64_t Quiet = N - Done;
        if (OnProgress)
            Quiet = std::min<int64_t>(Quiet, int64_t(ProgressInterval) - 1 - ProgressTicks);
        Quiet = std::min<int64_t>(Quiet, int64_t(std::min(MaxLines, HeldRows)) - Results->Count);
        if (Quiet <= 0 || OneSided) {
            AddResultLine(L1 + Done, L2 + Done, lkMatch);
            ++Done;
            continue;
        }
        const int Q = int(Quiet);
        // The texts are the same: side 1's lines are as long as side 2's.
        int64_t Longest = MaxLineLength;
        for (int K = Done; K < Done + Q; ++K)
            Longest = std::max(Longest, Handles1->LineLength(L1 + K));
        MaxLineLength = int(std::min<int64_t>(Longest, INT_MAX));
        Results->AddRun(L1 + Done, L2 + Done, Q, lkMatch);
        Done += Q;
        LastLine1 = L1 + Done - 1;
        LastLine2 = L2 + Done - 1;
        // The ticks of the lines added, none of which reaches a call.
        if (ProgressInterval <= 1)
            ProgressTicks = 0;
        else
            ProgressTicks = int((ProgressTicks + Quiet) % ProgressInterval);
    }
    return Done;
}

int64_t TTextComparison::RunWeight(const char* P1, const char* P2, int W) {
    if (IsHotLine(P1, P2))
        return 20;
    const std::string_view Text(P1);
    for (const TWeightItem& Item : Rules->Weights)
        if (!Item.Text.empty() && Text.find(Item.Text) != std::string_view::npos)
            return Item.Weight;
    return W;
}

// A run can only reach its target within the pairs whose keys agree: when
// too few of them follow (L1, L2), it fails whatever their kinds are.
bool TTextComparison::RunPossible(int L1, int L2, int End1, int End2, int Need) const {
    // In 64 bits: a weight near the largest Integer must not wrap the bound.
    const int Pairs = int((2 * int64_t(Need) + FMaxWeight - 1) / FMaxWeight);
    const int Limit1 = std::min(End1, FIndex1->Count - 1);
    const int Limit2 = std::min(End2, FIndex2->Count - 1);
    if (L1 + Pairs - 1 > Limit1 || L2 + Pairs - 1 > Limit2)
        return false;
    for (int N = 0; N < Pairs; ++N) {
        const uint32_t C1 = FIndex1->ClassAt(size_t(L1 + N));
        if (C1 == NoClass || C1 != FIndex2->ClassAt(size_t(L2 + N)))
            return false;
    }
    return true;
}

bool TTextComparison::MatchRun(int L1, int L2, int End1, int End2, int Need,
                               std::vector<TLineKind>& Kinds, int& RunCount) {
    RunCount = 0;
    if (L1 > End1 || L2 > End2)
        return false;
    // Weights run from the smallest to the largest Integer: their sum over a
    // run of at most 2^31 lines always fits in 64 bits.
    const int64_t Target = 2 * int64_t(Need);
    int64_t Sum = 0;
    Kinds.clear();
    // Lines before the index's first are not searched from.
    const bool Keyed = FKeysValid && L1 >= FIndex1->From && L2 >= FIndex2->From;
    if (Keyed && !RunPossible(L1, L2, End1, End2, Need))
        return false;
    for (;;) {
        if (L1 < 0 || L2 < 0 || L1 >= FIndex1->Count || L2 >= FIndex2->Count)
            return false;
        if (Keyed) {
            const uint32_t C1 = FIndex1->ClassAt(size_t(L1));
            if (C1 == NoClass || C1 != FIndex2->ClassAt(size_t(L2)))
                return false;
        }
        int64_t Weight;
        // The same texts match, weighing their weight bound (no weights
        // items: 1 or 2 as CompareLines gives it).
        if (Keyed && Rules->Weights.empty() && SameText(L1, L2)) {
            Kinds.push_back(lkMatch);
            Weight = FIndex1->WeightBound[size_t(L1)];
        } else {
            const char* P1;
            const char* P2;
            PairTexts(L1, L2, P1, P2);
            int W = 0;
            const TLineKind Kind = CompareLines(P1, P2, W);
            Kinds.push_back(Kind);
            if (!IsMatchKind(Kind))
                return false;
            Weight = RunWeight(P1, P2, W);
        }
        ++RunCount;
        Sum += Weight;
        if (Sum >= Target)
            return true;
        ++L1;
        ++L2;
        if (L1 > End1 || L2 > End2)
            return false;
    }
}

// The match search, try by try as it is defined.
bool TTextComparison::FindNextMatch(int& Cur1, int& Cur2, int End1, int End2,
                                    std::vector<TLineKind>& Kinds, int& RunCount) {
    if (FDiagonalSearch)
        return FindNextMatchDiagonal(Cur1, Cur2, End1, End2, Kinds, RunCount);
    if (FKeysValid)
        return FindNextMatchFast(Cur1, Cur2, End1, End2, Kinds, RunCount);
    const int C1 = Cur1, C2 = Cur2;
    const int T = Rules->Tolerance();
    int A = C1, B = C2, D = 0;
    for (;;) {
        if (B - D >= C2) {
            SearchLine1 = A;
            SearchLine2 = B - D;
            ProgressTick();
            if (MatchRun(A, B - D, End1, End2, MatchNeed, Kinds, RunCount)) {
                Cur1 = A;
                Cur2 = B - D;
                return true;
            }
        }
        if (D >= 1 && A - D >= C1) {
            SearchLine1 = A - D;
            SearchLine2 = B;
            ProgressTick();
            if (MatchRun(A - D, B, End1, End2, MatchNeed, Kinds, RunCount)) {
                Cur1 = A - D;
                Cur2 = B;
                return true;
            }
        }
        ++D;
        if (D > T || (A - D < C1 && B - D < C2)) {
            D = 0;
            if (A <= End1)
                ++A;
            if (B <= End2)
                ++B;
        }
        if ((A > End1 && B > End2) || Aborted)
            return false;
    }
}

// The same search, trying the same pairs in the same order, but going
// straight to the pairs whose lines share a key class: every other try is
// known to fail and only counts its progress tick.
bool TTextComparison::FindNextMatchFast(int& Cur1, int& Cur2, int End1, int End2,
                                        std::vector<TLineKind>& Kinds, int& RunCount) {
    const int C1 = Cur1, C2 = Cur2;
    const int T = Rules->Tolerance();
    const TLineIndex& X1 = *FIndex1;
    const TLineIndex& X2 = *FIndex2;
    int A = C1, B = C2;

    // Tries of the front (A, B): distance D from 0 to DMax; at each D first
    // (A, B - D) when D <= PX, then (A - D, B) when 1 <= D <= QY.
    int PX = 0, QY = 0, R = 0;
    auto OrdX = [&](int D) -> int64_t { return D <= R ? (D == 0 ? 0 : 2 * int64_t(D) - 1) : 2 * int64_t(R) + (D - R); };
    auto OrdY = [&](int D) -> int64_t { return D <= R ? 2 * int64_t(D) : 2 * int64_t(R) + (D - R); };
    // Pair of try O; IsX tells which of the two kinds of try it is.
    auto PairAt = [&](int64_t O, int& L1, int& L2, bool& IsX, int& D) {
        if (O <= 2 * int64_t(R)) {
            D = int((O + 1) / 2);
            IsX = O == 0 || (O & 1);
        } else {
            D = int(R + (O - 2 * int64_t(R)));
            IsX = PX > R;
        }
        L1 = IsX ? A : A - D;
        L2 = IsX ? B - D : B;
    };
    auto Try = [&](int L1, int L2) -> bool {
        SearchLine1 = L1;
        SearchLine2 = L2;
        ProgressTick();
        if (MatchRun(L1, L2, End1, End2, MatchNeed, Kinds, RunCount)) {
            Cur1 = L1;
            Cur2 = L2;
            return true;
        }
        return false;
    };
    // After an abort at try O the search still ends the distance it was at.
    auto FinishAbort = [&](int64_t O) -> bool {
        int L1, L2, D;
        bool IsX;
        PairAt(O, L1, L2, IsX, D);
        if (IsX && D >= 1 && D <= QY)
            return Try(A - D, B);
        return false;
    };
    // Counts the ticks of the failing tries From..To-1; false when one of
    // their progress calls aborted the run (AbortAt is then that try).
    int64_t AbortAt = -1;
    auto Skip = [&](int64_t From, int64_t To) -> bool {
        if (From >= To)
            return true;
        int L1, L2, D;
        bool IsX;
        if (!OnProgress) {
            if (ProgressInterval <= 1)
                ProgressTicks = 0;
            else
                ProgressTicks = int((ProgressTicks + (To - From)) % ProgressInterval);
        } else if (CoalesceSkippedProgress) {
            // One front at most: the call comes at once.
            const int64_t N = To - From;
            const int64_t Last = LastCallingTick(N);
            if (Last >= 0) {
                const int64_t F = From + Last;
                PairAt(F, L1, L2, IsX, D);
                SearchLine1 = L1;
                SearchLine2 = L2;
                ProgressTicks = std::max(0, ProgressInterval - 1);
                ProgressTick();
                if (Aborted) {
                    AbortAt = F;
                    return false;
                }
                ProgressTicks = int(N - 1 - Last);
            } else {
                ProgressTicks += int(N);
            }
        } else {
            while (From < To) {
                const int64_t Left = std::max<int64_t>(1, int64_t(ProgressInterval) - ProgressTicks);
                if (To - From < Left) {
                    ProgressTicks += int(To - From);
                    break;
                }
                const int64_t F = From + Left - 1;
                PairAt(F, L1, L2, IsX, D);
                SearchLine1 = L1;
                SearchLine2 = L2;
                ProgressTicks = std::max(0, ProgressInterval - 1);
                ProgressTick();
                From = F + 1;
                if (Aborted) {
                    AbortAt = F;
                    return false;
                }
            }
        }
        PairAt(To - 1, L1, L2, IsX, D);
        SearchLine1 = L1;
        SearchLine2 = L2;
        return true;
    };

    if (Aborted) {
        // Only the first try is made before the search notices.
        return Try(A, B);
    }
    for (;;) {
        const int P = B - C2, Q = A - C1;
        const int DMax = std::min(T, std::max(P, Q));
        PX = std::min(P, DMax);
        QY = std::min(Q, DMax);
        R = std::min(PX, QY);
        const int64_t Total = int64_t(PX) + 1 + QY;

        // Candidates: side-2 lines of A's class at B - PX..B, and side-1
        // lines of B's class at A - QY..A - 1, nearest first.
        const uint32_t* XB = nullptr;
        const uint32_t* XI = nullptr;
        const uint32_t* YB = nullptr;
        const uint32_t* YI = nullptr;
        if (A <= End1 && A < X1.Count && X1.Class[size_t(A)] != NoClass) {
            auto Rg = X2.Range(X1.Class[size_t(A)], B - PX, std::min(B, End2));
            XB = Rg.first;
            XI = Rg.second;
        }
        if (B <= End2 && B < X2.Count && X2.Class[size_t(B)] != NoClass && QY >= 1) {
            auto Rg = X1.Range(X2.Class[size_t(B)], A - QY, std::min(A - 1, End1));
            YB = Rg.first;
            YI = Rg.second;
        }
        int64_t O = 0;
        while (XI != XB || YI != YB) {
            const int DX = XI != XB ? B - int(XI[-1]) : INT_MAX;
            const int DY = YI != YB ? A - int(YI[-1]) : INT_MAX;
            const bool TakeX = DX <= DY;
            const int64_t Ord = TakeX ? OrdX(DX) : OrdY(DY);
            const int L1 = TakeX ? A : A - DY;
            const int L2 = TakeX ? B - DX : B;
            if (TakeX)
                --XI;
            else
                --YI;
            if (!RunPossible(L1, L2, End1, End2, MatchNeed))
                continue;  // fails like the tries around it
            if (!Skip(O, Ord))
                return FinishAbort(AbortAt);
            if (Try(L1, L2))
                return true;
            if (Aborted)
                return FinishAbort(Ord);
            O = Ord + 1;
        }
        if (!Skip(O, Total))
            return FinishAbort(AbortAt);
        if (A <= End1)
            ++A;
        if (B <= End2)
            ++B;
        if (A > End1 && B > End2)
            return false;
    }
}

void TTextComparison::Align(int Start1, int End1, int Start2, int End2, int Need, bool Forced) {
    if (Aborted || (Start1 > End1 && Start2 > End2))
        return;
    struct TNeedGuard {
        int& Field;
        int Saved;
        ~TNeedGuard() { Field = Saved; }
    } Guard{MatchNeed, MatchNeed};
    MatchNeed = Need;

    if (Need == 0 || Start1 > End1 || Start2 > End2 || (Start1 == End1 && Start2 == End2)) {
        if (Rules->SeparateUnmatched()) {
            for (int L = Start1; L <= End1 && L < FIndex1->Count && !Aborted; ++L)
                AddResultLine(L, -1, lkOnly1);
            for (int L = Start2; L <= End2 && L < FIndex2->Count && !Aborted; ++L)
                AddResultLine(-1, L, lkOnly2);
            return;
        }
        int L1 = Start1, L2 = Start2;
        while (!Aborted) {
            const bool Has1 = L1 <= End1 && L1 < FIndex1->Count;
            const bool Has2 = L2 <= End2 && L2 < FIndex2->Count;
            if (Has1 && Has2) {
                AddResultLine(L1, L2, ClassifyPair(L1, L2));
            } else if (Has1) {
                AddResultLine(L1, -1, lkOnly1);
            } else if (Has2) {
                AddResultLine(-1, L2, lkOnly2);
            } else {
                break;
            }
            ++L1;
            ++L2;
        }
        return;
    }

    std::vector<TLineKind> Kinds;
    int RunCount = 0;
    int Cur1 = Start1, Cur2 = Start2;
    bool FirstPass = true;
    do {
        SearchLine1 = Cur1;
        SearchLine2 = Cur2;
        ProgressTick();
        bool Found;
        bool Same = false;  // the run is of lines both texts share
        if (FirstPass && Forced) {
            Kinds.assign(1, ClassifyPair(Cur1, Cur2));
            RunCount = 1;
            Found = true;
        } else if (FirstPass && PrefixRunAt(Start1, End1, Start2, End2, Need)) {
            // The search's first try, which finds the run of the prefix.
            SearchLine1 = Cur1;
            SearchLine2 = Cur2;
            ProgressTick();
            Kinds.assign(size_t(FPrefix.Run), lkMatch);
            RunCount = FPrefix.Run;
            Found = Same = true;
        } else {
            Found = FindNextMatch(Cur1, Cur2, End1, End2, Kinds, RunCount);
        }
        FirstPass = false;
        const int Half = Rules->SuppressRecursion() ? 0 : Need / 2;
        if (!Found) {
            Align(Start1, End1, Start2, End2, Half, false);
            break;
        }
        Align(Start1, Cur1 - 1, Start2, Cur2 - 1, Half, false);
        if (Same && !Aborted) {
            const int Done = AddMatches(Cur1, Cur2, RunCount);
            Cur1 += Done;
            Cur2 += Done;
        } else {
            for (int K = 0; K < RunCount && !Aborted; ++K) {
                AddResultLine(Cur1, Cur2, Kinds[size_t(K)]);
                ++Cur1;
                ++Cur2;
            }
        }
        while (!Aborted && Cur1 <= End1 && Cur2 <= End2) {
            int N = SameAhead(Cur1, Cur2, End1, End2);
            if (N == 0)
                N = SameRun(Cur1, Cur2, std::min(End1 - Cur1, End2 - Cur2) + 1);
            if (N > 0) {
                const int Done = AddMatches(Cur1, Cur2, N);
                Cur1 += Done;
                Cur2 += Done;
                continue;
            }
            const TLineKind Kind = ClassifyPair(Cur1, Cur2);
            if (!IsMatchKind(Kind))
                break;
            AddResultLine(Cur1, Cur2, Kind);
            ++Cur1;
            ++Cur2;
        }
        Start1 = Cur1;
        Start2 = Cur2;
    } while (!Aborted && (Cur1 <= End1 || Cur2 <= End2));
}

