// A lit ball that shows a unit vector as its highlight; dragging over it with
// the left button turns the vector.  The owner is told through the change
// callback whenever the ball is drawn with a changed vector, and through the
// release callback when the button is let go while the control has the
// focus; both receive the vector in the caller's convention and the owner's
// pointer given with them.
#pragma once

#include "CVectorTrackballModel.h"

#include <wx/control.h>

class CVectorTrackball : public wxControl {
  public:
    using Callback = CVectorTrackballModel::Callback;

    CVectorTrackball(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxSize(96, 96));

    void SetVector(float x, float y, float z);
    void GetVector(float& x, float& y, float& z) const;
    void SetHemisphereLock(bool lock) { m_Model.SetHemisphereLock(lock); }
    void SetChangeCallback(Callback callback, void* user) { m_Model.SetChangeCallback(callback, user); }
    void SetReleaseCallback(Callback callback, void* user) { m_Model.SetReleaseCallback(callback, user); }

    bool AcceptsFocus() const override { return true; }

  private:
    wxSize DoGetBestSize() const override { return FromDIP(wxSize(96, 96)); }
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnFocus(wxFocusEvent& event);

    CVectorTrackballModel m_Model;
    bool m_bPressed = false;
};
