/*
 * Weighs the cells of a rectangular brush by an elliptic falloff and renders the weights as small
 * pictures. BuildFalloffMap fills the map through GetFalloffWeight, which bends the distance with
 * BiasCurve; DrawFalloff rebuilds the map and samples it, and DrawPreview places that picture
 * where GetPreviewLayout says. The map is a raw array the brush owns. It does not follow later
 * changes of size, softness or falloff, so it has to be built again before weights are read.
 */
#include "CTerrainBrush.h"

#include <algorithm>
#include <cmath>

CTerrainBrush::CTerrainBrush() : m_strName("Size 1x1") {}

CTerrainBrush::~CTerrainBrush()
{
    delete[] m_pFalloffMap;
}

CTerrainBrush::CTerrainBrush(const CTerrainBrush& other)
{
    *this = other;
}

CTerrainBrush& CTerrainBrush::operator=(const CTerrainBrush& other)
{
    // Without this test a self-assignment would free the very map it is about to copy.
    if (this == &other)
        return *this;
    m_nId = other.m_nId;
    m_nWidth = other.m_nWidth;
    m_nHeight = other.m_nHeight;
    m_bConstrain = other.m_bConstrain;
    m_fSoftness = other.m_fSoftness;
    m_fStrength = other.m_fStrength;
    m_fFalloff = other.m_fFalloff;
    m_nSmoothingRate = other.m_nSmoothingRate;
    m_strName = other.m_strName;
    delete[] m_pFalloffMap;
    // Nulled before the new below, so an allocation that throws leaves a brush without a map, not
    // one with a freed pointer.
    m_pFalloffMap = nullptr;
    m_nMapWidth = m_nMapHeight = 0;
    // The map as it was built, even when the size changed since: its own
    // size says how much there is.
    if (other.m_pFalloffMap) {
        size_t n = size_t(other.m_nMapWidth) * other.m_nMapHeight;
        m_pFalloffMap = new float[n];
        std::copy(other.m_pFalloffMap, other.m_pFalloffMap + n, m_pFalloffMap);
        m_nMapWidth = other.m_nMapWidth;
        m_nMapHeight = other.m_nMapHeight;
    }
    return *this;
}

float BiasCurve(float b, float t)
{
    // The exponent is 1 for b = 0.5 and 2 for b = 0.25, so t = 0.5 always comes out as b itself:
    // BiasCurve(0.25, 0.5) = 0.25.
    return std::pow(t, std::log(b) / std::log(0.5f));
}

float CTerrainBrush::GetFalloffWeight(float dx, float dy, float a, float b) const
{
    if (dx == 0.0f && dy == 0.0f)
        return 1.0f;
    // The ellipse's radius along the offset's direction.
    float r;
    if (dx == 0.0f) {
        r = b;
    } else if (dy == 0.0f) {
        r = a;
    } else {
        // Intersects the line y = m x with the ellipse. For a = 4, b = 2 and offset (1, 1), x and
        // y are both about 1.79 and r about 2.53; d / r is then 0.56, and softness 1 with falloff
        // 0.5 weighs the cell 0.44. The axis cases above avoid dividing by a zero dx.
        const float m = dy / dx;
        const float a2 = a * a, b2 = b * b;
        const float x = std::sqrt(a2 * b2 / (b2 + a2 * m * m));
        const float y = std::sqrt((a2 * b2 - b2 * x * x) / a2);
        r = std::sqrt(x * x + y * y);
    }
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d >= r)
        return 0.0f;
    return 1.0f - m_fSoftness * BiasCurve(m_fFalloff, d / r);
}

void CTerrainBrush::BuildFalloffMap()
{
    delete[] m_pFalloffMap;
    const size_t cells = size_t(m_nWidth) * m_nHeight;
    m_pFalloffMap = new float[cells]();
    m_nMapWidth = m_nWidth;
    m_nMapHeight = m_nHeight;
    // The centre is half the size, not half of size - 1, so the map is lopsided: the middle row of
    // a 4x4 brush with default softness and falloff weighs 0, 0.5, 1, 0.5.
    const float cx = float(m_nWidth) * 0.5f;
    const float cy = float(m_nHeight) * 0.5f;
    for (uint32_t i = 0; i < m_nHeight; ++i)
        for (uint32_t j = 0; j < m_nWidth; ++j)
            m_pFalloffMap[i * m_nWidth + j] = GetFalloffWeight(std::fabs(float(j) - cx), std::fabs(float(i) - cy), cx, cy);
}

uint32_t CTerrainBrush::BlendWithButtonFace(float w, uint32_t colour, uint32_t face)
{
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const float f = float((face >> shift) & 0xFF);
        const float c = float((colour >> shift) & 0xFF);
        out |= (uint32_t(int32_t((1.0f - w) * f + w * c)) & 0xFF) << shift;
    }
    return out;
}

CBrushPicture CTerrainBrush::DrawFalloff(int32_t width, int32_t height, uint32_t colour, uint32_t face)
{
    BuildFalloffMap();
    CBrushPicture picture;
    picture.width = std::max(width, 0);
    picture.height = std::max(height, 0);
    picture.pixels.resize(size_t(picture.width) * size_t(picture.height));
    for (int32_t i = 0; i < picture.height; ++i) {
        // Nearest-cell scaling, with 64-bit products so they cannot overflow: in a picture 8
        // pixels wide, column 5 of a 4-wide brush reads cell 5 * 4 / 8 = 2.
        const uint32_t row = uint32_t(int64_t(i) * m_nHeight / picture.height);
        for (int32_t j = 0; j < picture.width; ++j) {
            const uint32_t column = uint32_t(int64_t(j) * m_nWidth / picture.width);
            picture.pixels[size_t(i) * size_t(picture.width) + size_t(j)] =
                BlendWithButtonFace(Weight(column, row), colour, face);
        }
    }
    return picture;
}

CBrushPreviewLayout CTerrainBrush::GetPreviewLayout(int32_t rw, int32_t rh) const
{
    CBrushPreviewLayout layout;
    const int32_t m = rw / 2, e = rh / 2;
    // In a cell 40 pixels wide the limit is 39.2, so a 39-wide brush is drawn one to one and a
    // 40-wide one is oversized.
    layout.oversized = float(m_nWidth) >= 0.98f * float(rw) || float(m_nHeight) >= 0.98f * float(rh);
    if (!layout.oversized) {
        layout.width = int32_t(m_nWidth);
        layout.height = int32_t(m_nHeight);
        layout.x = m - int32_t(m_nWidth / 2);
        layout.y = e - int32_t(m_nHeight / 2);
    } else {
        layout.width = m;
        layout.height = e;
        layout.x = m - m / 2;
        // Lifts the half-size picture to make room for the label: with rh = 40, e is 20 and the
        // picture covers rows 5 to 24.
        layout.y = e - 3 * e / 4;
        layout.label = std::to_string(m_nWidth) + "x" + std::to_string(m_nHeight);
    }
    return layout;
}

CBrushPicture CTerrainBrush::DrawPreview(int32_t rw, int32_t rh, uint32_t colour, uint32_t face)
{
    const CBrushPreviewLayout layout = GetPreviewLayout(rw, rh);
    CBrushPicture cell;
    cell.width = std::max(rw, 0);
    cell.height = std::max(rh, 0);
    cell.pixels.assign(size_t(cell.width) * size_t(cell.height), face);
    const CBrushPicture picture = DrawFalloff(layout.width, layout.height, colour, face);
    for (int32_t y = 0; y < picture.height; ++y)
        for (int32_t x = 0; x < picture.width; ++x) {
            const int32_t cx = layout.x + x, cy = layout.y + y;
            if (cx >= 0 && cy >= 0 && cx < cell.width && cy < cell.height)
                cell.pixels[size_t(cy) * size_t(cell.width) + size_t(cx)] = picture.At(x, y);
        }
    return cell;
}
