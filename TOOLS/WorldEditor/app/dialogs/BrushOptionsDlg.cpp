/*
 * Edits one brush in a modal dialog whose controls only mirror a single CBrushOptionsDlgValues. A
 * slider move, typed text or a click on the falloff curve goes into the values first, and the
 * controls and pictures are then updated from them, so a limit or constraint applied there shows
 * up on screen. Run loads the values and sets which controls are enabled before the dialog
 * appears. The brush name is the exception: it is read from its field only when OK is pressed.
 */
#include "BrushOptionsDlg.h"
#include "BrushOptionsDlgValues.h"

#include "BrushPaletteCtrl.h"
#include "WedAppSupport.h"
#include "WedDoc.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

using V = CBrushOptionsDlgValues;

// Packs a colour as 0xRRGGBB, red in the high byte: (212, 208, 200) becomes 0xD4D0C8. wxColour's
// own GetRGB puts red in the low byte, so the two can't be swapped.
uint32_t Rgb(const wxColour& colour)
{
    return (uint32_t(colour.Red()) << 16) | (uint32_t(colour.Green()) << 8) | uint32_t(colour.Blue());
}

wxString Number(long value)
{
    return wxString::Format("%ld", value);
}

} // namespace

// --- falloff curve ---

CFalloffCurveCtrl::CFalloffCurveCtrl(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxControl(parent, id, wxDefaultPosition, size, wxBORDER_NONE)
{
    // wxAutoBufferedPaintDC in OnPaint needs this style. It also stops the system from erasing the
    // background first, which would flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CFalloffCurveCtrl::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CFalloffCurveCtrl::OnMouse, this);
    Bind(wxEVT_MOTION, &CFalloffCurveCtrl::OnMouse, this);
}

// Keeps the pointer without copying or owning the values, so they must stay valid as long as the
// control can paint or take clicks. With a null pointer the control draws just its background and
// frame and ignores the mouse.
void CFalloffCurveCtrl::SetValues(CBrushOptionsDlgValues* values, std::function<void()> changed)
{
    m_pValues = values;
    m_Changed = std::move(changed);
    Refresh();
}

void CFalloffCurveCtrl::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    const wxSize size = GetClientSize();
    if (m_pValues) {
        // The weight profile of a brush of softness 1, centre left, rim right.
        dc.SetPen(*wxBLACK_PEN);
        // A point may lie one row below the client area, so y is held to the last row: in a
        // control 110 pixels high, y = 110 is drawn at 109.
        for (const WedCurvePoint& point : Wed_FalloffCurvePoints(m_pValues->m_Brush.m_fFalloff, size.x, size.y))
            dc.DrawPoint(point.x, std::min(point.y, size.y - 1));
    }
    // The frame comes last so the curve can't overdraw it, and its brush is transparent so that it
    // doesn't fill over the curve.
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(wxRect(size));
}

void CFalloffCurveCtrl::OnMouse(wxMouseEvent& event)
{
    // Motion events also arrive with no button held, and Dragging() is true for any button, hence
    // the extra test for the left one.
    if (m_pValues && (event.LeftDown() || (event.Dragging() && event.LeftIsDown()))) {
        // Only the horizontal position is passed on, with the client width as its scale; how high
        // in the control the click lands makes no difference.
        m_pValues->SetFalloffAt(event.GetX(), GetClientSize().x);
        Refresh();
        if (m_Changed)
            m_Changed();
    }
    event.Skip();
}

// --- the dialog ---

CBrushOptionsDlg::CBrushOptionsDlg(wxWindow* parent)
    : wxDialog(parent, int(V::IDD), "Brush Options", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    const int gap = FromDIP(6);
    const wxSize edit = FromDIP(wxSize(44, -1));
    auto* grid = new wxFlexGridSizer(3, wxSize(gap, gap));
    grid->AddGrowableCol(1);
    // Fills one grid line with a caption, a slider and an edit field. The slider starts at `low`
    // just as a placeholder, since ShowValues sets the real position. `labelOut` may be null for
    // captions that Run never has to disable, as with width and height.
    auto row = [&](const char* label, int sliderId, int editId, int low, int high, wxStaticText** labelOut,
                   wxSlider** slider, wxTextCtrl** text) {
        auto* caption = new wxStaticText(this, wxID_ANY, label);
        *slider = new wxSlider(this, sliderId, low, low, high, wxDefaultPosition, FromDIP(wxSize(150, -1)));
        *text = new wxTextCtrl(this, editId, wxEmptyString, wxDefaultPosition, edit);
        grid->Add(caption, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(*slider, 1, wxEXPAND);
        grid->Add(*text, 0);
        if (labelOut)
            *labelOut = caption;
    };
    row("Brush &Width", V::IDC_WIDTH, V::IDC_WIDTH_EDIT, V::kMinSize, V::kMaxSize, nullptr, &m_pWidth, &m_pWidthEdit);
    row("Brush &Height", V::IDC_HEIGHT, V::IDC_HEIGHT_EDIT, V::kMinSize, V::kMaxSize, nullptr, &m_pHeight,
        &m_pHeightEdit);
    // The empty cells on both sides put the check box in the middle column, under the sliders.
    grid->AddSpacer(0);
    m_pConstrain = new wxCheckBox(this, V::IDC_CONSTRAIN, "&Constrain Proportions");
    grid->Add(m_pConstrain, 0);
    grid->AddSpacer(0);
    row("&Softness", V::IDC_SOFTNESS, V::IDC_SOFTNESS_EDIT, 0, 100, &m_pSoftnessLabel, &m_pSoftness,
        &m_pSoftnessEdit);
    row("Opacity, Speed, Strength", V::IDC_STRENGTH, V::IDC_STRENGTH_EDIT, V::kMinStrength, V::kMaxStrength,
        &m_pStrengthLabel, &m_pStrength, &m_pStrengthEdit);

    // The curve, the preview and the smoothing rate side by side.
    const wxSize square = FromDIP(wxSize(110, 110));
    auto* pictures = new wxBoxSizer(wxHORIZONTAL);
    auto* curveBox = new wxStaticBoxSizer(wxVERTICAL, this, "Softness Falloff");
    m_pCurve = new CFalloffCurveCtrl(curveBox->GetStaticBox(), V::IDC_FALLOFF, square);
    curveBox->Add(m_pCurve, 0, wxALL, FromDIP(4));
    pictures->Add(curveBox, 0, wxRIGHT, gap);
    auto* previewBox = new wxStaticBoxSizer(wxVERTICAL, this, "Brush Preview");
    m_pPreview = new wxWindow(previewBox->GetStaticBox(), V::IDC_PREVIEW, wxDefaultPosition, square);
    // Needed by the wxAutoBufferedPaintDC in OnPaintPreview, as for the curve.
    m_pPreview->SetBackgroundStyle(wxBG_STYLE_PAINT);
    previewBox->Add(m_pPreview, 0, wxALL, FromDIP(4));
    pictures->Add(previewBox, 0, wxRIGHT, gap);
    auto* smoothingBox = new wxStaticBoxSizer(wxVERTICAL, this, "Smoothing Rate");
    m_pSmoothingBox = smoothingBox->GetStaticBox();
    m_pFaster = new wxStaticText(m_pSmoothingBox, wxID_ANY, "Faster");
    m_pSmoothing = new wxSlider(m_pSmoothingBox, V::IDC_SMOOTHING, V::kMinSmoothing, V::kMinSmoothing,
                                V::kMaxSmoothing, wxDefaultPosition, FromDIP(wxSize(-1, 84)), wxSL_VERTICAL);
    m_pSlower = new wxStaticText(m_pSmoothingBox, wxID_ANY, "Slower");
    smoothingBox->Add(m_pFaster, 0, wxALIGN_CENTER_HORIZONTAL);
    smoothingBox->Add(m_pSmoothing, 1, wxALIGN_CENTER_HORIZONTAL);
    smoothingBox->Add(m_pSlower, 0, wxALIGN_CENTER_HORIZONTAL);
    pictures->Add(smoothingBox, 1, wxEXPAND);

    auto* name = new wxBoxSizer(wxHORIZONTAL);
    name->Add(new wxStaticText(this, wxID_ANY, "Brush Name:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    m_pName = new wxTextCtrl(this, V::IDC_NAME);
    m_pName->SetMaxLength(V::kMaxNameLength);
    name->Add(m_pName, 1);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxEXPAND | wxALL, 2 * gap);
    top->Add(pictures, 0, wxEXPAND | wxLEFT | wxRIGHT, 2 * gap);
    top->Add(name, 0, wxEXPAND | wxALL, 2 * gap);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 2 * gap);
    SetSizerAndFit(top);

    // Every move of a trackbar counts, the keyboard's too.
    Bind(wxEVT_SLIDER, &CBrushOptionsDlg::OnSlider, this);
    // Bound to the four fields one by one rather than on the dialog, because text events travel up
    // to the parent and those of the name field would arrive in OnText too.
    for (wxTextCtrl* text : {m_pWidthEdit, m_pHeightEdit, m_pSoftnessEdit, m_pStrengthEdit})
        text->Bind(wxEVT_TEXT, &CBrushOptionsDlg::OnText, this);
    m_pConstrain->Bind(wxEVT_CHECKBOX, &CBrushOptionsDlg::OnConstrain, this);
    Bind(wxEVT_BUTTON, &CBrushOptionsDlg::OnOK, this, wxID_OK);
    m_pPreview->Bind(wxEVT_PAINT, &CBrushOptionsDlg::OnPaintPreview, this);
    // A falloff edit in the curve has to repaint the preview as well, which Changed does.
    m_pCurve->SetValues(&m_Values, [this] { Changed(); });
}

// Start reloads the values on each call, so one dialog object can be run repeatedly. GetBrush
// returns the working copy whatever the outcome, so after a false result it may hold edits the
// user cancelled.
bool CBrushOptionsDlg::Run(const CTerrainBrush& brush, const CWedDoc* doc)
{
    m_Values.Start(brush, doc);
    const bool smoothing = m_Values.IsSmoothingEnabled();
    const bool factors = m_Values.AreFactorsEnabled();
    for (wxWindow* window : {static_cast<wxWindow*>(m_pSmoothing), static_cast<wxWindow*>(m_pFaster),
                             static_cast<wxWindow*>(m_pSlower), m_pSmoothingBox})
        window->Enable(smoothing);
    for (wxWindow* window : {static_cast<wxWindow*>(m_pSoftness), static_cast<wxWindow*>(m_pSoftnessEdit),
                             static_cast<wxWindow*>(m_pSoftnessLabel), static_cast<wxWindow*>(m_pStrength),
                             static_cast<wxWindow*>(m_pStrengthEdit), static_cast<wxWindow*>(m_pStrengthLabel)})
        window->Enable(factors);
    ShowValues();
    // The name is set here and not in ShowValues, which also runs after slider moves and would
    // replace a half-typed name with the stored one.
    m_pName->ChangeValue(Zolmark_Text(m_Values.m_Brush.m_strName));
    CentreOnParent();
    return ShowModal() == wxID_OK;
}

// Writes the values back to the controls, apart from the name. None of these calls may raise an
// event that leads back into the handlers: SetValue on a slider or check box sends none, and for
// the text fields ChangeValue is used because their SetValue would send wxEVT_TEXT.
void CBrushOptionsDlg::ShowValues()
{
    const CTerrainBrush& brush = m_Values.m_Brush;
    m_pConstrain->SetValue(brush.m_bConstrain != 0);
    m_pWidth->SetValue(int(brush.m_nWidth));
    m_pHeight->SetValue(int(brush.m_nHeight));
    m_pSoftness->SetValue(m_Values.SoftnessPosition());
    m_pStrength->SetValue(m_Values.StrengthPosition());
    m_pSmoothing->SetValue(brush.m_nSmoothingRate);
    m_pWidthEdit->ChangeValue(Number(long(brush.m_nWidth)));
    m_pHeightEdit->ChangeValue(Number(long(brush.m_nHeight)));
    m_pSoftnessEdit->ChangeValue(Number(m_Values.SoftnessPosition()));
    m_pStrengthEdit->ChangeValue(Number(m_Values.StrengthPosition()));
    Changed();
}

// Both pictures repaint their whole area, so erasing the background first is turned off.
void CBrushOptionsDlg::Changed()
{
    m_pPreview->Refresh(false);
    m_pCurve->Refresh(false);
}

// Takes the events of all five sliders. The position goes through a setter and ShowValues reads
// the result back, so while proportions are constrained, moving the width slider also moves the
// height slider and its field.
void CBrushOptionsDlg::OnSlider(wxCommandEvent& event)
{
    const int position = event.GetInt();
    switch (event.GetId()) {
    case V::IDC_WIDTH:
        m_Values.SetWidth(uint32_t(position));
        break;
    case V::IDC_HEIGHT:
        m_Values.SetHeight(uint32_t(position));
        break;
    case V::IDC_SOFTNESS:
        m_Values.SetSoftnessPosition(position);
        break;
    case V::IDC_STRENGTH:
        m_Values.SetStrengthPosition(position);
        break;
    case V::IDC_SMOOTHING:
        m_Values.SetSmoothingRate(position);
        // No edit field mirrors the smoothing rate and the slider already shows it, so there is
        // nothing to write back.
        return;
    default:
        event.Skip();
        return;
    }
    ShowValues();
}

// Avoids ShowValues, which would rewrite the field being typed in. Just the matching slider and,
// for a size, the other dimension are updated.
void CBrushOptionsDlg::OnText(wxCommandEvent& event)
{
    const wxCharBuffer text = event.GetString().utf8_str();
    // A reference, not a copy: the reads after SetWidth or SetHeight must see the new sizes,
    // including a dimension that the constraint changed along with the typed one.
    const CTerrainBrush& brush = m_Values.m_Brush;
    // Leaves a field alone when it already shows the value, so the caret isn't disturbed.
    // ChangeValue sends no text event, so a correction doesn't call OnText again.
    auto correct = [](wxTextCtrl* edit, long value) {
        if (edit->GetValue() != Number(value))
            edit->ChangeValue(Number(value));
    };
    switch (event.GetId()) {
    case V::IDC_WIDTH_EDIT:
    case V::IDC_HEIGHT_EDIT: {
        const bool width = event.GetId() == V::IDC_WIDTH_EDIT;
        const uint32_t size = BrushOptions::SizeFromText(text.data());
        wxTextCtrl* edit = width ? m_pWidthEdit : m_pHeightEdit;
        // Only a value the brush can't take rewrites what is being typed.
        if (size == 1 || size == CBrushOptionsDlgValues::kMaxSize)
            correct(edit, long(size));
        if (width)
            m_Values.SetWidth(size);
        else
            m_Values.SetHeight(size);
        m_pWidth->SetValue(int(brush.m_nWidth));
        m_pHeight->SetValue(int(brush.m_nHeight));
        // While constrained, typing 12 as the width puts 12 in the height field too.
        // Unconstrained, the other size is unchanged and `correct` has nothing to write.
        correct(width ? m_pHeightEdit : m_pWidthEdit, long(width ? brush.m_nHeight : brush.m_nWidth));
        break;
    }
    case V::IDC_SOFTNESS_EDIT:
    case V::IDC_STRENGTH_EDIT: {
        const bool softness = event.GetId() == V::IDC_SOFTNESS_EDIT;
        const float factor = BrushOptions::FactorFromText(text.data());
        // The typed text is read as a factor and converted to a slider position. Just the end
        // positions 0 and 100 rewrite the field; at 35, say, the text stays as typed.
        const int32_t position = BrushOptions::FactorToPosition(factor);
        if (position == 0 || position == 100)
            correct(softness ? m_pSoftnessEdit : m_pStrengthEdit, position);
        if (softness) {
            m_Values.SetSoftnessPosition(position);
            m_pSoftness->SetValue(position);
        } else {
            m_Values.SetStrengthPosition(position);
            m_pStrength->SetValue(position);
        }
        break;
    }
    default:
        event.Skip();
        return;
    }
    Changed();
}

void CBrushOptionsDlg::OnConstrain(wxCommandEvent&)
{
    m_Values.SetConstrain(m_pConstrain->GetValue());
    Changed();
}

// Stores the name as CP1252 bytes; if the conversion yields no buffer, the name becomes empty.
void CBrushOptionsDlg::OnOK(wxCommandEvent& event)
{
    const wxCharBuffer name = m_pName->GetValue().mb_str(wxCSConv(wxFONTENCODING_CP1252));
    m_Values.m_Brush.m_strName = Q_String(name.data() ? name.data() : "");
    // Lets wxDialog's own OK handling run, which ends the modal loop with wxID_OK, the result Run
    // tests for.
    event.Skip();
}

void CBrushOptionsDlg::OnPaintPreview(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(m_pPreview);
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    dc.SetBackground(wxBrush(face));
    dc.Clear();
    const wxRect rect(m_pPreview->GetClientSize());
    Zolmark_DrawBrushPreview(dc, m_Values.m_Brush, rect, 0x000000, Rgb(face), *wxBLACK);
    // Drawn after the brush so the preview can't cover the frame.
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(rect);
}
