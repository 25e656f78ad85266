// CRandomTerrainValues: the values of the Random Terrain Generation dialog
// (map size, detail, height range, seed) with their checks.  The size setting
// n makes a terrain of 2^(n + 4) tiles a side; only the settings the terrain
// can take (16 to 256 tiles) make a terrain.
#pragma once

#include "WedDdx.h"

#include <cstdint>
#include <optional>
#include <string>

class CRandomTerrainValues {
  public:
    static constexpr uint32_t IDD = 190;
    static constexpr uint32_t IDC_MAP_SIZE = 1225;
    static constexpr uint32_t IDC_DETAIL = 1075;
    static constexpr uint32_t IDC_HEIGHT_RANGE = 1077;
    static constexpr uint32_t IDC_SEED = 1076;
    static constexpr uint32_t IDC_RANDOM_SEED = 1012;
    static const char* const kSizeNames[6];

    // The fields through the data exchange: Detail 0..100, Height Range 1..512,
    // the seed an unsigned number.
    std::optional<WedFieldError> Exchange(const std::string& detail, const std::string& heightRange,
                                          const std::string& seed);
    // OK's check of the held values: the ranges above, and a size the terrain
    // can take.
    std::optional<WedFieldError> Validate() const;
    // Tiles a side of the chosen size; nothing for no choice or one too large.
    std::optional<int32_t> GetTileSize() const;

    // From and into the document's four random-terrain words.
    void LoadFrom(const int32_t words[4]);
    void StoreInto(int32_t words[4]) const;

    int32_t m_nSize = -1;
    int32_t m_nDetail = 0;
    int32_t m_nHeightRange = 0;
    uint32_t m_nSeed = 0;
};
