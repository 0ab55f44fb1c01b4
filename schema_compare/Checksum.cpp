#include "Checksum.h"

#include <array>

namespace {

// Entry n of table 0 is the register after shifting byte n through eight
// reflected steps; table k continues table k - 1 by one zero byte, so that
// eight bytes can be taken at once.
constexpr std::array<std::array<uint32_t, 256>, 8> MakeTables() {
    std::array<std::array<uint32_t, 256>, 8> T{};
    for (uint32_t N = 0; N < 256; ++N) {
        uint32_t C = N;
        for (int K = 0; K < 8; ++K)
            C = (C & 1u) ? (C >> 1) ^ 0xEDB88320u : (C >> 1);
        T[0][N] = C;
    }
    for (int K = 1; K < 8; ++K)
        for (uint32_t N = 0; N < 256; ++N)
            T[K][N] = (T[K - 1][N] >> 8) ^ T[0][T[K - 1][N] & 0xFFu];
    return T;
}

constexpr std::array<std::array<uint32_t, 256>, 8> CrcTables = MakeTables();

}  // namespace

uint32_t UpdateCRC32(uint32_t Crc, const void* Buf, std::size_t Count) {
    const auto* P = static_cast<const unsigned char*>(Buf);
    const auto& T = CrcTables;
    std::size_t I = 0;
    for (; I + 8 <= Count; I += 8) {
        const uint32_t Lo = Crc ^ (uint32_t(P[I]) | uint32_t(P[I + 1]) << 8 | uint32_t(P[I + 2]) << 16 |
                                   uint32_t(P[I + 3]) << 24);
        Crc = T[7][Lo & 0xFFu] ^ T[6][(Lo >> 8) & 0xFFu] ^ T[5][(Lo >> 16) & 0xFFu] ^ T[4][Lo >> 24] ^
              T[3][P[I + 4]] ^ T[2][P[I + 5]] ^ T[1][P[I + 6]] ^ T[0][P[I + 7]];
    }
    for (; I < Count; ++I)
        Crc = (Crc >> 8) ^ T[0][(Crc ^ P[I]) & 0xFFu];
    return Crc;
}
