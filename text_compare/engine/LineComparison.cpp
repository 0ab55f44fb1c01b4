// The comparison of two lines under the rules, and the per-side line index
// built from the line keys before a run.
#include "TextComparison.h"

#include "LineKeys.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <typeinfo>

using namespace linekeys;

TLineKind TTextComparison::CompareLines(const char* Line1, const char* Line2, int& Weight) {
    Weight = 0;
    if (!Line1)
        return lkOnly2;
    if (!Line2)
        return lkOnly1;
    ++Classifications;
    const TRulesObject& R = *Rules;
    const auto* A = reinterpret_cast<const unsigned char*>(Line1);
    const auto* B = reinterpret_cast<const unsigned char*>(Line2);
    const int Tab = R.TabStop <= 0 ? 1 : R.TabStop;
    const int First = std::max(1, R.StartColumn());
    const int Last = R.StopColumn() < First ? INT_MAX : R.StopColumn();

    // Column scan: the compared texts and whether they are equal.
    ptrdiff_t B1 = -1, B2 = -1;  // first characters of the compared texts
    ptrdiff_t L1 = -1, L2 = -1;  // last characters, -1 for an empty text
    bool Unequal = false;
    if (First == 1 && Last == INT_MAX) {
        // Columns line up character by character until the first difference.
        if (std::strcmp(Line1, Line2) == 0) {
            Weight = Line1[0] ? 2 : 1;
            return lkMatch;
        }
        Unequal = true;
        B1 = B2 = 0;
        L1 = ptrdiff_t(std::strlen(Line1)) - 1;
        L2 = ptrdiff_t(std::strlen(Line2)) - 1;
    } else {
        // Column by column, taken a span at a time: within a span both
        // sides keep the character that occupies its columns. A character
        // is what the viewer shows as one: a whole UTF-8 sequence, or a byte
        // of a single-byte set, so that the compared text is the one shown.
        const bool Utf8 = charset::IsUtf8();
        ptrdiff_t P1 = 0, P2 = 0;
        int N1 = A[0] ? charset::CharLength(Line1, Utf8) : 0;
        int N2 = B[0] ? charset::CharLength(Line2, Utf8) : 0;
        int64_t Ce1 = A[0] ? CharEnd(A[0], 1, Tab) : 0;
        int64_t Ce2 = B[0] ? CharEnd(B[0], 1, Tab) : 0;
        for (int64_t Col = 1;;) {
            const bool Ended1 = A[P1] == 0, Ended2 = B[P2] == 0;
            if ((Ended1 && Ended2) || Col > Last)
                break;
            const int64_t SpanEnd = std::min({Ended1 ? INT64_MAX : Ce1, Ended2 ? INT64_MAX : Ce2, int64_t(Last)});
            if (Col <= First && First <= SpanEnd) {
                B1 = P1;
                B2 = P2;
            }
            if (SpanEnd >= First) {
                if (Ended1 || Ended2 || N1 != N2 || std::memcmp(A + P1, B + P2, size_t(N1)) != 0)
                    Unequal = true;
                if (!Ended1)
                    L1 = P1 + N1 - 1;
                if (!Ended2)
                    L2 = P2 + N2 - 1;
            }
            Col = SpanEnd + 1;
            if (!Ended1 && Col > Ce1 && A[P1 += N1]) {
                N1 = charset::CharLength(Line1 + P1, Utf8);
                Ce1 = CharEnd(A[P1], Col, Tab);
            }
            if (!Ended2 && Col > Ce2 && B[P2 += N2]) {
                N2 = charset::CharLength(Line2 + P2, Utf8);
                Ce2 = CharEnd(B[P2], Col, Tab);
            }
        }
        if (B1 < 0) {  // both lines end before the first compared column
            B1 = P1;
            B2 = P2;
        }
    }
    if (!Unequal) {
        Weight = L1 < 0 ? 1 : 2;
        return lkMatch;
    }

    // Relaxed comparison. Comment and literal openers are looked for only
    // where the rules have any and the character can open one.
    const bool AnyComment = (R.MinorFlags & 0x3F800u) != 0;
    const bool AnyLiteral = R.LiteralsInApostrophes() || R.LiteralsInDblQuotes();
    const unsigned char Token0 = R.CommentToken.empty() ? 0 : static_cast<unsigned char>(R.CommentToken[0]);
    auto MayComment = [&](unsigned char C) {
        return AnyComment && (C == '{' || C == '/' || C == '(' || C == '!' || C == '\'' ||
                              C == '"' || (C == Token0 && C != 0));
    };
    auto MayLiteral = [&](unsigned char C) { return AnyLiteral && (C == '\'' || C == '"'); };
    ptrdiff_t P1 = B1, P2 = B2;
    ptrdiff_t E1 = L1 >= 0 ? L1 : B1, E2 = L2 >= 0 ? L2 : B2;
    uint32_t Diffs = 0;
    int Result = lkMinor;

    while (P1 <= E1 && IsWhite(A[P1])) {
        if (B[P2] == A[P1])
            ++P2;
        else
            Diffs |= TRulesObject::mfIgnoreLeadingWS;
        ++P1;
    }
    while (P2 <= E2 && IsWhite(B[P2])) {
        Diffs |= TRulesObject::mfIgnoreLeadingWS;
        ++P2;
    }
    const bool Empty1 = L1 < 0 || P1 > E1;
    if (A[P1] != 0) {
        while (E1 >= P1 && IsWhite(A[E1])) {
            // Side 2's end never moves back before its line's first character.
            if (E2 >= 0 && B[E2] == A[E1])
                --E2;
            else
                Diffs |= TRulesObject::mfIgnoreTrailingWS;
            --E1;
        }
    }
    if (B[P2] != 0) {
        while (E2 >= P2 && IsWhite(B[E2])) {
            Diffs |= TRulesObject::mfIgnoreTrailingWS;
            --E2;
        }
    }

    while (P1 <= E1 || P2 <= E2) {
        if (IsWhite(A[P1]) || IsWhite(B[P2])) {
            while (P1 <= E1 && IsWhite(A[P1])) {
                if (B[P2] == A[P1])
                    ++P2;
                else
                    Diffs |= TRulesObject::mfIgnoreEmbeddedWS;
                ++P1;
            }
            while (P2 <= E2 && IsWhite(B[P2])) {
                Diffs |= TRulesObject::mfIgnoreEmbeddedWS;
                ++P2;
            }
        }
        int K1 = MayComment(A[P1]) ? R.CommentStart(Line1 + P1) : 0;
        int K2 = MayComment(B[P2]) ? R.CommentStart(Line2 + P2) : 0;
        if (K1 || K2) {
            if (K1)
                ++P1;
            if (K2)
                ++P2;
            while (K1 && P1 <= E1) {
                if (K2 && UpCaseChar(A[P1]) == UpCaseChar(B[P2])) {
                    K2 = R.CommentEnd(Line2 + P2, K2);
                    ++P2;
                } else {
                    Diffs |= uint32_t(K1);
                }
                K1 = R.CommentEnd(Line1 + P1, K1);
                ++P1;
            }
            while (K2 && P2 <= E2) {
                Diffs |= uint32_t(K2);
                K2 = R.CommentEnd(Line2 + P2, K2);
                ++P2;
            }
        }
        int Lit1 = MayLiteral(A[P1]) ? R.LiteralStart(Line1 + P1) : 0;
        int Lit2 = MayLiteral(B[P2]) ? R.LiteralStart(Line2 + P2) : 0;
        if (Lit1 || Lit2) {
            if (Lit1)
                ++P1;
            if (Lit2)
                ++P2;
            while (Lit1 && P1 <= E1) {
                if (Lit2 && A[P1] == B[P2]) {
                    Lit2 = R.LiteralEnd(Line2 + P2, Lit2);
                    ++P2;
                } else {
                    Result = lkDifferent;
                }
                Lit1 = R.LiteralEnd(Line1 + P1, Lit1);
                ++P1;
            }
            while (Lit2 && P2 <= E2) {
                Result = lkDifferent;
                Lit2 = R.LiteralEnd(Line2 + P2, Lit2);
                ++P2;
            }
        }
        const unsigned char C1 = A[P1], C2 = B[P2];
        if (C1 == C2) {
            ++P1;
            ++P2;
        } else if (UpCaseChar(C1) == UpCaseChar(C2)) {
            Diffs |= TRulesObject::mfIgnoreCase;
            ++P1;
            ++P2;
        } else {
            Result = lkDifferent;
            break;
        }
    }
    if (Result == lkMinor) {
        if (Diffs & ~R.MinorFlags)
            Result = lkDifferent;
        else if (R.IgnoreMinorDiff())
            Result = lkMatch;
    }
    Weight = Result == lkDifferent ? 0 : (Empty1 ? 1 : 2);
    return TLineKind(Result);
}

// Reads both texts once: line counts, lengths and (where they apply) keys.

void TTextComparison::PrepareIndex() {
    // Keys skip the columns before the compared ones, counted in characters
    // of the system's set: keys made under another set say nothing.
    const std::string RulesNow = Rules->SaveToString() + (charset::IsUtf8() ? "/utf8" : "/bytes");
    if (FIndex1 && FIndex2 && RulesNow == FKeyRules)
        return;
    // Forgotten first, so that a read failing half-way leaves nothing half made.
    FKeyRules.clear();
    FIndex1.reset();
    FIndex2.reset();
    const bool OpenEnded = Rules->StopColumn() < std::max(1, Rules->StartColumn());
    // A descendant may classify lines its own way; keys then say nothing.
    const bool UseKeys = OpenEnded && typeid(*this) == typeid(TTextComparison);

    // Keys go into a table of side 1's distinct keys; a line's class is first
    // the number of its key in that table, and is renumbered below to count
    // only the keys that side 2 has too.
    const TKeyTables Tables(*Rules);
    TKeyTable Table;
    std::vector<uint32_t> SharedId;  // per table entry: dense class, or NoClass
    for (int Side = 0; Side < 2; ++Side) {
        auto X = std::make_unique<TLineIndex>();
        TLineHandles& H = Side == 0 ? *Handles1 : *Handles2;
        TStreamCache& C = Side == 0 ? *Cache1 : *Cache2;
        for (int I = 0;; ++I) {
            const bool Known = I < H.Count;
            const TLineHandle Handle = H.Handles(I);
            if (Handle == -1)
                break;
            const char* P = C.LinePtr(Handle);
            const size_t Length = Known ? std::strlen(P) : C.LastLineLength;
            ++X->Count;
            // A line's class starts as its key's tag and is made a number below.
            if (UseKeys)
                X->Class.push_back(TKeyTable::TagOf(LineKey(*Rules, Tables, P, Length)));
            if (UseKeys && Side == 0)
                X->WeightBound.push_back(
                    uint16_t(std::clamp<int64_t>(PairWeightBound(*Rules, Tables, P, Length), 0, TLineIndex::MaxBound)));
        }
        // The table is probed apart from the reading, a few keys ahead of
        // their turn, so that its slots are on hand when they are looked at.
        constexpr size_t Ahead = 64;
        const size_t Lines = X->Class.size();
        // Room for the distinct keys that the first lines let expect: a
        // text of few distinct lines needs a small table.
        constexpr size_t Sample = 2048;
        for (size_t I = 0; I < Lines; ++I) {
            if (Side == 0 && I == Sample)
                Table.Reserve(Table.Size() * Lines / Sample);
            if (I + Ahead < Lines)
                Table.Prefetch(X->Class[I + Ahead]);
            if (Side == 0) {
                X->Class[I] = Table.Insert(X->Class[I]);
            } else {
                const uint32_t Entry = Table.Find(X->Class[I]);
                if (Entry != NoClass) {
                    if (SharedId.empty())
                        SharedId.assign(Table.Size(), NoClass);
                    if (SharedId[Entry] == NoClass)
                        SharedId[Entry] = uint32_t(Table.SharedCount++);
                }
                X->Class[I] = Entry;
            }
        }
        X->Class.shrink_to_fit();
        X->WeightBound.shrink_to_fit();
        (Side == 0 ? FIndex1 : FIndex2) = std::move(X);
    }
    FKeysValid = UseKeys;
    // Runs can be followed along their diagonals only while no pair weighs
    // less than nothing: a later start must never weigh more than an earlier.
    FDiagonalSearch = UseKeys && std::none_of(Rules->Weights.begin(), Rules->Weights.end(),
                                              [](const TWeightItem& I) { return !I.Text.empty() && I.Weight < 0; });
    FMaxWeight = 2;
    for (const TWeightItem& Item : Rules->Weights)
        FMaxWeight = std::max(FMaxWeight, int(Item.Weight));
    if (UseKeys) {
        const size_t Classes = Table.SharedCount;
        Table.Clear();
        std::vector<uint16_t> ClassWeight;  // the most a pair of each class weighs
        for (int Side = 0; Side < 2; ++Side) {
            TLineIndex& X = Side == 0 ? *FIndex1 : *FIndex2;
            for (uint32_t& Class : X.Class)
                Class = Class == NoClass || SharedId.empty() ? NoClass : SharedId[Class];
            if (FDiagonalSearch) {
                // The diagonal search needs no class lists: it steps over
                // runs of like lines instead.
                X.RunLength.resize(size_t(X.Count));
                for (int I = X.Count - 1; I >= 0; --I) {
                    const size_t K = size_t(I);
                    const bool Like = K + 1 < size_t(X.Count) && X.Class[K + 1] == X.Class[K] &&
                                      (Side == 1 || X.WeightBound[K + 1] == X.WeightBound[K]);
                    X.RunLength[K] = Like ? uint8_t(std::min(255, X.RunLength[K + 1] + 1)) : 1;
                }
                // The most a run from each line can weigh before a line
                // without a partner anywhere on the other side ends it.
                if (Side == 0) {
                    FMostWeight = 1;
                    for (const uint16_t W : X.WeightBound)
                        FMostWeight = std::max(FMostWeight, int(W));
                    ClassWeight.assign(Classes, 0);
                    for (size_t K = 0; K < size_t(X.Count); ++K)
                        if (X.Class[K] != NoClass)
                            ClassWeight[X.Class[K]] = std::max(ClassWeight[X.Class[K]], X.WeightBound[K]);
                }
                X.Potential.resize(size_t(X.Count));
                int Ahead = 0;
                for (int I = X.Count - 1; I >= 0; --I) {
                    const uint32_t C = X.Class[size_t(I)];
                    if (C == NoClass)
                        Ahead = 0;
                    else
                        Ahead = std::min(TLineIndex::MaxBound,
                                         Ahead + (Side == 0 ? X.WeightBound[size_t(I)] : ClassWeight[C]));
                    X.Potential[size_t(I)] = uint16_t(Ahead);
                }
                X.BlockPotential.assign((size_t(X.Count) >> TLineIndex::BlockShift) + 1, 0);
                for (size_t K = 0; K < size_t(X.Count); ++K) {
                    uint16_t& Most = X.BlockPotential[K >> TLineIndex::BlockShift];
                    Most = std::max(Most, X.Potential[K]);
                }
                continue;
            }
            X.ClassStart.assign(Classes + 1, 0);
            for (const uint32_t Class : X.Class)
                if (Class != NoClass)
                    ++X.ClassStart[Class + 1];
            for (size_t K = 1; K < X.ClassStart.size(); ++K)
                X.ClassStart[K] += X.ClassStart[K - 1];
            X.Positions.resize(X.ClassStart.back());
            std::vector<uint32_t> Fill(X.ClassStart.begin(), X.ClassStart.end() - 1);
            for (int I = 0; I < X.Count; ++I)
                if (X.Class[size_t(I)] != NoClass)
                    X.Positions[Fill[X.Class[size_t(I)]]++] = uint32_t(I);
        }
    }
    FKeyRules = RulesNow;
}

// CompareLines of two lines by number, told apart by their keys where they can be.
TLineKind TTextComparison::ClassifyPair(int L1, int L2, int& Weight) {
    Weight = 0;
    const bool Present = L1 >= 0 && L2 >= 0 && L1 < FIndex1->Count && L2 < FIndex2->Count;
    if (Present && FKeysValid) {
        const uint32_t C1 = FIndex1->Class[size_t(L1)];
        if (C1 == NoClass || C1 != FIndex2->Class[size_t(L2)])
            return lkDifferent;
    }
    const char* P1 = Line1Ptr(L1);
    const char* P2 = Line2Ptr(L2);
    return CompareLines(P1, P2, Weight);
}

