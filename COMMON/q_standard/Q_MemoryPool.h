// Q_MemoryPool: one large block of memory with a list of named,
// reference-counted chunks and a list of free ranges of the block. The
// editor's sound-effect player owns one; it gives it its block when the sound
// system starts, releases chunk references as sounds finish and resets the
// pool at shut-down.
#pragma once

#include "Q_List.h"
#include "Q_String.h"

#include <cstdint>

// A reference count shared by several chunks: the third word.
struct Q_MemoryShare {
    uint32_t reserved[2] = {0, 0};
    uint32_t refCount = 0;
};

struct Q_MemoryChunk {
    Q_String name;
    uint32_t reserved = 0;
    uint32_t size = 0;
    uint32_t inUse = 0;
    Q_MemoryShare* share = nullptr; // null when the chunk counts its own references
    uint8_t* buffer = nullptr;      // the chunk's own allocation, null when none
    uint32_t refCount = 0;          // references to the own buffer
};

struct Q_MemoryRange {
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t reserved[3] = {0, 0, 0};
};

class Q_MemoryPool {
  public:
    using ChunkNode = Q_ListNode<Q_MemoryChunk>;

    // Index of the used total among the statistics words.
    static constexpr int kStatUsedBytes = 4;

    uint32_t blockSize = 0;
    uint8_t* block = nullptr;
    Q_List<Q_MemoryChunk> chunks;
    Q_List<Q_MemoryRange> freeRanges;
    uint32_t statistics[6] = {0, 0, 0, 0, 0, 0};

    Q_MemoryPool() = default;
    ~Q_MemoryPool();
    Q_MemoryPool(const Q_MemoryPool&) = delete;
    Q_MemoryPool& operator=(const Q_MemoryPool&) = delete;

    // References held on chunks in use: the shared count when a chunk has a
    // shared record, else its own count.
    uint32_t CountReferences() const;

    // Both refuse (0, nothing changed) while any chunk is referenced.
    int Init(uint32_t size);
    int Reset();

    // Drops one reference of the chunk; 0 for a node that is not in the list
    // or a chunk with nothing to release.
    int Release(ChunkNode* chunk);

  private:
    void FreeChunkBuffers();
};
