// The vector forms that find the bytes a chunk's scan looks at, against the
// plain one: every looked-for byte at every place of a block, spans of
// several blocks at any alignment, and held bytes that differ anywhere or
// nowhere.
#include "LineEndHits.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace lineendhits;

#if defined(__x86_64__) && defined(__GNUC__)
TEST(EngineLineEndHits, VectorFormsAgreeWithThePlainOne) {
    std::vector<std::pair<std::string, THitsOf>> Forms = {{"SSE2", HitsSse2}};
    if (__builtin_cpu_supports("avx2"))
        Forms.emplace_back("AVX2", HitsAvx2);
    // CR LF with a Ctrl-Z that ends the text, LF alone, CR alone with Ctrl-Z
    // as text.
    const unsigned char Looks[][4] = {{13, 10, 0, 26}, {10, 10, 0, 26}, {13, 13, 0, 0}};
    std::mt19937 Rng(23);
    constexpr size_t Most = 9;  // blocks
    std::vector<unsigned char> Bytes(64 * Most + 32), Held(Bytes.size());
    for (int Round = 0; Round < 2000; ++Round) {
        const unsigned char* Look = Looks[Round % 3];
        // Mostly text, with the looked-for bytes and their neighbours.
        for (unsigned char& C : Bytes) {
            const unsigned R = Rng() % 16;
            C = R < 4 ? Look[R] : R == 4 ? 0xFF : R == 5 ? 9 : R == 6 ? 11 : 'a' + unsigned(Rng() % 26);
        }
        Held = Bytes;
        const int Change = int(Rng() % 3);  // none, one byte, the last byte of a span
        const size_t Shift = Rng() % 32;
        const size_t Blocks = 1 + Rng() % Most;
        if (Change == 1)
            Held[Shift + Rng() % (64 * Blocks)] ^= uint8_t(1 + Rng() % 255);
        else if (Change == 2)
            Held[Shift + 64 * Blocks - 1] ^= 0x80;
        for (const bool WithHeld : {false, true}) {
            std::vector<uint64_t> Want(Blocks), Got(Blocks);
            bool WantDiffers = false;
            HitsPlain(&Bytes[Shift], WithHeld ? &Held[Shift] : nullptr, Blocks, Look, Want.data(), WantDiffers);
            ASSERT_EQ(WantDiffers, WithHeld && Change != 0);
            for (const auto& [Name, Form] : Forms) {
                bool Differs = false;
                Form(&Bytes[Shift], WithHeld ? &Held[Shift] : nullptr, Blocks, Look, Got.data(), Differs);
                ASSERT_EQ(Got, Want) << Name << " round " << Round;
                ASSERT_EQ(Differs, WantDiffers) << Name << " round " << Round;
                // A difference found before is kept.
                Differs = true;
                Form(&Bytes[Shift], WithHeld ? &Held[Shift] : nullptr, Blocks, Look, Got.data(), Differs);
                ASSERT_TRUE(Differs) << Name;
            }
        }
    }
}
#endif
