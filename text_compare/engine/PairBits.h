// The pair bits of the diagonal search: for up to 64 line pairs of one
// diagonal at a time, which share a key class and from which a run could
// weigh the target, in vector instructions where the processor has them,
// and which of those pairs start a stretch of sharing pairs long enough.
// Internal to the engine.
#pragma once

#include <algorithm>
#include <cstdint>

namespace pairbits {

// Of N pairs (at most 64), bit I for pair I: in Same those whose lines have
// the same key class (NoNarrow, a class of its own, never pairs), in Start
// those of them from whose lines on a run could weigh the target (their
// potentials at least Need, the target as a byte).
struct TPairBits {
    uint64_t Same = 0, Start = 0;
};

constexpr uint16_t NoNarrow = 0xFFFF;

inline TPairBits PairBitsPlain(const uint16_t* A, const uint16_t* B, const uint8_t* PA, const uint8_t* PB, int Need,
                               int64_t N) {
    TPairBits Bits;
    for (int64_t I = 0; I < N; ++I) {
        if (A[I] == B[I] && A[I] != NoNarrow) {
            Bits.Same |= uint64_t(1) << I;
            if (PA[I] >= Need && PB[I] >= Need)
                Bits.Start |= uint64_t(1) << I;
        }
    }
    return Bits;
}

#if defined(__x86_64__) && defined(__GNUC__)
using TPairBitsOf = TPairBits (*)(const uint16_t*, const uint16_t*, const uint8_t*, const uint8_t*, int, int64_t);
// AVX2 where the processor has it, SSE2 otherwise: chosen once, at start.
extern const TPairBitsOf PairBits;
// The two forms themselves (AVX2 only where the processor has it).
__attribute__((target("avx2"))) TPairBits PairBitsAvx2(const uint16_t* A, const uint16_t* B, const uint8_t* PA,
                                                       const uint8_t* PB, int Need, int64_t N);
TPairBits PairBitsSse2(const uint16_t* A, const uint16_t* B, const uint8_t* PA, const uint8_t* PB, int Need,
                       int64_t N);
#else
constexpr auto PairBits = PairBitsPlain;
#endif

// Bit I (of the low 64) set where bits I to I + Length - 1 of the 128 bits
// High:Low all are (Length 1 to 64).
inline uint64_t RunStarts(uint64_t Low, uint64_t High, int Length) {
    for (int Have = 1; Have < Length;) {
        const int Step = std::min(Have, Length - Have);
        // Step is at most 32: both shifts are defined.
        Low &= (Low >> Step) | (High << (64 - Step));
        High &= High >> Step;
        Have += Step;
    }
    return Low;
}

}  // namespace pairbits
