// The comparison of two lines under the rules, and the per-side line index
// built from the line keys before a run.
#include "TextComparison.h"

#include "LineKeys.h"
#include "RangeKeys.h"

#include <QIODevice>

#include <algorithm>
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
    const TColumns Columns = ComparedColumns(R);
    const int64_t Tab = Columns.Tab, First = Columns.First, Last = Columns.Last;

    // Column scan: the compared texts and whether they are equal.
    ptrdiff_t B1 = -1, B2 = -1;  // first characters of the compared texts
    ptrdiff_t L1 = -1, L2 = -1;  // last characters, -1 for an empty text
    bool Unequal = false;
    if (Columns.Whole()) {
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
            const int64_t SpanEnd = std::min({Ended1 ? INT64_MAX : Ce1, Ended2 ? INT64_MAX : Ce2, Last});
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

void TTextComparison::PrepareIndex(bool Prefix) {
    // Keys skip the columns before the compared ones, counted in characters
    // of the system's set: keys made under another set say nothing.
    const std::string RulesNow =
        Rules->SaveToString() + (!CountsColumns(*Rules) ? "" : charset::IsUtf8() ? "/utf8" : "/bytes");
    if (FIndex1 && FIndex2 && RulesNow == FKeyRules)
        return;
    // Forgotten first, so that a read failing half-way leaves nothing half made.
    FKeyRules.clear();
    FIndex1.reset();
    FIndex2.reset();
    FPrefix = TPrefix();
    const bool OpenEnded = ComparedColumns(*Rules).OpenEnded();
    // A descendant may classify lines its own way; keys then say nothing.
    bool UseKeys = typeid(*this) == typeid(TTextComparison);
    // Runs can be followed along their diagonals only while no pair weighs
    // less than nothing: a later start must never weigh more than an earlier.
    const bool NoNegative = std::none_of(Rules->Weights.begin(), Rules->Weights.end(),
                                         [](const TWeightItem& I) { return !I.Text.empty() && I.Weight < 0; });
    bool Diagonal = UseKeys && NoNegative;

    // Keys go into a table of side 1's distinct keys; a line's class is first
    // its key's tag, then its key's slot in that table, then the number of
    // that slot among those of the keys that side 2 has too.
    const TKeyTables Tables(*Rules);
    TKeyTable Table;
    // Under a column range with an end, a key is known only once both
    // texts are read.
    std::unique_ptr<TRangeKeys> Range;
    if (UseKeys && !OpenEnded)
        Range = std::make_unique<TRangeKeys>(*Rules, Tables);
    auto X1 = std::make_unique<TLineIndex>();
    auto X2 = std::make_unique<TLineIndex>();
    TLineIndex* const X[2] = {X1.get(), X2.get()};
    TLineHandles* const H[2] = {Handles1.get(), Handles2.get()};
    TStreamCache* const C[2] = {Cache1.get(), Cache2.get()};
    int64_t Size[2];
    for (int Side = 0; Side < 2; ++Side)
        Size[Side] = C[Side]->Stream && !C[Side]->Stream->isSequential() ? int64_t(C[Side]->Stream->size()) : 0;
    // The next line of a side: its text and length; false at the text's end.
    auto Read = [&](int Side, const char*& P, size_t& Length) -> bool {
        TLineHandles& Table = *H[Side];
        const int I = X[Side]->Count;
        if (I < Table.Count) {  // read before, by whoever asked for it
            P = C[Side]->LinePtr(Table.Handles(I));
            Length = size_t(Table.LineLength(I));
        } else if (!Table.ReadLine(P, Length)) {
            return false;
        }
        ++X[Side]->Count;
        return true;
    };
    // Room in the tables for as many lines as those read so far let expect:
    // they then grow only for a text whose lines get shorter.
    auto Reserve = [&](int Side) {
        const int Lines = X[Side]->Count;
        const TLineHandle Handle = H[Side]->Handles(Lines - 1);
        if (Handle <= 0)
            return;
        const size_t Expected = size_t(double(Size[Side]) / double(Handle) * 1.05 * (Lines - 1)) + 64;
        if (Range)
            Range->Reserve(Side, Expected);
        else
            X[Side]->Class.reserve(std::max(Expected, X[Side]->Class.size()));
        if (Side == 0)
            X[Side]->WeightBound.reserve(std::max(Expected, X[Side]->WeightBound.size()));
    };
    auto Key = [&](int Side, const char* P, size_t Length) {
        if (!UseKeys)
            return;
        TLineIndex& I = *X[Side];
        if (I.Count == 1025)
            Reserve(Side);
        if (Range)
            Range->Add(Side, P);
        else
            I.Class.push_back(TKeyTable::TagOf(LineKey(*Rules, Tables, P, Length)));
        if (Side == 0)
            I.WeightBound.push_back(TLineIndex::BoundByte(PairWeightBound(*Rules, Tables, P, Length)));
    };

    // Both texts side by side while they are the same, from the lines after
    // the header lines on. When the lines they share weigh enough for the
    // first run, the search from there takes them whole with its first
    // try: the index then starts after them.
    const char* P[2] = {nullptr, nullptr};
    size_t Length[2] = {0, 0};
    bool Has[2] = {false, false};
    // Range keys are settled only once both texts are read, so the shared
    // start is not taken ahead of them.
    if (Prefix && FShortcuts && Diagonal && !Range && !OneSided && Rules->MinMatch() >= 1) {
        const int Header = Rules->HeaderLines();
        const int64_t Target = 2 * int64_t(Rules->MinMatch());
        int64_t Sum = 0;
        TPrefix Shared;
        Shared.Start1 = Shared.Start2 = Header;
        int I = 0;
        for (;; ++I) {
            if (Shared.Run > 0 && X[0]->Count == H[0]->Count && X[1]->Count == H[1]->Count) {
                // Past the first run the shared lines need no keys: only
                // read and compared, in a loop of their own while both
                // sides read new lines.
                TLineHandles& T1 = *H[0];
                TLineHandles& T2 = *H[1];
                for (;; ++I) {
                    Has[0] = T1.ReadLine(P[0], Length[0]);
                    Has[1] = T2.ReadLine(P[1], Length[1]);
                    X[0]->Count += Has[0];
                    X[1]->Count += Has[1];
                    if (!Has[0] || !Has[1] || Length[0] != Length[1] || std::memcmp(P[0], P[1], Length[0]) != 0)
                        break;
                    ++Shared.Same;
                }
                break;
            }
            for (int Side = 0; Side < 2; ++Side)
                Has[Side] = Read(Side, P[Side], Length[Side]);
            if (!Has[0] || !Has[1] ||
                (I >= Header && (Length[0] != Length[1] || std::memcmp(P[0], P[1], Length[0]) != 0)))
                break;
            if (I >= Header) {
                ++Shared.Same;
                if (Shared.Run > 0)
                    continue;
            }
            Key(0, P[0], Length[0]);
            Key(1, P[1], Length[1]);
            if (I < Header)
                continue;
            // The first try's run, pair by pair as it classifies them
            // (looked at ahead of the search, which then takes it as it is).
            int W;
            const int64_t Classified = Classifications;
            CompareLines(P[0], P[1], W);
            Classifications = Classified;
            Sum += RunWeight(P[0], P[1], W);
            if (Sum >= Target) {
                Shared.Run = Shared.Same;
                Shared.Need = Rules->MinMatch();
                for (TLineIndex* Side : X) {
                    Side->Class.clear();
                    Side->WeightBound.clear();
                }
            }
        }
        if (Shared.Run > 0) {
            // The tables start at the first line after the prefix.
            for (int Side = 0; Side < 2; ++Side) {
                TLineIndex& Index = *X[Side];
                Index.From = I;
                Reserve(Side);
                Index.Class.resize(size_t(I));
                if (Side == 0)
                    Index.WeightBound.resize(size_t(I));
            }
        }
        FPrefix = Shared;
    }
    for (int Side = 0; Side < 2; ++Side) {
        if (Has[Side])
            Key(Side, P[Side], Length[Side]);
        while (Read(Side, P[Side], Length[Side]))
            Key(Side, P[Side], Length[Side]);
    }
    FIndex1 = std::move(X1);
    FIndex2 = std::move(X2);
    if (Range) {
        UseKeys = Range->Settle([this](int Side, size_t I) {
            TLineHandles& H = Side == 0 ? *Handles1 : *Handles2;
            TStreamCache& C = Side == 0 ? *Cache1 : *Cache2;
            return C.LinePtr(H.Handles(int(I)));
        });
        Diagonal = UseKeys && NoNegative;
        for (TLineIndex* X : {FIndex1.get(), FIndex2.get()}) {
            if (UseKeys) {
                const std::vector<uint32_t> Tags = Range->TakeTags(X == FIndex1.get() ? 0 : 1);
                X->Class.assign(Tags.begin(), Tags.end());
            } else {
                decltype(X->Class)().swap(X->Class);
                decltype(X->WeightBound)().swap(X->WeightBound);
            }
        }
        Range.reset();
    }
    size_t Classes = 0;
    if (UseKeys) {
        TLineIndex& X1 = *FIndex1;
        TLineIndex& X2 = *FIndex2;
        // The table is probed apart from the reading, a few keys ahead of
        // their turn, so that its slots are on hand when they are looked at.
        constexpr size_t Ahead = 64;
        // Room for the distinct keys that the first lines let expect: a
        // text of few distinct lines needs a small table.
        constexpr size_t Sample = 2048;
        const size_t From1 = size_t(X1.From), From2 = size_t(X2.From);
        const size_t Lines1 = X1.Class.size(), Lines2 = X2.Class.size();
        // Side 1's tags are replaced by their slots as they go in; those
        // given out before the table grows move with their keys.
        size_t Grows = Table.Grows;
        auto Moved = [&](size_t Upto) {
            if (Table.Grows == Grows)
                return;
            Grows = Table.Grows;
            for (size_t K = From1; K < Upto; ++K)
                X1.Class[K] = Table.Moved(X1.Class[K]);
            Table.ForgetMoves();
        };
        for (size_t I = From1; I < Lines1; ++I) {
            if (I == From1 + Sample) {
                Table.Reserve(Table.Size() * (Lines1 - From1) / Sample);
                Moved(I);
            }
            if (I + Ahead < Lines1)
                Table.Prefetch(X1.Class[I + Ahead]);
            X1.Class[I] = Table.Insert(X1.Class[I]);
            Moved(I);
        }
        for (size_t I = From2; I < Lines2; ++I) {
            if (I + Ahead < Lines2)
                Table.Prefetch(X2.Class[I + Ahead]);
            const uint32_t Slot = Table.Find(X2.Class[I]);
            if (Slot != NoClass)
                Table.Share(Slot);
            X2.Class[I] = Slot;
        }
        Classes = Table.NumberShared();
        for (TLineIndex* X : {&X1, &X2}) {
            const size_t From = size_t(X->From), Lines = X->Class.size();
            if (Diagonal) {
                // The diagonal search reads them as it sees them, in 16 bits.
                X->Narrow.resize(Lines);
                for (size_t I = From; I < Lines; ++I)
                    X->Narrow[I] = TLineIndex::NarrowOf(Table.ClassOf(X->Class[I]));
                decltype(X->Class)().swap(X->Class);
            } else {
                for (size_t I = From; I < Lines; ++I)
                    X->Class[I] = Table.ClassOf(X->Class[I]);
            }
        }
        Table.Clear();
    }
    FKeysValid = UseKeys;
    FDiagonalSearch = Diagonal;
    FMaxWeight = 2;
    for (const TWeightItem& Item : Rules->Weights)
        FMaxWeight = std::max(FMaxWeight, int(Item.Weight));
    if (UseKeys) {
        if (FDiagonalSearch) {
            // Everything the search knows of the lines is of their classes
            // as it sees them; the first search that gets past its first
            // fronts makes it (most end within them).
            FDiagonalClasses = std::min<size_t>(Classes, 0xFFFF);
            FDiagonalsMade = false;
        } else {
            for (TLineIndex* X : {FIndex1.get(), FIndex2.get()}) {
                X->ClassStart.assign(Classes + 1, 0);
                for (const uint32_t Class : X->Class)
                    if (Class != NoClass)
                        ++X->ClassStart[Class + 1];
                for (size_t K = 1; K < X->ClassStart.size(); ++K)
                    X->ClassStart[K] += X->ClassStart[K - 1];
                X->Positions.resize(X->ClassStart.back());
                std::vector<uint32_t> Fill(X->ClassStart.begin(), X->ClassStart.end() - 1);
                for (int I = 0; I < X->Count; ++I)
                    if (X->Class[size_t(I)] != NoClass)
                        X->Positions[Fill[X->Class[size_t(I)]]++] = uint32_t(I);
            }
        }
    }
    FAnchored = FDiagonalSearch && std::none_of(Rules->Weights.begin(), Rules->Weights.end(),
                                                [](const TWeightItem& I) { return !I.Text.empty() && I.Weight < 1; });
    ++FIndexMade;
    FKeyRules = RulesNow;
}

// What the diagonal search needs of both sides (TLineIndex): like lines
// ahead, potentials, and the anchors and common lines of each block. Four
// passes: each side forward, each side backward.
void TTextComparison::PrepareDiagonals(size_t Classes) {
    TLineIndex& X1 = *FIndex1;
    TLineIndex& X2 = *FIndex2;
    constexpr int Shift = TLineIndex::BlockShift;
    constexpr uint16_t Alone = 0xFFFF;  // a class the other side lacks
    const size_t From1 = size_t(X1.From), From2 = size_t(X2.From);
    const size_t N1 = size_t(X1.Count), N2 = size_t(X2.Count);
    const uint16_t* K1 = X1.Narrow.data();
    const uint16_t* K2 = X2.Narrow.data();
    const uint8_t* W1 = X1.WeightBound.data();
    for (TLineIndex* X : {&X1, &X2}) {
        const size_t Blocks = (size_t(X->Count) >> Shift) + 1;
        X->Potential.resize(size_t(X->Count));
        X->BlockPotential.assign(Blocks, 0);
        X->BlockCommon.assign(Blocks, 0);
        X->AnchorBits.assign(Blocks, 0);
    }
    // Per class, together as the lines look them up: the most a pair of it
    // weighs, how often each side has it (0, 1 or 2 for more), and where a
    // line of it lies (below).
    struct TClass {
        uint16_t Weight = 0;
        uint8_t Seen1 = 0, Seen2 = 0;
        uint32_t Where = 0;
    };
    std::vector<TClass> Of(Classes);

    // The pairs of consecutive lines each side has, by their classes, as
    // bits of a filter: a run goes on from a line to the next only where
    // the other side has the same two classes one after the other.
    const size_t Most = std::max(N1, N2);
    int Bits = 9;
    while ((size_t(1) << Bits) < 8 * Most)
        ++Bits;
    auto PairBit = [Bits](uint32_t A, uint32_t B) {
        return size_t(((uint64_t(A) << 32 | B) * 0x9E3779B97F4A7C15ull) >> (64 - Bits));
    };
    std::vector<uint64_t> Pairs1(size_t(1) << (Bits - 6), 0), Pairs2(Pairs1.size(), 0);

    // Anchors: where the one line of a class lies on one side gives the
    // diagonal of every pair of the class. A bit too many only costs a
    // look at a block. Listed too, up to a line's worth of room in two.
    std::vector<uint64_t>& Listed = X1.AnchorBlocks;
    Listed.clear();
    const size_t Room = N1 / 4 + 64;
    bool Fits = true;
    auto Anchor = [&](int64_t L1, int64_t L2) {
        if (!Fits)
            return;
        const uint64_t Key = TLineIndex::AnchorKey(L2 - L1, L1 >> Shift);
        if (!Listed.empty() && Listed.back() == Key)
            return;
        if (Listed.size() == Room) {
            Fits = false;
            std::vector<uint64_t>().swap(Listed);
            return;
        }
        Listed.push_back(Key);
    };
    FMostWeight = 1;
    for (size_t I = From1; I < N1; ++I) {
        FMostWeight = std::max(FMostWeight, TLineIndex::BoundOf(W1[I]));
        const uint16_t C = K1[I];
        if (C == Alone)
            continue;
        TClass& Cl = Of[C];
        Cl.Weight = std::max(Cl.Weight, uint16_t(TLineIndex::BoundOf(W1[I])));
        Cl.Seen1 += Cl.Seen1 < 2;
        Cl.Where = uint32_t(I);
        if (I + 1 < N1 && K1[I + 1] != Alone) {
            const size_t P = PairBit(C, K1[I + 1]);
            Pairs1[P >> 6] |= uint64_t(1) << (P & 63);
        }
    }
    for (size_t J = From2; J < N2; ++J) {
        const uint16_t C = K2[J];
        if (C == Alone)
            continue;
        TClass& Cl = Of[C];
        Cl.Seen2 += Cl.Seen2 < 2;
        if (J + 1 < N2 && K2[J + 1] != Alone) {
            const size_t P = PairBit(C, K2[J + 1]);
            Pairs2[P >> 6] |= uint64_t(1) << (P & 63);
        }
        if (Cl.Seen1 == 1) {
            // The class's one side-1 line: its pair with this line is an
            // anchor on both sides (side 1's holds when side 2 has the
            // class once too).
            const uint64_t Bit = TLineIndex::AnchorBit(int64_t(J) - int64_t(Cl.Where));
            X2.AnchorBits[J >> Shift] |= Bit;
            X1.AnchorBits[Cl.Where >> Shift] |= Bit;
            Anchor(Cl.Where, int64_t(J));
        } else {
            Cl.Where = uint32_t(J);
        }
    }

    for (int Side = 1; Side >= 0; --Side) {
        TLineIndex& X = Side == 0 ? X1 : X2;
        const uint16_t* K = Side == 0 ? K1 : K2;
        const uint64_t* Other = Side == 0 ? Pairs2.data() : Pairs1.data();
        const size_t N = size_t(X.Count);
        // Potentials: the most a run from each line can weigh before it
        // meets a line without a partner on the other side, or a pair of
        // lines that the other side never has one after the other. The
        // same for runs of common lines alone, per block.
        uint8_t* Potential = X.Potential.data();
        int Ahead = 0, Common = 0;
        uint8_t MostPotential = 0, MostCommon = 0;
        size_t Block = N >> Shift;
        for (size_t L = N; L-- > size_t(X.From);) {
            if ((L >> Shift) != Block) {
                X.BlockPotential[Block] = MostPotential;
                X.BlockCommon[Block] = MostCommon;
                MostPotential = MostCommon = 0;
                Block = L >> Shift;
            }
            const uint16_t C = K[L];
            if (C == Alone) {
                Ahead = Common = 0;
            } else {
                bool Goes = false;
                if (L + 1 < N && K[L + 1] != Alone) {
                    const size_t P = PairBit(C, K[L + 1]);
                    Goes = (Other[P >> 6] >> (P & 63)) & 1;
                }
                const TClass& Cl = Of[C];
                const int W = Side == 0 ? TLineIndex::BoundOf(W1[L]) : Cl.Weight;
                Ahead = std::min(TLineIndex::MaxBound, (Goes ? Ahead : 0) + W);
                Common = Cl.Seen1 < 2 || Cl.Seen2 < 2 ? 0 : std::min(TLineIndex::MaxBound, (Goes ? Common : 0) + W);
                // Side 2's one line of a class side 1 has more often.
                if (Side == 0 && Cl.Seen2 == 1 && Cl.Seen1 == 2) {
                    X1.AnchorBits[L >> Shift] |= TLineIndex::AnchorBit(int64_t(Cl.Where) - int64_t(L));
                    Anchor(int64_t(L), Cl.Where);
                }
            }
            Potential[L] = TLineIndex::ByteOf(Ahead);
            MostPotential = std::max(MostPotential, Potential[L]);
            MostCommon = std::max(MostCommon, TLineIndex::ByteOf(Common));
        }
        X.BlockPotential[Block] = std::max(X.BlockPotential[Block], MostPotential);
        X.BlockCommon[Block] = std::max(X.BlockCommon[Block], MostCommon);
    }
    BoundByStretches(Classes);
    std::sort(Listed.begin(), Listed.end());
    Listed.erase(std::unique(Listed.begin(), Listed.end()), Listed.end());
    Listed.shrink_to_fit();
    X1.AnchorsListed = Fits;
}

bool TTextComparison::SameText(int L1, int L2) {
    if (!FShortcuts)
        return false;
    TLineHandle H1, H2;
    const int64_t Length = Handles1->Line(L1, H1);
    if (Length != Handles2->Line(L2, H2))
        return false;
    const char* P1 = Cache1->StreamBytes(H1, size_t(Length));
    const char* P2 = P1 ? Cache2->StreamBytes(H2, size_t(Length)) : nullptr;
    if (!P2 || std::memcmp(P1, P2, size_t(Length)) != 0)
        return false;
    // A NUL in the bytes is each side's first line-end character.
    return Cache1->UsedTerm[0] == Cache2->UsedTerm[0] || !std::memchr(P1, 0, size_t(Length));
}

void TTextComparison::PairTexts(int L1, int L2, const char*& P1, const char*& P2) {
    if (!FShortcuts) {
        P1 = Line1Ptr(L1);
        P2 = Line2Ptr(L2);
        return;
    }
    TLineHandle H1, H2;
    const int64_t Length1 = Handles1->Line(L1, H1);
    const int64_t Length2 = Handles2->Line(L2, H2);
    P1 = Cache1->LineText(H1, size_t(Length1));
    P2 = Cache2->LineText(H2, size_t(Length2));
}

int TTextComparison::SameRun(int L1, int L2, int N) {
    if (!FKeysValid || !FShortcuts || L1 < FIndex1->From || L2 < FIndex2->From)
        return 0;
    // Looked at a stretch at a time: a long one is added as it is found.
    N = std::min({N, FIndex1->Count - L1, FIndex2->Count - L2, 4096});
    int K = 0;
    while (K < N) {
        const uint32_t C1 = FIndex1->ClassAt(size_t(L1 + K));
        if (C1 == NoClass || C1 != FIndex2->ClassAt(size_t(L2 + K)) || !SameText(L1 + K, L2 + K))
            break;
        ++K;
    }
    return K;
}

// CompareLines of two lines by number, told apart by their keys where they
// can be, and the same texts of a shared prefix or of streams in memory
// without reading them.
TLineKind TTextComparison::ClassifyPair(int L1, int L2) {
    if (SameAhead(L1, L2, L1, L2))
        return lkMatch;
    const bool Present = L1 >= FIndex1->From && L2 >= FIndex2->From && L1 < FIndex1->Count && L2 < FIndex2->Count;
    if (Present && FKeysValid) {
        const uint32_t C1 = FIndex1->ClassAt(size_t(L1));
        if (C1 == NoClass || C1 != FIndex2->ClassAt(size_t(L2)))
            return lkDifferent;
        if (SameText(L1, L2))
            return lkMatch;
    }
    const char* P1;
    const char* P2;
    if (L1 >= 0 && L2 >= 0 && L1 < FIndex1->Count && L2 < FIndex2->Count) {
        PairTexts(L1, L2, P1, P2);
    } else {
        P1 = Line1Ptr(L1);
        P2 = Line2Ptr(L2);
    }
    int Weight;
    return CompareLines(P1, P2, Weight);
}

