// The forms of the lake tool and of the clouds tool.  CEditLakeViewValues and
// CCloudsViewValues decide; these forms show.
#include "BrushFormView.h"
#include "BrushFormViewValues.h"
#include "CColorSwatch.h"
#include "FixedSplitterWnd.h"
#include "CRoundSliderCtrl.h"
#include "LakeToolViewsValues.h"
#include "ToolFormView.h"
#include "WedDoc.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

// Events go one way and the display the other: a handler copies the controls into m_Values, calls
// the method for that event with the document, and then shows again what the call may have
// changed. ShowSwitches covers the translucency switches and ShowRange the two colour range
// trackbars.
class CEditLakeView : public CBrushFormView {
  public:
    using V = CEditLakeViewValues;

    // The positions and limits given here only hold until InitialUpdate. The two colour range
    // trackbars in particular start with token limits, 0 to 1 and 1 to 2, which ShowRange
    // replaces.
    CEditLakeView(wxWindow* parent, CWedDoc* doc)
        : CBrushFormView(parent, doc, "CEditLakeView"),
          m_pPaintTranslucency(new wxCheckBox(this, V::IDC_PAINT_TRANSLUCENCY, "Paint Water Translucency")),
          m_pUseFixed(new wxCheckBox(this, V::IDC_USE_FIXED, "Use Fixed Value")),
          m_pFixed(new wxSlider(this, V::IDC_FIXED, 40, 1, 100)),
          m_pReset(new wxButton(this, V::IDC_RESET_TRANSLUCENCY, "Reset Water Translucency")),
          m_pDepthLabel(new wxStaticText(this, V::IDC_MAX_DEPTH_LABEL, "Max. Lake Depth")),
          m_pDepth(new wxTextCtrl(this, V::IDC_MAX_DEPTH, "")),
          m_pStartLabel(new wxStaticText(this, V::IDC_COLOR_START_LABEL, "Lake Color Start")),
          m_pStartColor(new CColorSwatch(this, V::IDC_COLOR_START)),
          m_pEndLabel(new wxStaticText(this, V::IDC_COLOR_END_LABEL, "Lake Color End")),
          m_pEndColor(new CColorSwatch(this, V::IDC_COLOR_END)),
          m_pRangeText(new wxStaticText(this, V::IDC_RANGE_TEXT,
                                        "Color Range:\nSet the range to blend the Start Color to the End Color.\n\n"
                                        "Values range from top of lake surface to Max. Lake Depth.")),
          m_pRangeStartLabel(new wxStaticText(this, V::IDC_RANGE_START_LABEL, "Start")),
          m_pRangeStart(new wxSlider(this, V::IDC_RANGE_START, 0, 0, 1)),
          m_pRangeEndLabel(new wxStaticText(this, V::IDC_RANGE_END_LABEL, "End")),
          m_pRangeEnd(new wxSlider(this, V::IDC_RANGE_END, 1, 1, 2)),
          m_pGenerate(new wxButton(this, V::IDC_GENERATE, "Generate Water Points")),
          m_pDensityLabel(new wxStaticText(this, V::IDC_DENSITY_LABEL, "Density of auto-generated water points:")),
          m_pDensity(new wxSlider(this, V::IDC_DENSITY, 80, 1, 100)),
          m_pClear(new wxButton(this, V::IDC_CLEAR, "Clear All Water Points"))
    {
        // Both stay off until ShowSwitches applies the loaded state.
        m_pUseFixed->Disable();
        m_pFixed->Disable();
        m_pPaintTranslucency->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            m_Values.m_bPaintTranslucency = m_pPaintTranslucency->GetValue() ? 1 : 0;
            m_Values.OnPaintTranslucencyClicked(*m_pDoc);
            // Clicking this box can change whether the other two controls are usable, so they are
            // shown again from m_Values.
            ShowSwitches();
        });
        m_pUseFixed->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
            m_Values.m_bUseFixed = m_pUseFixed->GetValue() ? 1 : 0;
            m_Values.OnUseFixedClicked(*m_pDoc);
            ShowSwitches();
        });
        m_pReset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_Values.OnResetTranslucency(*m_pDoc); });
        // The event comes with each edit of the text, so half-typed numbers and an empty box get
        // here too.
        m_pDepth->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
            if (m_bShowing)
                return;
            // A refused text is replaced by the depth m_Values holds. ChangeValue sends no text
            // event, unlike SetValue, so the handler isn't entered again from here.
            if (!m_Values.OnMaxDepthText(*m_pDoc, m_pDepth->GetValue().utf8_string()))
                m_pDepth->ChangeValue(wxString::Format("%u", m_Values.m_nMaxDepth));
            // The limits of the colour range trackbars are asked for again after a depth edit,
            // accepted or not.
            ShowRange();
        });
        // One handler serves both swatches: it reads the pair whichever of them changed, so
        // m_Values gets a start and an end that belong together. It captures only the form, so
        // each Bind can keep its own copy.
        auto onColor = [this](wxCommandEvent&) {
            Q_Color start, end;
            m_pStartColor->GetColor(start);
            m_pEndColor->GetColor(end);
            m_Values.OnColorsChosen(*m_pDoc, start, end, this);
        };
        m_pStartColor->Bind(EVT_COLOR_SWATCH_CHANGED, onColor);
        m_pEndColor->Bind(EVT_COLOR_SWATCH_CHANGED, onColor);
        // The four trackbars share one handler that doesn't ask which of them moved. It copies all
        // four positions, so a new trackbar added to this list needs its own line in the handler
        // as well.
        for (wxSlider* slider : {m_pFixed, m_pRangeStart, m_pRangeEnd, m_pDensity})
            slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) {
                m_Values.m_nFixed = m_pFixed->GetValue();
                m_Values.m_nColorStart = m_pRangeStart->GetValue();
                m_Values.m_nColorEnd = m_pRangeEnd->GetValue();
                m_Values.m_nDensity = m_pDensity->GetValue();
                m_Values.OnScroll(*m_pDoc, this);
                // OnScroll may settle the start and end against each other, so their limits and
                // positions are read back from m_Values.
                ShowRange();
            });
        m_pGenerate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_Values.OnGenerateWaterPoints(*m_pDoc, this); });
        m_pClear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { m_Values.OnClearWaterPoints(*m_pDoc, this); });
    }

  protected:
    void InitialUpdate(const WedFormRect& palette) override
    {
        // Laid out from the top: the form scrolls over its controls.
        Scroll(0, 0);
        // The controls keep to the palette's left edge and width, so the whole form lines up under
        // it.
        const int left = palette.x, width = palette.width;
        // This rectangle is the layout's running position. Both helpers below capture it by
        // reference and move it down, so the order of their calls is the order on the screen.
        WedFormRect above = palette;
        // A control under the previous one; full width unless it has a size of its own.
        auto below = [&](wxWindow* window, int gap, bool fullWidth, int wrap = 0) {
            // A wrap of 0 leaves the text as it is; otherwise OwnSize wraps first and the height
            // includes the extra lines.
            const wxSize own = OwnSize(window, wrap);
            // A control with its own width is still cut to the palette's: a button that wants 210
            // in a palette 172 wide gets 172.
            above = ToolForms::Below(above, gap, left, fullWidth ? width : std::min(own.x, width), own.y);
            Place(window, above);
        };
        // A label with its control beside it, sharing its top; the three
        // rows' controls stand in one column, right of the widest label.
        const int labels = std::max({OwnSize(m_pDepthLabel).x, OwnSize(m_pStartLabel).x, OwnSize(m_pEndLabel).x});
        auto row = [&](wxWindow* label, wxWindow* control, int gap) {
            const wxSize own = OwnSize(label), controlSize = OwnSize(control);
            // The taller of the two sets the height of the row, so that the next one clears both:
            // a label 16 high beside a box 24 high takes 24.
            const int height = std::max(own.y, controlSize.y);
            // The width stored here is only the label's. The next call doesn't use it, since left
            // edge and width are given afresh each time and only the bottom carries over.
            above = ToolForms::Below(above, gap, left, own.x, height);
            Place(label, {left, above.y, own.x, own.y});
            const int controlLeft = left + labels + 4;
            // With left 10, width 172 and a widest label of 90, the control starts at 104 and may
            // be at most 182 - 104 = 78 wide. The max gives width 0 when the labels leave no room;
            // a negative width would be wrong, and wxWidgets reads -1 as a request for the
            // default.
            Place(control, {controlLeft, above.y, std::max(0, std::min(controlSize.x, left + width - controlLeft)),
                            controlSize.y});
        };
        below(m_pPaintTranslucency, 8, true);
        below(m_pUseFixed, 8, false);
        below(m_pFixed, 4, true);
        below(m_pReset, 4, false);
        row(m_pDepthLabel, m_pDepth, 16);
        row(m_pStartLabel, m_pStartColor, 8);
        row(m_pEndLabel, m_pEndColor, 8);
        below(m_pRangeText, 8, true, width);
        below(m_pRangeStartLabel, 8, false);
        below(m_pRangeStart, 8, true);
        below(m_pRangeEndLabel, 8, false);
        below(m_pRangeEnd, 8, true);
        below(m_pGenerate, 8, false);
        below(m_pDensityLabel, 8, true, width);
        below(m_pDensity, 8, true);
        below(m_pClear, 8, false);
        // A horizontal rate of 0 turns sideways scrolling off; vertically the form moves in steps
        // of 8 pixels. The virtual height ends 8 below the last control, so it can only be set
        // once the last one is placed: a bottom at 700 gives 708.
        SetScrollRate(0, 8);
        SetVirtualSize(PaneWidth(), above.Bottom() + 8);

        // Load has to come before the controls are filled, as everything from here on is read from
        // m_Values.
        m_Values.Load(*m_pDoc);
        m_pStartColor->SetColor(m_Values.m_ColorStart);
        m_pEndColor->SetColor(m_Values.m_ColorEnd);
        // ChangeValue sends no text event itself; the flag makes the handler ignore any that
        // arrives during this write, so that filling the box doesn't count as an edit.
        m_bShowing = true;
        m_pDepth->ChangeValue(wxString::Format("%u", m_Values.m_nMaxDepth));
        m_bShowing = false;
        m_pPaintTranslucency->SetValue(m_Values.m_bPaintTranslucency != 0);
        m_pUseFixed->SetValue(m_Values.m_bUseFixed != 0);
        m_pFixed->SetValue(m_Values.m_nFixed);
        m_pDensity->SetValue(m_Values.m_nDensity);
        // These two come last: they turn the loaded state into enabled controls and trackbar
        // limits, which the plain values set above don't cover.
        ShowSwitches();
        ShowRange();
    }

  private:
    // The box is set as well as enabled, because m_Values may have changed its state while
    // handling a click on another control.
    void ShowSwitches()
    {
        m_pUseFixed->SetValue(m_Values.m_bUseFixed != 0);
        m_pUseFixed->Enable(m_Values.m_bUseFixedEnabled);
        m_pFixed->Enable(m_Values.m_bFixedEnabled);
    }
    // Shows the limits and positions that m_Values holds for the two trackbars, without deciding
    // either.
    void ShowRange()
    {
        // Limits go before positions, since a trackbar can't hold a position outside its limits: a
        // start of 30 wouldn't fit the 0 to 1 it was made with. The max calls keep each upper
        // limit from falling below its lower one, so a computed maximum of -1 gives the start 0 to
        // 0 and the end 1 to 1.
        m_pRangeStart->SetRange(0, std::max(m_Values.GetStartRangeMax(), 0));
        m_pRangeEnd->SetRange(1, std::max(m_Values.GetEndRangeMax(), 1));
        m_pRangeStart->SetValue(m_Values.m_nColorStart);
        m_pRangeEnd->SetValue(m_Values.m_nColorEnd);
    }

    // Members are initialised in this order, so the controls are created in it too, and the Tab
    // key follows creation order. It matches the order from top to bottom that InitialUpdate lays
    // out; keep the two in step when adding a control.
    wxCheckBox* m_pPaintTranslucency;
    wxCheckBox* m_pUseFixed;
    wxSlider* m_pFixed;
    wxButton* m_pReset;
    wxStaticText* m_pDepthLabel;
    wxTextCtrl* m_pDepth;
    wxStaticText* m_pStartLabel;
    CColorSwatch* m_pStartColor;
    wxStaticText* m_pEndLabel;
    CColorSwatch* m_pEndColor;
    wxStaticText* m_pRangeText;
    wxStaticText* m_pRangeStartLabel;
    wxSlider* m_pRangeStart;
    wxStaticText* m_pRangeEndLabel;
    wxSlider* m_pRangeEnd;
    wxButton* m_pGenerate;
    wxStaticText* m_pDensityLabel;
    wxSlider* m_pDensity;
    wxButton* m_pClear;
    CEditLakeViewValues m_Values;
    bool m_bShowing = false;
};

// This form has no brush palette, so it derives from CToolFormView directly and does its own
// layout in OnInitialUpdate.
class CCloudsView : public CToolFormView {
  public:
    using V = CCloudsViewValues;

    CCloudsView(wxWindow* parent, CWedDoc* doc)
        : CToolFormView(parent, doc),
          m_pDirection(new CRoundSliderCtrl(this, V::IDC_DIRECTION)),
          m_pMaxWindLabel(new wxStaticText(this, V::IDC_MAX_WIND_LABEL, "Max Wind Speed")),
          m_pMaxWind(new wxSlider(this, V::IDC_MAX_WIND, 1, 0, 100)),
          m_pInitialLabel(new wxStaticText(this, V::IDC_INITIAL_LABEL, "Initial Humidity")),
          m_pInitial(new wxSlider(this, V::IDC_INITIAL, 0, 0, 100)),
          m_pMinLabel(new wxStaticText(this, V::IDC_MIN_LABEL, "Min Humidity")),
          m_pMin(new wxSlider(this, V::IDC_MIN, 0, 0, 100)),
          m_pMaxLabel(new wxStaticText(this, V::IDC_MAX_LABEL, "Max Humidity")),
          m_pMax(new wxSlider(this, V::IDC_MAX, 100, 0, 100)),
          m_pRain(new wxStaticText(this, V::IDC_RAIN, "Rain starts at 80 humidity"))
    {
        m_pDirection->SetRange(0, 359);
        // The flag tells m_Values whether the dial or a trackbar moved; OnScroll reads all five
        // controls in either case.
        m_pDirection->Bind(EVT_ROUND_SLIDER, [this](wxCommandEvent&) { OnScroll(true); });
        for (wxSlider* slider : {m_pMaxWind, m_pInitial, m_pMin, m_pMax})
            slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { OnScroll(false); });
    }

    void OnInitialUpdate() override
    {
        if (!m_pDoc)
            return;
        // The client width serves only when the parent is no splitter; inside one, the width of
        // its left pane counts.
        int width = GetClientSize().x;
        if (const auto* splitter = dynamic_cast<const CFixedSplitterWnd*>(GetParent()))
            width = splitter->GetLeftWidth();
        // The dial takes half the pane less a margin and stands in its middle. In a pane 192 wide
        // it is (192 - 8) / 2 = 92 across and starts at 92 / 2 + 4 = 50, so its centre is at 96.
        // In a very narrow pane it stays at least 16.
        const int dial = std::max((width - 8) / 2, 16);
        m_pDirection->SetSize(dial / 2 + 4, 4, dial, dial);
        // A label at the left with its trackbar to its right, sharing its top;
        // gives the bottom of the row (a trackbar here is taller than its
        // label, so the next row goes below both).
        auto row = [&](wxStaticText* label, wxSlider* slider, int labelTop) {
            const wxSize own = label->GetBestSize();
            label->SetSize(4, labelTop, own.x, own.y);
            const int left = 4 + own.x + 4, height = slider->GetBestSize().y;
            // The trackbar reaches to 4 before the pane's right edge: in a pane 192 wide, a label
            // 80 wide puts it at 88 with a width of 100. Below 16 it doesn't shrink, even if it
            // then runs past the edge.
            slider->SetSize(left, labelTop, std::max(width - 4 - left, 16), height);
            return std::max(labelTop + own.y, labelTop + height);
        };
        // Each row starts from the bottom returned by the row before it, so the four calls must
        // stay in this order. The first goes below the dial, at 4 + 92 + 4 = 100 for a dial of 92.
        const auto maxWind = row(m_pMaxWindLabel, m_pMaxWind, 4 + dial + 4);
        const int initial = row(m_pInitialLabel, m_pInitial, maxWind + 12);
        const int min = row(m_pMinLabel, m_pMin, initial + 4);
        const int labelBottom = row(m_pMaxLabel, m_pMax, min + 4);
        const wxSize rain = m_pRain->GetBestSize();
        m_pRain->SetSize(12, labelBottom + 8, rain.x, rain.y);

        // The dial goes to 0 when it is sized: its position comes after the layout.
        m_Values.Load(*m_pDoc);
        ShowValues();
    }

  private:
    // Takes all five positions, lets m_Values apply them to the document and then shows its
    // numbers again, so a value it has adjusted moves the control as well.
    void OnScroll(bool directionMoved)
    {
        if (!m_pDoc)
            return;
        m_Values.m_nDirection = m_pDirection->GetPos();
        m_Values.m_nMaxWind = m_pMaxWind->GetValue();
        m_Values.m_nInitial = m_pInitial->GetValue();
        m_Values.m_nMin = m_pMin->GetValue();
        m_Values.m_nMax = m_pMax->GetValue();
        m_Values.OnScroll(*m_pDoc, this, directionMoved);
        ShowValues();
    }
    // Setting a wxSlider from code sends no slider event, so showing the trackbars' values doesn't
    // lead back into OnScroll.
    void ShowValues()
    {
        m_pDirection->SetPos(m_Values.m_nDirection);
        m_pMaxWind->SetValue(m_Values.m_nMaxWind);
        m_pInitial->SetValue(m_Values.m_nInitial);
        m_pMin->SetValue(m_Values.m_nMin);
        m_pMax->SetValue(m_Values.m_nMax);
    }

    CRoundSliderCtrl* m_pDirection;
    wxStaticText* m_pMaxWindLabel;
    wxSlider* m_pMaxWind;
    wxStaticText* m_pInitialLabel;
    wxSlider* m_pInitial;
    wxStaticText* m_pMinLabel;
    wxSlider* m_pMin;
    wxStaticText* m_pMaxLabel;
    wxSlider* m_pMax;
    wxStaticText* m_pRain;
    CCloudsViewValues m_Values;
};

ZOLMARK_REGISTER_FORM(CEditLakeView)
ZOLMARK_REGISTER_FORM(CCloudsView)
