/*
 * Holds and checks the four random-terrain settings and converts the size setting into tiles.
 * Exchange parses the three text fields; Validate checks the held numbers again along with the
 * size, which Exchange does not touch. LoadFrom and StoreInto copy the values unchecked, so a bad
 * stored word shows up only in Validate or GetTileSize.
 */
#include "CRandomTerrainValues.h"

#include "WedStrings.h"

#include "Q_Terrain.h"

const char* const CRandomTerrainValues::kSizeNames[6] = {"32x32",   "64x64",   "128x128",
                                                          "256x256", "512x512", "1024x1024"};

std::optional<WedFieldError> CRandomTerrainValues::Exchange(const std::string& detail, const std::string& heightRange,
                                                            const std::string& seed)
{
    // The members are assigned only after all three texts parse, so a failure leaves the old
    // values whole.
    int32_t d = 0, h = 0;
    if (auto error = Wed_CheckIntText(IDC_DETAIL, detail, 0, 100, &d))
        return error;
    if (auto error = Wed_CheckIntText(IDC_HEIGHT_RANGE, heightRange, 1, 512, &h))
        return error;
    std::optional<uint32_t> s = Wed_ParseUInt(seed);
    if (!s)
        return WedFieldError{IDC_SEED, IDS_DDX_UINT, std::string(Wed_GetString(IDS_DDX_UINT))};
    m_nDetail = d;
    m_nHeightRange = h;
    m_nSeed = *s;
    return std::nullopt;
}

std::optional<WedFieldError> CRandomTerrainValues::Validate() const
{
    if (auto error = Wed_CheckIntRange(IDC_DETAIL, m_nDetail, 0, 100))
        return error;
    if (auto error = Wed_CheckIntRange(IDC_HEIGHT_RANGE, m_nHeightRange, 1, 512))
        return error;
    if (!GetTileSize()) {
        // The side is only for the message: setting 5 shows 512. Settings below 0 or above 26 show
        // a question mark, because the shift would be undefined or exceed a signed 32-bit number.
        std::string side = m_nSize >= 0 && m_nSize < 27 ? std::to_string(1 << (m_nSize + 4)) : std::string("?");
        return WedFieldError{IDC_MAP_SIZE, IDS_MAP_SIZE_REFUSED,
                             Wed_FormatStringId(IDS_MAP_SIZE_REFUSED, {std::to_string(Q_Terrain::kMinSize),
                                                                       std::to_string(Q_Terrain::kMaxSize), side,
                                                                       side})};
    }
    return std::nullopt;
}

std::optional<int32_t> CRandomTerrainValues::GetTileSize() const
{
    if (m_nSize < 0 || m_nSize > 4)
        return std::nullopt;
    // Setting 0 gives 16 tiles and 4 gives 256.
    return 1 << (m_nSize + 4);
}

void CRandomTerrainValues::LoadFrom(const int32_t words[4])
{
    m_nSize = words[0];
    m_nDetail = words[1];
    m_nHeightRange = words[2];
    m_nSeed = uint32_t(words[3]);
}

void CRandomTerrainValues::StoreInto(int32_t words[4]) const
{
    words[0] = m_nSize;
    words[1] = m_nDetail;
    words[2] = m_nHeightRange;
    // A seed above 2147483647 is held as a negative word, and LoadFrom's cast restores it.
    words[3] = int32_t(m_nSeed);
}
