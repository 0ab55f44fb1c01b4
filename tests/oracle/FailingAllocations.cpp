/*
 * Replaces the global allocation functions with malloc and free, and keeps a size threshold in
 * FailFrom: a TFailLargeAllocations sets it for its lifetime and puts back SIZE_MAX when
 * destroyed. Every throwing and nothrow form of new goes through Allocate, which refuses sizes at
 * or above the threshold.
 */
#include "FailingAllocations.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace {

std::atomic<std::size_t> FailFrom{SIZE_MAX};

void* Allocate(std::size_t Size) {
    // Sizes equal to the threshold fail too: with FailFrom at 1000, a request of 1000 throws and
    // one of 999 reaches malloc.
    if (Size >= FailFrom.load(std::memory_order_relaxed)) throw std::bad_alloc();
    for (;;) {
        // A zero-byte request still gets a distinct non-null block.
        if (void* P = std::malloc(Size ? Size : 1)) return P;
        std::new_handler Handler = std::get_new_handler();
        if (!Handler) throw std::bad_alloc();
        Handler();
    }
}

}  // namespace

TFailLargeAllocations::TFailLargeAllocations(std::size_t Bytes) : FBytes(Bytes) { FailFrom = Bytes; }
TFailLargeAllocations::~TFailLargeAllocations() { FailFrom = SIZE_MAX; }

bool TFailLargeAllocations::Effective() const {
    // Asks for exactly FBytes; if that succeeds, the threshold was not consulted.
    try {
        ::operator delete(::operator new(FBytes));
        return false;
    } catch (const std::bad_alloc&) {
        return true;
    }
}

// Every form that allocates with malloc also frees with free, so no block is
// ever given back to a different allocator than the one it came from.
void* operator new(std::size_t Size) { return Allocate(Size); }
void* operator new[](std::size_t Size) { return Allocate(Size); }
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(Size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t Size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(Size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }
void operator delete(void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { std::free(P); }
