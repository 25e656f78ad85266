/*
 * Replaces the global operator new and delete so that heap requests made through them pass one
 * optional watch callback. The throwing forms hand failure to Q_Fatal rather than raising
 * std::bad_alloc, while the nothrow forms return null. Blocks come from malloc or posix_memalign,
 * both released by free, which is why the delete forms can ignore the size and alignment they are
 * given.
 */
#include "Q_Memory.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "Q_Fatal.h"

namespace {

// Constant-initialised, so static constructors in other sources can already allocate without
// depending on initialisation order.
constinit std::atomic<Q_AllocationWatch> g_watch{nullptr};

inline void Watch(std::size_t size)
{
    // Loaded once into a local, so a concurrent reset to null cannot slip in between test and
    // call. A watch that itself allocates through here re-enters.
    if (Q_AllocationWatch watch = g_watch.load(std::memory_order_relaxed))
        watch(size);
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment)
{
    Watch(size);
    std::size_t align = static_cast<std::size_t>(alignment);
    // posix_memalign rejects alignments below pointer size; with 8-byte pointers a request for 4
    // becomes 8.
    if (align < sizeof(void*))
        align = sizeof(void*);
    void* block = nullptr;
    if (::posix_memalign(&block, align, size ? size : 1) != 0)
        return nullptr;
    return block;
}

void* AllocateAlignedOrFail(std::size_t size, std::align_val_t alignment)
{
    void* block = AllocateAligned(size, alignment);
    if (!block)
        Q_Fatal(u"Out of memory.");
    return block;
}

} // namespace

Q_AllocationWatch Q_SetAllocationWatch(Q_AllocationWatch watch)
{
    // The previous watch is returned so a caller can restore it; null turns watching off.
    return g_watch.exchange(watch);
}

void* Q_Allocate(std::size_t size)
{
    Watch(size);
    // malloc(0) may return null, which would read as exhaustion here, so one byte is requested
    // instead.
    void* block = std::malloc(size ? size : 1);
    if (!block)
        Q_Fatal(u"Out of memory.");
    return block;
}

void* operator new(std::size_t size)
{
    return Q_Allocate(size);
}
void* operator new[](std::size_t size)
{
    return Q_Allocate(size);
}
void operator delete(void* block) noexcept
{
    std::free(block);
}
void operator delete[](void* block) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

// The non-throwing forms keep their contract: they report failure as null.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    Watch(size);
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    Watch(size);
    return std::malloc(size ? size : 1);
}
// Called when a constructor throws after the matching nothrow new.
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return AllocateAlignedOrFail(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return AllocateAlignedOrFail(size, alignment);
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return AllocateAligned(size, alignment);
}
void operator delete(void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    std::free(block);
}
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(block);
}
