/*
 * Joins window events to a dial model that holds the position and the drag state. Mouse and key
 * handlers translate the event, let the model decide, and pass its WedDialReaction to React, which
 * carries out the capture, notification and repaint it asks for. Painting goes the other way: the
 * model fills a pixel buffer from the system colours and this class lays the text over it.
 */
#include "CRoundSliderCtrl.h"

#include "BrushPaletteCtrl.h"

#include <wx/dcbuffer.h>
#include <wx/settings.h>

wxDEFINE_EVENT(EVT_ROUND_SLIDER, wxCommandEvent);

namespace {

// Packs a colour as 0x00RRGGBB, red highest: red 212, green 208, blue 200 gives 0xD4D0C8. This is
// the reverse of the 0x00BBGGRR order used by the progress bar.
uint32_t Rgb(wxSystemColour which)
{
    const wxColour c = wxSystemSettings::GetColour(which);
    return (uint32_t(c.Red()) << 16) | (uint32_t(c.Green()) << 8) | uint32_t(c.Blue());
}

// The numeric keypad's navigation keys count as the main ones. Anything else becomes kOther, and
// the model still gets to see it.
WedDialKey DialKey(int keyCode)
{
    switch (keyCode) {
    case WXK_PAGEUP:
    case WXK_NUMPAD_PAGEUP: return WedDialKey::kPageUp;
    case WXK_PAGEDOWN:
    case WXK_NUMPAD_PAGEDOWN: return WedDialKey::kPageDown;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT: return WedDialKey::kLeft;
    case WXK_UP:
    case WXK_NUMPAD_UP: return WedDialKey::kUp;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT: return WedDialKey::kRight;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN: return WedDialKey::kDown;
    case WXK_HOME:
    case WXK_NUMPAD_HOME: return WedDialKey::kHome;
    case WXK_END:
    case WXK_NUMPAD_END: return WedDialKey::kEnd;
    default: return WedDialKey::kOther;
    }
}

} // namespace

// wxWANTS_CHARS lets the arrow keys reach OnKeyDown; without it a dialog may use them to move
// between controls.
CRoundSliderCtrl::CRoundSliderCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CRoundSliderCtrl::OnPaint, this);
    Bind(wxEVT_SIZE, &CRoundSliderCtrl::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CRoundSliderCtrl::OnLeftDown, this);
    // The second press of a quick pair arrives as a double click instead of a button down, so it
    // needs the same handler to act as a press.
    Bind(wxEVT_LEFT_DCLICK, &CRoundSliderCtrl::OnLeftDown, this);
    Bind(wxEVT_MOTION, &CRoundSliderCtrl::OnMotion, this);
    Bind(wxEVT_LEFT_UP, &CRoundSliderCtrl::OnLeftUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CRoundSliderCtrl::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &CRoundSliderCtrl::OnKeyDown, this);
    Bind(wxEVT_KEY_UP, &CRoundSliderCtrl::OnKeyUp, this);
    Bind(wxEVT_SET_FOCUS, &CRoundSliderCtrl::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CRoundSliderCtrl::OnFocus, this);
    UpdateDialRegion();
}

void CRoundSliderCtrl::UpdateDialRegion()
{
    const wxSize client = GetClientSize();
    m_Model.UpdateDialRegion(client.x, client.y);
    Refresh(false);
}

bool CRoundSliderCtrl::SetPosFromPoint(const wxPoint& point)
{
    const bool changed = m_Model.SetPosFromPoint(point.x, point.y);
    if (changed)
        Refresh(false);
    return changed;
}

// The position is copied into the event now, but the handler runs later from the event loop. A
// handler that calls GetPos may therefore see a newer value than GetInt gives. QueueEvent takes
// ownership of the heap event, so it must not be deleted here.
void CRoundSliderCtrl::NotifyParent(WedScrollCode code)
{
    auto* event = new wxCommandEvent(EVT_ROUND_SLIDER, GetId());
    event->SetEventObject(this);
    event->SetInt(m_Model.GetPos());
    event->SetExtraLong(long(code));
    GetEventHandler()->QueueEvent(event);
}

void CRoundSliderCtrl::React(const WedDialReaction& reaction)
{
    if (reaction.capture) {
        // wxWidgets stacks captures, so taking a second one would leave the mouse held after the
        // single release.
        if (!HasCapture())
            CaptureMouse();
        SetFocus();
    }
    if (reaction.release && HasCapture())
        ReleaseMouse();
    for (WedScrollCode code : reaction.notify)
        NotifyParent(code);
    if (reaction.redraw) {
        Refresh(false);
        // Update paints at once, so the dial keeps up with the mouse instead of waiting for the
        // queue to empty.
        Update();
    }
}

void CRoundSliderCtrl::OnSize(wxSizeEvent& event)
{
    event.Skip();
    UpdateDialRegion();
}

void CRoundSliderCtrl::OnLeftDown(wxMouseEvent& event)
{
    const WedDialReaction reaction = m_Model.OnLeftDown(event.GetX(), event.GetY());
    if (!reaction.handled) {
        event.Skip();
        return;
    }
    React(reaction);
}

void CRoundSliderCtrl::OnMotion(wxMouseEvent& event)
{
    const WedDialReaction reaction = m_Model.OnMouseMove(event.GetX(), event.GetY());
    // Unlike a press, a move or release that the model does not handle is both skipped and passed
    // to React.
    if (!reaction.handled)
        event.Skip();
    React(reaction);
}

void CRoundSliderCtrl::OnLeftUp(wxMouseEvent& event)
{
    const WedDialReaction reaction = m_Model.OnLeftUp(event.GetX(), event.GetY());
    if (!reaction.handled)
        event.Skip();
    React(reaction);
}

void CRoundSliderCtrl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture is already gone when this event comes, so only the model's drag state is dropped
    // and ReleaseMouse must not be called.
    m_Model.OnCaptureLost();
    Refresh(false);
}

void CRoundSliderCtrl::OnKeyDown(wxKeyEvent& event)
{
    const WedDialReaction reaction = m_Model.OnKeyDown(DialKey(event.GetKeyCode()));
    if (!reaction.handled) {
        event.Skip();
        return;
    }
    React(reaction);
}

void CRoundSliderCtrl::OnKeyUp(wxKeyEvent& event)
{
    const WedDialReaction reaction = m_Model.OnKeyUp(DialKey(event.GetKeyCode()));
    if (!reaction.handled) {
        event.Skip();
        return;
    }
    React(reaction);
}

void CRoundSliderCtrl::OnFocus(wxFocusEvent& event)
{
    // The picture depends on HasFocus, so gaining and losing focus both need a repaint.
    Refresh(false);
    event.Skip();
}

void CRoundSliderCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    WedDialColours colours;
    colours.face = Rgb(wxSYS_COLOUR_BTNFACE);
    colours.darkShadow = Rgb(wxSYS_COLOUR_3DDKSHADOW);
    colours.highlight = Rgb(wxSYS_COLOUR_BTNHIGHLIGHT);
    colours.shadow = Rgb(wxSYS_COLOUR_BTNSHADOW);
    colours.light = Rgb(wxSYS_COLOUR_3DLIGHT);
    CBrushPicture picture;
    m_Model.Paint(picture.pixels, client.x, client.y, colours, HasFocus());
    // With no pixels from the model there is no picture to draw, and the text is left out too.
    if (picture.pixels.empty())
        return;
    picture.width = client.x;
    picture.height = client.y;
    dc.DrawBitmap(Zolmark_BrushPicture(picture), 0, 0);

    const wxString text = GetFormattedText();
    if (text.empty())
        return;
    dc.SetFont(GetParent() ? GetParent()->GetFont() : GetFont());
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(wxSystemSettings::GetColour(IsEnabled() ? wxSYS_COLOUR_BTNTEXT : wxSYS_COLOUR_GRAYTEXT));
    const wxSize extent = dc.GetTextExtent(text);
    // Centres the text on the dial: a 30 by 14 text around centre (32, 32) starts at (17, 25).
    dc.DrawText(text, m_Model.GetCentreX() - extent.x / 2, m_Model.GetCentreY() - extent.y / 2);
}
