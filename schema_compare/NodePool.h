// Memory for objects of one size that come and go by the hundred thousand:
// the result trees' nodes. A comparison run makes one per object, column, key
// and index on each side, and the next run frees them all again just before
// it makes as many anew.
#pragma once

#include <cstddef>
#include <vector>

// Hands out blocks of one size, carved from large chunks. A block given back
// is handed out again before a new one is carved; chunks are kept until the
// pool goes, so the pool holds as much as the most blocks ever out at once.
//
// Why not the heap: freeing half a million nodes and making them again
// fragments the heap, and every run's queries then pay for it in each of
// their many small allocations (and a heap that returns the memory to the
// system pays again in page faults when it is touched anew). Here the nodes
// stay out of the queries' way, and taking or giving back a block is a few
// instructions. Not for use from more than one thread.
class TNodePool {
public:
    explicit TNodePool(std::size_t BlockSize);
    ~TNodePool();
    TNodePool(const TNodePool&) = delete;
    TNodePool& operator=(const TNodePool&) = delete;

    void* Allocate();
    // P must come from this pool's Allocate and not have been released since.
    void Release(void* P);

    std::size_t BlockSize() const { return FBlockSize; }
    // Chunks held from the heap.
    std::size_t ChunkCount() const { return FChunks.size(); }

    static constexpr std::size_t ChunkSize = std::size_t(1) << 20;

private:
    std::size_t FBlockSize;
    std::vector<void*> FChunks;
    void* FFree = nullptr;       // blocks given back, each holding the next one's address
    char* FNext = nullptr;       // the next block never handed out, in the last chunk
    char* FEnd = nullptr;        // the end of the last chunk's blocks
};
