// Memory for objects of one size that come and go by the hundred thousand:
// the result trees' nodes. A comparison run makes one per object, column, key
// and index on each side, and the next run frees them all again just before
// it makes as many anew.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// Hands out blocks of one size, carved from large chunks. A block given back
// is handed out again before a new chunk is taken; chunks are kept until the
// pool goes, so the pool holds as much as the most blocks ever out at once.
//
// Why not the heap: freeing half a million nodes and making them again
// fragments the heap, and every run's queries then pay for it in each of
// their many small allocations (and a heap that returns the memory to the
// system pays again in page faults when it is touched anew). Here the nodes
// stay out of the queries' way, and taking or giving back a block is a few
// instructions. A chunk whose blocks have all come back, as they do when a
// run deletes the last run's trees, is handed out again from its start, one
// block after the next, rather than in the scattered order the blocks came
// back in: memory read in order is read ahead by the processor.
// Not for use from more than one thread.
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
    std::size_t BlocksPerChunk() const { return FPerChunk; }
    // Chunks held from the heap.
    std::size_t ChunkCount() const { return FChunks.size(); }

    static constexpr std::size_t ChunkSize = std::size_t(1) << 20;

private:
    struct TChunk {
        char* Start = nullptr;
        void* Free = nullptr;         // blocks given back, each holding the next one's address
        std::size_t Live = 0;         // blocks handed out and not given back
        std::size_t Fresh = 0;        // blocks handed out from the start since the chunk was last empty
        TChunk* NextSpare = nullptr;  // in the stack of chunks with room
        bool Spare = false;           // in that stack
    };
    TChunk* ChunkOf(void* P);
    TChunk* NewChunk();
    void PushSpare(TChunk* C);

    std::size_t FBlockSize;
    std::size_t FPerChunk;
    std::vector<std::unique_ptr<TChunk>> FChunks;  // in the order of their addresses
    TChunk* FCurrent = nullptr;  // the chunk blocks are taken from
    TChunk* FSpares = nullptr;   // chunks with room other than the current one
    TChunk* FLastFound = nullptr;
};
