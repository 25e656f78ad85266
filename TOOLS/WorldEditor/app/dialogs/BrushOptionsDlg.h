// "Brush Options": the modal dialog that edits one brush of a palette - its
// size (kept square while constrained), softness, strength, falloff curve,
// smoothing rate and name - with a preview of the brush.  CFalloffCurveCtrl
// is its falloff curve: a click or drag sets the falloff.  The rules are
// CBrushOptionsDlgValues'.
#pragma once

#include "BrushOptionsDlgValues.h"

#include <wx/control.h>
#include <wx/dialog.h>

#include <functional>

class CWedDoc;
class wxCheckBox;
class wxSlider;
class wxStaticText;
class wxTextCtrl;

class CFalloffCurveCtrl : public wxControl {
  public:
    CFalloffCurveCtrl(wxWindow* parent, wxWindowID id, const wxSize& size);

    // The values whose brush the curve shows and edits, and what to do after
    // an edit.
    void SetValues(CBrushOptionsDlgValues* values, std::function<void()> changed);

  private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);

    CBrushOptionsDlgValues* m_pValues = nullptr;
    std::function<void()> m_Changed;
};

class CBrushOptionsDlg : public wxDialog {
  public:
    explicit CBrushOptionsDlg(wxWindow* parent);

    // Runs the dialog on a copy of `brush`; true on OK, with the edited brush
    // in GetBrush.  The document (may be null) says which tool edits it.
    bool Run(const CTerrainBrush& brush, const CWedDoc* doc);
    const CTerrainBrush& GetBrush() const { return m_Values.m_Brush; }

  private:
    void ShowValues();
    void OnSlider(wxCommandEvent& event);
    void OnText(wxCommandEvent& event);
    void OnConstrain(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnPaintPreview(wxPaintEvent& event);
    void Changed();

    CBrushOptionsDlgValues m_Values;
    wxSlider* m_pWidth;
    wxTextCtrl* m_pWidthEdit;
    wxSlider* m_pHeight;
    wxTextCtrl* m_pHeightEdit;
    wxCheckBox* m_pConstrain;
    wxSlider* m_pSoftness;
    wxTextCtrl* m_pSoftnessEdit;
    wxSlider* m_pStrength;
    wxTextCtrl* m_pStrengthEdit;
    wxSlider* m_pSmoothing;
    wxStaticText* m_pFaster;
    wxStaticText* m_pSlower;
    wxStaticText* m_pSoftnessLabel;
    wxStaticText* m_pStrengthLabel;
    wxWindow* m_pSmoothingBox;
    CFalloffCurveCtrl* m_pCurve;
    wxWindow* m_pPreview;
    wxTextCtrl* m_pName;
};
