#include "core/mem.h"

#include "core/Logf.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

int eMem_LiveAllocations = 0;
unsigned long long eMem_Allocations = 0;
unsigned long long eMem_LiveBytes = 0;
unsigned long long eMem_PeakBytes = 0;

void eMem_resetPeak()
{
    eMem_PeakBytes = eMem_LiveBytes;
}

namespace {

// A zero-size request still gets its own block: C++ forbids a null result
// from operator new, and malloc(0) may give one. Arrays are checked like
// single objects: a null array would be written through unnoticed.
void* allocate(std::size_t size)
{
    void* p = std::malloc(size ? size : 1);
    if (!p)
        errorf("Failed to allocate %zu bytes\n", size);
    ++eMem_LiveAllocations;
    ++eMem_Allocations;
    eMem_LiveBytes += malloc_usable_size(p);
    if (eMem_LiveBytes > eMem_PeakBytes)
        eMem_PeakBytes = eMem_LiveBytes;
    return p;
}

void release(void* p) noexcept
{
    if (!p)
        return;
    --eMem_LiveAllocations;
    eMem_LiveBytes -= malloc_usable_size(p);
    std::free(p);
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

void mdump() {}
void memInfo() {}
