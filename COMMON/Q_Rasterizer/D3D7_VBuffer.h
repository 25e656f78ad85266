// The Direct3D 7 driver's side of the engine's vertex buffers: one named
// record per buffer with its IDirect3DVertexBuffer7 and what is needed to
// make it again on a new device.  The front end (Q_VertexBuffer) owns the
// handles and reaches these entries through the driver entries it is given
// at rasterizer start-up.
#pragma once

#include "Q_String.h"
#include "Q_VertexBuffer.h"
#include "d3d/D3DSlab.h"
#include "d3d/D3DResults.h"

#include <cstdint>

class IDirect3DVertexBuffer7;

// The answer of a creation or restore the device refused.
constexpr int32_t D3D7_VB_FAILED = static_cast<int32_t>(0x80000000u);

struct D3D7_VertexBuffer {
    // Records of buffers made in a row lie side by side, apart from the
    // heap blocks GL allocates for the buffers.
    D3D_SLAB_ALLOCATED(D3D7_VertexBuffer)

    Q_VertexBufferHandle hHandle = nullptr; // the front end's handle, passed to the fill callback
    Q_String strName;
    uint32_t nVertexCount = 0;
    uint32_t nFVF = 0;
    uint32_t nFlags = 0; // bits 0-1 clear: a write-only buffer
    uint32_t nUserWord = 0;
    Q_VertexBufferFillFn pfnFill = nullptr;
    uintptr_t nValue1 = 0;
    uintptr_t nValue2 = 0;
    IDirect3DVertexBuffer7* pBuffer = nullptr;
    Q_VertexBuffer* pWrapper = nullptr; // the front end's buffer, which holds pBuffer for the draws
};

// Makes the record and its device buffer; 1, or D3D7_VB_FAILED when the device
// refuses (nothing is kept then).  A fill callback is called once the buffer
// exists.  "Rasterizer Not Installed." is fatal.
int32_t D3D7_CreateVertexBuffer(Q_VertexBuffer* wrapper, Q_VertexBufferHandle handle, const Q_String& name,
                                uint32_t fvf, uint32_t vertexCount, uint32_t flags, Q_VertexBufferFillFn fill,
                                uintptr_t value1, uintptr_t value2);
// Releases the buffer and the record and empties the wrapper; 1, or 0 for an empty wrapper.
int32_t D3D7_ReleaseVertexBuffer(Q_VertexBuffer* wrapper);
// The device buffer's Lock, Unlock and Optimize.  A record that has no device
// buffer (between a device release and the next creation) answers DDERR_SURFACELOST.
HRESULT D3D7_LockVertexBuffer(Q_VertexBuffer* wrapper, uint32_t flags, void** data, uint32_t* size);
HRESULT D3D7_UnlockVertexBuffer(Q_VertexBuffer* wrapper);
HRESULT D3D7_UnlockVertexBufferRanges(Q_VertexBuffer* wrapper, const uint32_t* pairs, uint32_t count);
HRESULT D3D7_OptimizeVertexBuffer(Q_VertexBuffer* wrapper);

// The record's fields.
uint32_t D3D7_GetVertexBufferCount(const Q_VertexBuffer* wrapper);
uint32_t D3D7_GetVertexBufferFVF(const Q_VertexBuffer* wrapper);
uint32_t D3D7_GetVertexBufferFlags(const Q_VertexBuffer* wrapper);
uint32_t D3D7_GetVertexBufferUserWord(const Q_VertexBuffer* wrapper);
void D3D7_SetVertexBufferUserWord(Q_VertexBuffer* wrapper, uint32_t word);
void D3D7_GetVertexBufferName(const Q_VertexBuffer* wrapper, Q_String* name);
// The device buffer the draws use, null when there is none.
IDirect3DVertexBuffer7* D3D7_GetDeviceVertexBuffer(const Q_VertexBuffer* wrapper);

// The table entry: every record made again on the current device and refilled.
void D3D7_RestoreVertexBuffers();
// One record made again; 1, or D3D7_VB_FAILED (the record then has no buffer).
int32_t D3D7_RestoreVertexBuffer(D3D7_VertexBuffer* record);
// Device release: every record's buffer goes, the records stay.
void D3D7_ReleaseVertexBufferObjects();
// Records alive, in creation order.
uint32_t D3D7_GetVertexBufferRecordCount();
