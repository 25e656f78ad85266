/*
 * Shows a terrain tile and its variants as columns, each with a texture swatch, a weight slider
 * and a lock box. Fill rebuilds the columns for a tile, and SetBlock names the terrain block that
 * a chosen swatch is painted onto. Slider moves are worked out over all weights together and
 * stored in the tiles themselves, then shown again from there. Everything hangs on m_Entries,
 * whose order matches the columns and the indices held by the slider handlers.
 */
#include "VariantsDlg.h"

#include "CTextureSwatch.h"
#include "WedDoc.h"
#include "VariantsDlgValues.h"

#include "CTileSet.h"
#include "Q_Terrain.h"

#include <wx/checkbox.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/stattext.h>

namespace {

// The vertical layout adds up: a swatch spans 16 to 80, and the slider starts at 84 and ends at
// 184, which is kBottom. A step of 68 leaves 4 pixels between columns of 64.
constexpr int kColumnWidth = 64;
constexpr int kColumnStep = 68;
constexpr int kSwatchTop = 16;
constexpr int kSliderTop = 84;
constexpr int kSliderWidth = 30; // 22 in the original's units; GTK's slider needs more
constexpr int kSliderHeight = 100;
constexpr int kBottom = 184;

} // namespace

CVariantsDlg::CVariantsDlg(wxWindow* frame, CWedDoc* doc)
    : wxDialog(frame, IDD, "Variants", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER | wxSYSTEM_MENU),
      m_pDoc(doc), m_pPanel(new wxScrolledWindow(this, wxID_ANY)),
      m_pZero(new wxStaticText(m_pPanel, IDC_ZERO_TEXT, "0 %")),
      m_pHundred(new wxStaticText(m_pPanel, IDC_HUNDRED_TEXT, "100 %"))
{
    m_pPanel->SetScrollRate(8, 4);
    Bind(EVT_TEXTURE_SWATCH_CHOSEN, &CVariantsDlg::OnSwatchChosen, this);
    // Closing destroys the window instead of hiding it, so a pointer kept to the dialog is no
    // longer valid afterwards.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
}

// A negative column or row means no block is picked; OnSwatchChosen then leaves the terrain alone.
void CVariantsDlg::SetBlock(int32_t column, int32_t row)
{
    m_nColumn = column;
    m_nRow = row;
}

std::vector<CTextureSwatch*> CVariantsDlg::GetSwatches() const
{
    std::vector<CTextureSwatch*> swatches;
    for (const Entry& entry : m_Entries)
        swatches.push_back(entry.pSwatch);
    return swatches;
}

// A null tile just empties the dialog. The tile pointers are kept in m_Entries and written through
// by later slider moves, so the tiles must live until the next Fill.
void CVariantsDlg::Fill(CTerrainTile* tile, const void* currentTexture)
{
    for (Entry& entry : m_Entries) {
        entry.pSwatch->Destroy();
        entry.pSlider->Destroy();
        entry.pLock->Destroy();
    }
    m_Entries.clear();
    if (!tile)
        return;
    // The tile itself takes column 0 and its variants follow in their own order.
    std::vector<CTerrainTile*> tiles{tile};
    tiles.insert(tiles.end(), tile->m_Variants.begin(), tile->m_Variants.end());

    const wxSize hundred = m_pHundred->GetBestSize();
    // Leaves room for the scale labels on the left. If "100 %" is 40 wide, the columns start at
    // 60, 128 and 196.
    const int firstLeft = 20 + hundred.x;
    CTextureSwatch* current = nullptr;
    for (size_t i = 0; i < tiles.size(); ++i) {
        const int left = firstLeft + int(i) * kColumnStep;
        Entry entry;
        entry.pTile = tiles[i];
        entry.pSwatch = new CTextureSwatch(m_pPanel, wxID_ANY, m_pDoc, wxPoint(left, kSwatchTop),
                                           wxSize(kColumnWidth, kColumnWidth));
        entry.pSwatch->SetTile(tiles[i]);
        entry.pSwatch->SetToolTip(wxString::FromUTF8(entry.pSwatch->GetDisplayName()));
        // A vertical slider has its minimum at the top, which is why the "0 %" label goes to the
        // top and "100 %" to the bottom. The slider is centred under its swatch, 17 pixels in.
        entry.pSlider = new wxSlider(m_pPanel, wxID_ANY, tiles[i]->m_nWeight, 0, 100,
                                     wxPoint(left + (kColumnWidth - kSliderWidth) / 2, kSliderTop),
                                     wxSize(kSliderWidth, kSliderHeight), wxSL_VERTICAL);
        entry.pLock = new wxCheckBox(m_pPanel, wxID_ANY, wxEmptyString, wxPoint(left, kSliderTop));
        entry.pLock->SetToolTip("Lock %");
        // The captured index stays right because entries are appended in the same order and the
        // sliders are destroyed before the list is cleared.
        entry.pSlider->Bind(wxEVT_SLIDER, [this, i](wxCommandEvent&) { OnSlider(i); });
        // Only the first match counts, and a tile without a texture never matches, even when
        // currentTexture is null.
        if (tiles[i]->m_hTexture && tiles[i]->m_hTexture == currentTexture && !current)
            current = entry.pSwatch;
        m_Entries.push_back(entry);
    }
    m_pZero->Move(16, kSliderTop);
    m_pHundred->Move(16, kBottom - hundred.y);
    ShowWeights();

    const int right = firstLeft + int(tiles.size() - 1) * kColumnStep + kColumnWidth;
    const wxSize content(right + 16, kBottom + 16);
    m_pPanel->SetVirtualSize(content);
    // The scroll bars' thickness is added so that they do not cover the content.
    SetClientSize(content.x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this),
                  content.y + wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this));
    m_pPanel->SetSize(GetClientSize());
    if (current)
        current->Choose();
}

void CVariantsDlg::OnSwatchChosen(wxCommandEvent& event)
{
    for (Entry& entry : m_Entries)
        if (entry.pSwatch != event.GetEventObject())
            entry.pSwatch->SetChosen(false);
    // The chosen texture goes onto the picked block at once.
    Q_Terrain* terrain = m_pDoc ? m_pDoc->GetTerrain() : nullptr;
    if (!terrain || !m_pDoc->m_pSelectedTile || m_nColumn < 0 || m_nRow < 0)
        return;
    terrain->SetVertexTexture(m_nColumn, m_nRow, m_pDoc->m_pSelectedTile->m_hTexture);
    m_pDoc->BumpVersion();
    m_pDoc->UpdateAllViews(nullptr, WedOrigin::kMainFrame, WedHint::kRedraw);
}

void CVariantsDlg::OnSlider(size_t moved)
{
    // The moved entry still carries its old weight here; the new slider value is passed
    // separately, along with the locks.
    std::vector<CVariantWeightEntry> weights;
    for (const Entry& entry : m_Entries)
        weights.push_back({entry.pTile->m_nWeight, entry.pLock->GetValue()});
    Wed_EditVariantWeight(weights, moved, m_Entries[moved].pSlider->GetValue());
    for (size_t i = 0; i < m_Entries.size(); ++i)
        m_Entries[i].pTile->m_nWeight = weights[i].nWeight;
    ShowWeights();
}

// The tiles' weights are the source, so every slider the edit changed follows, not only the
// dragged one. SetValue sends no slider event, so this does not re-enter OnSlider.
void CVariantsDlg::ShowWeights()
{
    for (Entry& entry : m_Entries) {
        entry.pSlider->SetValue(entry.pTile->m_nWeight);
        entry.pSlider->SetToolTip(wxString::Format("%d", entry.pTile->m_nWeight));
    }
}
