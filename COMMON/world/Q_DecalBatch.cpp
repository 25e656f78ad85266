/*
 * Collects decal meshes in two fixed arrays and draws those of one material together. The counts
 * grow only in DecalBatch_Commit, so each reservation has to be committed before the next one, or
 * both would get the same places. All state is file-wide.
 */
#include "Q_DecalBatch.h"

#include "Q_Material.h"
#include "Q_RasterizerTable.h"

namespace {

Q_DecalVertex s_vertices[DECAL_BATCH_VERTICES];
uint16_t s_indices[DECAL_BATCH_INDICES];
uint32_t s_nVertexCount = 0;
uint32_t s_nIndexCount = 0;
Q_Material* s_pMaterial = nullptr;
int32_t s_bInUse = 0;

} // namespace

int32_t DecalBatch_Reserve(uint32_t vertexCount, uint32_t indexCount, Q_DecalVertex** vertices,
                           uint16_t** indices, Q_Material* material, uint32_t* baseVertex)
{
    if (vertexCount > DECAL_BATCH_VERTICES || indexCount > DECAL_BATCH_INDICES)
        return 0;
    // Must come before the new material is stored, because the meshes already held are drawn with
    // the old one. A null material counts as a change too.
    if (s_pMaterial && (!material || !s_pMaterial->Equals(*material)))
        DecalBatch_Flush();
    s_pMaterial = material;
    // Decals use at most six indices per vertex, so vertex room implies index
    // room; the index test only guards against callers that commit more.
    if (s_nVertexCount + vertexCount > DECAL_BATCH_VERTICES ||
        s_nIndexCount + indexCount > DECAL_BATCH_INDICES)
        DecalBatch_Flush();
    s_bInUse = 1;
    *vertices = s_vertices + s_nVertexCount;
    *indices = s_indices + s_nIndexCount;
    *baseVertex = s_nVertexCount;
    return 1;
}

void DecalBatch_Commit(uint32_t verticesUsed, uint32_t indicesUsed)
{
    s_bInUse = 0;
    // Never past the arrays, whatever the caller claims to have used.
    s_nVertexCount = verticesUsed > DECAL_BATCH_VERTICES - s_nVertexCount ? DECAL_BATCH_VERTICES
                                                                          : s_nVertexCount + verticesUsed;
    // Comparing with the room left avoids a sum that could wrap: 12000 held and 500 more used
    // gives 12288.
    s_nIndexCount =
        indicesUsed > DECAL_BATCH_INDICES - s_nIndexCount ? DECAL_BATCH_INDICES : s_nIndexCount + indicesUsed;
}

void DecalBatch_Flush()
{
    if (s_pMaterial) {
        Rast_SetMaterial(s_pMaterial);
        if (s_nVertexCount && s_nIndexCount)
            Rast_DrawIndexedTriangleList(s_vertices, s_nVertexCount, Q_DECAL_FVF, s_indices, s_nIndexCount);
    }
    // Done without a material as well, so meshes committed under a null one are dropped undrawn.
    s_nVertexCount = 0;
    s_nIndexCount = 0;
}

void DecalBatch_Reset()
{
    s_nVertexCount = 0;
    s_nIndexCount = 0;
    s_pMaterial = nullptr;
    s_bInUse = 0;
}

uint32_t DecalBatch_GetVertexCount()
{
    return s_nVertexCount;
}

uint32_t DecalBatch_GetIndexCount()
{
    return s_nIndexCount;
}

Q_Material* DecalBatch_GetMaterial()
{
    return s_pMaterial;
}

// Reads 1 between a reservation and its commit; a flush does not change it.
int32_t DecalBatch_IsInUse()
{
    return s_bInUse;
}
