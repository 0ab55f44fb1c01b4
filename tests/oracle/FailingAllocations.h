// Makes large allocations fail on demand, to reach the code that handles a
// machine out of memory. The test program replaces the global allocation
// functions for this; until asked, they allocate as the library's do.
#pragma once

#include <cstddef>

class TFailLargeAllocations {
public:
    // While this lives, every allocation of at least Bytes throws bad_alloc.
    explicit TFailLargeAllocations(std::size_t Bytes);
    ~TFailLargeAllocations();
    // False where these allocation functions are not the ones in use (a
    // leak checker brings its own).
    bool Effective() const;
    TFailLargeAllocations(const TFailLargeAllocations&) = delete;
    TFailLargeAllocations& operator=(const TFailLargeAllocations&) = delete;

private:
    std::size_t FBytes;
};
