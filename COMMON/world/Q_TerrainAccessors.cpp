// The small questions and settings of the terrain: positions and conversions,
// vertex data, the clouds tool's wind and humidity, the cloud-shadow switch.
#include "Q_Terrain.h"

#include "Q_Material.h"

#include <cmath>

uint32_t Q_Terrain::GetLitVertexColor(uint32_t index) const
{
    return ComputeLitColor(m_pVertices[index]);
}

int32_t Q_Terrain::ShowCloudShadows(int32_t on)
{
    // The old value is returned so that a caller can restore it. The switch is stored even when
    // the handle yields no material; stage 1 is then left alone.
    const int32_t previous = m_bCloudShadows;
    m_bCloudShadows = on;
    if (Q_Material* water = Q_HandleToObject(m_hWaterMaterial)) {
        if (on)
            water->SetStageTexture(1, m_hCloudShadowTexture);
        else
            water->SetTexture(nullptr, 1);
    }
    return previous;
}

void Q_Terrain::SetWindSpeed(float v)
{
    // The test is negated so that NaN fails it and becomes 0. An input of 0.25 is stored as 25; 3
    // is cut to 1 and stored as 100.
    if (!(v >= 0.0f))
        v = 0.0f;
    else if (v > 1.0f)
        v = 1.0f;
    m_fWindSpeed = 100.0f * v;
}

void Q_Terrain::SetMaxWindSpeed(uint32_t value)
{
    m_fMaxWindSpeed = static_cast<float>(value);
}

void Q_Terrain::SetInitialHumidity(uint32_t value)
{
    m_fInitialHumidity = static_cast<float>(value);
}

void Q_Terrain::SetMinHumidity(uint32_t value)
{
    m_fMinHumidity = static_cast<float>(value);
}

void Q_Terrain::SetMaxHumidity(uint32_t value)
{
    m_fMaxHumidity = static_cast<float>(value);
}

// Both edges count as inside: a point exactly at the width stays there. z is left as it is.
void Q_Terrain::ClampToMap(Q_Vec3& point) const
{
    const float width = static_cast<float>(m_nWorldWidth);
    const float height = static_cast<float>(m_nWorldHeight);
    point.x = point.x < 0.0f ? 0.0f : point.x > width ? width : point.x;
    point.y = point.y < 0.0f ? 0.0f : point.y > height ? height : point.y;
}

// Vertices lie row by row, two world units apart. With 129 columns, column 3 of row 2 is entry 3 +
// 2 * 129 = 261, at (6, 4). Nothing is range-checked here.
void Q_Terrain::GetVertexPos(Q_Vec3& out, uint32_t column, uint32_t row) const
{
    out.Set(static_cast<float>(2 * column), static_cast<float>(2 * row),
            m_pVertices[column + row * m_nVertexColumns].height);
}

void Q_Terrain::GetVertexPosByIndex(Q_Vec3& out, uint32_t index) const
{
    GetVertexPos(out, index % m_nVertexColumns, index / m_nVertexColumns);
}

void Q_Terrain::GetTileWorldPos(uint32_t column, uint32_t row, float* x, float* y)
{
    *x = static_cast<float>(2 * column);
    *y = static_cast<float>(2 * row);
}

// Negative coordinates and NaN become 0 before the cast, which is undefined for floats of -1 or
// less. The fraction is dropped, so 7.9 gives tile 3; there is no upper limit.
void Q_Terrain::WorldToTile(float x, float y, uint32_t* column, uint32_t* row)
{
    *column = static_cast<uint32_t>(0.5f * (x > 0.0f ? x : 0.0f));
    *row = static_cast<uint32_t>(0.5f * (y > 0.0f ? y : 0.0f));
}

// Leaves out untouched when there is no such vertex, so a caller needs a fallback in it first, as
// Q_TerrainDecal::Build has with its zero vector.
void Q_Terrain::GetVertexNormal(Q_Vec3& out, uint32_t index) const
{
    if (!m_pVertices || index >= VertexCount())
        return;
    const Q_TerrainVertex& v = m_pVertices[index];
    out.Set(v.normal[0], v.normal[1], v.normal[2]);
}

void Q_Terrain::GetVertexColorAt(Q_Color& out, float x, float y) const
{
    const uint32_t column = static_cast<uint32_t>(static_cast<int32_t>(0.5f * x));
    const uint32_t row = static_cast<uint32_t>(static_cast<int32_t>(0.5f * y));
    out = Q_Color(m_pVertices[column + row * m_nVertexColumns].color);
}

Q_TextureHandle Q_Terrain::GetVertexTexture(uint32_t column, uint32_t row) const
{
    return m_pVertices[column + row * m_nVertexColumns].texture;
}

Q_TerrainVertex* Q_Terrain::GetListedVertex(Q_TerrainVertex* const* list, int32_t i)
{
    return list[i];
}

void Q_Terrain::GetListedVertexCoords(Q_TerrainVertex* const* list, int32_t i, uint32_t* column,
                                      uint32_t* row) const
{
    // The entry must point into m_pVertices: the subtraction counts whole vertices from the start
    // of that array.
    const uint32_t index = static_cast<uint32_t>(list[i] - m_pVertices);
    *column = index % m_nVertexColumns;
    *row = index / m_nVertexColumns;
}

void Q_Terrain::GetWaterBodies(Q_List<Q_WaterBody>& out) const
{
    // Clearing the terrain's own list would empty the source before it is copied.
    if (&out == &m_waterBodies)
        return;
    // The list is filled, not added to: what it held before is dropped.
    out.Clear();
    for (const Q_ListNode<Q_WaterBody>* node = m_waterBodies.head; node; node = node->next)
        out.AddTail(node->item);
}

int32_t Q_Terrain::GetTileSetColor(uint8_t code, Q_Color& out) const
{
    const Q_TileSetEntry* entry = m_pTileSetByCode[code];
    if (!entry)
        return 0;
    out = entry->color;
    return 1;
}
