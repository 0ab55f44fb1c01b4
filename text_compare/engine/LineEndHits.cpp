/*
 * Marks, for each 64-byte block, which bytes equal any of four look bytes, and can also report
 * whether the blocks differ from a held copy of the same length. There are three forms of this: a
 * portable byte loop, an SSE2 form working on four 16-byte lanes and an AVX2 form working on two
 * 32-byte lanes. On x86-64 GCC-style builds, the exported Hits pointer picks AVX2 or SSE2 once
 * during static initialization, and other builds use the byte loop. Each form only sets Differs
 * and never clears it, so the caller must reset it between chunks.
 */
#include "LineEndHits.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <cstring>

namespace lineendhits {

void HitsPlain(const unsigned char* B, const unsigned char* Held, size_t Blocks, const unsigned char Look[4],
               uint64_t* Hits, bool& Differs) {
    for (size_t K = 0; K < Blocks; ++K) {
        uint64_t M = 0;
        for (int I = 0; I < 64; ++I) {
            const unsigned char C = B[64 * K + size_t(I)];
            if (C == Look[0] || C == Look[1] || C == Look[2] || C == Look[3])
                M |= uint64_t(1) << I;
        }
        Hits[K] = M;
    }
    // The comparison runs once over all 64*Blocks bytes after the scan, so Held must cover that
    // many bytes.
    if (Held && std::memcmp(B, Held, 64 * Blocks) != 0)
        Differs = true;
}

#if defined(__x86_64__) && defined(__GNUC__)

void HitsSse2(const unsigned char* B, const unsigned char* Held, size_t Blocks, const unsigned char Look[4],
              uint64_t* Hits, bool& Differs) {
    const __m128i V1 = _mm_set1_epi8(char(Look[0]));
    const __m128i V2 = _mm_set1_epi8(char(Look[1]));
    const __m128i V3 = _mm_set1_epi8(char(Look[2]));
    const __m128i V4 = _mm_set1_epi8(char(Look[3]));
    // Each lane's XOR against Held is ORed in here, and the test waits until after the loop so the
    // loop never branches on it.
    __m128i Other = _mm_setzero_si128();  // bits where the held bytes differ
    auto Hits16 = [&](const unsigned char* P) -> uint64_t {
        const __m128i X = _mm_loadu_si128(reinterpret_cast<const __m128i*>(P));
        if (Held)
            Other = _mm_or_si128(Other, _mm_xor_si128(X, _mm_loadu_si128(reinterpret_cast<const __m128i*>(Held + (P - B)))));
        const __m128i Hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(X, V1), _mm_cmpeq_epi8(X, V2)),
                                         _mm_or_si128(_mm_cmpeq_epi8(X, V3), _mm_cmpeq_epi8(X, V4)));
        // Going through uint32_t keeps the int mask from sign-extending, so the shifts by 16, 32
        // and 48 place clean 16-bit quarters.
        return uint32_t(_mm_movemask_epi8(Hit));
    };
    for (size_t K = 0; K < Blocks; ++K) {
        const unsigned char* P = B + 64 * K;
        Hits[K] = Hits16(P) | (Hits16(P + 16) << 16) | (Hits16(P + 32) << 32) | (Hits16(P + 48) << 48);
    }
    // The mask is 0xFFFF only when all 16 bytes of Other are zero, meaning no byte differed.
    if (Held && _mm_movemask_epi8(_mm_cmpeq_epi8(Other, _mm_setzero_si128())) != 0xFFFF)
        Differs = true;
}

__attribute__((target("avx2"))) void HitsAvx2(const unsigned char* B, const unsigned char* Held, size_t Blocks,
                                              const unsigned char Look[4], uint64_t* Hits, bool& Differs) {
    const __m256i V1 = _mm256_set1_epi8(char(Look[0]));
    const __m256i V2 = _mm256_set1_epi8(char(Look[1]));
    const __m256i V3 = _mm256_set1_epi8(char(Look[2]));
    const __m256i V4 = _mm256_set1_epi8(char(Look[3]));
    __m256i Other = _mm256_setzero_si256();
    // Written out rather than in a lambda, which would not be compiled for
    // AVX2.
    for (size_t K = 0; K < Blocks; ++K) {
        const unsigned char* P = B + 64 * K;
        const __m256i X0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P));
        const __m256i X1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(P + 32));
        if (Held) {
            const __m256i H0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Held + 64 * K));
            const __m256i H1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(Held + 64 * K + 32));
            Other = _mm256_or_si256(Other, _mm256_or_si256(_mm256_xor_si256(X0, H0), _mm256_xor_si256(X1, H1)));
        }
        const __m256i Hit0 = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(X0, V1), _mm256_cmpeq_epi8(X0, V2)),
                                             _mm256_or_si256(_mm256_cmpeq_epi8(X0, V3), _mm256_cmpeq_epi8(X0, V4)));
        const __m256i Hit1 = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(X1, V1), _mm256_cmpeq_epi8(X1, V2)),
                                             _mm256_or_si256(_mm256_cmpeq_epi8(X1, V3), _mm256_cmpeq_epi8(X1, V4)));
        // Each 32-bit mask is widened unsigned first; otherwise a hit at byte 31 would sign-extend
        // into the upper half.
        Hits[K] = uint64_t(uint32_t(_mm256_movemask_epi8(Hit0))) | uint64_t(uint32_t(_mm256_movemask_epi8(Hit1))) << 32;
    }
    // testz returns nonzero only when Other is all zero.
    if (Held && !_mm256_testz_si256(Other, Other))
        Differs = true;
}

// SSE2 is part of the x86-64 baseline, so it needs no runtime check as the fallback.
const THitsOf Hits = __builtin_cpu_supports("avx2") ? HitsAvx2 : HitsSse2;

#else

const THitsOf Hits = HitsPlain;

#endif

}  // namespace lineendhits
