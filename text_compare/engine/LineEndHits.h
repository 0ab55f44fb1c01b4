// The bytes of a chunk that its scan must look at (line-end characters, a
// NUL, a Ctrl-Z that ends the text), found 64 at a time with vector
// instructions, together with whether the chunk differs from the bytes its
// stream holds in memory. Internal to the line reader.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lineendhits {

// For each of Blocks whole blocks of 64 bytes from B: bit I set where byte
// I equals one of the four in Look. Where Held is given, Differs is set
// when a byte of the blocks differs from Held's at the same offset (and
// left as it is otherwise).
using THitsOf = void (*)(const unsigned char* B, const unsigned char* Held, size_t Blocks,
                         const unsigned char Look[4], uint64_t* Hits, bool& Differs);

void HitsPlain(const unsigned char* B, const unsigned char* Held, size_t Blocks, const unsigned char Look[4],
               uint64_t* Hits, bool& Differs);

#if defined(__x86_64__) && defined(__GNUC__)
void HitsSse2(const unsigned char* B, const unsigned char* Held, size_t Blocks, const unsigned char Look[4],
              uint64_t* Hits, bool& Differs);
__attribute__((target("avx2"))) void HitsAvx2(const unsigned char* B, const unsigned char* Held, size_t Blocks,
                                              const unsigned char Look[4], uint64_t* Hits, bool& Differs);
#endif

// The vector form the processor has (AVX2, else SSE2), chosen once, at start.
extern const THitsOf Hits;

}  // namespace lineendhits
