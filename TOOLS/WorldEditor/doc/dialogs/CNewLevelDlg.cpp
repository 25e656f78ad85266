/*
 * Turns the dialog's choices into a tile set, a default tile code and a map size in tiles. Opening
 * it fills the tile-set lists from the document and selects the first set, which loads that set's
 * terrain types and picks the first of them. The size combo and the custom box both feed
 * m_nSizeChoice; OnOK settles and checks it, and GetTileSize then reads it without checking the
 * custom limits again.
 */
#include "CNewLevelDlg.h"

#include "CTileSet.h"

#include "WedDoc.h"
#include "WedStrings.h"

#include "Q_Terrain.h"

const char* const CNewLevelDlg::kSizeNames[4] = {
    "Small          ( 128m x 128m )",
    "Medium      ( 256m x 256m )",
    "Large         ( 392m x 392m )",
    "Very Large ( 512m x 512m )",
};

void CNewLevelDlg::OnInitDialog()
{
    m_nSizeComboSelection = 0;
    if (!m_bFromImage) {
        m_nCustomWidth = kCustomDefault;
        m_nCustomHeight = kCustomDefault;
    }
    m_TileSetItems.clear();
    m_TileSetFiles.clear();
    if (m_pDoc) {
        m_pDoc->ListTileSets();
        for (Q_ListNode<Q_String>* node = m_pDoc->m_TileSetNames.head; node; node = node->next) {
            // Both lists grow in step, so one index serves both. The file name is stored before
            // the extension is stripped, since SelectTileSet reads the terrain types by file name.
            Q_String name = node->item;
            m_TileSetFiles.push_back(name);
            name.StripExtension();
            m_TileSetItems.emplace_back(name.GetAnsi());
        }
    }
    // With an empty list this returns at once and the earlier tile set and default tile stay.
    SelectTileSet(0);
}

void CNewLevelDlg::SelectTileSet(int32_t index)
{
    if (index < 0 || size_t(index) >= m_TileSetFiles.size())
        return;
    m_nTileSet = index;
    m_strTileSet = m_TileSetFiles[size_t(index)];
    // The default-tile combo lists the set's terrain types.
    std::vector<CTileSetTerrain> types;
    if (CTileSet::ReadTerrainTypes(m_strTileSet, types)) {
        std::vector<TerrainTypeItem> items;
        for (const CTileSetTerrain& type : types)
            items.push_back({type.strName.GetAnsi() ? type.strName.GetAnsi() : "", type.nCode});
        SetTerrainTypes(std::move(items));
    }
}

void CNewLevelDlg::SetTerrainTypes(std::vector<TerrainTypeItem> items)
{
    m_TerrainTypes = std::move(items);
    SelectDefaultTile(0);
}

void CNewLevelDlg::SelectDefaultTile(int32_t index)
{
    // An empty terrain list ends here too, leaving the previous index and code in place.
    if (index < 0 || size_t(index) >= m_TerrainTypes.size())
        return;
    m_nDefaultTile = index;
    m_nDefaultTileCode = m_TerrainTypes[size_t(index)].code;
}

void CNewLevelDlg::SelectSize(int32_t choice)
{
    m_nSizeComboSelection = choice;
    m_nSizeChoice = choice;
}

void CNewLevelDlg::ToggleCustom()
{
    m_bCustom = !m_bCustom;
    // Switching custom off leaves the choice at 4 until OnOK copies the combo's selection back,
    // which is why that selection has its own member.
    if (m_bCustom)
        m_nSizeChoice = kCustomChoice;
}

std::optional<WedFieldError> CNewLevelDlg::ExchangeCustomFields(const std::string& width, const std::string& height)
{
    // Both texts are parsed into locals first, so a bad height does not leave a new width behind.
    int32_t w = 0, h = 0;
    if (auto error = Wed_CheckIntText(IDC_CUSTOM_WIDTH, width, kCustomFieldMin, kCustomFieldMax, &w))
        return error;
    if (auto error = Wed_CheckIntText(IDC_CUSTOM_HEIGHT, height, kCustomFieldMin, kCustomFieldMax, &h))
        return error;
    m_nCustomWidth = w;
    m_nCustomHeight = h;
    return std::nullopt;
}

std::optional<WedFieldError> CNewLevelDlg::OnOK()
{
    // The fields' own range first, as the data exchange does before OK.
    if (auto error = Wed_CheckIntRange(IDC_CUSTOM_WIDTH, m_nCustomWidth, kCustomFieldMin, kCustomFieldMax);
        error && m_bCustom)
        return error;
    if (auto error = Wed_CheckIntRange(IDC_CUSTOM_HEIGHT, m_nCustomHeight, kCustomFieldMin, kCustomFieldMax);
        error && m_bCustom)
        return error;
    // Range errors above count only for a custom size; otherwise the two fields are ignored.
    if (!m_bCustom) {
        m_nSizeChoice = m_nSizeComboSelection;
        return std::nullopt;
    }
    m_nSizeChoice = kCustomChoice;
    if (m_nCustomWidth < kCustomMin || m_nCustomHeight < kCustomMin)
        return WedFieldError{IDC_CUSTOM_WIDTH, IDS_CUSTOM_TOO_SMALL, std::string(Wed_GetString(IDS_CUSTOM_TOO_SMALL))};
    // At two metres a tile, a multiple of 4 gives an even number of tiles: 100 makes 50, while 102
    // would make 51.
    if (m_nCustomWidth % kCustomStep || m_nCustomHeight % kCustomStep)
        return WedFieldError{IDC_CUSTOM_WIDTH, IDS_CUSTOM_NOT_DIVISIBLE,
                             std::string(Wed_GetString(IDS_CUSTOM_NOT_DIVISIBLE))};
    // Two metres a tile: more than 512 would be a terrain that cannot be made.
    const int32_t maxMetres = int32_t(Q_Terrain::kMaxSize) * 2;
    // A side of 516 passes the field range and both checks above, but would be 258 tiles, so it is
    // refused here with the tile counts in the message.
    if (m_nCustomWidth > maxMetres || m_nCustomHeight > maxMetres) {
        std::string text = Wed_FormatStringId(
            IDS_MAP_SIZE_REFUSED, {std::to_string(Q_Terrain::kMinSize), std::to_string(Q_Terrain::kMaxSize),
                                   std::to_string(m_nCustomWidth / 2), std::to_string(m_nCustomHeight / 2)});
        return WedFieldError{IDC_CUSTOM_WIDTH, IDS_MAP_SIZE_REFUSED, std::move(text)};
    }
    return std::nullopt;
}

std::optional<std::pair<int32_t, int32_t>> CNewLevelDlg::GetTileSize() const
{
    // The fixed sizes are the metres of the combo labels halved, so 392 m gives 196 tiles. The
    // initial choice of -1 gives nothing.
    switch (m_nSizeChoice) {
    case 0:
        return std::pair{64, 64};
    case 1:
        return std::pair{128, 128};
    case 2:
        return std::pair{196, 196};
    case 3:
        return std::pair{256, 256};
    case kCustomChoice:
        return std::pair{m_nCustomWidth / 2, m_nCustomHeight / 2};
    default:
        return std::nullopt;
    }
}
