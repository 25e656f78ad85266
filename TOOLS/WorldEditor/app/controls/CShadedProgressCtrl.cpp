/*
 * Draws a bar whose filled part grows from the left, or from the bottom when vertical, over a
 * button-face background. SetBarColor works out the shades once and keeps them; OnPaint then turns
 * range and position into a pixel length through Wed_ProgressFill and draws the bevel line by
 * line.
 */
#include "CShadedProgressCtrl.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

namespace {

WedRgb ToRgb(const wxColour& c)
{
    return {c.Red(), c.Green(), c.Blue()};
}

wxColour ToColour(WedRgb c)
{
    return wxColour((unsigned char)c.r, (unsigned char)c.g, (unsigned char)c.b);
}

} // namespace

CShadedProgressCtrl::CShadedProgressCtrl(wxWindow* parent, wxWindowID id, bool vertical, const wxSize& size)
    : wxControl(parent, id, wxDefaultPosition, size, wxBORDER_NONE), m_bVertical(vertical)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CShadedProgressCtrl::OnPaint, this);
    const wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    SetBarColor(uint32_t(highlight.Red()) | (uint32_t(highlight.Green()) << 8) |
                (uint32_t(highlight.Blue()) << 16));
}

void CShadedProgressCtrl::SetBarColor(uint32_t colorRef)
{
    // Red is the low byte: 0x00FF8000 gives red 0, green 128, blue 255.
    const WedRgb base{int32_t(colorRef & 0xFF), int32_t((colorRef >> 8) & 0xFF), int32_t((colorRef >> 16) & 0xFF)};
    m_Shades = Wed_ProgressShades(base, ToRgb(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW)),
                                  ToRgb(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
    Refresh();
    // The new colour is painted immediately, while SetRange and SetPos only mark the window and
    // wait for the next paint.
    Update();
}

void CShadedProgressCtrl::SetRange(int32_t low, int32_t high)
{
    m_nLow = low;
    m_nHigh = high;
    Refresh(false);
}

void CShadedProgressCtrl::SetPos(int32_t position)
{
    m_nPos = position;
    Refresh(false);
}

void CShadedProgressCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxRect client = GetClientRect();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    // The paint background style means nothing is erased beforehand, so the unfilled part must be
    // painted here.
    dc.DrawRectangle(client);

    wxRect fill = client;
    if (m_bVertical) {
        const int32_t filled = Wed_ProgressFill(m_nLow, m_nHigh, m_nPos, client.height);
        // GetBottom is the last row inside the rectangle, hence the 1. With height 20 and 5
        // filled, the top is 19 + 1 - 5 = 15, covering rows 15 to 19.
        fill.y = client.GetBottom() + 1 - filled;
        fill.height = filled;
    } else {
        fill.width = Wed_ProgressFill(m_nLow, m_nHigh, m_nPos, client.width);
    }
    if (fill.width <= 0 || fill.height <= 0)
        return;
    // The vertical bevel below is replaced by a plain outlined box when the fill is under 4 pixels
    // high.
    if (m_bVertical && fill.height < 4) {
        dc.SetPen(wxPen(ToColour(m_Shades.darker1)));
        dc.SetBrush(wxBrush(ToColour(m_Shades.base)));
        dc.DrawRectangle(fill);
        return;
    }
    dc.SetBrush(wxBrush(ToColour(m_Shades.lighter3)));
    dc.DrawRectangle(fill);
    const int l = fill.GetLeft(), t = fill.GetTop(), r = fill.GetRight(), b = fill.GetBottom();
    // DrawLine leaves out its end point, which is why the calls below end at r + 1 or b + 1.
    auto line = [&dc](WedRgb colour, int x1, int y1, int x2, int y2) {
        dc.SetPen(wxPen(ToColour(colour)));
        dc.DrawLine(x1, y1, x2, y2);
    };
    if (!m_bVertical) {
        // Light inside the top edge, the base colour down the left, dark inside
        // the bottom edge, and a two-pixel shadow beyond the moving end.
        line(m_Shades.lighter1, l, t, r + 1, t);
        line(m_Shades.lighter2, l, t + 1, r + 1, t + 1);
        line(m_Shades.base, l, t, l, b + 1);
        line(m_Shades.darker1, l, b - 1, r + 1, b - 1);
        line(m_Shades.darker2, l, b, r + 1, b);
        line(m_Shades.midShadow, r + 1, t, r + 1, b + 1);
        line(m_Shades.buttonShadow, r + 2, t, r + 2, b + 1);
    } else {
        // The same bevel turned a quarter: light on the left, base colour along the bottom, dark
        // on the right, and the shadow above the top, which is the moving end.
        line(m_Shades.lighter1, l, t, l, b + 1);
        line(m_Shades.lighter2, l + 1, t, l + 1, b + 1);
        line(m_Shades.base, l, b, r + 1, b);
        line(m_Shades.darker1, r - 1, t, r - 1, b + 1);
        line(m_Shades.darker2, r, t, r, b + 1);
        line(m_Shades.midShadow, l, t - 1, r + 1, t - 1);
        line(m_Shades.buttonShadow, l, t - 2, r + 1, t - 2);
    }
}
