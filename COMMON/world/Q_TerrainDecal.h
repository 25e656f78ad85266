// Q_TerrainDecal: a textured rectangle laid onto the terrain.  Its mesh is made
// of the terrain's own grid points under the rectangle, lifted a little along
// the terrain normal so that it is drawn over the ground, with texture
// coordinates that put the (optionally rotated) rectangle onto the texture.
//
// A decal either owns its vertex and index arrays and draws itself, or
// (batched) writes its mesh into the shared decal batch, which draws all
// batched decals of one material at once.  The arrays are sized once, at
// Create, for the largest rectangle the decal will lay; Build refills them
// every time the decal is drawn.
//
// Order of calls: construct, Create, SetColor / SetMaterial / SetHeightOffset,
// then Build and Draw for every frame; Release (or destruction) at the end.
#pragma once

#include "Q_Color.h"
#include "Q_DecalVertex.h"
#include "Q_Vec3.h"

#include <cstdint>

class Q_Material;
class Q_Terrain;

// Nonzero keeps the tile (tile x, tile y) in the decal's mesh.
using Q_DecalTileFilter = int32_t (*)(uint32_t tileX, uint32_t tileY, uint32_t value);

class Q_TerrainDecal {
  public:
    static constexpr float kDefaultHeightOffset = 0.05f;

    Q_TerrainDecal() = default;
    ~Q_TerrainDecal();
    Q_TerrainDecal(const Q_TerrainDecal&) = delete;
    Q_TerrainDecal& operator=(const Q_TerrainDecal&) = delete;

    // Sizes the decal for rectangles whose width and height are at most the
    // radius (world units), at any angle; allocates the arrays unless batched.
    // No material, lift 0.05, white.  The first argument is not used.
    void Create(uint32_t unused, float radius, uint32_t batched);
    // Frees the arrays it owns; every field back to 0.
    void Release();

    void SetColor(const Q_Color& color) { m_nColor = color.packed; }
    // The material Draw uses, not owned; null: the decal is not drawn.
    void SetMaterial(Q_Material* material) { m_pMaterial = material; }
    void SetHeightOffset(float offset) { m_fHeightOffset = offset; }

    // Lays the rectangle of width x height world units centred at (x, y) and
    // turned by the angle (radians) over the terrain.  Lays nothing for an
    // empty size, a rectangle wholly outside the map, or a mesh the decal was
    // not sized for; the part over the map's edges is cut away.
    void Build(const Q_Terrain& terrain, float x, float y, float width, float height, float angle);
    // Draws the last Build with the material and the identity world transform;
    // nothing for a batched decal or one without material.
    void Draw();

    // --- the decal's data ---
    uint32_t m_bBatched = 0;
    uint32_t m_nColumns = 0; // capacity per side in vertices
    uint32_t m_nRows = 0;
    uint32_t m_nVertexCapacity = 0;
    uint32_t m_nIndexCapacity = 0;
    // Owned unless batched; when batched, the place the batch handed out.
    Q_DecalVertex* m_pVertices = nullptr;
    uint16_t* m_pIndices = nullptr;
    Q_Material* m_pMaterial = nullptr;
    float m_fHeightOffset = 0.0f;
    uint32_t m_nColor = 0;
    Q_DecalTileFilter m_pfnTileFilter = nullptr;
    uint32_t m_nFilterValue = 0;
    // What the last Build produced.
    uint32_t m_nVertexCount = 0;
    uint32_t m_nIndexCount = 0;
    // x and y of the laid rectangle, z of the lowest and highest vertex.
    Q_Vec3 m_boundsMin;
    Q_Vec3 m_boundsMax;
};
