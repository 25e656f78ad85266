// Q_VertexBuffer: the engine's side of one device vertex buffer, for geometry
// refilled every frame in large batches (terrain patches, water, particles).
// The front end keeps every buffer in one list, makes them by name, format and
// size and releases them one by one or all at once; the work is done by the
// driver entries the rasterizer start-up installs (D3D7_VBuffer).
//
// A handle names the buffer's slot and the issue it was made with (Q_Handle.h);
// Q_HandleToObject gives the buffer, or null for a null handle, a released
// buffer's handle and a handle kept over a shut-down.  The buffer draws of the
// rasterizer table take the Q_VertexBuffer itself.
#pragma once

#include "Q_List.h"
#include "Q_String.h"
#include "d3d/D3DSlab.h"

#include <cstdint>

struct D3D7_VertexBuffer;
struct Q_VertexBufferHandleTag;
using Q_VertexBufferHandle = const Q_VertexBufferHandleTag*;

// Called once the device buffer exists and again after every device creation
// made it anew, so the owner can fill it.
using Q_VertexBufferFillFn = void (*)(Q_VertexBufferHandle handle, uintptr_t value1, uintptr_t value2);

class Q_VertexBuffer;
class IDirect3DVertexBuffer7;

// The driver entries (D3D7_VBuffer).
struct Q_VertexBufferDriver {
    int32_t (*pfnCreate)(Q_VertexBuffer* wrapper, Q_VertexBufferHandle handle, const Q_String& name,
                         uint32_t fvf, uint32_t vertexCount, uint32_t flags, Q_VertexBufferFillFn fill,
                         uintptr_t value1, uintptr_t value2) = nullptr;
    int32_t (*pfnLock)(Q_VertexBuffer* wrapper, uint32_t flags, void** data, uint32_t* size) = nullptr;
    int32_t (*pfnUnlock)(Q_VertexBuffer* wrapper) = nullptr;
    // Unlock sending only the vertex ranges given ({first, count} pairs).
    int32_t (*pfnUnlockRanges)(Q_VertexBuffer* wrapper, const uint32_t* pairs, uint32_t count) = nullptr;
    int32_t (*pfnOptimize)(Q_VertexBuffer* wrapper) = nullptr;
    int32_t (*pfnRelease)(Q_VertexBuffer* wrapper) = nullptr;
};

class Q_VertexBuffer {
  public:
    // The driver's record; null until the driver made the buffer.
    D3D7_VertexBuffer* m_pRecord = nullptr;
    // The record's device buffer, kept here by the driver so that a draw
    // reaches it without a look at the record; null while there is none.
    IDirect3DVertexBuffer7* m_pDeviceBuffer = nullptr;

    // Buffers made in a row lie side by side (a frame often draws many small
    // ones in the order they were made).
    D3D_SLAB_ALLOCATED(Q_VertexBuffer)

    // Stores the mode word and fills the driver entries (rasterizer start-up).
    static void InstallDriver(int32_t modeWord);
    // Releases what the list still holds and empties the driver entries and
    // the mode word, as at program start: a buffer asked for afterwards is
    // refused (null) instead of ending in the fatal path.  The rasterizer's
    // shut-down keeps the entries; D3D7_ResetDriver (a host that starts over,
    // tests) calls this.
    static void ResetDriver();
    // Empties the list (rasterizer start-up); buffers still in it are released.
    static void ResetList();
    // A new buffer of `vertexCount` vertices of the format; flags bits 0-1
    // clear ask for a write-only buffer.  Null when the driver refuses it (or
    // none is installed); the list is then as before.
    static Q_VertexBufferHandle Create(const Q_String& name, uint32_t fvf, uint32_t vertexCount,
                                       uint32_t flags, Q_VertexBufferFillFn fill, uintptr_t value1,
                                       uintptr_t value2);
    // Releases the buffer: the driver's answer (1 when it is gone), 0 for a
    // null or stale handle.
    static int32_t Release(Q_VertexBufferHandle handle);
    // Releases every buffer (rasterizer shut-down).
    static void ReleaseAll();
    // Buffers in the list.
    static uint32_t GetCount();
    static int32_t GetModeWord();

    // Direct3D lock flags; the vertices in memory and their size in bytes.
    int32_t Lock(uint32_t flags, void** data, uint32_t* size);
    int32_t Unlock();
    // Unlock for a caller that changed only the `count` vertex ranges
    // ({first vertex, vertex count} pairs) since the last fill: only they
    // are sent on (all of them where the driver cannot send parts).
    int32_t UnlockRanges(const uint32_t* pairs, uint32_t count);
    // The device's own form: the buffer draws as before and cannot be locked again.
    int32_t Optimize();

  private:
    friend Q_VertexBuffer* Q_HandleToObject(Q_VertexBufferHandle handle);
    Q_ListNode<Q_VertexBuffer*>* m_pNode = nullptr;
    uint32_t m_nSlot = 0;
};

Q_VertexBuffer* Q_HandleToObject(Q_VertexBufferHandle handle);
