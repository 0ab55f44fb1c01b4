// The stretch of lines from each line of one side that the other side has
// too, line after line, told by the lines' key classes where they are a
// handful. A run from a line can go no further than that stretch, on any
// diagonal: where texts are made of a handful of distinct lines, every two
// lines of one side tend to follow each other somewhere on the other, and
// only the whole stretch tells that no run can reach the requirement (the
// diagonal search's potentials are bounded by them in
// TTextComparison::BoundByStretches). Internal to the engine.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sharedstretches {

// The class of a line the other side lacks: it lies in no stretch.
constexpr uint16_t Alone = 0xFFFF;

// The stretches of 1 to Window lines a side has, by their classes (every
// class below 4 or Alone): with a class in two bits, one bit each in a
// table of their length, a few KB in all.
class TShortStretches {
public:
    static constexpr int Window = 8;
    // Of the side's lines From to N - 1.
    TShortStretches(const uint16_t* Classes, size_t From, size_t N);
    // Code: the classes of the stretch's lines, the first in the highest
    // two of 2 * Window bits.
    bool Has(uint32_t Code, int Length) const {
        const uint32_t Key = Code >> (2 * (Window - Length));
        return (FBits[FFirst[Length] + Key / 64] >> (Key % 64)) & 1;
    }

private:
    void Add(uint32_t Code, int Length);
    size_t FFirst[Window + 1] = {};
    std::vector<uint64_t> FBits;
};

// For each line L of A from NA - 1 down to FromA, Take(L, Lines): at least
// the most lines from L on that the other side Of holds with the same
// classes one after the other somewhere, exactly that when it is under
// Window lines (a longer stretch goes on as far as every Window lines from
// one of its lines on are there). Lines never exceeds that of the line
// after L by more than one.
template <class F>
void EachStretch(const uint16_t* A, size_t FromA, size_t NA, const TShortStretches& Of, F&& Take) {
    constexpr int Window = TShortStretches::Window;
    uint32_t Code = 0;
    int Valid = 0;
    size_t Next = 0;  // that of the line after
    for (size_t L = NA; L-- > FromA;) {
        Code = (uint32_t(A[L] & 3) << (2 * Window - 2)) | (Code >> 2);
        Valid = A[L] == Alone ? 0 : std::min(Window, Valid + 1);
        int Have = 0;
        while (Have < Valid && Of.Has(Code, Have + 1))
            ++Have;
        Next = Have == Window ? Next + 1 : size_t(Have);
        Take(L, Next);
    }
}

}  // namespace sharedstretches
