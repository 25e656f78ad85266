// A progress bar drawn as a bevelled bar in a chosen colour, double-buffered.
#pragma once

#include "WedControlRules.h"

#include <wx/control.h>

#include <cstdint>

class CShadedProgressCtrl : public wxControl {
  public:
    CShadedProgressCtrl(wxWindow* parent, wxWindowID id, bool vertical = false,
                        const wxSize& size = wxSize(200, 20));

    // The bar's colour (0x00BBGGRR); its shades follow and the bar is redrawn.
    void SetBarColor(uint32_t colorRef);
    void SetRange(int32_t low, int32_t high);
    void SetPos(int32_t position);
    int32_t GetPos() const { return m_nPos; }

  private:
    void OnPaint(wxPaintEvent& event);
    wxSize DoGetBestSize() const override { return FromDIP(wxSize(200, 20)); }

    bool m_bVertical;
    int32_t m_nLow = 0, m_nHigh = 100, m_nPos = 0;
    WedProgressShades m_Shades{};
};
