#include "RangeKeys.h"

#include <algorithm>
#include <string>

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
      FColumns(ComparedColumns(R)),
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
        const int64_t End = CharEnd(L[P], Col, FColumns.Tab);
        if (End >= FColumns.First)
            break;
        Col = End + 1;
        P += charset::CharLength(Line + P, FTables.Utf8);
    }
    TRangeText Rg;
    Rg.Begin = P;
    Rg.Last = P - 1;
    while (L[P] && Col <= FColumns.Last) {
        const int N = charset::CharLength(Line + P, FTables.Utf8);
        Col = CharEnd(L[P], Col, FColumns.Tab) + 1;
        Rg.Last = P + N - 1;
        P += N;
    }
    Rg.Cut = L[P] != 0;
    return Rg;
}

bool TRangeKeys::OpensPastRange(const char* Line, ptrdiff_t P, ptrdiff_t Last) const {
    const char C = Line[P];
    if (FRules.CurlyBraceComments() && C == '{')
        return false;
    if (P == Last && ((FRules.SlashStarComments() && C == '/') || (FRules.ParenStarComments() && C == '(')))
        return true;
    if ((FRules.BangComments() && C == '!') || (FRules.ApostropheComments() && C == '\'') ||
        (FRules.DblQuoteComments() && C == '"'))
        return false;
    const std::string& Token = FRules.CommentToken;
    return FRules.TokenComments() && !Token.empty() && P + ptrdiff_t(Token.size()) - 1 > Last &&
           Token.compare(0, size_t(Last - P + 1), Line + P, size_t(Last - P + 1)) == 0;
}

template <class F>
ptrdiff_t TRangeKeys::KeyChars(const unsigned char* L, const TRangeText& Rg, F&& Emit) const {
    const unsigned char* Map = FTables.Map;
    ptrdiff_t P = Rg.Begin, E = Rg.Last;
    if (FMode == TMode::Letters) {
        for (; P <= E; ++P)
            if (Map[L[P]] && !Emit(Map[L[P]]))
                return -1;
        return -1;
    }
    while (P <= E && IsWhite(L[P]))
        ++P;
    while (E >= P && IsWhite(L[E]))
        --E;
    if (FMode == TMode::Trimmed) {
        for (; P <= E; ++P)
            if (!Emit(UpCaseChar(L[P])))
                return -1;
        return -1;
    }
    // As the comparison steps: a run of white space, a comment, a literal,
    // then one character. What it reads past the compared text is not the
    // line's own: it only pairs it with the other side's. Nor is whether a
    // comment opener that the range cuts off opens one: the key ends there.
    const char* Line = reinterpret_cast<const char*>(L);
    while (P <= E) {
        while (P <= E && IsWhite(L[P]))
            ++P;
        if (P > E)
            break;
        if (FTables.MayOpen[L[P]]) {
            if (OpensPastRange(Line, P, Rg.Last))
                return P;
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
                            return -1;
                        Lit = FRules.LiteralEnd(Line + P, Lit);
                        ++P;
                    }
                }
            }
        }
        if (P <= E && Map[L[P]] && !Emit(Map[L[P]]))
            return -1;
        ++P;
    }
    return -1;
}

void TRangeKeys::Reserve(int Side, size_t N) {
    TSide& S = FSides[Side];
    S.Tags.reserve(N);
    if (FMode == TMode::Openers)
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
    const ptrdiff_t CutOff = KeyChars(L, Rg, [&](unsigned char C) {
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
    if (FMode == TMode::Openers)
        S.Counts.push_back(N);
    if (Apart)
        S.Letters.push_back(HashEnd(G, Letters));
    else
        Letters = N;
    S.MostLetters = std::max(S.MostLetters, Letters);
    if (Rg.Cut || CutOff >= 0)
        S.Cut.push_back(uint32_t(S.Tags.size() - 1));
}

template <class F>
void TRangeKeys::Continuations(int Side, const unsigned char* L, F&& Found) const {
    const std::vector<std::pair<uint32_t, uint32_t>>& Others = FByLetters[1 - Side];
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
            const uint32_t Letters = HashEnd(H, N);
            auto It = std::lower_bound(Others.begin(), Others.end(), std::make_pair(Letters, uint32_t(0)));
            for (; It != Others.end() && It->first == Letters; ++It)
                Found(It->second);
        }
    }
}

uint32_t TRangeKeys::Find(uint32_t Tag) {
    for (auto It = FJoined.find(Tag); It != FJoined.end() && It->second != Tag; It = FJoined.find(Tag)) {
        const auto Up = FJoined.find(It->second);
        if (Up != FJoined.end())
            It->second = Up->second;  // halves the path
        Tag = It->second;
    }
    return Tag;
}

void TRangeKeys::Join(uint32_t A, uint32_t B) {
    FJoined.try_emplace(A, A);
    FJoined.try_emplace(B, B);
    A = Find(A);
    B = Find(B);
    if (A != B)
        FJoined[A] = B;
}

bool TRangeKeys::JoinOpeners(const std::function<const char*(int, size_t)>& LineOf) {
    const unsigned char* Map = FTables.Map;
    // What follows the range in each line that goes on past it, where it
    // is short enough to be followed; the longest of those of each side.
    // The other lines keep keys of no more characters than the fewest they
    // have.
    // A comment opener cut off by the range's end counts with them.
    struct TAfter {
        uint32_t Line, Tag;  // the line, and the tag of all its key characters
        uint32_t At, Size;   // its characters in AfterChars
    };
    std::vector<TAfter> After[2];
    std::string AfterChars[2];
    uint32_t Reach[2] = {0, 0};
    uint32_t Fewest = UINT32_MAX;
    for (int Side = 0; Side < 2; ++Side) {
        for (const uint32_t I : FSides[Side].Cut) {
            const auto* L = reinterpret_cast<const unsigned char*>(LineOf(Side, I));
            const TRangeText Rg = TextOf(L);
            uint64_t H = HashSeed;
            uint32_t N = 0;
            const ptrdiff_t CutOff = KeyChars(L, Rg, [&](unsigned char C) {
                H = HashStep(H, C);
                ++N;
                return true;
            });
            std::string& Chars = AfterChars[Side];
            const uint32_t At = uint32_t(Chars.size());
            for (ptrdiff_t P = CutOff >= 0 ? CutOff : Rg.Last + 1; L[P] && Chars.size() - At <= MostAfter; ++P)
                if (Map[L[P]])
                    Chars += char(Map[L[P]]);
            const uint32_t Size = uint32_t(Chars.size() - At);
            if (Size > MostAfter) {
                Fewest = std::min(Fewest, N);
                Chars.resize(At);
            } else {
                Reach[Side] = std::max(Reach[Side], Size);
                After[Side].push_back({I, HashEnd(H, N), At, Size});
            }
        }
    }
    if (Fewest == 0)
        return false;
    if (Fewest != UINT32_MAX) {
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
    }
    // A line of the other side that has more key characters begins with
    // all of the line's and goes on with some of those that follow its
    // range, in their order: the comparison pairs each with one of them,
    // while those in between may go with comments of either side.
    int64_t Work = 0;
    for (int Side = 0; Side < 2; ++Side) {
        if (After[Side].empty())
            continue;
        const int Other = 1 - Side;
        const uint32_t R = Reach[Side];
        // The other side's lines by their first M key characters, for
        // every M up to R short of all of them: (tag of those, M, line);
        // and the last R key characters of each.
        struct TStart {
            uint32_t Tag, Count, Line;
            bool operator<(const TStart& B) const { return Tag != B.Tag ? Tag < B.Tag : Count < B.Count; }
        };
        const std::vector<uint32_t>& Counts = FSides[Other].Counts;
        size_t Total = 0;
        for (const uint32_t Count : Counts)
            Total += std::min(Count, R);
        std::vector<TStart> Starts;
        Starts.reserve(Total);
        std::string Ends;  // line J's in Ends[EndAt[J] .. EndAt[J + 1])
        Ends.reserve(Total);
        std::vector<uint32_t> EndAt(Counts.size() + 1, 0);
        for (size_t J = 0; J < Counts.size(); ++J) {
            EndAt[J] = uint32_t(Ends.size());
            const uint32_t Count = Counts[J];
            if (Count == 0)
                continue;
            const uint32_t From = Count > R ? Count - R : 0;
            const auto* L = reinterpret_cast<const unsigned char*>(LineOf(Other, J));
            uint64_t H = HashSeed;
            uint32_t N = 0;
            KeyChars(L, TextOf(L), [&](unsigned char C) {
                if (N >= From) {
                    Starts.push_back({HashEnd(H, N), N, uint32_t(J)});
                    Ends += char(C);
                }
                H = HashStep(H, C);
                ++N;
                return true;
            });
            Work += int64_t(N);
        }
        EndAt.back() = uint32_t(Ends.size());
        std::sort(Starts.begin(), Starts.end());
        for (const TAfter& A : After[Side]) {
            const uint32_t I = A.Line, N = FSides[Side].Counts[I];
            const char* Chars = AfterChars[Side].data() + A.At;
            const TStart Key{A.Tag, N, 0};
            for (auto It = std::lower_bound(Starts.begin(), Starts.end(), Key);
                 It != Starts.end() && It->Tag == Key.Tag && It->Count == N; ++It) {
                // Past a bound on the work, no key is made.
                Work += int64_t(A.Size) + 1;
                if (Work > MostJoinWork)
                    return false;
                // The other line's characters after the line's N.
                const uint32_t Last = EndAt[It->Line + 1];
                uint32_t K = Last - (Counts[It->Line] - N);
                for (uint32_t P = 0; P < A.Size && K < Last; ++P)
                    K += Chars[P] == Ends[K];
                if (K == Last)
                    Join(FSides[Side].Tags[I], FSides[Other].Tags[It->Line]);
            }
        }
    }
    return true;
}

bool TRangeKeys::Settle(const std::function<const char*(int, size_t)>& LineOf) {
    if (FMode != TMode::Openers) {
        // A line of one side that goes on past the range shares its key
        // with every line of the other side whose characters continue with
        // what follows it; the others' keys stay as they are.
        if (!FSides[0].Cut.empty() || !FSides[1].Cut.empty()) {
            for (int Side = 0; Side < 2; ++Side) {
                const TSide& S = FSides[Side];
                std::vector<std::pair<uint32_t, uint32_t>>& By = FByLetters[Side];
                By.resize(S.Tags.size());
                for (size_t I = 0; I < S.Tags.size(); ++I)
                    By[I] = {FMode == TMode::Trimmed ? S.Letters[I] : S.Tags[I], S.Tags[I]};
                std::sort(By.begin(), By.end());
                By.erase(std::unique(By.begin(), By.end()), By.end());
            }
            for (int Side = 0; Side < 2; ++Side) {
                const TSide& S = FSides[Side];
                for (const uint32_t I : S.Cut)
                    Continuations(Side, reinterpret_cast<const unsigned char*>(LineOf(Side, I)),
                                  [&](uint32_t Tag) { Join(Tag, S.Tags[I]); });
            }
        }
    } else {
        // Where comments and literals end is not followed past the range,
        // a line's text may go on with any of the characters that follow it.
        if (!JoinOpeners(LineOf))
            return false;
    }
    if (!FJoined.empty())
        for (TSide& S : FSides)
            for (uint32_t& Tag : S.Tags)
                Tag = Find(Tag);
    return true;
}

}  // namespace linekeys
