#include "NodePool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <vector>

namespace {

// Takes Count blocks and fills each with its own number.
std::vector<void*> Take(TNodePool& Pool, size_t Count) {
    std::vector<void*> Blocks;
    for (size_t I = 0; I < Count; ++I) {
        void* P = Pool.Allocate();
        std::memset(P, int(I & 0x7F), Pool.BlockSize());
        Blocks.push_back(P);
    }
    return Blocks;
}

}  // namespace

// Blocks over several chunks: each aligned for any object, none overlapping
// another, and each keeping what was written into it.
TEST(NodePool, BlocksAreAlignedAndApart) {
    for (const size_t Size : {size_t(1), size_t(152), size_t(200), size_t(4096)}) {
        TNodePool Pool(Size);
        EXPECT_GE(Pool.BlockSize(), Size);
        const size_t Count = 3 * TNodePool::ChunkSize / Pool.BlockSize() + 5;
        const std::vector<void*> Blocks = Take(Pool, Count);
        EXPECT_EQ(Pool.ChunkCount(), 4u) << Size;
        std::set<std::uintptr_t> Starts;
        for (void* P : Blocks) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(P) % alignof(std::max_align_t), 0u);
            Starts.insert(reinterpret_cast<std::uintptr_t>(P));
        }
        ASSERT_EQ(Starts.size(), Count);
        for (auto It = Starts.begin(); std::next(It) != Starts.end(); ++It)
            EXPECT_GE(*std::next(It) - *It, Pool.BlockSize());
        for (size_t I = 0; I < Count; ++I) {
            const auto* B = static_cast<const unsigned char*>(Blocks[I]);
            EXPECT_EQ(B[0], I & 0x7F);
            EXPECT_EQ(B[Pool.BlockSize() - 1], I & 0x7F);
        }
        for (void* P : Blocks) Pool.Release(P);
    }
}

// What a comparison run does to the trees' nodes: all of the last run's go,
// as many come anew. The pool hands the same memory out again instead of
// asking the heap for more, however often that happens, and also when only
// some of the blocks came back.
TEST(NodePool, ReleasedBlocksAreHandedOutAgain) {
    TNodePool Pool(152);
    const size_t Count = 2 * Pool.BlocksPerChunk() + 1;
    std::vector<void*> Blocks = Take(Pool, Count);
    const size_t Chunks = Pool.ChunkCount();
    EXPECT_EQ(Chunks, 3u);
    auto Distinct = [](const std::vector<void*>& B) { return std::set<void*>(B.begin(), B.end()).size(); };
    for (int Run = 0; Run < 5; ++Run) {
        for (void* P : Blocks) Pool.Release(P);
        Blocks = Take(Pool, Count);
        EXPECT_EQ(Pool.ChunkCount(), Chunks);
        EXPECT_EQ(Distinct(Blocks), Count);
    }
    // Half given back, then as many taken again: no more memory either.
    for (size_t I = 0; I < Count; I += 2) Pool.Release(Blocks[I]);
    for (size_t I = 0; I < Count; I += 2) Blocks[I] = Pool.Allocate();
    EXPECT_EQ(Pool.ChunkCount(), Chunks);
    EXPECT_EQ(Distinct(Blocks), Count);
    for (void* P : Blocks) Pool.Release(P);
    Pool.Release(nullptr);  // as delete on a null pointer: nothing
}

// Once a run has deleted the last run's nodes, in whatever order, the new
// nodes are laid out one after the next again, chunk by chunk, as on the
// first run; not in the order the old ones went.
TEST(NodePool, EmptiedChunksAreHandedOutFromTheirStart) {
    TNodePool Pool(152);
    const size_t Count = 3 * Pool.BlocksPerChunk();
    std::vector<void*> Blocks = Take(Pool, Count + 1);
    void* Kept = Blocks.front();  // a root, alive all the while
    Blocks.erase(Blocks.begin());
    std::shuffle(Blocks.begin(), Blocks.end(), std::mt19937(7));
    for (void* P : Blocks) Pool.Release(P);
    Blocks = Take(Pool, Count);
    size_t Steps = 0;
    for (size_t I = 1; I < Count; ++I)
        Steps += static_cast<char*>(Blocks[I]) - static_cast<char*>(Blocks[I - 1]) == std::ptrdiff_t(Pool.BlockSize());
    // Every block follows the one before, but where one chunk ends and the
    // next begins, and in the chunk that holds the root: its blocks came
    // back around it, and go out again in the order they came back.
    EXPECT_GE(Steps, Count - Pool.BlocksPerChunk() - 4);
    EXPECT_EQ(Pool.ChunkCount(), 4u);
    for (void* P : Blocks) Pool.Release(P);
    Pool.Release(Kept);
}
