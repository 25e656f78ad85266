// The Player Properties dialog's colour choice: a read-only combo that lists the
// eight team colours, each with a box of its colour and its name.
#pragma once

#include <wx/odcombo.h>

#include <cstdint>

class CTeamColorCombo : public wxOwnerDrawnComboBox {
  public:
    CTeamColorCombo(wxWindow* parent, wxWindowID id);

    // Lists the Player Properties' team-colour choices (once per window): the
    // name by the choice's id, the colour from the game's team colours with its
    // alpha dropped.
    void Fill();
    // The colour (0x00BBGGRR) of item `n`.
    uint32_t GetItemColor(int n) const;

  protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    wxCoord OnMeasureItem(size_t item) const override;

  private:
    bool m_bFilled = false;
};
