#include "TwText.h"

#include "ui/UiServices.h"

#include <QIODevice>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <string_view>
#include <typeinfo>

// ---- TLineControl ------------------------------------------------------------

void TLineControl::Get(int Index, TLineResult& Rec) const {
    if (Index < 0 || Index >= Count)
        throw ETextCompareError("Line out of bounds");
    Rec = Blocks[size_t(Index / BlockSize)][Index % BlockSize];
}

TLineResult TLineControl::Get(int Index) const {
    TLineResult Rec;
    Get(Index, Rec);
    return Rec;
}

void TLineControl::Put(int Index, const TLineResult& Rec) {
    if (Index < 0 || Index >= Count)
        throw ETextCompareError("Line out of bounds");
    const size_t Block = size_t(Index / BlockSize);
    while (Blocks.size() <= Block)
        Blocks.emplace_back(new TLineResult[BlockSize]);
    Blocks[Block][Index % BlockSize] = Rec;
}

void TLineControl::SetCount(int LastIndex) { Count = std::max(0, LastIndex + 1); }

void TLineControl::Clear() {
    Blocks.clear();
    Count = 0;
}

// ---- line index --------------------------------------------------------------

namespace {

constexpr uint32_t NoClass = UINT32_MAX;

inline bool IsWhite(unsigned char C) { return C == ' ' || C == '\t'; }

inline unsigned char UpCaseChar(unsigned char C) {
    return (C >= 'a' && C <= 'z') ? static_cast<unsigned char>(C - ('a' - 'A')) : C;
}

// Last column occupied by character C that starts at column Col (1-based).
inline int64_t CharEnd(unsigned char C, int64_t Col, int64_t Tab) {
    return C == '\t' ? ((Col + Tab - 1) / Tab) * Tab : Col;
}

}  // namespace

// What the engine knows of one side's lines beyond their handles: their
// lengths, and a key class per line such that two lines of different classes
// can never classify as a match or a minor difference. The classes let the
// match search go straight to the pairs that can start a run.
struct TTextComparison::TLineIndex {
    int Count = 0;
    std::vector<uint32_t> Length;
    std::vector<uint32_t> Class;       // NoClass: no line of the other side shares the key
    std::vector<uint32_t> ClassStart;  // lines of class c: Positions[ClassStart[c]..ClassStart[c+1])
    std::vector<uint32_t> Positions;   // ascending within a class

    // Lines of class C lying in Lo..Hi, as a range of Positions.
    std::pair<const uint32_t*, const uint32_t*> Range(uint32_t C, int Lo, int Hi) const {
        const uint32_t* B = Positions.data() + ClassStart[C];
        const uint32_t* E = Positions.data() + ClassStart[C + 1];
        if (Hi < Lo)
            return {B, B};
        return {std::lower_bound(B, E, uint32_t(Lo)), std::upper_bound(B, E, uint32_t(Hi))};
    }
};

namespace {

// Hash of the characters a key is made of, taken 64 bytes at a time. The
// state lives in locals of the caller (no address taken) so that the byte
// loop keeps it in registers.
inline uint64_t KeyMix(uint64_t X) {
    X *= 0x9E3779B97F4A7C15ull;
    return X ^ (X >> 32);
}

inline uint64_t KeyBlock(uint64_t H, unsigned char* Buf, size_t N) {
    std::memset(Buf + N, 0, 8);
    for (size_t I = 0; I < N; I += 8) {
        uint64_t W;
        std::memcpy(&W, Buf + I, 8);
        H = KeyMix(H ^ W);
    }
    return H;
}

constexpr uint64_t KeySeed = 0x243F6A8885A308D3ull;

// The eight bytes of W with a to z turned into A to Z.
inline uint64_t UpCase8(uint64_t W) {
    constexpr uint64_t Ones = 0x0101010101010101ull;
    const uint64_t Low7 = W & (0x7F * Ones);
    const uint64_t AtLeastA = Low7 + (0x80 - 'a') * Ones;
    const uint64_t AboveZ = Low7 + (0x80 - 'z' - 1) * Ones;
    const uint64_t Lower = AtLeastA & ~AboveZ & ~W & (0x80 * Ones);
    return W ^ (Lower >> 2);
}

inline uint64_t Load8(const unsigned char* P) {
    uint64_t W;
    std::memcpy(&W, P, 8);
    return W;
}

inline uint64_t Load4(const unsigned char* P) {
    uint32_t W;
    std::memcpy(&W, P, 4);
    return W;
}

// The high bit of every byte of W that is zero.
inline uint64_t ZeroBytes(uint64_t W) {
    constexpr uint64_t Low7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((W & Low7) + Low7) | W | Low7);
}

// The high bit of every byte of W that is neither a blank nor a TAB.
inline uint64_t TextBytes(uint64_t W) {
    constexpr uint64_t Ones = 0x0101010101010101ull;
    return ~(ZeroBytes(W ^ (' ' * Ones)) | ZeroBytes(W ^ ('\t' * Ones))) & (0x80 * Ones);
}

// Both halves of the 128-bit product folded into one word.
inline uint64_t FoldMul(uint64_t A, uint64_t B) {
#if defined(__SIZEOF_INT128__)
    const unsigned __int128 X = static_cast<unsigned __int128>(A) * B;
    return uint64_t(X) ^ uint64_t(X >> 64);
#else
    return KeyMix(A ^ KeyMix(B));
#endif
}

constexpr uint64_t KeyOdd1 = 0xA0761D6478BD642Full;
constexpr uint64_t KeyOdd2 = 0xE7037ED1A0B428DBull;

// Hash of the N bytes at P, upper-cased, sixteen bytes to one multiply.
// Words overlap at the end instead of being copied out byte by byte; the
// key only has to be the same for the same bytes.
inline uint64_t TrimmedKey(const unsigned char* P, size_t N) {
    uint64_t H = KeySeed ^ N;
    uint64_t A = 0, B = 0;
    if (N <= 16) {
        if (N >= 8) {
            A = Load8(P);
            B = Load8(P + N - 8);
        } else if (N >= 4) {
            A = Load4(P);
            B = Load4(P + N - 4);
        } else if (N > 0) {
            A = (uint64_t(P[0]) << 16) | (uint64_t(P[N / 2]) << 8) | P[N - 1];
        }
    } else {
        size_t I = 0;
        for (; I + 16 < N; I += 16)
            H = FoldMul(UpCase8(Load8(P + I)) ^ KeyOdd1, UpCase8(Load8(P + I + 8)) ^ H);
        A = Load8(P + N - 16);
        B = Load8(P + N - 8);
    }
    return FoldMul(KeyOdd1 ^ N, FoldMul(UpCase8(A) ^ KeyOdd1, UpCase8(B) ^ H ^ KeyOdd2));
}

class TKeyHasher {
public:
    void Add(unsigned char C) {  // C = 0 adds nothing
        FBuf[FN] = C;
        FN += C != 0;
        if (FN == 64) {
            FH = KeyBlock(FH, FBuf, FN);
            FTotal += FN;
            FN = 0;
        }
    }
    uint64_t Finish() {
        FH = KeyBlock(FH, FBuf, FN);
        return KeyMix(FH ^ (FTotal + FN));
    }

private:
    unsigned char FBuf[72];
    size_t FN = 0;
    uint64_t FH = KeySeed;
    uint64_t FTotal = 0;
};

// What the keys of one run are made under.
struct TKeyTables {
    unsigned char Map[256];      // upper-cased character; 0 for white space and NUL
    bool MayOpen[256];           // may start a comment or a literal
    bool AnyOpener = false;
    bool EmbeddedMinor = false;

    explicit TKeyTables(const TRulesObject& R) {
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

// The distinct keys of one side, numbered in order of first appearance. A
// key is taken by its high half (its tag) only: keys that share it share a
// class, which only lets the search try a pair more, never miss one. A slot
// holds the tag above the number (number + 1; 0 for a free slot).
class TKeyTable {
public:
    static uint32_t TagOf(uint64_t Key) { return uint32_t(Key >> 32); }

    uint32_t Insert(uint32_t Tag) {
        if ((FSize + 1) * 2 > FSlots.size())
            Grow(FSlots.empty() ? 1024 : FSlots.size() * 2);
        size_t I = Slot(Tag);
        for (; FSlots[I] != 0; I = (I + 1) & (FSlots.size() - 1))
            if (uint32_t(FSlots[I] >> 32) == Tag)
                return uint32_t(FSlots[I]) - 1;
        FSlots[I] = (uint64_t(Tag) << 32) | ++FSize;
        return uint32_t(FSize - 1);
    }
    uint32_t Find(uint32_t Tag) const {
        if (FSlots.empty())
            return NoClass;
        for (size_t I = Slot(Tag); FSlots[I] != 0; I = (I + 1) & (FSlots.size() - 1))
            if (uint32_t(FSlots[I] >> 32) == Tag)
                return uint32_t(FSlots[I]) - 1;
        return NoClass;
    }
    size_t Size() const { return FSize; }
    // Room for N keys without growing.
    void Reserve(size_t N) {
        size_t Slots = 1024;
        while ((N + 1) * 2 > Slots)
            Slots *= 2;
        if (Slots > FSlots.size())
            Grow(Slots);
    }
    void Prefetch(uint32_t Tag) const {
        if (FSlots.empty())
            return;
        const uint64_t* P = FSlots.data() + Slot(Tag);
#if defined(__x86_64__) || defined(__i386__)
        // The compiler drops a plain prefetch hint here as dead code.
        asm volatile("prefetcht0 %0" : : "m"(*P));
#else
        __builtin_prefetch(P);
#endif
    }
    void Clear() {
        std::vector<uint64_t>().swap(FSlots);
        FSize = 0;
    }
    size_t SharedCount = 0;

private:
    size_t Slot(uint32_t Tag) const { return size_t((uint64_t(Tag) * 0xD6E8FEB86659FD93ull) >> 32) & (FSlots.size() - 1); }
    void Grow(size_t Slots) {
        std::vector<uint64_t> Old(Slots, 0);
        Old.swap(FSlots);
        for (const uint64_t S : Old) {
            if (S == 0)
                continue;
            size_t I = Slot(uint32_t(S >> 32));
            while (FSlots[I] != 0)
                I = (I + 1) & (FSlots.size() - 1);
            FSlots[I] = S;
        }
    }
    std::vector<uint64_t> FSlots;
    size_t FSize = 0;
};

// Key of a line under the rules: a hash of the characters that a line
// comparison pairs one to one, upper-cased, leaving out white space, comments
// and literal openers. Two lines that classify as a match or a minor
// difference always have equal keys; this holds when the compared columns
// run to the end of the line, the only case in which keys are used.
uint64_t LineKey(const TRulesObject& R, const TKeyTables& T, const char* Line, size_t Length) {
    const auto* L = reinterpret_cast<const unsigned char*>(Line);
    const int Tab = R.TabStop <= 0 ? 1 : R.TabStop;
    const int First = std::max(1, R.StartColumn());
    ptrdiff_t P = 0;
    for (int64_t Col = 1; L[P] && First > 1;) {
        const int64_t End = CharEnd(L[P], Col, Tab);
        if (End >= First)
            break;
        Col = End + 1;
        ++P;
    }
    const ptrdiff_t Len = ptrdiff_t(Length);
    if (!T.AnyOpener && !T.EmbeddedMinor) {
        // White space inside the text must then be equal for a match or a
        // minor difference: the key is the text without its leading and
        // trailing white space, upper-cased eight bytes at a time.
        ptrdiff_t E = Len - 1;
        if constexpr (std::endian::native == std::endian::little) {
            // Eight bytes at a time; the byte loops below finish the rest.
            for (; P + 8 <= Len; P += 8) {
                if (const uint64_t Text = TextBytes(Load8(L + P))) {
                    P += std::countr_zero(Text) / 8;
                    break;
                }
            }
            for (; E - 7 >= P; E -= 8) {
                if (const uint64_t Text = TextBytes(Load8(L + E - 7))) {
                    E -= std::countl_zero(Text) / 8;
                    break;
                }
            }
        }
        while (P <= E && IsWhite(L[P]))
            ++P;
        while (E >= P && IsWhite(L[E]))
            --E;
        return TrimmedKey(L + P, size_t(E - P + 1));
    }
    if (!T.AnyOpener) {
        // White space is left out anyway: only the characters count.
        unsigned char Buf[72];
        uint64_t Hash = KeySeed, Total = 0;
        size_t N = 0;
        for (; P < Len; ++P) {
            const unsigned char M = T.Map[L[P]];
            Buf[N] = M;
            N += M != 0;
            if (N == 64) {
                Hash = KeyBlock(Hash, Buf, N);
                Total += N;
                N = 0;
            }
        }
        Hash = KeyBlock(Hash, Buf, N);
        return KeyMix(Hash ^ (Total + N));
    }
    TKeyHasher H;
    if (!L[P])
        return H.Finish();
    ptrdiff_t E = Len - 1;
    while (P <= E && IsWhite(L[P]))
        ++P;
    if (L[P])
        while (E >= P && IsWhite(L[E]))
            --E;
    while (P <= E) {
        while (P <= E && IsWhite(L[P]))
            ++P;
        if (T.MayOpen[L[P]]) {
            if (int K = R.CommentStart(Line + P)) {
                ++P;
                while (K && P <= E) {
                    K = R.CommentEnd(Line + P, K);
                    ++P;
                }
            }
            if (int Lit = R.LiteralStart(Line + P)) {
                ++P;
                while (Lit && P <= E) {
                    H.Add(T.Map[L[P]]);
                    Lit = R.LiteralEnd(Line + P, Lit);
                    ++P;
                }
            }
        }
        H.Add(T.Map[L[P]]);
        ++P;
    }
    return H.Finish();
}

}  // namespace

// ---- TTextComparison ---------------------------------------------------------

TTextComparison::TTextComparison()
    : Cache1(std::make_unique<TStreamCache>()),
      Cache2(std::make_unique<TStreamCache>()),
      Results(std::make_unique<TLineControl>()),
      Rules(std::make_unique<TRulesObject>()) {
    Handles1 = std::make_unique<TLineHandles>(Cache1.get());
    Handles2 = std::make_unique<TLineHandles>(Cache2.get());
    Cache1->Rules = Rules.get();
    Cache2->Rules = Rules.get();
}

TTextComparison::~TTextComparison() = default;

void TTextComparison::AttachStream(int Side, QIODevice* Stream) {
    TStreamCache& Cache = Side == 1 ? *Cache1 : *Cache2;
    Cache.Rules = Rules.get();
    Cache.SetStream(Stream);
    (Side == 1 ? *Handles1 : *Handles2).Clear();
    (Side == 1 ? FStream1 : FStream2) = Stream;
    (Side == 1 ? FIndex1 : FIndex2).reset();
    FKeyRules.clear();
    OneSided = FStream1 == nullptr || FStream2 == nullptr;
}

void TTextComparison::LoadStream1(QIODevice* Stream) { AttachStream(1, Stream); }
void TTextComparison::LoadStream2(QIODevice* Stream) { AttachStream(2, Stream); }

void TTextComparison::Clear() {
    Results->Clear();
    EditedLines.clear();
    MaxLineLength = 0;
}

bool TTextComparison::IsHotLine(const char*, const char*) { return false; }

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
        // sides keep the character that occupies its columns.
        ptrdiff_t P1 = 0, P2 = 0;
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
                if (A[P1] != B[P2])
                    Unequal = true;
                if (!Ended1)
                    L1 = P1;
                if (!Ended2)
                    L2 = P2;
            }
            Col = SpanEnd + 1;
            if (!Ended1 && Col > Ce1 && A[++P1])
                Ce1 = CharEnd(A[P1], Col, Tab);
            if (!Ended2 && Col > Ce2 && B[++P2])
                Ce2 = CharEnd(B[P2], Col, Tab);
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
    const std::string RulesNow = Rules->SaveToString();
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
            X->Length.push_back(uint32_t(Length));
            // A line's class starts as its key's tag and is made a number below.
            if (UseKeys)
                X->Class.push_back(TKeyTable::TagOf(LineKey(*Rules, Tables, P, Length)));
        }
        // The table is probed apart from the reading, a few keys ahead of
        // their turn, so that its slots are on hand when they are looked at.
        constexpr size_t Ahead = 64;
        const size_t Lines = X->Class.size();
        if (Side == 0 && UseKeys)
            Table.Reserve(Lines);
        for (size_t I = 0; I < Lines; ++I) {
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
        X->Count = int(X->Length.size());
        X->Length.shrink_to_fit();
        X->Class.shrink_to_fit();
        (Side == 0 ? FIndex1 : FIndex2) = std::move(X);
    }
    FKeysValid = UseKeys;
    FMaxWeight = 2;
    for (const TWeightItem& Item : Rules->Weights)
        FMaxWeight = std::max(FMaxWeight, int(Item.Weight));
    if (UseKeys) {
        const size_t Classes = Table.SharedCount;
        Table.Clear();
        for (int Side = 0; Side < 2; ++Side) {
            TLineIndex& X = Side == 0 ? *FIndex1 : *FIndex2;
            X.ClassStart.assign(Classes + 1, 0);
            for (uint32_t& Class : X.Class) {
                Class = Class == NoClass || SharedId.empty() ? NoClass : SharedId[Class];
                if (Class != NoClass)
                    ++X.ClassStart[Class + 1];
            }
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

int TTextComparison::Execute() {
    Clear();
    Aborted = false;
    ProgressTicks = 0;
    Classifications = 0;
    PrepareIndex();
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
    PrepareIndex();
    ProgressTicks = 0;
    Aborted = false;
    Align(Start1, End1, Start2, End2, OneSided ? 0 : Rules->MinMatch(), Forced);
}

void TTextComparison::ProgressTick() {
    if (++ProgressTicks >= ProgressInterval) {
        ProgressTicks = 0;
        if (OnProgress)
            OnProgress(this, Count1, Count2, LastLine1, LastLine2, SearchLine1, SearchLine2,
                       MatchNeed, Aborted);
    }
}

void TTextComparison::AddResultLine(int L1, int L2, TLineKind Kind) {
    const TLineResult Rec{L1, L2, OneSided ? TLineKind(lkMatch) : Kind, emNone};
    auto LengthOf = [this](int Side, int Line) -> int {
        const TLineIndex* X = (Side == 1 ? FIndex1 : FIndex2).get();
        if (X && Line < X->Count)
            return int(X->Length[size_t(Line)]);
        const char* P = Side == 1 ? Line1Ptr(Line) : Line2Ptr(Line);
        return P ? int(std::strlen(P)) : 0;
    };
    if (L1 >= 0)
        MaxLineLength = std::max(MaxLineLength, LengthOf(1, L1));
    if (L2 >= 0)
        MaxLineLength = std::max(MaxLineLength, LengthOf(2, L2));
    if (Results->Count >= MaxLines) {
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

// A run can only reach its target within the pairs whose keys agree: when
// too few of them follow (L1, L2), it fails whatever their kinds are.
bool TTextComparison::RunPossible(int L1, int L2, int End1, int End2, int Need) const {
    // In 64 bits: a weight near the largest Integer must not wrap the bound.
    const int Pairs = int((2 * int64_t(Need) + FMaxWeight - 1) / FMaxWeight);
    const int Limit1 = std::min(End1, FIndex1->Count - 1);
    const int Limit2 = std::min(End2, FIndex2->Count - 1);
    if (L1 + Pairs - 1 > Limit1 || L2 + Pairs - 1 > Limit2)
        return false;
    const uint32_t* K1 = FIndex1->Class.data() + L1;
    const uint32_t* K2 = FIndex2->Class.data() + L2;
    for (int N = 0; N < Pairs; ++N)
        if (K1[N] == NoClass || K1[N] != K2[N])
            return false;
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
    if (FKeysValid && !RunPossible(L1, L2, End1, End2, Need))
        return false;
    for (;;) {
        if (L1 < 0 || L2 < 0 || L1 >= FIndex1->Count || L2 >= FIndex2->Count)
            return false;
        if (FKeysValid) {
            const uint32_t C1 = FIndex1->Class[size_t(L1)];
            if (C1 == NoClass || C1 != FIndex2->Class[size_t(L2)])
                return false;
        }
        const char* P1 = Line1Ptr(L1);
        const char* P2 = Line2Ptr(L2);
        int W = 0;
        const TLineKind Kind = CompareLines(P1, P2, W);
        Kinds.push_back(Kind);
        if (!IsMatchKind(Kind))
            return false;
        ++RunCount;
        int Weight = W;
        if (IsHotLine(P1, P2)) {
            Weight = 20;
        } else {
            const std::string_view Text(P1);
            for (const TWeightItem& Item : Rules->Weights) {
                if (!Item.Text.empty() && Text.find(Item.Text) != std::string_view::npos) {
                    Weight = Item.Weight;
                    break;
                }
            }
        }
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
                int W;
                AddResultLine(L1, L2, ClassifyPair(L1, L2, W));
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
        if (FirstPass && Forced) {
            int W;
            Kinds.assign(1, ClassifyPair(Cur1, Cur2, W));
            RunCount = 1;
            Found = true;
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
        for (int K = 0; K < RunCount && !Aborted; ++K) {
            AddResultLine(Cur1, Cur2, Kinds[size_t(K)]);
            ++Cur1;
            ++Cur2;
        }
        while (!Aborted && Cur1 <= End1 && Cur2 <= End2) {
            int W;
            const TLineKind Kind = ClassifyPair(Cur1, Cur2, W);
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

// ---- results -------------------------------------------------------------------

void TTextComparison::CheckIndex(int Index) const {
    if (Index < 0 || Index >= Results->Count)
        throw ETextCompareError("Line out of bounds");
}

const char* TTextComparison::LineText1(int Index) {
    const TLineResult Rec = Results->Get(Index);
    if (Rec.Mark == emEdited1)
        for (const TEditedLine& E : EditedLines)
            if (E.Index == Index)
                return E.Text.c_str();
    return Line1Ptr(Rec.Line1);
}

const char* TTextComparison::LineText2(int Index) {
    const TLineResult Rec = Results->Get(Index);
    if (Rec.Mark == emEdited2)
        for (const TEditedLine& E : EditedLines)
            if (E.Index == Index)
                return E.Text.c_str();
    return Line2Ptr(Rec.Line2);
}

int TTextComparison::LineNumber1(int Index) const { return Results->Get(Index).Line1 + 1; }
int TTextComparison::LineNumber2(int Index) const { return Results->Get(Index).Line2 + 1; }
TLineKind TTextComparison::LineKind(int Index) const { return Results->Get(Index).Kind; }
uint8_t TTextComparison::LineMark(int Index) const { return Results->Get(Index).Mark; }

void TTextComparison::SetLineMark(int Index, uint8_t Mark) {
    TLineResult Rec = Results->Get(Index);
    if (Rec.Mark == emEdited1 || Rec.Mark == emEdited2) {
        const auto It = std::find_if(EditedLines.begin(), EditedLines.end(),
                                     [Index](const TEditedLine& E) { return E.Index == Index; });
        if (It != EditedLines.end())
            EditedLines.erase(It);
    }
    Rec.Mark = Mark;
    Results->Put(Index, Rec);
}

int TTextComparison::AlignManually(int Index1, int Index2) {
    CheckIndex(Index1);
    CheckIndex(Index2);
    const int Start1 = Results->Get(Index1).Line1;
    const int Start2 = Results->Get(Index2).Line2;
    if (Start1 < 0 || Start2 < 0)
        throw ETextCompareError("Line out of bounds");
    const int End1 = Handles1->GetCount() - 1;
    const int End2 = Handles2->GetCount() - 1;

    const int Lo = std::min(Index1, Index2), Hi = std::max(Index1, Index2);
    int Kept = Lo;
    for (int I = Lo; I < Hi; ++I) {
        TLineResult Rec = Results->Get(I);
        if (Index1 >= Index2) {
            Rec.Line2 = -1;
            Rec.Kind = lkOnly1;
        } else {
            Rec.Line1 = -1;
            Rec.Kind = lkOnly2;
        }
        Rec.Mark = emNone;
        if (Rec.Line1 >= 0 || Rec.Line2 >= 0)
            Results->Put(Kept++, Rec);
    }
    Results->SetCount(Kept - 1);
    Compare(Start1, End1, Start2, End2, true);
    return Aborted ? -1 : 0;
}
