// A square that shows a tile's texture.  Clicking it chooses the tile for the
// texture tool (its type is the one painted) and frames it in yellow; the
// parent hears EVT_TEXTURE_SWATCH_CHOSEN and unframes the other swatches.
#pragma once

#include "CTerrainBrush.h"

#include <wx/bitmap.h>
#include <wx/control.h>

#include <string>

class CTerrainTile;
class CWedDoc;

wxDECLARE_EVENT(EVT_TEXTURE_SWATCH_CHOSEN, wxCommandEvent);

class CTextureSwatch : public wxControl {
  public:
    CTextureSwatch(wxWindow* parent, wxWindowID id, CWedDoc* doc, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxSize(64, 64));

    void SetDocument(CWedDoc* doc) { m_pDoc = doc; }
    // Shows the tile's texture; null shows none.  `type` is the terrain type
    // the swatch chooses when it has no tile (-1: none).
    void SetTile(const CTerrainTile* tile, int type = -1);
    const CTerrainTile* GetTile() const { return m_pTile; }
    const std::string& GetDisplayName() const { return m_strName; }

    // Chooses the tile for painting, frames the swatch and tells the parent.
    void Choose();
    // Only the frame: another swatch was chosen.
    void SetChosen(bool chosen);
    bool IsChosen() const { return m_bChosen; }

  private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    CWedDoc* m_pDoc;
    bool m_bChosen = false;
    std::string m_strName = "DUMMY";
    const CTerrainTile* m_pTile = nullptr;
    int m_nType = -1;
    CBrushPicture m_Picture;
    wxBitmap m_Scaled; // the picture at the client size
};
