// The vector forms of the diagonal search's pair bits against the plain
// one: every count of pairs a look can have, pointers at any alignment,
// classes that pair and the class that never does, potentials on either
// side of the requirement.
#include "PairBits.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace pairbits;

#if defined(__x86_64__) && defined(__GNUC__)
TEST(EnginePairBits, VectorFormsAgreeWithThePlainOne) {
    std::vector<std::pair<std::string, TPairBitsOf>> Forms = {{"SSE2", PairBitsSse2}};
    if (__builtin_cpu_supports("avx2"))
        Forms.emplace_back("AVX2", PairBitsAvx2);
    std::mt19937 Rng(17);
    constexpr size_t Room = 64 + 8;
    std::vector<uint16_t> A(Room), B(Room);
    std::vector<uint8_t> PA(Room), PB(Room);
    for (int Round = 0; Round < 3000; ++Round) {
        const int Need = std::vector<int>{0, 1, 20, 127, 128, 254, 255}[size_t(Round) % 7];
        for (size_t I = 0; I < Room; ++I) {
            // Few classes, so that many pairs share one.
            A[I] = Rng() % 5 == 0 ? NoNarrow : uint16_t(Rng() % 3 + (Rng() % 2 ? 0x8000 : 0));
            B[I] = Rng() % 5 == 0 ? NoNarrow : uint16_t(Rng() % 3 + (Rng() % 2 ? 0x8000 : 0));
            const auto Near = [&] { return uint8_t(std::clamp<int>(Need - 2 + int(Rng() % 5), 0, 255)); };
            PA[I] = Rng() % 2 ? Near() : uint8_t(Rng());
            PB[I] = Rng() % 2 ? Near() : uint8_t(Rng());
        }
        const size_t Shift = Rng() % 8;
        for (int64_t N = 1; N <= 64; ++N) {
            const TPairBits Plain = PairBitsPlain(&A[Shift], &B[Shift], &PA[Shift], &PB[Shift], Need, N);
            for (const auto& [Name, Form] : Forms) {
                const TPairBits Got = Form(&A[Shift], &B[Shift], &PA[Shift], &PB[Shift], Need, N);
                ASSERT_EQ(Got.Same, Plain.Same) << Name << " N " << N << " need " << Need;
                ASSERT_EQ(Got.Start, Plain.Start) << Name << " N " << N << " need " << Need;
            }
        }
    }
}
#endif
