// The Variants popup: for the block picked with the texture tool's right
// click, one column per texture of the block's tile (the tile itself, then
// its variants) with its swatch, a weight slider (0..100 per cent) and a lock
// box.  Clicking a swatch puts its texture on the block (no undo step); moving
// a slider spreads the weights so that they keep summing to 100.  Modeless,
// owned by the main frame; its contents scroll when it is made smaller.
#pragma once

#include <wx/dialog.h>

#include <cstdint>
#include <vector>

class CTerrainTile;
class CTextureSwatch;
class CWedDoc;
class wxCheckBox;
class wxScrolledWindow;
class wxSlider;
class wxStaticText;

class CVariantsDlg : public wxDialog {
  public:
    static constexpr int IDD = 211;
    static constexpr int IDC_ZERO_TEXT = 1261;
    static constexpr int IDC_HUNDRED_TEXT = 1262;

    CVariantsDlg(wxWindow* frame, CWedDoc* doc);

    // The block the popup edits (its lowest corner).
    void SetBlock(int32_t column, int32_t row);
    // One column for the tile and each of its variants; the swatch of the
    // block's current texture is chosen.
    void Fill(CTerrainTile* tile, const void* currentTexture);
    // The swatches, in column order (for the window tests).
    std::vector<CTextureSwatch*> GetSwatches() const;

  private:
    struct Entry {
        CTextureSwatch* pSwatch = nullptr;
        wxSlider* pSlider = nullptr;
        wxCheckBox* pLock = nullptr;
        CTerrainTile* pTile = nullptr;
    };
    void OnSwatchChosen(wxCommandEvent& event);
    void OnSlider(size_t moved);
    void ShowWeights();

    CWedDoc* m_pDoc;
    int32_t m_nColumn = -1;
    int32_t m_nRow = -1;
    wxScrolledWindow* m_pPanel;
    wxStaticText* m_pZero;
    wxStaticText* m_pHundred;
    std::vector<Entry> m_Entries;
};
