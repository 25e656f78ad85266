/*
 * Turns mouse drags into a vector kept by the model and paints the ball the model draws. A press
 * captures the mouse and sets m_bPressed, motion feeds points to the model while that flag holds,
 * and release or capture loss clears it.
 */
#include "CVectorTrackball.h"

#include "BrushPaletteCtrl.h"

#include <wx/dcbuffer.h>

CVectorTrackball::CVectorTrackball(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CVectorTrackball::OnPaint, this);
    Bind(wxEVT_SIZE, &CVectorTrackball::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CVectorTrackball::OnLeftDown, this);
    // A fast second press arrives as a double click, and must start a drag too.
    Bind(wxEVT_LEFT_DCLICK, &CVectorTrackball::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CVectorTrackball::OnLeftUp, this);
    Bind(wxEVT_MOTION, &CVectorTrackball::OnMotion, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CVectorTrackball::OnCaptureLost, this);
    Bind(wxEVT_SET_FOCUS, &CVectorTrackball::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CVectorTrackball::OnFocus, this);
}

void CVectorTrackball::SetVector(float x, float y, float z)
{
    m_Model.SetVector(x, y, z);
    Refresh(false);
}

void CVectorTrackball::GetVector(float& x, float& y, float& z) const
{
    // The model works in doubles; the caller gets them rounded to float.
    double dx, dy, dz;
    m_Model.GetVector(dx, dy, dz);
    x = float(dx);
    y = float(dy);
    z = float(dz);
}

void CVectorTrackball::OnSize(wxSizeEvent& event)
{
    event.Skip();
    // Before the first paint there is no picture to resize; OnPaint creates it at the size the
    // client area has by then.
    if (m_Model.HasPicture()) {
        const wxSize client = GetClientSize();
        m_Model.SetPictureSize(client.x, client.y);
    }
    Refresh(false);
}

void CVectorTrackball::OnLeftDown(wxMouseEvent&)
{
    SetFocus();
    if (!HasCapture())
        CaptureMouse();
    m_bPressed = true;
    Refresh(false);
}

void CVectorTrackball::OnLeftUp(wxMouseEvent&)
{
    if (HasCapture())
        ReleaseMouse();
    m_bPressed = false;
    Refresh(false);
}

void CVectorTrackball::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The capture has already been taken away, so this ends the drag without ReleaseMouse.
    m_bPressed = false;
    Refresh(false);
}

void CVectorTrackball::OnMotion(wxMouseEvent& event)
{
    // Both tests are needed: the press must have begun on this control, and the button must still
    // be down in case its release was missed.
    if (!m_bPressed || !event.LeftIsDown()) {
        event.Skip();
        return;
    }
    // Repaints only when the model reports that the drag had an effect.
    if (m_Model.OnDrag(event.GetX(), event.GetY()))
        Refresh(false);
}

void CVectorTrackball::OnFocus(wxFocusEvent& event)
{
    Refresh(false);
    event.Skip();
}

void CVectorTrackball::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    if (!m_Model.HasPicture()) {
        const wxSize client = GetClientSize();
        m_Model.SetPictureSize(client.x, client.y);
    }
    CBrushPicture picture;
    picture.pixels = m_Model.Draw(m_bPressed, HasFocus());
    // The size is read from the model, not the client area, so that it belongs to the pixels just
    // drawn.
    picture.width = m_Model.GetWidth();
    picture.height = m_Model.GetHeight();
    if (picture.width > 0 && picture.height > 0)
        dc.DrawBitmap(Zolmark_BrushPicture(picture), 0, 0);
}
