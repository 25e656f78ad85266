// The Player Properties dialog's colour choice: a read-only combo that lists the
// eight team colours, each with a box of its colour and its name.
#pragma once

#include <wx/odcombo.h>

#include <cstdint>

// One entry of the team-colour choice table: the colour's id (0..7) names it and
// picks its colour from the game's team colours.
struct CTeamColorChoice {
    int32_t id;
};

class CTeamColorCombo : public wxOwnerDrawnComboBox {
  public:
    CTeamColorCombo(wxWindow* parent, wxWindowID id);

    // Lists the choices (once per window): the name by id, the colour from the
    // game's team colours with its alpha dropped.
    void Fill();
    // The colour (0x00BBGGRR) of item `n`.
    uint32_t GetItemColor(int n) const;

    // The process's table of the eight choices, ids 0..7.
    static const CTeamColorChoice* GetChoices(size_t* count);

  protected:
    void OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const override;
    wxCoord OnMeasureItem(size_t item) const override;

  private:
    bool m_bFilled = false;
};
