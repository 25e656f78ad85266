// Fixed-size slots carved from blocks, for objects made by the thousand and
// drawn from one after another (vertex buffers and their handles).  Objects
// made in a row lie next to each other, so that walking them in creation
// order reads memory in order instead of chasing scattered heap blocks.
// Freed slots are kept for the next object.  UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

template <size_t SlotSize, size_t SlotsPerBlock = 256> class D3DSlab {
  public:
    void* Allocate()
    {
        if (!m_free)
            Grow();
        Slot* slot = m_free;
        m_free = slot->next;
        return slot;
    }

    void Free(void* pointer)
    {
        if (!pointer)
            return;
        Slot* slot = static_cast<Slot*>(pointer);
        slot->next = m_free;
        m_free = slot;
    }

    // The one slab of a class, never destroyed: objects may still go back to
    // it while the program's statics are torn down.
    static D3DSlab& Shared()
    {
        static D3DSlab* slab = new D3DSlab;
        return *slab;
    }

  private:
    union Slot {
        Slot* next;
        alignas(std::max_align_t) unsigned char bytes[SlotSize];
    };

    // A new block, its slots handed out from the first to the last.
    void Grow()
    {
        m_blocks.push_back(std::make_unique<Slot[]>(SlotsPerBlock));
        Slot* block = m_blocks.back().get();
        for (size_t i = SlotsPerBlock; i-- > 0;) {
            block[i].next = m_free;
            m_free = &block[i];
        }
    }

    Slot* m_free = nullptr;
    std::vector<std::unique_ptr<Slot[]>> m_blocks;
};

// Class-wide operator new and delete over the class's own slab; a derived
// class of another size goes to the ordinary heap.
#define D3D_SLAB_ALLOCATED(Class)                                                                            \
    static void* operator new(size_t size)                                                                   \
    {                                                                                                        \
        return size == sizeof(Class) ? D3DSlab<sizeof(Class)>::Shared().Allocate() : ::operator new(size);   \
    }                                                                                                        \
    static void operator delete(void* pointer, size_t size)                                                  \
    {                                                                                                        \
        if (size == sizeof(Class))                                                                           \
            D3DSlab<sizeof(Class)>::Shared().Free(pointer);                                                  \
        else                                                                                                 \
            ::operator delete(pointer);                                                                      \
    }

// For a walk over slab objects: guesses the next object from the step between
// the last two (objects used in the order they were made lie a slot apart, in
// either direction) and asks the cache for its first `hotBytes`, so that the
// walk does not wait for memory at every object.  A wrong guess costs a
// prefetch or two.
class D3DStridePrefetch {
  public:
    void Visit(const void* object, size_t hotBytes = 1)
    {
        const uintptr_t at = reinterpret_cast<uintptr_t>(object);
        const uintptr_t next = at + (at - m_last);
        __builtin_prefetch(reinterpret_cast<const void*>(next));
        __builtin_prefetch(reinterpret_cast<const void*>(next + hotBytes - 1));
        m_last = at;
    }

  private:
    uintptr_t m_last = 0;
};
