// The decal batch: one shared vertex and index array into which batched terrain
// decals write their meshes, so that all batched decals of one material are
// drawn with a single indexed draw.  A decal reserves room for its largest
// mesh, writes what it built and commits what it used; the batch draws what it
// holds when the material changes, when the vertex space runs out and when the
// frame's owner flushes it after building the frame's batched decals.
// One batch per process, used on the user-interface thread only.
#pragma once

#include "Q_DecalVertex.h"

#include <cstdint>

class Q_Material;

constexpr uint32_t DECAL_BATCH_VERTICES = 2048;
constexpr uint32_t DECAL_BATCH_INDICES = 0x3000; // 6 per vertex

// 0 when more than the batch's whole space is wanted (nothing changes).  Else
// flushes when the material differs from the current one (Q_Material::Equals)
// and makes it current, flushes when the wanted space is not left, marks the
// batch in use and hands out the next free vertex and index places and the
// number of vertices before them (to add to the caller's indices); 1.
int32_t DecalBatch_Reserve(uint32_t vertexCount, uint32_t indexCount, Q_DecalVertex** vertices,
                           uint16_t** indices, Q_Material* material, uint32_t* baseVertex);
// Ends the reservation: the vertices and indices used are kept for the next draw.
void DecalBatch_Commit(uint32_t verticesUsed, uint32_t indicesUsed);
// Draws what the batch holds with the current material (when one is set) and
// empties it; the current material stays.
void DecalBatch_Flush();
// Empties the batch without drawing and forgets the material (rasterizer
// shut-down, tests).
void DecalBatch_Reset();

uint32_t DecalBatch_GetVertexCount();
uint32_t DecalBatch_GetIndexCount();
Q_Material* DecalBatch_GetMaterial();
int32_t DecalBatch_IsInUse();
