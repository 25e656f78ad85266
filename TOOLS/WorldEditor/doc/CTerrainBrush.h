// CTerrainBrush: the shape and strength of the brush the terrain tools paint
// with - a rectangle of width x height cells with an elliptic falloff map.
#pragma once

#include "Q_String.h"

#include <cstdint>

class CTerrainBrush {
  public:
    CTerrainBrush();
    ~CTerrainBrush();
    CTerrainBrush(const CTerrainBrush& other);
    CTerrainBrush& operator=(const CTerrainBrush& other);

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
};
