/*
 * Keeps the wrappers of device vertex buffers and passes the work on them to a table of driver
 * functions. Each wrapper sits in a list, used to count and release them all, and in a slot table,
 * used to turn handles back into pointers. Create enters a wrapper in both before it calls the
 * driver, and Forget takes it out of both. InstallDriver has to run first: with an empty table
 * Create answers null and Lock, Unlock and Optimize answer E_FAIL.
 */
#include "Q_VertexBuffer.h"

#include "D3D7_VBuffer.h"
#include "Q_Handle.h"
#include "d3d/D3DResults.h"

#include <vector>

namespace {

struct Slot {
    Q_VertexBuffer* object = nullptr;
    uint32_t issue = 0; // 0 while the slot is free
};

Q_List<Q_VertexBuffer*> g_buffers;
// Indexed by the slot number inside a handle; it never shrinks, so freed entries are reused
// through g_freeSlots.
std::vector<Slot> g_slots;
std::vector<uint32_t> g_freeSlots;
// Issue numbers are never used twice, not even across shut-downs.
uint32_t g_lastIssue = 0;
Q_VertexBufferDriver g_driver;
int32_t g_modeWord = 0;

// Reads the issue from the table, so the slot must already be taken.
Q_VertexBufferHandle HandleOf(uint32_t slot)
{
    return Q_MakeHandle<Q_VertexBufferHandleTag>(slot, g_slots[slot].issue);
}

// Reuses the slot freed last, under a new issue. If slot 0 had issue 1 and is taken again with
// issue 2, the old handle (0, 1) no longer matches.
uint32_t TakeSlot(Q_VertexBuffer* buffer)
{
    uint32_t slot;
    if (!g_freeSlots.empty()) {
        slot = g_freeSlots.back();
        g_freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(g_slots.size());
        g_slots.push_back(Slot{});
    }
    // Skips 0 when the counter wraps, because 0 marks a free slot.
    if (++g_lastIssue == 0)
        ++g_lastIssue;
    g_slots[slot] = Slot{buffer, g_lastIssue};
    return slot;
}

void FreeSlot(uint32_t slot)
{
    g_slots[slot] = Slot{};
    g_freeSlots.push_back(slot);
}

// Unlinks and deletes a wrapper the driver no longer holds.
void Forget(Q_VertexBuffer* buffer, Q_ListNode<Q_VertexBuffer*>* node, uint32_t slot)
{
    g_buffers.RemoveNode(node);
    FreeSlot(slot);
    delete buffer;
}

} // namespace

Q_VertexBuffer* Q_HandleToObject(Q_VertexBufferHandle handle)
{
    if (!handle)
        return nullptr;
    const uint32_t slot = Q_HandleSlot(handle);
    const uint32_t issue = Q_HandleIssue(handle);
    // The range test must come before the indexing. Issue 0 is refused because it would match a
    // free slot.
    if (slot >= g_slots.size() || issue == 0 || g_slots[slot].issue != issue)
        return nullptr;
    return g_slots[slot].object;
}

void Q_VertexBuffer::InstallDriver(int32_t modeWord)
{
    g_modeWord = modeWord;
    g_driver.pfnCreate = &D3D7_CreateVertexBuffer;
    g_driver.pfnLock = &D3D7_LockVertexBuffer;
    g_driver.pfnUnlock = &D3D7_UnlockVertexBuffer;
    g_driver.pfnUnlockRanges = &D3D7_UnlockVertexBufferRanges;
    g_driver.pfnOptimize = &D3D7_OptimizeVertexBuffer;
    g_driver.pfnRelease = &D3D7_ReleaseVertexBuffer;
}

void Q_VertexBuffer::ResetDriver()
{
    // Must come before the table is emptied, as the release goes through pfnRelease.
    ReleaseAll();
    g_driver = Q_VertexBufferDriver{};
    g_modeWord = 0;
}

int32_t Q_VertexBuffer::GetModeWord()
{
    return g_modeWord;
}

void Q_VertexBuffer::ResetList()
{
    // A list that still holds buffers (a start-up without the shut-down that
    // releases them) gives them back rather than losing them.
    ReleaseAll();
    g_buffers.Clear();
}

Q_VertexBufferHandle Q_VertexBuffer::Create(const Q_String& name, uint32_t fvf, uint32_t vertexCount,
                                            uint32_t flags, Q_VertexBufferFillFn fill, uintptr_t value1,
                                            uintptr_t value2)
{
    if (!g_driver.pfnCreate)
        return nullptr;
    auto* buffer = new Q_VertexBuffer;
    buffer->m_pNode = g_buffers.AddTail(buffer);
    buffer->m_nSlot = TakeSlot(buffer);
    Q_VertexBufferHandle handle = HandleOf(buffer->m_nSlot);
    // Only an answer of 1 counts as success; after any other the list entry, slot and wrapper are
    // undone.
    if (g_driver.pfnCreate(buffer, handle, name, fvf, vertexCount, flags, fill, value1, value2) == 1)
        return handle;
    Forget(buffer, buffer->m_pNode, buffer->m_nSlot);
    return nullptr;
}

int32_t Q_VertexBuffer::Release(Q_VertexBufferHandle handle)
{
    Q_VertexBuffer* buffer = Q_HandleToObject(handle);
    if (!buffer || !g_driver.pfnRelease)
        return 0;
    int32_t result = g_driver.pfnRelease(buffer);
    // On an answer of 0 the wrapper stays listed and its handle stays valid.
    if (result)
        Forget(buffer, buffer->m_pNode, buffer->m_nSlot);
    return result;
}

void Q_VertexBuffer::ReleaseAll()
{
    // Takes the head afresh each round, since Forget removes that node. The driver's answer is
    // ignored, so a refused release cannot stall the loop.
    while (g_buffers.head) {
        Q_VertexBuffer* buffer = g_buffers.head->item;
        // A wrapper the driver never filled, or no driver: nothing to give back but the wrapper.
        if (g_driver.pfnRelease)
            g_driver.pfnRelease(buffer);
        Forget(buffer, buffer->m_pNode, buffer->m_nSlot);
    }
}

uint32_t Q_VertexBuffer::GetCount()
{
    return g_buffers.count;
}

int32_t Q_VertexBuffer::Lock(uint32_t flags, void** data, uint32_t* size)
{
    return g_driver.pfnLock ? g_driver.pfnLock(this, flags, data, size) : E_FAIL;
}

int32_t Q_VertexBuffer::Unlock()
{
    return g_driver.pfnUnlock ? g_driver.pfnUnlock(this) : E_FAIL;
}

int32_t Q_VertexBuffer::UnlockRanges(const uint32_t* pairs, uint32_t count)
{
    // Without a range entry the whole buffer is unlocked the ordinary way.
    if (g_driver.pfnUnlockRanges)
        return g_driver.pfnUnlockRanges(this, pairs, count);
    return Unlock();
}

int32_t Q_VertexBuffer::Optimize()
{
    return g_driver.pfnOptimize ? g_driver.pfnOptimize(this) : E_FAIL;
}
