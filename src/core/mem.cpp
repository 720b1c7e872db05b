#include "core/mem.h"

#include "core/Logf.h"
#include "os/os.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

std::atomic<int> eMem_LiveAllocations{0};
std::atomic<unsigned long long> eMem_Allocations{0};
std::atomic<unsigned long long> eMem_LiveBytes{0};
std::atomic<unsigned long long> eMem_PeakBytes{0};

void eMem_resetPeak()
{
    eMem_PeakBytes.store(eMem_LiveBytes.load(std::memory_order_relaxed), std::memory_order_relaxed);
}

namespace {

// A zero-size request still gets its own block: C++ forbids a null result
// from operator new, and malloc(0) may give one. Arrays are checked like
// single objects: a null array would be written through unnoticed.
void* allocate(std::size_t size, std::size_t align = 0)
{
    // aligned_alloc takes a size that is a multiple of the alignment.
    void* p = align ? std::aligned_alloc(align, (std::max<std::size_t>(size, 1) + align - 1) & ~(align - 1))
                    : std::malloc(size ? size : 1);
    if (!p)
        errorf("Failed to allocate %zu bytes\n", size);
    eMem_LiveAllocations.fetch_add(1, std::memory_order_relaxed);
    eMem_Allocations.fetch_add(1, std::memory_order_relaxed);
    const unsigned long long bytes = malloc_usable_size(p);
    const unsigned long long live = eMem_LiveBytes.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    unsigned long long peak = eMem_PeakBytes.load(std::memory_order_relaxed);
    while (live > peak && !eMem_PeakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    return p;
}

void release(void* p) noexcept
{
    if (!p)
        return;
    eMem_LiveAllocations.fetch_sub(1, std::memory_order_relaxed);
    const unsigned long long bytes = malloc_usable_size(p);
    eMem_LiveBytes.fetch_sub(bytes, std::memory_order_relaxed);
    // The console stand-in forgets what it kept of the block (decoded texels).
    OSHostBlockFreed(p, bytes);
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
// Aligned blocks (bitmaps' pixels) are counted and released the same way.
void* operator new(std::size_t size, std::align_val_t a) { return allocate(size, std::size_t(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocate(size, std::size_t(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(size, std::size_t(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    return allocate(size, std::size_t(a));
}
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }

void mdump() {}
void memInfo() {}
