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
    : FBlockSize((std::max(BlockSize, sizeof(void*)) + Align - 1) / Align * Align) {
    if (FBlockSize > ChunkSize) throw std::bad_alloc();
}

TNodePool::~TNodePool() {
    for (void* Chunk : FChunks) {
        POOL_UNPOISON(Chunk, ChunkSize);
        std::free(Chunk);
    }
}

void* TNodePool::Allocate() {
    char* P;
    if (FFree) {
        P = static_cast<char*>(FFree);
        POOL_UNPOISON(P, FBlockSize);
        std::memcpy(&FFree, P, sizeof(void*));
        return P;
    }
    if (FNext == FEnd) {
        FChunks.reserve(FChunks.size() + 1);  // so that a failure below leaks nothing
        void* Chunk = std::malloc(ChunkSize);
        if (!Chunk) throw std::bad_alloc();
        POOL_POISON(Chunk, ChunkSize);
        FChunks.push_back(Chunk);
        FNext = static_cast<char*>(Chunk);
        FEnd = FNext + ChunkSize / FBlockSize * FBlockSize;
    }
    P = FNext;
    FNext += FBlockSize;
    POOL_UNPOISON(P, FBlockSize);
    return P;
}

void TNodePool::Release(void* P) {
    if (!P) return;
    std::memcpy(P, &FFree, sizeof(void*));
    FFree = P;
    POOL_POISON(P, FBlockSize);
}
