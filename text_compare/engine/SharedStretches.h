// The longest stretch of lines from each line of one side that the other
// side has too, line after line, told by the lines' key classes. A run from
// a line can go no further than that stretch, on any diagonal: where texts
// are made of a handful of distinct lines, every two lines of one side
// tend to follow each other somewhere on the other, and only the whole
// stretch tells that no run can reach the requirement (the diagonal
// search's potentials are bounded by them: TTextComparison::BoundByStretches).
// Internal to the engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sharedstretches {

// The class of a line the other side lacks: it lies in no stretch.
constexpr uint16_t Alone = 0xFFFF;

// For each line L of A from FromA to NA - 1, in Out[L - FromA]: the most
// lines from L on such that B's lines FromB to NB - 1 hold the same classes
// one after the other somewhere. Every class is below Classes or Alone;
// time and room grow with B's lines times Classes.
void LongestShared(const uint16_t* A, size_t FromA, size_t NA, const uint16_t* B, size_t FromB, size_t NB,
                   size_t Classes, std::vector<uint32_t>& Out);

}  // namespace sharedstretches
