// Manager handles.  The material, light, texture and vertex-buffer managers
// hand out the list node that holds an object as its handle.  A caller may keep
// a handle longer than the object or the manager lives (a handle kept over a
// rasterizer shut-down, a light destroyed elsewhere), so a handle is never
// dereferenced on trust: it is first checked to be a node of the manager's own
// list as it is now.  A node that the list has given back holds a null item,
// and a node of a list that has been cleared lies in no block of it, so a stale
// handle resolves to null instead of reaching freed memory.
#pragma once

#include "Q_List.h"

#include <cstdint>

// 1 when `node` is one of the nodes the list's blocks hold now (linked or in
// the list's pool of free nodes).  Only addresses are compared; nothing is read
// through `node`.
template <class T> int Q_ListOwnsNode(const Q_List<T>& list, const void* node)
{
    if (!node)
        return 0;
    const uintptr_t address = reinterpret_cast<uintptr_t>(node);
    // Blocks are chained newest first; the oldest one was the first block and
    // every later one a growth block (the list takes a first-block-sized block
    // when it has no growth size).
    for (const Q_ListBlock<T>* block = list.blocks; block; block = block->next) {
        uint32_t size = block->next ? list.growBlockSize : list.firstBlockSize;
        if (size == 0)
            size = list.firstBlockSize ? list.firstBlockSize : 1;
        const uintptr_t first = reinterpret_cast<uintptr_t>(block->nodes);
        const uintptr_t end = first + uintptr_t(size) * sizeof(Q_ListNode<T>);
        if (address >= first && address < end)
            return (address - first) % sizeof(Q_ListNode<T>) == 0 ? 1 : 0;
    }
    return 0;
}

// The object a handle of a pointer list names: the node's item when the node
// belongs to the list, null for a null handle, a foreign or stale node, or a
// node back in the list's pool.
template <class T> T* Q_ListHandleItem(const Q_List<T*>& list, const Q_ListNode<T*>* handle)
{
    if (!Q_ListOwnsNode(list, handle))
        return nullptr;
    return handle->item;
}
