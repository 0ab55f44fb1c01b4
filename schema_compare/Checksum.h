// Table-driven CRC-32 (reflected polynomial EDB88320) used to compare
// normalised source texts. The seed and the result are taken as they are:
// no inversion before or after, unlike the usual CRC-32 convention.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues Crc over Count bytes from Buf; Count 0 returns Crc unchanged.
uint32_t UpdateCRC32(uint32_t Crc, const void* Buf, std::size_t Count);
