/*
 * Pins the CRC-32 helpers: known values, seeding, and that UpdateCRC32 continues a sum across any
 * split of its input.
 */
#include "Checksum.h"
#include "ResultTrees.h"

#include <gtest/gtest.h>

#include <string>

TEST(Checksum, KnownValues) {
    EXPECT_EQ(StringCRC(""), 0u);
    EXPECT_EQ(StringCRC("abc"), 0xCA6598D0u);
    const std::string Digits = "123456789";
    // With the usual 0xFFFFFFFF seed and final inversion, the routine gives the standard CRC-32
    // check value of "123456789". StringCRC itself seeds with 0 and does not invert, as the split
    // test below shows.
    EXPECT_EQ(UpdateCRC32(0xFFFFFFFFu, Digits.data(), Digits.size()) ^ 0xFFFFFFFFu, 0xCBF43926u);
    EXPECT_EQ(UpdateCRC32(0x12345678u, Digits.data(), 0), 0x12345678u);
}

TEST(Checksum, ContinuesAcrossSplitsAndReadsBytesUnsigned) {
    std::string S = "CREATE OR REPLACE PROCEDURE P IS\r\nBEGIN NULL; END;\r\n";
    S += "\xE9\xFF\x80";  // bytes above 0x7F
    S.push_back('\0');
    const uint32_t Whole = StringCRC(S);
    for (size_t Cut : {size_t(0), size_t(1), size_t(17), S.size() - 1, S.size()}) {
        const uint32_t Head = UpdateCRC32(0, S.data(), Cut);
        EXPECT_EQ(UpdateCRC32(Head, S.data() + Cut, S.size() - Cut), Whole) << Cut;
    }
    EXPECT_NE(StringCRC(S.substr(0, S.size() - 2)), Whole);
}
