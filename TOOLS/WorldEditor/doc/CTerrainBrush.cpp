/*
 * Gives the terrain brush value semantics: each copy owns its own falloff array, which the
 * destructor frees.
 */
#include "CTerrainBrush.h"

#include <algorithm>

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
    // Without this check, self-assignment would delete the map it is about to copy.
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
    m_pFalloffMap = nullptr;
    if (other.m_pFalloffMap) {
        // One float per brush cell, from the sizes just copied: 3 by 4 gives 12.
        size_t n = size_t(m_nWidth) * m_nHeight;
        m_pFalloffMap = new float[n];
        std::copy(other.m_pFalloffMap, other.m_pFalloffMap + n, m_pFalloffMap);
    }
    return *this;
}
