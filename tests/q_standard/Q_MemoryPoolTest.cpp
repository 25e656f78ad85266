/*
 * Exercises a pool that keeps chunks and free ranges in lists: its empty state, setting up and
 * resetting its block, and releasing counted references. Two helpers append chunks straight to the
 * pool's list, so a test can choose the reference count without an allocation call. A chunk either
 * counts its own references or points to a share that counts them, and Release takes the list node
 * of either kind. Init and Reset give 0 while a chunk is still referenced, so references must be
 * released first.
 */
#include "Q_MemoryPool.h"

#include <gtest/gtest.h>

namespace {

// Since the chunk skips the pool's own bookkeeping, its size is added to the used bytes by hand;
// the last release is then expected to bring that figure back to 0.
Q_MemoryPool::ChunkNode* AddOwnChunk(Q_MemoryPool& pool, uint32_t size, uint32_t refs)
{
    Q_MemoryChunk chunk;
    chunk.name = "own";
    chunk.size = size;
    chunk.inUse = 1;
    chunk.buffer = new uint8_t[size];
    chunk.refCount = refs;
    pool.statistics[Q_MemoryPool::kStatUsedBytes] += size;
    return pool.chunks.AddTail(chunk);
}

// The chunk holds the address of the caller's share, not a copy, so a test can watch the count
// fall through its own variable.
Q_MemoryPool::ChunkNode* AddSharedChunk(Q_MemoryPool& pool, Q_MemoryShare& share)
{
    Q_MemoryChunk chunk;
    chunk.name = "shared";
    chunk.inUse = 1;
    chunk.share = &share;
    return pool.chunks.AddTail(chunk);
}

} // namespace

TEST(Q_MemoryPool, ANewPoolHoldsNothing)
{
    Q_MemoryPool pool;
    EXPECT_EQ(pool.CountReferences(), 0u);
    EXPECT_EQ(pool.block, nullptr);
    EXPECT_EQ(pool.blockSize, 0u);
    EXPECT_EQ(pool.chunks.firstBlockSize, 128u);
    EXPECT_EQ(pool.freeRanges.firstBlockSize, 128u);
}

TEST(Q_MemoryPool, InitGivesOneFreeRangeOverTheWholeBlock)
{
    Q_MemoryPool pool;
    ASSERT_EQ(pool.Init(4194304), 1);
    ASSERT_NE(pool.block, nullptr);
    EXPECT_EQ(pool.blockSize, 4194304u);
    ASSERT_EQ(pool.freeRanges.count, 1u);
    const Q_MemoryRange& range = pool.freeRanges.head->item;
    EXPECT_EQ(range.offset, 0u);
    EXPECT_EQ(range.size, 4194304u);
    EXPECT_EQ(range.reserved[0] | range.reserved[1] | range.reserved[2], 0u);

    // A second Init replaces the first layout: the list still has one range, now of 1024 bytes,
    // instead of gaining a second.
    ASSERT_EQ(pool.Init(1024), 1);
    EXPECT_EQ(pool.freeRanges.count, 1u);
    EXPECT_EQ(pool.freeRanges.head->item.size, 1024u);
    EXPECT_EQ(pool.blockSize, 1024u);
}

TEST(Q_MemoryPool, InitWithSizeZeroLeavesNoBlockAndNoRange)
{
    Q_MemoryPool pool;
    ASSERT_EQ(pool.Init(4096), 1);
    // A planted value shows that Init clears the statistics even when the size is 0.
    pool.statistics[2] = 7;
    ASSERT_EQ(pool.Init(0), 1);
    EXPECT_EQ(pool.block, nullptr);
    EXPECT_EQ(pool.blockSize, 0u);
    EXPECT_EQ(pool.freeRanges.count, 0u);
    EXPECT_EQ(pool.statistics[2], 0u);
}

TEST(Q_MemoryPool, ASharedChunkNeedsOneReleasePerReference)
{
    Q_MemoryPool pool;
    Q_MemoryShare share;
    share.refCount = 2;
    auto* node = AddSharedChunk(pool, share);
    uint8_t own[4];
    node->item.buffer = own; // a shared chunk's own buffer is not touched
    EXPECT_EQ(pool.CountReferences(), 2u);
    EXPECT_EQ(pool.Release(node), 1);
    EXPECT_EQ(node->item.inUse, 1u);
    EXPECT_EQ(pool.Release(node), 1);
    EXPECT_EQ(node->item.inUse, 0u);
    EXPECT_EQ(share.refCount, 0u);
    EXPECT_EQ(node->item.buffer, own);
    EXPECT_EQ(pool.CountReferences(), 0u);
    // The array lives on the stack, so its address is taken out of the chunk before the pool is
    // destroyed.
    node->item.buffer = nullptr;
}

TEST(Q_MemoryPool, ReleasingTheLastOwnReferenceFreesTheBuffer)
{
    Q_MemoryPool pool;
    auto* node = AddOwnChunk(pool, 300, 2);
    EXPECT_EQ(pool.CountReferences(), 2u);
    EXPECT_EQ(pool.Release(node), 1);
    EXPECT_NE(node->item.buffer, nullptr);
    EXPECT_EQ(pool.Release(node), 1);
    EXPECT_EQ(node->item.buffer, nullptr);
    EXPECT_EQ(node->item.inUse, 0u);
    EXPECT_EQ(pool.statistics[Q_MemoryPool::kStatUsedBytes], 0u);
    // Nothing left to release: 0, and no count wrapping round.
    EXPECT_EQ(pool.Release(node), 0);
    EXPECT_EQ(node->item.refCount, 0u);
}

TEST(Q_MemoryPool, AnOwnBufferWithoutReferencesIsNotReleasedAgain)
{
    Q_MemoryPool pool;
    auto* node = AddOwnChunk(pool, 16, 0);
    // The chunk is in use and has a buffer, but its count is 0; counting down from there would
    // wrap an unsigned number.
    EXPECT_EQ(pool.Release(node), 0);
    EXPECT_EQ(node->item.refCount, 0u);
    EXPECT_NE(node->item.buffer, nullptr);
    EXPECT_EQ(pool.CountReferences(), 0u);
}

TEST(Q_MemoryPool, ReleaseOfAForeignOrNullNodeChangesNothing)
{
    Q_MemoryPool pool;
    Q_MemoryPool other;
    auto* mine = AddOwnChunk(pool, 8, 1);
    // This node is valid and has a live reference, so the refusal must depend on which pool lists
    // it.
    auto* foreign = AddOwnChunk(other, 8, 1);
    EXPECT_EQ(pool.Release(nullptr), 0);
    EXPECT_EQ(pool.Release(foreign), 0);
    EXPECT_EQ(foreign->item.refCount, 1u);
    EXPECT_EQ(mine->item.refCount, 1u);
}

TEST(Q_MemoryPool, ResetAndInitRefuseWhileAChunkIsReferenced)
{
    Q_MemoryPool pool;
    ASSERT_EQ(pool.Init(64), 1);
    auto* node = AddOwnChunk(pool, 8, 1);
    // One referenced chunk is enough to block both calls, even next to an idle one.
    AddOwnChunk(pool, 8, 0)->item.inUse = 0;
    uint8_t* block = pool.block;
    EXPECT_EQ(pool.Reset(), 0);
    EXPECT_EQ(pool.chunks.count, 2u);
    EXPECT_EQ(pool.Init(128), 0);
    EXPECT_EQ(pool.block, block);
    EXPECT_EQ(pool.blockSize, 64u);

    EXPECT_EQ(pool.Release(node), 1);
    EXPECT_EQ(pool.Reset(), 1);
    EXPECT_EQ(pool.chunks.count, 0u);
    EXPECT_EQ(pool.chunks.firstBlockSize, 128u);
}

TEST(Q_MemoryPool, InitKeepsTheChunksListedButDetachesThem)
{
    Q_MemoryPool pool;
    Q_MemoryShare share; // count 0: not referenced
    auto* shared = AddSharedChunk(pool, share);
    auto* own = AddOwnChunk(pool, 8, 0);
    // Both chunks are marked in use but have no references, so Init goes ahead: the references
    // decide, not the mark.
    ASSERT_EQ(pool.Init(32), 1);
    EXPECT_EQ(pool.chunks.count, 2u);
    for (auto* node : {shared, own}) {
        EXPECT_EQ(node->item.inUse, 0u);
        EXPECT_EQ(node->item.share, nullptr);
        EXPECT_EQ(node->item.buffer, nullptr);
        EXPECT_EQ(node->item.refCount, 0u);
    }
    EXPECT_EQ(pool.statistics[Q_MemoryPool::kStatUsedBytes], 0u);
}
