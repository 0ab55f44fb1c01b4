#include "LineKeys.h"

#include <bit>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace linekeys {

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
#if defined(__SSE2__)
        // The same words, upper-cased sixteen bytes at a time.
        const __m128i BeforeA = _mm_set1_epi8('a' - 1), AfterZ = _mm_set1_epi8('z' + 1);
        const __m128i Case = _mm_set1_epi8(0x20);
        auto Up16 = [&](const unsigned char* At, uint64_t& Low, uint64_t& High) {
            const __m128i X = _mm_loadu_si128(reinterpret_cast<const __m128i*>(At));
            const __m128i Lower = _mm_and_si128(_mm_cmpgt_epi8(X, BeforeA), _mm_cmplt_epi8(X, AfterZ));
            const __m128i Y = _mm_sub_epi8(X, _mm_and_si128(Lower, Case));
            Low = uint64_t(_mm_cvtsi128_si64(Y));
            High = uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(Y, Y)));
        };
        // Each sixteen bytes on their own, told apart by where they lie,
        // so that the multiplies do not wait for each other.
        size_t I = 0;
        uint64_t Step = KeyOdd2;
        for (; I + 16 < N; I += 16, Step += KeyOdd1) {
            Up16(P + I, A, B);
            H ^= FoldMul(A ^ KeyOdd1, B ^ Step);
        }
        Up16(P + N - 16, A, B);
        return FoldMul(KeyOdd1 ^ N, FoldMul(A ^ KeyOdd1, B ^ H ^ KeyOdd2));
#else
        size_t I = 0;
        for (; I + 16 < N; I += 16)
            H = FoldMul(UpCase8(Load8(P + I)) ^ KeyOdd1, UpCase8(Load8(P + I + 8)) ^ H);
        A = Load8(P + N - 16);
        B = Load8(P + N - 8);
#endif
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

}  // namespace

uint64_t LineKey(const TRulesObject& R, const TKeyTables& T, const char* Line, size_t Length) {
    const auto* L = reinterpret_cast<const unsigned char*>(Line);
    // Only for a range without an end: the key runs to the line's end.
    const TColumns Columns = ComparedColumns(R);
    const int64_t Tab = Columns.Tab, First = Columns.First;
    ptrdiff_t P = 0;
    for (int64_t Col = 1; L[P] && First > 1;) {
        const int64_t End = CharEnd(L[P], Col, Tab);
        if (End >= First)
            break;
        Col = End + 1;
        P += charset::CharLength(Line + P, T.Utf8);
    }
    const ptrdiff_t Len = ptrdiff_t(Length);
    if (!T.AnyOpener && !T.EmbeddedMinor) {
        // White space inside the text must then be equal for a match or a
        // minor difference: the key is the text without its leading and
        // trailing white space, upper-cased eight bytes at a time.
        ptrdiff_t E = Len - 1;
#if defined(__SSE2__)
        {
            // Sixteen bytes at a time, then eight, then byte by byte.
            const __m128i Blank = _mm_set1_epi8(' '), Tab = _mm_set1_epi8('\t');
            auto TextMask = [&](ptrdiff_t At) {
                const __m128i X = _mm_loadu_si128(reinterpret_cast<const __m128i*>(L + At));
                return unsigned(~_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(X, Blank), _mm_cmpeq_epi8(X, Tab)))) &
                       0xFFFFu;
            };
            bool Both = false;
            for (; P + 16 <= Len; P += 16) {
                if (const unsigned Text = TextMask(P)) {
                    P += std::countr_zero(Text);
                    Both = true;
                    break;
                }
            }
            for (; Both && E - 15 >= P; E -= 16) {
                if (const unsigned Text = TextMask(E - 15)) {
                    E -= std::countl_zero(Text) - 16;
                    return TrimmedKey(L + P, size_t(E - P + 1));
                }
            }
        }
#endif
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

int64_t PairWeightBound(const TRulesObject& R, const TKeyTables& T, const char* Line, size_t Length) {
    const std::string_view Text(Line, Length);
    for (const TWeightItem& Item : R.Weights)
        if (!Item.Text.empty() && Text.find(Item.Text) != std::string_view::npos)
            return Item.Weight;
    const TColumns Columns = ComparedColumns(R);
    const int64_t First = Columns.First, Tab = Columns.Tab;
    if (First == 1)
        return Length == 0 ? 1 : 2;
    // Does a character reach column First?
    int64_t Col = 1;
    for (size_t P = 0; P < Length; P += size_t(charset::CharLength(Line + P, T.Utf8))) {
        const int64_t End = CharEnd(static_cast<unsigned char>(Line[P]), Col, Tab);
        if (End >= First)
            return 2;
        Col = End + 1;
    }
    return 1;
}

}  // namespace linekeys

// The lines are listed only where they are few.
TTextComparison::TSearchScratch::TStarts TTextComparison::TSearchScratch::TStarts::Of(const TLineIndex& X1,
                                                                                    const TLineIndex& X2, int Need,
                                                                                    bool Shortcuts) {
    const uint16_t* K1 = X1.Narrow.data();
    const uint16_t* K2 = X2.Narrow.data();
    const uint8_t* P1 = X1.Potential.data();
    const uint8_t* P2 = X2.Potential.data();
    const uint8_t* B1 = X1.BlockPotential.data();
    const uint8_t* B2 = X2.BlockPotential.data();
    constexpr int BlockShift = TLineIndex::BlockShift;
    TStarts S;
    S.Need = Need;
    bool Few = Shortcuts;
    // Block by block, passing over those where no line can start one.
    auto EachStart = [&](int Side, auto&& Take) {
        const TLineIndex& X = Side == 0 ? X1 : X2;
        const uint8_t* P = Side == 0 ? P1 : P2;
        const uint8_t* Most = Side == 0 ? B1 : B2;
        constexpr int64_t Block = int64_t(1) << BlockShift;
        for (int64_t B = X.From >> BlockShift; B <= int64_t(X.Count - 1) >> BlockShift; ++B) {
            if (Most[B] < Need)
                continue;
            for (int64_t L = std::max<int64_t>(X.From, B * Block); L < std::min<int64_t>(X.Count, (B + 1) * Block); ++L)
                if (P[L] >= Need && !Take(L))
                    return;
        }
    };
    for (int Side = 0; Side < 2 && Few; ++Side) {
        const TLineIndex& X = Side == 0 ? X1 : X2;
        const size_t Most = size_t(X.Count - X.From) / 8;
        size_t N = 0;
        EachStart(Side, [&](int64_t) { return ++N <= Most; });
        Few = N <= Most;
    }
    for (int Side = 0; Side < 2 && Few; ++Side) {
        const uint16_t* K = Side == 0 ? K1 : K2;
        EachStart(Side, [&](int64_t L) {
            S.Lines[Side].push_back(uint32_t(L));
            S.ByClass[Side].push_back(uint64_t(K[L]) << 32 | uint64_t(L));
            return true;
        });
        // By class, in two stable passes of a byte each: the lines
        // of a class stay in order.
        std::vector<uint64_t>& V = S.ByClass[Side];
        std::vector<uint64_t> Other(V.size());
        for (const int Shift : {32, 40}) {
            size_t At[257] = {};
            for (const uint64_t E : V)
                ++At[((E >> Shift) & 0xFF) + 1];
            for (int B = 0; B < 256; ++B)
                At[B + 1] += At[B];
            for (const uint64_t E : V)
                Other[At[(E >> Shift) & 0xFF]++] = E;
            V.swap(Other);
        }
    }
    S.Few = Few;
    return S;
}
