// The vector forms of the pair bits and the choice between them.
#include "PairBits.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

namespace pairbits {

namespace {

// Eight pairs from I: their bits, the lowest for pair I.
__attribute__((target("avx2"))) inline TPairBits PairBitsAvx2Of8(const uint16_t* A, const uint16_t* B,
                                                                 const uint8_t* PA, const uint8_t* PB,
                                                                 __m256i Below, int64_t I) {
    const __m256i Alone = _mm256_set1_epi32(NoNarrow);
    const __m256i X = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(A + I)));
    const __m256i Y = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(B + I)));
    const __m256i PX = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(PA + I)));
    const __m256i PY = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(PB + I)));
    const __m256i Ok = _mm256_and_si256(_mm256_cmpgt_epi32(PX, Below), _mm256_cmpgt_epi32(PY, Below));
    const __m256i Same = _mm256_andnot_si256(_mm256_cmpeq_epi32(X, Alone), _mm256_cmpeq_epi32(X, Y));
    TPairBits Bits;
    Bits.Same = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(Same)));
    Bits.Start = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_and_si256(Same, Ok))));
    return Bits;
}

}  // namespace

__attribute__((target("avx2"))) TPairBits PairBitsAvx2(const uint16_t* A, const uint16_t* B, const uint8_t* PA,
                                                       const uint8_t* PB, int Need, int64_t N) {
    const __m256i Alone = _mm256_set1_epi16(short(NoNarrow));
    const __m256i Least = _mm256_set1_epi8(char(Need));
    const __m256i Below = _mm256_set1_epi32(Need - 1);
    TPairBits Bits;
    int64_t I = 0;
    // Thirty-two pairs at a time: classes compared in 16-bit lanes, then
    // packed to a byte per pair beside the potentials. The pack works
    // within each half of the register; the permute puts the pairs back in
    // order.
    for (; I + 32 <= N; I += 32) {
        const __m256i X0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(A + I));
        const __m256i X1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(A + I + 16));
        const __m256i Y0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B + I));
        const __m256i Y1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(B + I + 16));
        const __m256i S0 = _mm256_andnot_si256(_mm256_cmpeq_epi16(X0, Alone), _mm256_cmpeq_epi16(X0, Y0));
        const __m256i S1 = _mm256_andnot_si256(_mm256_cmpeq_epi16(X1, Alone), _mm256_cmpeq_epi16(X1, Y1));
        const __m256i Same = _mm256_permute4x64_epi64(_mm256_packs_epi16(S0, S1), 0xD8);
        // A potential of at least Need is its own maximum with it.
        const __m256i PX = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(PA + I));
        const __m256i PY = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(PB + I));
        const __m256i Ok = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_max_epu8(PX, Least), PX),
                                            _mm256_cmpeq_epi8(_mm256_max_epu8(PY, Least), PY));
        Bits.Same |= uint64_t(uint32_t(_mm256_movemask_epi8(Same))) << I;
        Bits.Start |= uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_and_si256(Same, Ok)))) << I;
    }
    for (; I + 8 <= N; I += 8) {
        const TPairBits Eight = PairBitsAvx2Of8(A, B, PA, PB, Below, I);
        Bits.Same |= Eight.Same << I;
        Bits.Start |= Eight.Start << I;
    }
    if (I < N && N >= 8) {
        // The last eight pairs, of which those not taken yet are the top.
        const TPairBits Eight = PairBitsAvx2Of8(A, B, PA, PB, Below, N - 8);
        const int64_t Taken = I - (N - 8);
        Bits.Same |= (Eight.Same >> Taken) << I;
        Bits.Start |= (Eight.Start >> Taken) << I;
    } else if (I < N) {
        const TPairBits Rest = PairBitsPlain(A + I, B + I, PA + I, PB + I, Need, N - I);
        Bits.Same |= Rest.Same << I;
        Bits.Start |= Rest.Start << I;
    }
    return Bits;
}

TPairBits PairBitsSse2(const uint16_t* A, const uint16_t* B, const uint8_t* PA, const uint8_t* PB, int Need,
                       int64_t N) {
    const __m128i Alone = _mm_set1_epi16(short(NoNarrow));
    const __m128i Zero = _mm_setzero_si128();
    // Potentials widened to 16-bit lanes, at most 255: a signed compare is safe.
    const __m128i Below = _mm_set1_epi16(short(Need - 1));
    TPairBits Bits;
    int64_t I = 0;
    for (; I + 8 <= N; I += 8) {
        const __m128i PX = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(PA + I)), Zero);
        const __m128i PY = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(PB + I)), Zero);
        const __m128i Ok = _mm_and_si128(_mm_cmpgt_epi16(PX, Below), _mm_cmpgt_epi16(PY, Below));
        const __m128i X = _mm_loadu_si128(reinterpret_cast<const __m128i*>(A + I));
        const __m128i Y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(B + I));
        const __m128i Same = _mm_andnot_si128(_mm_cmpeq_epi16(X, Alone), _mm_cmpeq_epi16(X, Y));
        // One byte per pair, then one bit.
        Bits.Same |= uint64_t(unsigned(_mm_movemask_epi8(_mm_packs_epi16(Same, Zero)))) << I;
        Bits.Start |= uint64_t(unsigned(_mm_movemask_epi8(_mm_packs_epi16(_mm_and_si128(Same, Ok), Zero)))) << I;
    }
    if (I < N) {
        const TPairBits Rest = PairBitsPlain(A + I, B + I, PA + I, PB + I, Need, N - I);
        Bits.Same |= Rest.Same << I;
        Bits.Start |= Rest.Start << I;
    }
    return Bits;
}

const TPairBitsOf PairBits = __builtin_cpu_supports("avx2") ? PairBitsAvx2 : PairBitsSse2;

}  // namespace pairbits
#endif
