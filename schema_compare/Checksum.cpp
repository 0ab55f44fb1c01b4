#include "Checksum.h"

#include <array>

namespace {

// Entry n is the register after shifting byte n through eight reflected steps.
constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> T{};
    for (uint32_t N = 0; N < 256; ++N) {
        uint32_t C = N;
        for (int K = 0; K < 8; ++K)
            C = (C & 1u) ? (C >> 1) ^ 0xEDB88320u : (C >> 1);
        T[N] = C;
    }
    return T;
}

constexpr std::array<uint32_t, 256> CrcTable = MakeTable();

}  // namespace

uint32_t UpdateCRC32(uint32_t Crc, const void* Buf, std::size_t Count) {
    const auto* P = static_cast<const unsigned char*>(Buf);
    for (std::size_t I = 0; I < Count; ++I)
        Crc = (Crc >> 8) ^ CrcTable[(Crc ^ P[I]) & 0xFFu];
    return Crc;
}
