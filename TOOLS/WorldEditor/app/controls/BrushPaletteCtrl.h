// CBrushPaletteCtrl: the brush palette of a brush tool's form, control 1042.
// It shows the eight brushes of its brush file as pictures in a 4 x 2 grid
// (the chosen one white on black), chooses a brush by a click and edits one
// by a double click or its popup menu, which also loads and saves brush
// files.  What it shows and the rules of choosing are CBrushPalette's.
#pragma once

#include "CBrushPalette.h"

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/dc.h>

#include <memory>

class CBrushOptionsDlg;

// A brush picture as a bitmap.
wxBitmap Zolmark_BrushPicture(const CBrushPicture& picture);
// A brush's preview in `cell`: the picture blending `face` towards `colour`
// (0x00RRGGBB) and, for a brush as large as the cell, its size under it.
void Zolmark_DrawBrushPreview(wxDC& dc, CTerrainBrush& brush, const wxRect& cell, uint32_t colour, uint32_t face,
                              const wxColour& labelColour);
class CWedDoc;

class CBrushPaletteCtrl : public wxControl {
  public:
    static constexpr int kFrame = 2; // pixels of frame around the grid
    static constexpr int ID_OPTIONS = 32789;
    static constexpr int ID_LOAD_BRUSHES = 32790;
    static constexpr int ID_SAVE_BRUSHES = 32791;

    CBrushPaletteCtrl(wxWindow* parent, CWedDoc* doc);
    ~CBrushPaletteCtrl() override;

    CBrushPalette& GetPalette() { return m_Palette; }
    // From now on each brush's name is its cell's tool tip (the first call
    // only).
    void AddToolTips();

    // The popup menu's commands (the window tests call them too).
    void OnOptions();
    void OnLoadBrushes();
    void OnSaveBrushes();

  private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftDoubleClick(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnMenu(wxCommandEvent& event);
    // The cell index under a point of the client.
    uint32_t CellAt(const wxPoint& point) const;
    // Runs the options dialog on `brush`; true on OK.
    bool EditBrush(CTerrainBrush& brush);
    wxSize DoGetBestSize() const override;

    CBrushPalette m_Palette;
    CWedDoc* m_pDoc;
    bool m_bToolTips = false;
    uint32_t m_nTipCell = CBrushPalette::kBrushCount;
    std::unique_ptr<CBrushOptionsDlg> m_pOptions;
};
