/*
 * Keeps vertex buffers usable across device changes by separating a lasting record from the device
 * buffer it describes. Creation makes the buffer, links wrapper and record to each other, lists
 * the record and lets the caller's callback fill it. When the device goes, the buffers are dropped
 * but the records stay, and a restore makes each buffer anew from its record and calls the
 * callback again. The wrapper carries a second copy of the device buffer pointer, which has to
 * change together with the record's.
 */
#include "D3D7_VBuffer.h"

#include "D3D7.h"
#include "Q_Fatal.h"
#include "Q_List.h"
#include "Q_Rasterizer.h"
#include "d3d/D3DDrawTypes.h"
#include "d3d/Direct3D.h"
#include "d3d/Direct3DDevice.h"
#include "d3d/Direct3DVertexBuffer.h"

#include <vector>

namespace {

// The driver list: every record in creation order.
Q_List<D3D7_VertexBuffer*> g_records;

void RequireInstalled()
{
    if (!Rasterizer_IsInstalled())
        Q_Fatal(u"Rasterizer Not Installed.");
}

// The description of the record's device buffer.  Only a hardware transform
// and lighting device gets a buffer outside system memory.
bool Describe(const D3D7_VertexBuffer& record, D3DVERTEXBUFFERDESC& desc)
{
    IDirect3DDevice7* device = D3D7_GetDevice();
    D3DDEVICEDESC7 caps;
    if (!device || FAILED(device->GetCaps(&caps)))
        return false;
    desc = D3DVERTEXBUFFERDESC{};
    // Either of the two lowest flag bits gives up the write-only promise: flags 4 is write-only,
    // flags 1, 2 or 3 is not.
    desc.dwCaps = (record.nFlags & 3u) ? 0u : D3DVBCAPS_WRITEONLY;
    if (caps.deviceGUID != IID_IDirect3DTnLHalDevice)
        desc.dwCaps |= D3DVBCAPS_SYSTEMMEMORY;
    desc.dwFVF = record.nFVF;
    desc.dwNumVertices = record.nVertexCount;
    return true;
}

// The device buffer of the record, made anew; false when the device refused it.
bool MakeBuffer(D3D7_VertexBuffer& record)
{
    D3DVERTEXBUFFERDESC desc;
    IDirect3D7* direct3D = D3D7_GetDirect3D();
    if (!Describe(record, desc) || !direct3D)
        return false;
    IDirect3DVertexBuffer7* buffer = nullptr;
    if (FAILED(direct3D->CreateVertexBuffer(&desc, &buffer, 0)) || !buffer)
        return false;
    record.pBuffer = buffer;
    // During creation pWrapper is still null, so the creating function links the wrapper itself;
    // on a restore the wrapper's pointer is renewed here.
    if (record.pWrapper)
        record.pWrapper->m_pDeviceBuffer = buffer;
    return true;
}

// Clears both pointers to the device buffer, so later locks answer DDERR_SURFACELOST and a second
// drop does nothing.
void DropBuffer(D3D7_VertexBuffer& record)
{
    if (record.pBuffer)
        record.pBuffer->Release();
    record.pBuffer = nullptr;
    if (record.pWrapper)
        record.pWrapper->m_pDeviceBuffer = nullptr;
}

D3D7_VertexBuffer* RecordOf(const Q_VertexBuffer* wrapper)
{
    return wrapper ? wrapper->m_pRecord : nullptr;
}

} // namespace

int32_t D3D7_CreateVertexBuffer(Q_VertexBuffer* wrapper, Q_VertexBufferHandle handle, const Q_String& name,
                                uint32_t fvf, uint32_t vertexCount, uint32_t flags, Q_VertexBufferFillFn fill,
                                uintptr_t value1, uintptr_t value2)
{
    RequireInstalled();
    if (!wrapper)
        return D3D7_VB_FAILED;
    auto* record = new D3D7_VertexBuffer;
    record->strName = name;
    record->nVertexCount = vertexCount;
    record->nFVF = fvf;
    record->nFlags = flags;
    // A buffer the device refuses is not kept: the front end expects a usable
    // buffer from every creation that answers 1.
    if (!MakeBuffer(*record)) {
        delete record;
        return D3D7_VB_FAILED;
    }
    wrapper->m_pRecord = record;
    wrapper->m_pDeviceBuffer = record->pBuffer;
    record->pWrapper = wrapper;
    record->hHandle = handle;
    g_records.AddTail(record);
    record->pfnFill = fill;
    record->nValue1 = value1;
    record->nValue2 = value2;
    // The callback runs last, when wrapper, record and list are already joined, so it can lock the
    // new buffer through the wrapper. Its two values stay in the record for later refills.
    if (fill)
        fill(handle, value1, value2);
    return 1;
}

// Frees the record but not the wrapper, whose pointers are nulled, so releasing it again finds no
// record and answers 0.
int32_t D3D7_ReleaseVertexBuffer(Q_VertexBuffer* wrapper)
{
    D3D7_VertexBuffer* record = RecordOf(wrapper);
    if (!record)
        return 0;
    DropBuffer(*record);
    record->pfnFill = nullptr;
    record->nValue1 = record->nValue2 = 0;
    for (auto* node = g_records.head; node; node = node->next) {
        // A record is listed once, so the walk ends at the match and does not step on from a
        // removed node.
        if (node->item == record) {
            g_records.RemoveNode(node);
            break;
        }
    }
    delete record;
    wrapper->m_pRecord = nullptr;
    wrapper->m_pDeviceBuffer = nullptr;
    return 1;
}

HRESULT D3D7_LockVertexBuffer(Q_VertexBuffer* wrapper, uint32_t flags, void** data, uint32_t* size)
{
    D3D7_VertexBuffer* record = RecordOf(wrapper);
    // Nulled before the checks, so an early return leaves the caller no old address; size is not
    // written on those returns.
    if (data)
        *data = nullptr;
    if (!record)
        return E_INVALIDARG;
    if (!record->pBuffer)
        return DDERR_SURFACELOST;
    DWORD bytes = 0;
    HRESULT hr = record->pBuffer->Lock(flags, data, &bytes);
    if (size)
        *size = bytes;
    return hr;
}

HRESULT D3D7_UnlockVertexBuffer(Q_VertexBuffer* wrapper)
{
    D3D7_VertexBuffer* record = RecordOf(wrapper);
    if (!record)
        return E_INVALIDARG;
    if (!record->pBuffer)
        return DDERR_SURFACELOST;
    return record->pBuffer->Unlock();
}

HRESULT D3D7_UnlockVertexBufferRanges(Q_VertexBuffer* wrapper, const uint32_t* pairs, uint32_t count)
{
    D3D7_VertexBuffer* record = RecordOf(wrapper);
    if (!record)
        return E_INVALIDARG;
    if (!record->pBuffer)
        return DDERR_SURFACELOST;
    // count is the number of pairs, so the array holds twice as many words: with count 2, {4, 10,
    // 20, 6} becomes {4, 10} and {20, 6}.
    std::vector<IDirect3DVertexBuffer7::Range> ranges(count);
    for (uint32_t i = 0; i < count; ++i)
        ranges[i] = IDirect3DVertexBuffer7::Range{pairs[2 * i], pairs[2 * i + 1]};
    return record->pBuffer->UnlockRanges(ranges.data(), count);
}

HRESULT D3D7_OptimizeVertexBuffer(Q_VertexBuffer* wrapper)
{
    D3D7_VertexBuffer* record = RecordOf(wrapper);
    if (!record)
        return E_INVALIDARG;
    if (!record->pBuffer)
        return DDERR_SURFACELOST;
    return record->pBuffer->Optimize(D3D7_GetDevice(), 0);
}

// Answers 0 for a null or released wrapper, as the next three getters do, so a 0 from the flags or
// the user word can also be a stored value.
uint32_t D3D7_GetVertexBufferCount(const Q_VertexBuffer* wrapper)
{
    const D3D7_VertexBuffer* record = RecordOf(wrapper);
    return record ? record->nVertexCount : 0;
}

uint32_t D3D7_GetVertexBufferFVF(const Q_VertexBuffer* wrapper)
{
    const D3D7_VertexBuffer* record = RecordOf(wrapper);
    return record ? record->nFVF : 0;
}

uint32_t D3D7_GetVertexBufferFlags(const Q_VertexBuffer* wrapper)
{
    const D3D7_VertexBuffer* record = RecordOf(wrapper);
    return record ? record->nFlags : 0;
}

uint32_t D3D7_GetVertexBufferUserWord(const Q_VertexBuffer* wrapper)
{
    const D3D7_VertexBuffer* record = RecordOf(wrapper);
    return record ? record->nUserWord : 0;
}

void D3D7_SetVertexBufferUserWord(Q_VertexBuffer* wrapper, uint32_t word)
{
    if (D3D7_VertexBuffer* record = RecordOf(wrapper))
        record->nUserWord = word;
}

void D3D7_GetVertexBufferName(const Q_VertexBuffer* wrapper, Q_String* name)
{
    const D3D7_VertexBuffer* record = RecordOf(wrapper);
    if (name)
        *name = record ? record->strName : Q_String();
}

// Null for a null wrapper and also while the record waits for a restore.
IDirect3DVertexBuffer7* D3D7_GetDeviceVertexBuffer(const Q_VertexBuffer* wrapper)
{
    return wrapper ? wrapper->m_pDeviceBuffer : nullptr;
}

int32_t D3D7_RestoreVertexBuffer(D3D7_VertexBuffer* record)
{
    RequireInstalled();
    D3DVERTEXBUFFERDESC desc;
    // Describing the buffer first means that a missing device is noticed before the old buffer is
    // dropped.
    if (!record || !Describe(*record, desc))
        return D3D7_VB_FAILED;
    DropBuffer(*record);
    // On failure the record stays listed without a buffer, so a later restore can try again.
    if (!MakeBuffer(*record))
        return D3D7_VB_FAILED;
    if (record->pfnFill)
        record->pfnFill(record->hHandle, record->nValue1, record->nValue2);
    return 1;
}

// A record that fails does not stop the others. The walk reads node->next after the fill callback
// has run, so a callback must not release the buffer being restored.
void D3D7_RestoreVertexBuffers()
{
    for (auto* node = g_records.head; node; node = node->next)
        D3D7_RestoreVertexBuffer(node->item);
}

void D3D7_ReleaseVertexBufferObjects()
{
    for (auto* node = g_records.head; node; node = node->next)
        DropBuffer(*node->item);
}

// Counts records, including those whose device buffer is dropped at the moment.
uint32_t D3D7_GetVertexBufferRecordCount()
{
    return g_records.count;
}
