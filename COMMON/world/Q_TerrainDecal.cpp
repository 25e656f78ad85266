/*
 * Turns a rectangle on the map into a small mesh that follows the ground. Create fixes the
 * capacity, and Build then picks the grid lines around the rectangle, writes one lifted vertex per
 * grid point and two triangles per tile, and records the counts that Draw uses. Build resets those
 * counts first, so a call that gives up early leaves nothing to draw. A batched decal takes its
 * arrays from the shared batch during Build, and Draw skips it.
 */
#include "Q_TerrainDecal.h"

#include "Q_DecalBatch.h"
#include "Q_Material.h"
#include "Q_Matrix2.h"
#include "Q_Matrix4.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"

#include <algorithm>

namespace {

// Indices are 16-bit: a mesh never has more vertices than they can number.
constexpr uint32_t kMaxMeshVertices = 65536;

// The first grid line at or below the coordinate (world units) and the one
// after the last grid line below it, clamped to 0..lines.
uint32_t FirstGridLine(float world, uint32_t lines)
{
    const float tile = world / 2.0f;
    if (!(tile > 0.0f))
        return 0;
    return tile >= static_cast<float>(lines) ? lines : static_cast<uint32_t>(tile);
}

uint32_t LastGridLine(float world, uint32_t lines)
{
    const float tile = world / 2.0f;
    if (!(tile < static_cast<float>(lines)))
        return lines;
    return std::min(static_cast<uint32_t>(tile) + 1, lines);
}

} // namespace

Q_TerrainDecal::~Q_TerrainDecal()
{
    Release();
}

void Q_TerrainDecal::Create(uint32_t, float radius, uint32_t batched)
{
    // Makes a second Create free the arrays of the first. It also clears the tile filter, so a
    // filter has to be set after Create.
    Release();
    const float diagonal = radius * 1.4142135f;
    const uint32_t a = diagonal > 0.0f ? static_cast<uint32_t>(diagonal / 2.0f) : 0;
    // A span of w units touches at most floor(w / 2) + 3 grid lines, as both ends are rounded
    // outwards. Radius 10 gives a diagonal of 14.14, a = 7 and n = 10: 100 vertices and 6 * 9 * 9
    // = 486 indices.
    const uint32_t n = a + 3;
    m_bBatched = batched;
    m_nColumns = n;
    m_nRows = n;
    m_nVertexCapacity = n * n;
    m_nIndexCapacity = 6 * (n - 1) * (n - 1);
    if (!batched) {
        m_pVertices = new Q_DecalVertex[m_nVertexCapacity]();
        m_pIndices = new uint16_t[m_nIndexCapacity]();
    }
    m_pMaterial = nullptr;
    m_fHeightOffset = kDefaultHeightOffset;
    m_nColor = 0xFFFFFFFFu;
}

void Q_TerrainDecal::Release()
{
    // Must be tested before the flag is reset below: a batched decal's pointers lead into the
    // batch's memory and may not be deleted here.
    if (!m_bBatched) {
        delete[] m_pVertices;
        delete[] m_pIndices;
    }
    m_bBatched = 0;
    m_nColumns = 0;
    m_nRows = 0;
    m_nVertexCapacity = 0;
    m_nIndexCapacity = 0;
    m_pVertices = nullptr;
    m_pIndices = nullptr;
    m_pMaterial = nullptr;
    m_fHeightOffset = 0.0f;
    m_nColor = 0;
    m_pfnTileFilter = nullptr;
    m_nFilterValue = 0;
    m_nVertexCount = 0;
    m_nIndexCount = 0;
    m_boundsMin.Set(0.0f, 0.0f, 0.0f);
    m_boundsMax.Set(0.0f, 0.0f, 0.0f);
}

void Q_TerrainDecal::Build(const Q_Terrain& terrain, float x, float y, float width, float height, float angle)
{
    m_nVertexCount = 0;
    m_nIndexCount = 0;
    // Written so that NaN is refused too; the texture steps below divide by both sizes.
    if (!(width > 0.0f) || !(height > 0.0f))
        return;

    // A turned rectangle is laid over the square that holds it at any angle.
    float halfWidth, halfHeight;
    if (angle == 0.0f) {
        halfWidth = width * 0.5f;
        halfHeight = height * 0.5f;
    } else {
        halfWidth = halfHeight = std::max(width, height) * 1.4142135f * 0.5f;
    }
    const float x0 = x - halfWidth, x1 = x + halfWidth;
    const float y0 = y - halfHeight, y1 = y + halfHeight;
    if (!(y1 >= 0.0f && y0 <= static_cast<float>(terrain.m_nWorldHeight) && x1 >= 0.0f &&
          x0 <= static_cast<float>(terrain.m_nWorldWidth)))
        return;
    // z starts inverted, so that the first vertex replaces both limits. x and y keep the whole
    // rectangle, even where it hangs over the map's edge.
    m_boundsMin.Set(x0, y0, 3.4028235e38f);
    m_boundsMax.Set(x1, y1, -3.4028235e38f);

    // The grid points under the rectangle, cut at the map's edges.
    const uint32_t tx0 = FirstGridLine(x0, terrain.m_nWidth);
    const uint32_t tx1 = LastGridLine(x1, terrain.m_nWidth);
    const uint32_t ty0 = FirstGridLine(y0, terrain.m_nHeight);
    const uint32_t ty1 = LastGridLine(y1, terrain.m_nHeight);
    const uint32_t columns = tx1 - tx0 + 1;
    const uint32_t rows = ty1 - ty0 + 1;
    // A rectangle larger than the decal was made for would run past its arrays.
    if (columns * rows > m_nVertexCapacity || columns * rows > kMaxMeshVertices)
        return;

    uint32_t base = 0;
    // Asks for the full capacity, not this mesh's size; the counts really used are passed to
    // DecalBatch_Commit. On failure the counts are still 0.
    if (m_bBatched && !DecalBatch_Reserve(m_nVertexCapacity, m_nIndexCapacity, &m_pVertices, &m_pIndices,
                                          m_pMaterial, &base))
        return;

    // Texture coordinates: the rectangle's local (s, t) = ((x - cx) / width,
    // (cy - y) / height) turned by the angle, plus 0.5.  Linear in the grid,
    // so they are stepped: from the first grid point, one column and one row
    // at a time.
    Q_Matrix2 rotation;
    rotation.SetRotation(angle);
    const float meshLeft = static_cast<float>(2 * tx0), meshRight = static_cast<float>(2 * tx1);
    const float meshBottom = static_cast<float>(2 * ty0), meshTop = static_cast<float>(2 * ty1);
    // The grid lines rarely lie evenly around the rectangle, so its centre is measured from the
    // mesh's centre. For x = 10 and width 4 the mesh runs from 8 to 14, the offset is -1 and
    // startS is (-3 + 1) / 4 = -0.5, which gives u = 0 at the left edge.
    const float offsetX = x - (meshLeft + meshRight) * 0.5f;
    const float offsetY = y - (meshBottom + meshTop) * 0.5f;
    float startS = (-(meshRight - meshLeft) * 0.5f - offsetX) / width;
    float startT = ((meshTop - meshBottom) * 0.5f + offsetY) / height;
    rotation.Transform(startS, startT);
    float columnS = 2.0f / width, columnT = 0.0f;
    rotation.Transform(columnS, columnT);
    float rowS = 0.0f, rowT = -2.0f / height;
    rotation.Transform(rowS, rowT);

    const float lift = m_fHeightOffset;
    Q_DecalVertex* out = m_pVertices;
    float rowStartS = startS, rowStartT = startT;
    for (uint32_t j = 0; j < rows; ++j) {
        float s = rowStartS, t = rowStartT;
        for (uint32_t i = 0; i < columns; ++i, ++out) {
            const uint32_t index = (tx0 + i) + (ty0 + j) * terrain.m_nVertexColumns;
            // GetVertexNormal may leave this untouched; a zero normal then means no lift.
            Q_Vec3 normal(0.0f, 0.0f, 0.0f);
            terrain.GetVertexNormal(normal, index);
            out->x = static_cast<float>(2 * (tx0 + i)) + normal.x * lift;
            out->y = static_cast<float>(2 * (ty0 + j)) + normal.y * lift;
            out->z = terrain.m_pVertices[index].height + normal.z * lift;
            out->nx = normal.x;
            out->ny = normal.y;
            out->nz = normal.z;
            out->color = m_nColor;
            out->u = s + 0.5f;
            out->v = t + 0.5f;
            m_boundsMin.z = std::min(m_boundsMin.z, out->z);
            m_boundsMax.z = std::max(m_boundsMax.z, out->z);
            s += columnS;
            t += columnT;
        }
        rowStartS += rowS;
        rowStartT += rowT;
    }
    m_nVertexCount = columns * rows;

    uint16_t* indices = m_pIndices;
    for (uint32_t j = 0; j + 1 < rows; ++j)
        for (uint32_t i = 0; i + 1 < columns; ++i) {
            // The filter gets map tile coordinates, not mesh ones. A refused tile loses only its
            // triangles; its vertices stay, so the numbering below holds.
            if (m_pfnTileFilter && !m_pfnTileFilter(tx0 + i, ty0 + j, m_nFilterValue))
                continue;
            // Corners of the tile: a and b on its lower row, c and d on the next. With 4 columns,
            // tile (1, 0) has 1, 2, 5, 6 and gives triangles 1 2 5 and 2 6 5.
            const uint16_t a = static_cast<uint16_t>(i + j * columns);
            const uint16_t b = static_cast<uint16_t>(a + 1);
            const uint16_t c = static_cast<uint16_t>(a + columns);
            const uint16_t d = static_cast<uint16_t>(c + 1);
            *indices++ = a;
            *indices++ = b;
            *indices++ = c;
            *indices++ = b;
            *indices++ = d;
            *indices++ = c;
        }
    m_nIndexCount = static_cast<uint32_t>(indices - m_pIndices);

    if (m_bBatched) {
        DecalBatch_Commit(m_nVertexCount, m_nIndexCount);
        // The indices were counted from this mesh's own first vertex; base shifts them to its
        // place in the batch.
        for (uint32_t k = 0; k < m_nIndexCount; ++k)
            m_pIndices[k] = static_cast<uint16_t>(m_pIndices[k] + base);
    }
}

void Q_TerrainDecal::Draw()
{
    if (m_bBatched || !m_pMaterial)
        return;
    Rast_SetMaterial(m_pMaterial);
    // The vertices are already in world coordinates.
    Rasterizer_SetWorld(Q_Matrix4());
    if (m_nVertexCount && m_nIndexCount)
        Rast_DrawIndexedTriangleList(m_pVertices, m_nVertexCount, Q_DECAL_FVF, m_pIndices, m_nIndexCount);
}
