// The Direct3D 7 driver's draw entries.  Each applies the current material's
// texture stages and colour sources, makes one device draw and advances the
// triangle counter (unsigned: a strip or fan of fewer than two entries lowers it).
#pragma once

#include "d3d/D3DResults.h"

#include <cstdint>

class Q_VertexBuffer;

HRESULT D3D7_DrawTriangleList(const void* vertices, uint32_t triangleCount, uint32_t fvf);
HRESULT D3D7_DrawTriangleStrip(const void* vertices, uint32_t vertexCount, uint32_t fvf);
HRESULT D3D7_DrawLineList(const void* vertices, uint32_t lineCount, uint32_t fvf);
HRESULT D3D7_DrawLineStrip(const void* vertices, uint32_t vertexCount, uint32_t fvf);
HRESULT D3D7_DrawPointList(const void* vertices, uint32_t pointCount, uint32_t fvf);
HRESULT D3D7_DrawIndexedTriangleList(const void* vertices, uint32_t vertexCount, uint32_t fvf,
                                     const uint16_t* indices, uint32_t indexCount);
HRESULT D3D7_DrawIndexedTriangleStrip(const void* vertices, uint32_t vertexCount, uint32_t fvf,
                                      const uint16_t* indices, uint32_t indexCount);
HRESULT D3D7_DrawIndexedTriangleFan(const void* vertices, uint32_t vertexCount, uint32_t fvf,
                                    const uint16_t* indices, uint32_t indexCount);
// A buffer whose device buffer is gone (between a device release and the next
// creation) draws nothing and answers DDERR_SURFACELOST.
HRESULT D3D7_DrawIndexedTriangleListVB(Q_VertexBuffer* buffer, uint32_t firstVertex, uint32_t vertexCount,
                                       const uint16_t* indices, uint32_t indexCount);
HRESULT D3D7_DrawTriangleStripVB(Q_VertexBuffer* buffer, uint32_t firstVertex, uint32_t vertexCount);
HRESULT D3D7_DrawTriangleListVB(Q_VertexBuffer* buffer, uint32_t firstVertex, uint32_t vertexCount);
// The generation of the index arrays of the buffer draws that follow (0 for
// none), and a new one (IDirect3DDevice7::SetIndexGeneration).
HRESULT D3D7_SetIndexGeneration(uint64_t generation);
uint64_t D3D7_NewIndexGeneration();
