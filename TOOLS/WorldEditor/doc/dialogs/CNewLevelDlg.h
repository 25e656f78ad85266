// CNewLevelDlg: the values of the New Level dialog (size and tile set of a new
// map) and what its buttons decide.  The document keeps one, so that the last
// choices stay for the next File New; the editor's dialog window shows and
// edits these values.
#pragma once

#include "WedDdx.h"

#include "Q_String.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CWedDoc;

class CNewLevelDlg {
  public:
    // Resource and control ids.
    static constexpr uint32_t IDD = 139;
    static constexpr uint32_t IDC_TEXTURE_SET = 1274;
    static constexpr uint32_t IDC_DEFAULT_TILE = 1275;
    static constexpr uint32_t IDC_MAP_SIZE = 1015;
    static constexpr uint32_t IDC_CUSTOM_SIZE = 1016;
    static constexpr uint32_t IDC_CUSTOM_WIDTH = 1017;
    static constexpr uint32_t IDC_CUSTOM_HEIGHT = 1018;

    // The size choices and the custom size's limits.
    static constexpr int32_t kCustomChoice = 4;
    static constexpr int32_t kCustomFieldMin = 4;   // what the fields accept
    static constexpr int32_t kCustomFieldMax = 600;
    static constexpr int32_t kCustomMin = 100;      // what OK accepts
    static constexpr int32_t kCustomStep = 4;
    static constexpr int32_t kCustomDefault = 100;
    // The size combo's items, choices 0..3.
    static const char* const kSizeNames[4];

    struct TerrainTypeItem {
        std::string name;
        uint8_t code = 0;
    };

    CNewLevelDlg() = default;

    // What the dialog does when it opens: the size combo's choice 0, W = H =
    // 100 (unless the map comes from an image), the tile-set names from the
    // document's list without their extensions, the first chosen.
    void OnInitDialog();
    // The tile sets the combo lists (names without extension).
    const std::vector<std::string>& GetTileSetItems() const { return m_TileSetItems; }
    // A tile set was chosen: its index into the list (the name follows).
    void SelectTileSet(int32_t index);
    // The default-tile combo's items for the chosen tile set; replaced only
    // when the set's terrain types could be read.
    void SetTerrainTypes(std::vector<TerrainTypeItem> items);
    const std::vector<TerrainTypeItem>& GetTerrainTypes() const { return m_TerrainTypes; }
    void SelectDefaultTile(int32_t index);
    // The size combo's selection was accepted.
    void SelectSize(int32_t choice);
    // "Custom Size" clicked: custom flips; the size combo is enabled when not
    // custom, the W and H fields when custom; custom sets choice 4.
    void ToggleCustom();
    bool IsSizeComboEnabled() const { return !m_bCustom; }
    bool AreCustomFieldsEnabled() const { return m_bCustom && !m_bFromImage; }
    bool IsCustomCheckEnabled() const { return !m_bFromImage; }

    // The W and H fields' texts through the data exchange: integers 4..600.
    std::optional<WedFieldError> ExchangeCustomFields(const std::string& width, const std::string& height);
    // OK: nothing when the dialog may close (IDOK), else the message to show
    // with the dialog staying open.  Custom sizes must be at least 100 and
    // divisible by 4 on each side, and give a map the terrain can take
    // (at most 512, 256 tiles).
    std::optional<WedFieldError> OnOK();

    // The size in tiles the values give: 64, 128, 196, 256 square, or half the
    // custom width and height; nothing for another choice.
    std::optional<std::pair<int32_t, int32_t>> GetTileSize() const;

    // The values.
    CWedDoc* m_pDoc = nullptr;
    int32_t m_nTileSet = 0;          // index of the chosen tile set
    Q_String m_strTileSet;           // its file name ("Meadow.tts")
    int32_t m_nDefaultTile = 0;      // index of the chosen terrain type
    uint8_t m_nDefaultTileCode = 0;  // its code byte
    int32_t m_nSizeChoice = -1;      // 0..3, 4 custom
    int32_t m_bCustom = 0;
    int32_t m_nCustomWidth = kCustomDefault;
    int32_t m_nCustomHeight = kCustomDefault;
    int32_t m_bFromImage = 0;
    int32_t m_nSizeComboSelection = 0; // what the size combo shows

  private:
    std::vector<std::string> m_TileSetItems;
    std::vector<Q_String> m_TileSetFiles;
    std::vector<TerrainTypeItem> m_TerrainTypes;
};
