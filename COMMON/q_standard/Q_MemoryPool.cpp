#include "Q_MemoryPool.h"

#include <cstring>

Q_MemoryPool::~Q_MemoryPool()
{
    delete[] block;
    block = nullptr;
    FreeChunkBuffers();
    chunks.Clear();
    freeRanges.Clear();
    chunks.ClearAll();
    freeRanges.ClearAll();
    blockSize = 0;
    std::memset(statistics, 0, sizeof(statistics));
}

uint32_t Q_MemoryPool::CountReferences() const
{
    uint32_t total = 0;
    for (const ChunkNode* node = chunks.head; node; node = node->next) {
        const Q_MemoryChunk& chunk = node->item;
        if (chunk.inUse)
            total += chunk.share ? chunk.share->refCount : chunk.refCount;
    }
    return total;
}

// A chunk that is dropped or detached no longer refers to its own buffer, so
// the buffer goes with it instead of being lost.
void Q_MemoryPool::FreeChunkBuffers()
{
    for (ChunkNode* node = chunks.head; node; node = node->next) {
        delete[] node->item.buffer;
        node->item.buffer = nullptr;
    }
}

int Q_MemoryPool::Reset()
{
    if (CountReferences() != 0)
        return 0;
    FreeChunkBuffers();
    chunks.Clear();
    return 1;
}

int Q_MemoryPool::Init(uint32_t size)
{
    if (CountReferences() != 0)
        return 0;
    delete[] block;
    block = nullptr;
    blockSize = size;
    freeRanges.Clear();
    FreeChunkBuffers();
    for (ChunkNode* node = chunks.head; node; node = node->next) {
        Q_MemoryChunk& chunk = node->item;
        chunk.inUse = 0;
        chunk.share = nullptr;
        chunk.refCount = 0;
    }
    std::memset(statistics, 0, sizeof(statistics));
    if (size == 0)
        return 1;
    block = new uint8_t[size];
    Q_MemoryRange range;
    range.offset = 0;
    range.size = size;
    freeRanges.AddTail(range);
    return 1;
}

int Q_MemoryPool::Release(ChunkNode* chunk)
{
    if (!chunk)
        return 0;
    const ChunkNode* node = chunks.head;
    while (node && node != chunk)
        node = node->next;
    if (!node)
        return 0;
    Q_MemoryChunk& c = chunk->item;
    if (c.share && c.share->refCount != 0) {
        if (--c.share->refCount == 0)
            c.inUse = 0;
        return 1;
    }
    // An own buffer without references has nothing left to release; its count
    // must not wrap around, or the pool would count it referenced for ever.
    if (c.buffer && c.refCount != 0) {
        if (--c.refCount == 0) {
            delete[] c.buffer;
            c.buffer = nullptr;
            c.inUse = 0;
            uint32_t& used = statistics[kStatUsedBytes];
            used = used > c.size ? used - c.size : 0;
        }
        return 1;
    }
    return 0;
}
