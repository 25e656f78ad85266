// The forms of the height and vertex tools: a brush palette and at most a
// hint, a check box, a trackbar or a colour swatch below it.
#include "BrushFormView.h"
#include "BrushFormViewValues.h"
#include "HeightToolFormsValues.h"

#include "CColorSwatch.h"
#include "WedDoc.h"

#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <algorithm>

namespace {

// A form whose only other control is a hint under the palette.
class CHintFormView : public CBrushFormView {
  public:
    // A null hint makes no control at all, and m_pHint then stays null for the life of the form.
    CHintFormView(wxWindow* parent, CWedDoc* doc, const char* formClass, int hintId, const char* hint)
        : CBrushFormView(parent, doc, formClass),
          m_pHint(hint ? new wxStaticText(this, hintId, hint) : nullptr)
    {
    }

  protected:
    void InitialUpdate(const WedFormRect& palette) override
    {
        // OwnSize wraps the text to the palette's width before it measures, so the height passed
        // on is that of the wrapped lines.
        if (m_pHint)
            Place(m_pHint, ToolForms::Below(palette, 4, palette.x, palette.width, OwnSize(m_pHint, palette.width).y));
    }

  private:
    wxStaticText* m_pHint;
};

} // namespace

// The class name handed to the base goes on to SetUpPalette and SavePalette, so each form has to
// pass its own. The base keeps the pointer, not a copy; a string literal lives long enough.
class CPaintHeightView : public CHintFormView {
  public:
    CPaintHeightView(wxWindow* parent, CWedDoc* doc)
        : CHintFormView(parent, doc, "CPaintHeightView", 1408, "Hold Ctrl while painting to lower height")
    {
    }
};

// With a null hint the form is its palette alone, and the id passed with it goes unused.
class CSmoothTerrainView : public CHintFormView {
  public:
    CSmoothTerrainView(wxWindow* parent, CWedDoc* doc)
        : CHintFormView(parent, doc, "CSmoothTerrainView", wxID_ANY, nullptr)
    {
    }
};

class CVertMoveView : public CHintFormView {
  public:
    CVertMoveView(wxWindow* parent, CWedDoc* doc) : CHintFormView(parent, doc, "CVertMoveView", wxID_ANY, nullptr) {}
};

class CVertSelectView : public CHintFormView {
  public:
    CVertSelectView(wxWindow* parent, CWedDoc* doc)
        : CHintFormView(parent, doc, "CVertSelectView", 1407,
                        "Hold Ctrl while painting to deselect.  Space Bar deselects all.")
    {
    }
};

// Each handler copies the controls into m_Values, calls it with the document and lets it decide.
// InitialUpdate goes the other way, from the document through m_Values to the controls.
class CFlattenView : public CBrushFormView {
  public:
    CFlattenView(wxWindow* parent, CWedDoc* doc)
        : CBrushFormView(parent, doc, "CFlattenView"),
          m_pConstrain(new wxCheckBox(this, CFlattenViewValues::IDC_CONSTRAIN, "Constrain to specific height")),
          m_pHeight(new wxSlider(this, ToolForms::IDC_TRACKBAR, 0, CFlattenViewValues::kMinHeight,
                                 CFlattenViewValues::kMaxHeight, wxDefaultPosition, wxDefaultSize,
                                 wxSL_HORIZONTAL | wxSL_VALUE_LABEL))
    {
        // The trackbar stays off until InitialUpdate has loaded the values that say whether it may
        // be used.
        m_pHeight->Disable();
        m_pConstrain->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            m_Values.m_bConstrain = m_pConstrain->GetValue() ? 1 : 0;
            // The height goes along with the box, so that m_Values sees both controls as they
            // stand when the box is clicked.
            m_Values.m_nHeight = m_pHeight->GetValue();
            m_Values.OnConstrainClicked(*m_pDoc);
            m_pHeight->Enable(m_Values.IsTrackbarEnabled());
        });
        m_pHeight->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) {
            m_Values.m_nHeight = m_pHeight->GetValue();
            m_Values.OnHeightScrolled(*m_pDoc);
        });
    }

  protected:
    void InitialUpdate(const WedFormRect& palette) override
    {
        const WedFormRect check = ToolForms::Below(palette, 8, palette.x, palette.width, OwnSize(m_pConstrain).y);
        Place(m_pConstrain, check);
        Place(m_pHeight, ToolForms::Below(check, 8, palette.x, palette.width, OwnSize(m_pHeight).y));
        // The base calls InitialUpdate only with a document, so it is used here without a test.
        // Load comes before the controls are set, and IsTrackbarEnabled answers for the loaded
        // values.
        m_Values.Load(*m_pDoc);
        m_pConstrain->SetValue(m_Values.m_bConstrain != 0);
        m_pHeight->SetValue(m_Values.m_nHeight);
        m_pHeight->Enable(m_Values.IsTrackbarEnabled());
    }

  private:
    wxCheckBox* m_pConstrain;
    wxSlider* m_pHeight;
    CFlattenViewValues m_Values;
};

// The trackbar's starting 50 is only a placeholder: InitialUpdate replaces it with the range
// loaded from the document.
class CRoughenView : public CBrushFormView {
  public:
    CRoughenView(wxWindow* parent, CWedDoc* doc)
        : CBrushFormView(parent, doc, "CRoughenView"),
          m_pLabel(new wxStaticText(this, CRoughenViewValues::IDC_RANGE_LABEL, "Roughen Range")),
          m_pRange(new wxSlider(this, ToolForms::IDC_TRACKBAR, 50, CRoughenViewValues::kMinRange,
                                CRoughenViewValues::kMaxRange, wxDefaultPosition, wxDefaultSize,
                                wxSL_HORIZONTAL | wxSL_VALUE_LABEL))
    {
        m_pRange->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) {
            m_Values.m_nRange = m_pRange->GetValue();
            m_Values.OnRangeScrolled(*m_pDoc);
        });
    }

  protected:
    void InitialUpdate(const WedFormRect& palette) override
    {
        const wxSize own = OwnSize(m_pLabel);
        // The trackbar is measured before the label is placed, because the label's offset depends
        // on both heights. With a trackbar 40 high and a label 16 high the label starts 10 + 12 =
        // 22 below the palette, and both middles lie 30 below it. The max keeps a label taller
        // than the trackbar from moving up into the gap.
        const int sliderHeight = OwnSize(m_pRange).y;
        // The label sits level with the trackbar's middle.
        const WedFormRect label =
            ToolForms::Below(palette, 10 + std::max(0, (sliderHeight - own.y) / 2), palette.x, own.x, own.y);
        Place(m_pLabel, label);
        const int left = label.Right() + 5;
        // The trackbar takes what the label leaves, up to the palette's right edge. With the
        // palette from 10 to 182 and a label 80 wide, it starts at 95 and is 87 wide.
        Place(m_pRange, {left, palette.Bottom() + 10, palette.Right() - left, sliderHeight});
        m_Values.Load(*m_pDoc);
        m_pRange->SetValue(m_Values.m_nRange);
    }

  private:
    wxStaticText* m_pLabel;
    wxSlider* m_pRange;
    CRoughenViewValues m_Values;
};

// This form has no values class: the colour passes straight between the swatch and the document's
// m_dwPaintColor.
class CVertPaintView : public CBrushFormView {
  public:
    static constexpr int IDC_LABEL = 1075;
    static constexpr int IDC_SWATCH = 1056;

    CVertPaintView(wxWindow* parent, CWedDoc* doc)
        : CBrushFormView(parent, doc, "CVertPaintView"),
          m_pLabel(new wxStaticText(this, IDC_LABEL, "Vertex Paint Color")),
          m_pSwatch(new CColorSwatch(this, IDC_SWATCH)),
          m_pHint(new wxStaticText(this, wxID_ANY, "Hold Ctrl while painting to erase"))
    {
        // The chosen colour is the tool's at once, and the other views hear of it.
        m_pSwatch->Bind(EVT_COLOR_SWATCH_CHANGED, [this](wxCommandEvent&) {
            if (!m_pDoc)
                return;
            m_pDoc->m_dwPaintColor = m_pSwatch->GetColorRef();
            // The form's own OnUpdate acts on the closing hint alone, so this notice doesn't come
            // back to change the swatch.
            m_pDoc->UpdateAllViews(this, WedOrigin::kToolForm0, WedHint::kFormRedrew);
        });
    }
    // The swatch is a child window and still exists here, since children go in the window's base
    // destructor. The base class saves the palette after this, so the document has to outlive the
    // form.
    ~CVertPaintView() override
    {
        if (m_pDoc)
            m_pDoc->m_dwPaintColor = m_pSwatch->GetColorRef();
    }

  protected:
    void InitialUpdate(const WedFormRect& palette) override
    {
        const wxSize own = OwnSize(m_pLabel);
        const WedFormRect label = ToolForms::Below(palette, 8, palette.x, own.x, own.y);
        Place(m_pLabel, label);
        // Each rectangle is worked out from the one above it, so a taller label or swatch pushes
        // down what follows.
        const WedFormRect swatch = ToolForms::Below(label, 4, palette.x, palette.width, OwnSize(m_pSwatch).y);
        Place(m_pSwatch, swatch);
        Place(m_pHint, ToolForms::Below(swatch, 8, palette.x, palette.width, OwnSize(m_pHint, palette.width).y));
        m_pSwatch->SetColor(m_pDoc->m_dwPaintColor);
    }

  private:
    wxStaticText* m_pLabel;
    CColorSwatch* m_pSwatch;
    wxStaticText* m_pHint;
};

// CHintFormView isn't listed, being only the base of four of these forms.
ZOLMARK_REGISTER_FORM(CPaintHeightView)
ZOLMARK_REGISTER_FORM(CSmoothTerrainView)
ZOLMARK_REGISTER_FORM(CFlattenView)
ZOLMARK_REGISTER_FORM(CRoughenView)
ZOLMARK_REGISTER_FORM(CVertMoveView)
ZOLMARK_REGISTER_FORM(CVertSelectView)
ZOLMARK_REGISTER_FORM(CVertPaintView)
