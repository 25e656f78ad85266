/*
 * Sends the engine's draw calls to the Direct3D device, one device call per entry. Draws from
 * plain memory funnel through Draw or DrawIndexed, while buffer draws first look up the device
 * buffer behind a Q_VertexBuffer and then check both it and the device. Either way Prepare fetches
 * the device and applies the current material just before the draw. The triangle counter advances
 * before the device is checked, so it counts what was submitted and not what was drawn.
 */
#include "D3D7_Draw.h"

#include "D3D7.h"
#include "D3D7_Materials.h"
#include "D3D7_VBuffer.h"
#include "d3d/D3DDrawTypes.h"
#include "d3d/D3DSlab.h"
#include "d3d/Direct3DDevice.h"

namespace {

// Buffers drawn one after another are mostly those made one after another.
D3DStridePrefetch g_nextBuffer;

// The device buffer of a buffer draw, its wrapper's neighbour asked for early.
IDirect3DVertexBuffer7* DeviceBufferOf(Q_VertexBuffer* buffer)
{
    g_nextBuffer.Visit(buffer);
    return D3D7_GetDeviceVertexBuffer(buffer);
}

// The device, with the current material applied; null when there is none.
IDirect3DDevice7* Prepare()
{
    IDirect3DDevice7* device = D3D7_GetDevice();
    // The material needs a device to go to, so without one it is left alone and the caller gets
    // null to turn into an error.
    if (device)
        D3D7_ApplyMaterial();
    return device;
}

HRESULT Draw(D3DPRIMITIVETYPE type, uint32_t fvf, const void* vertices, uint32_t vertexCount,
             uint32_t triangles)
{
    IDirect3DDevice7* device = Prepare();
    // Counted even when the device is null and the draw answers D3DERR_INVALID_DEVICE.
    D3D7_TriangleCounter() += triangles;
    return device ? device->DrawPrimitive(type, fvf, vertices, vertexCount, 0) : D3DERR_INVALID_DEVICE;
}

HRESULT DrawIndexed(D3DPRIMITIVETYPE type, uint32_t fvf, const void* vertices, uint32_t vertexCount,
                    const uint16_t* indices, uint32_t indexCount, uint32_t triangles)
{
    IDirect3DDevice7* device = Prepare();
    D3D7_TriangleCounter() += triangles;
    return device ? device->DrawIndexedPrimitive(type, fvf, vertices, vertexCount, indices, indexCount, 0)
                  : D3DERR_INVALID_DEVICE;
}

} // namespace

HRESULT D3D7_DrawTriangleList(const void* vertices, uint32_t triangleCount, uint32_t fvf)
{
    // The caller counts triangles but the device counts vertices: 10 triangles read 30 vertices.
    return Draw(D3DPT_TRIANGLELIST, fvf, vertices, 3 * triangleCount, triangleCount);
}

HRESULT D3D7_DrawTriangleStrip(const void* vertices, uint32_t vertexCount, uint32_t fvf)
{
    // After the first two vertices each further one completes a triangle, so 4 vertices count as
    // 2.
    return Draw(D3DPT_TRIANGLESTRIP, fvf, vertices, vertexCount, vertexCount - 2);
}

HRESULT D3D7_DrawLineList(const void* vertices, uint32_t lineCount, uint32_t fvf)
{
    // Two vertices per line, so 5 lines read 10 vertices. Lines and points add nothing to the
    // triangle counter.
    return Draw(D3DPT_LINELIST, fvf, vertices, 2 * lineCount, 0);
}

HRESULT D3D7_DrawLineStrip(const void* vertices, uint32_t vertexCount, uint32_t fvf)
{
    return Draw(D3DPT_LINESTRIP, fvf, vertices, vertexCount, 0);
}

HRESULT D3D7_DrawPointList(const void* vertices, uint32_t pointCount, uint32_t fvf)
{
    return Draw(D3DPT_POINTLIST, fvf, vertices, pointCount, 0);
}

HRESULT D3D7_DrawIndexedTriangleList(const void* vertices, uint32_t vertexCount, uint32_t fvf,
                                     const uint16_t* indices, uint32_t indexCount)
{
    // The division drops an incomplete last triangle from the count: 7 indices count as 2.
    return DrawIndexed(D3DPT_TRIANGLELIST, fvf, vertices, vertexCount, indices, indexCount, indexCount / 3);
}

HRESULT D3D7_DrawIndexedTriangleStrip(const void* vertices, uint32_t vertexCount, uint32_t fvf,
                                      const uint16_t* indices, uint32_t indexCount)
{
    // The strip's length comes from its indices, not its vertices: 6 indices count as 4 triangles
    // however many vertices they share.
    return DrawIndexed(D3DPT_TRIANGLESTRIP, fvf, vertices, vertexCount, indices, indexCount, indexCount - 2);
}

HRESULT D3D7_DrawIndexedTriangleFan(const void* vertices, uint32_t vertexCount, uint32_t fvf,
                                    const uint16_t* indices, uint32_t indexCount)
{
    return DrawIndexed(D3DPT_TRIANGLEFAN, fvf, vertices, vertexCount, indices, indexCount, indexCount - 2);
}

HRESULT D3D7_DrawIndexedTriangleListVB(Q_VertexBuffer* buffer, uint32_t firstVertex, uint32_t vertexCount,
                                       const uint16_t* indices, uint32_t indexCount)
{
    // The lookup comes before Prepare, and its null result is kept aside until the device has been
    // checked, so a missing device is reported ahead of a missing buffer.
    IDirect3DVertexBuffer7* vertices = DeviceBufferOf(buffer);
    IDirect3DDevice7* device = Prepare();
    D3D7_TriangleCounter() += indexCount / 3;
    if (!device)
        return D3DERR_INVALID_DEVICE;
    // A buffer that still has its record has only lost its device side and can be told apart from
    // a null or recordless one, which is a caller's error.
    if (!vertices)
        return buffer && buffer->m_pRecord ? DDERR_SURFACELOST : E_INVALIDARG;
    return device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, vertices, firstVertex, vertexCount, indices,
                                          indexCount, 0);
}

HRESULT D3D7_SetIndexGeneration(uint64_t generation)
{
    IDirect3DDevice7* device = D3D7_GetDevice();
    if (!device)
        return D3DERR_INVALID_DEVICE;
    // Only passes the number on: no material is applied and nothing is drawn or counted.
    return device->SetIndexGeneration(generation);
}

uint64_t D3D7_NewIndexGeneration()
{
    // A static call, so a generation can be taken before any device exists.
    return IDirect3DDevice7::NewIndexGeneration();
}

HRESULT D3D7_DrawTriangleStripVB(Q_VertexBuffer* buffer, uint32_t firstVertex, uint32_t vertexCount)
{
    IDirect3DVertexBuffer7* vertices = DeviceBufferOf(buffer);
    IDirect3DDevice7* device = Prepare();
    D3D7_TriangleCounter() += vertexCount - 2;
    if (!device)
        return D3DERR_INVALID_DEVICE;
    if (!vertices)
        return buffer && buffer->m_pRecord ? DDERR_SURFACELOST : E_INVALIDARG;
    // Counts as the strip in plain memory does: 4 vertices add 2 triangles, wherever firstVertex
    // starts.
    return device->DrawPrimitiveVB(D3DPT_TRIANGLESTRIP, vertices, firstVertex, vertexCount, 0);
}

HRESULT D3D7_DrawTriangleListVB(Q_VertexBuffer* buffer, uint32_t firstVertex, uint32_t vertexCount)
{
    IDirect3DVertexBuffer7* vertices = DeviceBufferOf(buffer);
    IDirect3DDevice7* device = Prepare();
    D3D7_TriangleCounter() += vertexCount / 3;
    if (!device)
        return D3DERR_INVALID_DEVICE;
    if (!vertices)
        return buffer && buffer->m_pRecord ? DDERR_SURFACELOST : E_INVALIDARG;
    return device->DrawPrimitiveVB(D3DPT_TRIANGLELIST, vertices, firstVertex, vertexCount, 0);
}
