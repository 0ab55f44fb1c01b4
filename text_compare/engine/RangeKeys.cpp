#include "RangeKeys.h"

#include <algorithm>

namespace linekeys {

namespace {

// A hash taken a character at a time, so that a line's key and the keys of
// its text followed by one, two, ... more characters come one from the other.
constexpr uint64_t HashSeed = 0xCBF29CE484222325ull;

inline uint64_t HashStep(uint64_t H, unsigned char C) { return (H ^ C) * 0x100000001B3ull; }

// The tag of the hash of Count characters.
inline uint32_t HashEnd(uint64_t H, uint32_t Count) {
    uint64_t Z = H + uint64_t(Count) * 0x9E3779B97F4A7C15ull;
    Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
    Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
    return TKeyTable::TagOf(Z ^ (Z >> 31));
}

}  // namespace

TRangeKeys::TRangeKeys(const TRulesObject& R, const TKeyTables& T)
    : FRules(R),
      FTables(T),
      FTab(R.TabStop <= 0 ? 1 : R.TabStop),
      FFirst(std::max(1, R.StartColumn())),
      FLast(R.StopColumn()),
      FMode(T.AnyOpener ? TMode::Openers : T.EmbeddedMinor ? TMode::Letters : TMode::Trimmed),
      // Without comments and literals, and with white space compared
      // exactly but for its end, the characters of two lines that match or
      // differ only in minor ways stand in the same columns.
      FShifting(T.AnyOpener || R.IgnoreLeadingWS() || R.IgnoreEmbeddedWS()) {}

TRangeText TRangeKeys::TextOf(const unsigned char* L) const {
    const char* Line = reinterpret_cast<const char*>(L);
    ptrdiff_t P = 0;
    int64_t Col = 1;
    while (L[P]) {
        const int64_t End = CharEnd(L[P], Col, FTab);
        if (End >= FFirst)
            break;
        Col = End + 1;
        P += charset::CharLength(Line + P, FTables.Utf8);
    }
    TRangeText Rg;
    Rg.Begin = P;
    Rg.Last = P - 1;
    while (L[P] && Col <= FLast) {
        const int N = charset::CharLength(Line + P, FTables.Utf8);
        Col = CharEnd(L[P], Col, FTab) + 1;
        Rg.Last = P + N - 1;
        P += N;
    }
    Rg.Cut = L[P] != 0;
    return Rg;
}

template <class F>
void TRangeKeys::KeyChars(const unsigned char* L, const TRangeText& Rg, F&& Emit) const {
    const unsigned char* Map = FTables.Map;
    ptrdiff_t P = Rg.Begin, E = Rg.Last;
    if (FMode == TMode::Letters) {
        for (; P <= E; ++P)
            if (Map[L[P]] && !Emit(Map[L[P]]))
                return;
        return;
    }
    while (P <= E && IsWhite(L[P]))
        ++P;
    while (E >= P && IsWhite(L[E]))
        --E;
    if (FMode == TMode::Trimmed) {
        for (; P <= E; ++P)
            if (!Emit(UpCaseChar(L[P])))
                return;
        return;
    }
    // As the comparison steps: a run of white space, a comment, a literal,
    // then one character. What it reads past the compared text is not the
    // line's own: it only pairs it with the other side's.
    const char* Line = reinterpret_cast<const char*>(L);
    while (P <= E) {
        while (P <= E && IsWhite(L[P]))
            ++P;
        if (P > E)
            break;
        if (FTables.MayOpen[L[P]]) {
            if (int K = FRules.CommentStart(Line + P)) {
                ++P;
                while (K && P <= E) {
                    K = FRules.CommentEnd(Line + P, K);
                    ++P;
                }
            }
            if (P <= E) {
                if (int Lit = FRules.LiteralStart(Line + P)) {
                    ++P;
                    while (Lit && P <= E) {
                        if (Map[L[P]] && !Emit(Map[L[P]]))
                            return;
                        Lit = FRules.LiteralEnd(Line + P, Lit);
                        ++P;
                    }
                }
            }
        }
        if (P <= E && Map[L[P]] && !Emit(Map[L[P]]))
            return;
        ++P;
    }
}

void TRangeKeys::Reserve(int Side, size_t N) {
    TSide& S = FSides[Side];
    S.Tags.reserve(N);
    if (FShifting)
        S.Counts.reserve(N);
    if (FShifting && FMode == TMode::Trimmed)
        S.Letters.reserve(N);
}

void TRangeKeys::Add(int Side, const char* Line) {
    TSide& S = FSides[Side];
    const auto* L = reinterpret_cast<const unsigned char*>(Line);
    const TRangeText Rg = TextOf(L);
    uint64_t H = HashSeed, G = HashSeed;
    uint32_t N = 0, Letters = 0;
    // The letters apart only where the key has white space among them.
    const bool Apart = FShifting && FMode == TMode::Trimmed;
    KeyChars(L, Rg, [&](unsigned char C) {
        H = HashStep(H, C);
        ++N;
        if (Apart && !IsWhite(C)) {
            G = HashStep(G, C);
            ++Letters;
        }
        return true;
    });
    S.Tags.push_back(HashEnd(H, N));
    if (!FShifting)
        return;
    S.Counts.push_back(N);
    if (Apart)
        S.Letters.push_back(HashEnd(G, Letters));
    else
        Letters = N;
    S.MostLetters = std::max(S.MostLetters, Letters);
    if (Rg.Cut)
        S.Cut.push_back(uint32_t(S.Counts.size() - 1));
}

bool TRangeKeys::Continued(int Side, const unsigned char* L) const {
    const std::vector<uint32_t>& Others = FLetterSets[1 - Side];
    const uint32_t Most = FSides[1 - Side].MostLetters;
    const unsigned char* Map = FTables.Map;
    const TRangeText Rg = TextOf(L);
    uint64_t H = HashSeed;
    uint32_t N = 0;
    for (ptrdiff_t P = Rg.Begin; P <= Rg.Last; ++P) {
        if (Map[L[P]]) {
            H = HashStep(H, Map[L[P]]);
            ++N;
        }
    }
    // White space of the line's own after its text may be passed over
    // against the other side's, so every letter that follows counts.
    for (ptrdiff_t P = Rg.Last + 1; L[P] && N < Most; ++P) {
        if (Map[L[P]]) {
            H = HashStep(H, Map[L[P]]);
            ++N;
            if (std::binary_search(Others.begin(), Others.end(), HashEnd(H, N)))
                return true;
        }
    }
    return false;
}

bool TRangeKeys::Settle(const std::function<const char*(int, size_t)>& LineOf) {
    uint32_t Fewest = UINT32_MAX;  // the most key characters a key may take
    if (FMode == TMode::Openers) {
        // Where comments and literals end is not followed past the range:
        // any line that goes on may be a side used up first.
        for (const TSide& S : FSides)
            for (const uint32_t I : S.Cut)
                Fewest = std::min(Fewest, S.Counts[I]);
    } else if (!FSides[0].Cut.empty() || !FSides[1].Cut.empty()) {
        for (int Side = 0; Side < 2; ++Side) {
            FLetterSets[Side] = FMode == TMode::Trimmed ? std::move(FSides[Side].Letters) : FSides[Side].Tags;
            std::sort(FLetterSets[Side].begin(), FLetterSets[Side].end());
        }
        for (int Side = 0; Side < 2 && Fewest > 0; ++Side) {
            const TSide& S = FSides[Side];
            for (const uint32_t I : S.Cut) {
                if (S.Counts[I] >= Fewest)
                    continue;
                if (Continued(Side, reinterpret_cast<const unsigned char*>(LineOf(Side, I))))
                    Fewest = S.Counts[I];
                if (Fewest == 0)
                    break;
            }
        }
        for (std::vector<uint32_t>& Set : FLetterSets)
            std::vector<uint32_t>().swap(Set);
    }
    for (TSide& S : FSides) {
        std::vector<uint32_t>().swap(S.Letters);
        std::vector<uint32_t>().swap(S.Cut);
    }
    if (Fewest == 0)
        return false;
    if (Fewest == UINT32_MAX)
        return true;
    for (int Side = 0; Side < 2; ++Side) {
        TSide& S = FSides[Side];
        for (size_t I = 0; I < S.Counts.size(); ++I) {
            if (S.Counts[I] <= Fewest)
                continue;
            const auto* L = reinterpret_cast<const unsigned char*>(LineOf(Side, I));
            uint64_t H = HashSeed;
            uint32_t N = 0;
            KeyChars(L, TextOf(L), [&](unsigned char C) {
                H = HashStep(H, C);
                return ++N < Fewest;
            });
            S.Tags[I] = HashEnd(H, N);
        }
    }
    return true;
}

}  // namespace linekeys
