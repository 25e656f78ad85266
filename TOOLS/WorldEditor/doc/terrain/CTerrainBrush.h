// CTerrainBrush: the shape and strength of the brush the terrain tools paint
// with - a rectangle of width x height cells with an elliptic falloff map.
#pragma once

#include "Q_String.h"

#include <cstdint>
#include <string>
#include <vector>

// A picture of a brush: 0x00RRGGBB pixels, row after row.  The palette and
// the options dialog show it; it is made without a window.
struct CBrushPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
    uint32_t At(int32_t x, int32_t y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Where a preview puts the falloff picture in a cell of the given size, and
// the size label an oversized brush gets.
struct CBrushPreviewLayout {
    bool oversized = false;
    int32_t x = 0, y = 0, width = 0, height = 0; // the picture's rectangle in the cell
    std::string label;                           // "30x30" when oversized, else empty
};

// t raised to the power ln(b) / ln(0.5): b = 0.5 gives t.
float BiasCurve(float b, float t);

class CTerrainBrush {
  public:
    CTerrainBrush();
    ~CTerrainBrush();
    CTerrainBrush(const CTerrainBrush& other);
    CTerrainBrush& operator=(const CTerrainBrush& other);
    CTerrainBrush& Copy(const CTerrainBrush& other) { return *this = other; }

    bool HasId(int32_t id) const { return m_nId == id; }
    // The palette's sorted insertion, ascending and descending.
    bool IsIdLess(const CTerrainBrush& other) const { return m_nId < other.m_nId; }
    bool IsIdGreater(const CTerrainBrush& other) const { return other.m_nId < m_nId; }

    // The weight of a cell at offset (dx, dy) >= 0 from the centre, for an
    // ellipse with semi-axes halfWidth (x) and halfHeight (y): 1 at the very
    // centre, 0 on and outside the rim, 1 - softness x bias(falloff, d / r)
    // between.
    float GetFalloffWeight(float dx, float dy, float halfWidth, float halfHeight) const;
    // (Re)builds the falloff map from width, height, softness and falloff.
    // Row 0 and column 0 always weigh 0.
    void BuildFalloffMap();
    // The weight of cell (column, row) of the built map.
    float Weight(uint32_t column, uint32_t row) const { return m_pFalloffMap[row * m_nWidth + column]; }

    // The falloff map scaled into a picture, each weight blending the
    // button face (weight 0) towards the brush colour (weight 1).  Colours
    // are 0x00RRGGBB.  Rebuilds the map first.
    CBrushPicture DrawFalloff(int32_t width, int32_t height, uint32_t colour, uint32_t face);
    // Where the preview of the brush goes in a cell of the given size: one
    // pixel per brush cell in the middle, or, for a brush as large as the
    // cell, half size with its size label under it.
    CBrushPreviewLayout GetPreviewLayout(int32_t cellWidth, int32_t cellHeight) const;
    // The whole preview cell: the face colour with the picture placed as the
    // layout says (the label is the window's to draw).
    CBrushPicture DrawPreview(int32_t cellWidth, int32_t cellHeight, uint32_t colour, uint32_t face);
    // Each of red, green and blue: (1 - w) x face + w x colour, truncated.
    static uint32_t BlendWithButtonFace(float weight, uint32_t colour, uint32_t face);

    int32_t m_nId = 0;
    uint32_t m_nWidth = 1;
    uint32_t m_nHeight = 1;
    int32_t m_bConstrain = 1;
    float m_fSoftness = 1.0f;
    float m_fStrength = 1.0f;
    float m_fFalloff = 0.5f;
    int32_t m_nSmoothingRate = 100;
    Q_String m_strName;
    float* m_pFalloffMap = nullptr; // width x height weights, owned; null when not built

    // A map built for the brush's present width and height (a brush whose size
    // changed since must be rebuilt before its map is read).
    bool HasFalloffMap() const { return m_pFalloffMap && m_nMapWidth == m_nWidth && m_nMapHeight == m_nHeight; }

  private:
    // The size the map was built for.
    uint32_t m_nMapWidth = 0;
    uint32_t m_nMapHeight = 0;
};
