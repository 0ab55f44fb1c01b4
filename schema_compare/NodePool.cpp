#include "NodePool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

// Under AddressSanitizer a block that is not handed out stays poisoned, so a
// node used after its deletion is still reported as it would be on the heap.
#if defined(__SANITIZE_ADDRESS__)
#define TAVREL_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVREL_POOL_ASAN 1
#endif
#endif
#ifdef TAVREL_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define POOL_POISON(P, N) ASAN_POISON_MEMORY_REGION(P, N)
#define POOL_UNPOISON(P, N) ASAN_UNPOISON_MEMORY_REGION(P, N)
#else
#define POOL_POISON(P, N) ((void)(P), (void)(N))
#define POOL_UNPOISON(P, N) ((void)(P), (void)(N))
#endif

namespace {
constexpr std::size_t Align = alignof(std::max_align_t);
}

TNodePool::TNodePool(std::size_t BlockSize)
    : FBlockSize((std::max(BlockSize, sizeof(void*)) + Align - 1) / Align * Align),
      FPerChunk(ChunkSize / FBlockSize) {
    if (FPerChunk == 0) throw std::bad_alloc();
}

TNodePool::~TNodePool() {
    for (const auto& C : FChunks) {
        POOL_UNPOISON(C->Start, ChunkSize);
        std::free(C->Start);
    }
}

TNodePool::TChunk* TNodePool::NewChunk() {
    auto C = std::make_unique<TChunk>();
    FChunks.reserve(FChunks.size() + 1);  // so that nothing below can fail once the memory is taken
    C->Start = static_cast<char*>(std::malloc(ChunkSize));
    if (!C->Start) throw std::bad_alloc();
    POOL_POISON(C->Start, ChunkSize);
    const auto At = std::upper_bound(FChunks.begin(), FChunks.end(), C->Start,
                                     [](const char* P, const auto& Chunk) { return P < Chunk->Start; });
    return FChunks.insert(At, std::move(C))->get();
}

// Releases come subtree by subtree, so most fall in the chunk of the last.
TNodePool::TChunk* TNodePool::ChunkOf(void* P) {
    const char* B = static_cast<const char*>(P);
    if (FLastFound && B >= FLastFound->Start && B < FLastFound->Start + ChunkSize) return FLastFound;
    const auto After = std::upper_bound(FChunks.begin(), FChunks.end(), B,
                                        [](const char* Q, const auto& Chunk) { return Q < Chunk->Start; });
    FLastFound = std::prev(After)->get();
    return FLastFound;
}

void TNodePool::PushSpare(TChunk* C) {
    C->NextSpare = FSpares;
    FSpares = C;
    C->Spare = true;
}

void* TNodePool::Allocate() {
    TChunk* C = FCurrent;
    if (!C || C->Live == FPerChunk) {
        if (FSpares) {
            C = FSpares;
            FSpares = C->NextSpare;
            C->NextSpare = nullptr;
            C->Spare = false;
        } else {
            C = NewChunk();
        }
        FCurrent = C;
    }
    // A chunk with room has blocks not handed out since it was last empty,
    // or blocks given back, or both: the former go first, in order.
    char* P;
    if (C->Fresh < FPerChunk) {
        P = C->Start + C->Fresh++ * FBlockSize;
        POOL_UNPOISON(P, FBlockSize);
    } else {
        P = static_cast<char*>(C->Free);
        POOL_UNPOISON(P, FBlockSize);
        std::memcpy(&C->Free, P, sizeof(void*));
        // These come in the order they were given back, far apart: the next
        // one is fetched now, so that taking it does not wait.
        if (C->Free) __builtin_prefetch(C->Free, 1);
    }
    ++C->Live;
    return P;
}

void TNodePool::Release(void* P) {
    if (!P) return;
    TChunk* C = ChunkOf(P);
    if (--C->Live == 0) {
        // Empty: its blocks are handed out from the start again.
        C->Free = nullptr;
        C->Fresh = 0;
        POOL_POISON(C->Start, FPerChunk * FBlockSize);
    } else {
        std::memcpy(P, &C->Free, sizeof(void*));
        C->Free = P;
        POOL_POISON(P, FBlockSize);
    }
    if (C != FCurrent && !C->Spare) PushSpare(C);
}
