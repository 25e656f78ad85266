// A trackbar drawn as a circular dial with a knob: the position is an angle,
// set by dragging the knob around the dial or with the keys (Page Up/Down,
// the arrows; the position wraps around).  Every change is sent to the
// parent as an EVT_ROUND_SLIDER command event: GetInt() is the position and
// GetExtraLong() the scroll code (WedScrollCode), as a slider's owner would
// see them.  Resizing the dial sets its position to 0, so owners set the
// position after the layout.
#pragma once

#include "CRoundSliderModel.h"

#include <wx/control.h>

wxDECLARE_EVENT(EVT_ROUND_SLIDER, wxCommandEvent);

class CRoundSliderCtrl : public wxControl {
  public:
    CRoundSliderCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxSize(64, 64));

    void SetRange(int min, int max) { m_Model.SetRange(min, max); Refresh(false); }
    int GetRangeMin() const { return m_Model.GetRangeMin(); }
    int GetRangeMax() const { return m_Model.GetRangeMax(); }
    void SetPos(int pos) { m_Model.SetPos(pos); Refresh(false); }
    int GetPos() const { return m_Model.GetPos(); }
    void SetLineSize(int size) { m_Model.SetLineSize(size); }
    void SetPageSize(int size) { m_Model.SetPageSize(size); }

    void SetText(const wxString& format) { m_Model.SetText(format.utf8_string()); Refresh(false); }
    wxString GetText() const { return wxString::FromUTF8(m_Model.GetText()); }
    wxString GetFormattedText() const { return wxString::FromUTF8(m_Model.GetFormattedText()); }
    void SetKnobRadius(int radius) { m_Model.SetKnobRadius(radius); }
    int GetKnobRadius() const { return m_Model.GetKnobRadius(); }
    void SetZeroAngle(int angle) { m_Model.SetZeroAngle(angle); Refresh(false); }
    int GetZeroAngle() const { return m_Model.GetZeroAngle(); }
    void SetInverted(bool inverted) { m_Model.SetInverted(inverted); Refresh(false); }
    bool GetInverted() const { return m_Model.GetInverted(); }
    // Lays the dial out in the client area again (the position goes to 0).
    void UpdateDialRegion();
    bool SetPosFromPoint(const wxPoint& point);
    // Queues a scroll notification with the current position for the parent.
    void NotifyParent(WedScrollCode code);

    bool AcceptsFocus() const override { return true; }

  private:
    wxSize DoGetBestSize() const override { return FromDIP(wxSize(64, 64)); }
    void React(const WedDialReaction& reaction);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);

    CRoundSliderModel m_Model;
};
