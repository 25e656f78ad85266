// A field that shows one colour; a click opens the colour chooser (with the
// process's sixteen custom colours) and a chosen colour replaces it.
#pragma once

#include "Q_Color.h"

#include <wx/control.h>

#include <cstdint>

wxDECLARE_EVENT(EVT_COLOR_SWATCH_CHANGED, wxCommandEvent);

class CColorSwatch : public wxControl {
  public:
    CColorSwatch(wxWindow* parent, wxWindowID id, const wxSize& size = wxSize(48, 24));

    // The colour as 0x00BBGGRR (the top byte is dropped).
    void SetColor(uint32_t colorRef);
    // The colour's red, green and blue; alpha is not kept.
    void SetColor(const Q_Color& color);
    uint32_t GetColorRef() const { return m_Color; }
    // The colour with alpha 1.
    void GetColor(Q_Color& color) const;

  private:
    void OnPaint(wxPaintEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    wxSize DoGetBestSize() const override { return FromDIP(wxSize(48, 24)); }

    uint32_t m_Color = 0;
};
