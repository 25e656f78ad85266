/*
 * Fills a read-only combo with the team colours and draws its rows itself. Fill stores each colour
 * with its item as client data, and OnDrawItem gets it back through GetItemColor, so the colour
 * stays with its name.
 */
#include "CTeamColorCombo.h"

#include "CPlayerProperties.h"
#include "Q_TeamColors.h"
#include "WedControlRules.h"

#include <wx/dc.h>
#include <wx/settings.h>

#include <iterator>

namespace {

// Red is the low byte: 0x000080FF gives red 255, green 128, blue 0.
wxColour FromColorRef(uint32_t colorRef)
{
    return wxColour(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

} // namespace

CTeamColorCombo::CTeamColorCombo(wxWindow* parent, wxWindowID id)
    : wxOwnerDrawnComboBox(parent, id, wxEmptyString, wxDefaultPosition, wxSize(210, -1), 0, nullptr,
                           wxCB_READONLY)
{
    Fill();
}

void CTeamColorCombo::Fill()
{
    // A repeated call would otherwise append the choices again and reset the selection.
    if (m_bFilled)
        return;
    for (const CPlayerProperties::TeamColor& choice : CPlayerProperties::kTeamColors) {
        const uint32_t colorRef = Q_TeamColors::GetColor(choice.value).GetABGR() & 0x00FFFFFFu;
        const int n = Append(wxString::FromUTF8(Wed_TeamColorName(choice.value)));
        // The colour itself is stored in the pointer's bits. It points to nothing, so it must not
        // be dereferenced or freed.
        SetClientData(unsigned(n), reinterpret_cast<void*>(uintptr_t(colorRef)));
    }
    m_bFilled = true;
    SetSelection(0);
}

uint32_t CTeamColorCombo::GetItemColor(int n) const
{
    // An index outside the list gives 0, which is also the value of black.
    if (n < 0 || unsigned(n) >= GetCount())
        return 0;
    return uint32_t(reinterpret_cast<uintptr_t>(GetClientData(unsigned(n))));
}

void CTeamColorCombo::OnDrawItem(wxDC& dc, const wxRect& rect, int item, int flags) const
{
    if (item == wxNOT_FOUND)
        return;
    const bool selected = (flags & wxODCB_PAINTING_SELECTED) != 0;
    const bool disabled = !IsEnabled();
    wxColour text = wxSystemSettings::GetColour(selected ? wxSYS_COLOUR_HIGHLIGHTTEXT : wxSYS_COLOUR_WINDOWTEXT);
    wxColour box = FromColorRef(GetItemColor(item));
    if (disabled) {
        // A disabled combo uses one system colour for box and text, so the team colour is hidden.
        box = wxSystemSettings::GetColour(wxSYS_COLOUR_INACTIVECAPTIONTEXT);
        text = box;
    }
    // The colour box: a quarter of the item's width, 2 pixels in from its edges.
    const int w = rect.width / 4;
    // For an item 200 wide, w is 50: the box covers offsets 2 to 49 and the text starts at 54.
    wxRect boxRect(rect.x + 2, rect.y + 2, w - 2, rect.height - 4);
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(wxBrush(box));
    dc.DrawRectangle(boxRect);
    dc.SetTextForeground(text);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxString label = GetString(unsigned(item));
    const int textY = rect.y + (rect.height - dc.GetCharHeight()) / 2;
    dc.DrawText(label, rect.x + w + 4, textY);
}

wxCoord CTeamColorCombo::OnMeasureItem(size_t /*item*/) const
{
    return FromDIP(20);
}
