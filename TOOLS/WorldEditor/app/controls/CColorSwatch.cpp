/*
 * Paints its client area in one stored colour and lets a click replace it through the colour
 * dialog. The value is kept with red in the low byte, and both setters end in the same masking and
 * repaint. Only a choice made in the dialog sends the change event; SetColor called from code
 * stays silent.
 */
#include "CColorSwatch.h"

#include <wx/colordlg.h>
#include <wx/dcclient.h>

wxDEFINE_EVENT(EVT_COLOR_SWATCH_CHANGED, wxCommandEvent);

namespace {

// The custom colours of the colour chooser, shared by every swatch.
wxColourData& SharedColourData()
{
    static wxColourData data;
    return data;
}

} // namespace

CColorSwatch::CColorSwatch(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxControl(parent, id, wxDefaultPosition, size, wxBORDER_SUNKEN)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CColorSwatch::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CColorSwatch::OnLeftDown, this);
}

void CColorSwatch::SetColor(uint32_t colorRef)
{
    // For example, 0xFF336699 is kept as 0x336699: red 0x99, green 0x66, blue 0x33.
    m_Color = colorRef & 0x00FFFFFFu;
    Refresh();
}

void CColorSwatch::SetColor(const Q_Color& color)
{
    SetColor(color.GetABGR());
}

void CColorSwatch::GetColor(Q_Color& color) const
{
    color.Set(float(m_Color & 0xFF) / 255.0f, float((m_Color >> 8) & 0xFF) / 255.0f,
              float((m_Color >> 16) & 0xFF) / 255.0f, 1.0f);
}

void CColorSwatch::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxColour colour(m_Color & 0xFF, (m_Color >> 8) & 0xFF, (m_Color >> 16) & 0xFF);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(colour));
    dc.DrawRectangle(GetClientRect());
}

void CColorSwatch::OnLeftDown(wxMouseEvent& event)
{
    wxColourData& data = SharedColourData();
    data.SetChooseFull(true);
    data.SetColour(wxColour(m_Color & 0xFF, (m_Color >> 8) & 0xFF, (m_Color >> 16) & 0xFF));
    wxColourDialog dialog(this, &data);
    if (dialog.ShowModal() == wxID_OK) {
        // Copied back to the shared data so that custom colours defined here appear in the next
        // swatch's dialog; Cancel skips this.
        data = dialog.GetColourData();
        const wxColour chosen = data.GetColour();
        SetColor(uint32_t(chosen.Red()) | (uint32_t(chosen.Green()) << 8) | (uint32_t(chosen.Blue()) << 16));
        wxCommandEvent changed(EVT_COLOR_SWATCH_CHANGED, GetId());
        changed.SetEventObject(this);
        // Handled before the call returns, with the new colour already stored for listeners to
        // read.
        ProcessWindowEvent(changed);
    }
    Refresh();
    GetParent()->Refresh(false);
    event.Skip();
}
