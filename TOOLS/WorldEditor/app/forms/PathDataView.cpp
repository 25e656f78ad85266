// The form of the pathing tool: which pathing category the 3D view shows and
// paints, whether it shows and paints it, and clearing the category's user
// impassability.  CPathDataViewValues decides; this form shows.
#include "BrushFormView.h"
#include "BrushFormViewValues.h"
#include "PathDataViewValues.h"

#include "WedAppSupport.h"
#include "WedDoc.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/stattext.h>

#include <algorithm>

// Stacks the pathing tool's controls down the pane and keeps them in step with one
// CPathDataViewValues. The category, display and edit handlers pass the control's state to
// m_Values and then call ShowValues, so what the user sees is what the values settled on, not the
// raw click. InitialUpdate places the controls, loads the values from the document and only then
// fills the category list and shows the state.
class CPathDataView : public CBrushFormView {
  public:
    using V = CPathDataViewValues;

    CPathDataView(wxWindow* parent, CWedDoc* doc)
        : CBrushFormView(parent, doc, "CPathDataView"),
          m_pLabel(new wxStaticText(this, V::IDC_CATEGORY_LABEL, "Pathing Category")),
          m_pCategory(new wxChoice(this, V::IDC_CATEGORY)),
          m_pEdit(new wxCheckBox(this, V::IDC_EDIT, "Edit Passability")),
          m_pDisplay(new wxCheckBox(this, V::IDC_DISPLAY, "Display Passability")),
          m_pClear(new wxButton(this, V::IDC_CLEAR, "Clear User Impassability")),
          m_pWalkable(new wxStaticText(this, V::IDC_WALKABLE, "Walkable Slope - Up to 30 degrees")),
          m_pBuildable(new wxStaticText(this, V::IDC_BUILDABLE, "Buildable Slope - Up to 10 degrees."))
    {
        // Stays off until ShowValues first copies m_bClearEnabled, after the values are loaded.
        m_pClear->Disable();
        // Only the controls' own events: the frame's commands with the same
        // ids (the eye dropper) stay the frame's.
        m_pCategory->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
            m_Values.OnCategoryChanged(*m_pDoc, m_pCategory->GetSelection(), this);
            ShowValues();
        });
        m_pDisplay->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            m_Values.OnDisplayClicked(*m_pDoc, m_pCategory->GetSelection(), m_pDisplay->GetValue(), this);
            ShowValues();
        });
        m_pEdit->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            m_Values.OnEditClicked(*m_pDoc, m_pEdit->GetValue(), this);
            ShowValues();
        });
        m_pClear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_Values.OnClearClicked(*m_pDoc, this); });
    }

  protected:
    void InitialUpdate(const WedFormRect& palette) override
    {
        const int left = palette.x;
        WedFormRect above = palette;
        // Puts a window 4 below the last one and remembers its rectangle in `above`, so the order
        // of the calls is the order on screen. A width of 0 means the window's own width, capped
        // at the palette's: own width 180 on a palette of 150 gives 150.
        auto below = [&](wxWindow* window, int width, int wrap = 0) {
            const wxSize own = OwnSize(window, wrap);
            above = ToolForms::Below(above, 4, left, width ? width : std::min(own.x, palette.width), own.y);
            Place(window, above);
        };
        below(m_pLabel, 0);
        below(m_pCategory, palette.width);
        below(m_pEdit, 0);
        below(m_pDisplay, 0);
        below(m_pClear, 0);
        below(m_pWalkable, palette.width, palette.width);
        below(m_pBuildable, palette.width, palette.width);

        // Load comes first because the names and the chosen index are read from the values.
        // Clearing the choice keeps a second run from listing each name twice.
        m_Values.Load(*m_pDoc, this);
        m_pCategory->Clear();
        for (const Q_String& name : m_Values.m_Names)
            m_pCategory->Append(Zolmark_Text(name));
        ShowValues();
    }

  private:
    // m_nIndex counts in the order of m_Names, which is the order the choice was filled in. The wx
    // setters used here send no command events, so showing values does not run the handlers again.
    void ShowValues()
    {
        m_pCategory->SetSelection(m_Values.m_nIndex);
        m_pEdit->SetValue(m_Values.m_bEdit != 0);
        m_pEdit->Enable(m_Values.m_bEditEnabled);
        m_pDisplay->SetValue(m_Values.m_bDisplay != 0);
        m_pClear->Enable(m_Values.m_bClearEnabled);
    }

    wxStaticText* m_pLabel;
    wxChoice* m_pCategory;
    wxCheckBox* m_pEdit;
    wxCheckBox* m_pDisplay;
    wxButton* m_pClear;
    wxStaticText* m_pWalkable;
    wxStaticText* m_pBuildable;
    CPathDataViewValues m_Values;
};

ZOLMARK_REGISTER_FORM(CPathDataView)
