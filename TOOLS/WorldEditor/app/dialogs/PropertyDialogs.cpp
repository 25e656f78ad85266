/*
 * Builds the modal property windows for things placed on the map, plus the preview window of the
 * sound list. CPropertyDialog supplies the two-column grid, the labelled fields and the error
 * handling that the editing windows share. Each editing window follows one path: the constructor
 * creates the controls, TransferDataToWindow fills them from m_Values when wxWidgets initialises
 * the dialog, and OnOK checks the texts, writes the controls back and ends the modal loop.
 * CWxPropertyDialogs runs these windows through RunModal and reports whether OK closed them.
 * Control ids come from the values classes, so an error or an enabling rule can name a control by
 * id.
 */
#include "PropertyDialogs.h"

#include "CColorSwatch.h"
#include "CNumericEdit.h"
#include "CVectorTrackball.h"
#include "WedAppSupport.h"
#include "WedDoc.h"

#include "CSoundFX.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>

// --- the shared part ---

CPropertyDialog::CPropertyDialog(wxWindow* parent, int idd, const wxString& title, CWedDoc* doc)
    : wxDialog(parent, idd, title), m_pDoc(doc)
{
}

// Only the second column grows, so labels keep their width and fields take the spare room. The Add
// functions must put exactly two items into the grid per row, or later rows shift by a column.
wxFlexGridSizer* CPropertyDialog::NewGrid()
{
    auto* grid = new wxFlexGridSizer(2, FromDIP(4), FromDIP(8));
    grid->AddGrowableCol(1, 1);
    return grid;
}

// Remembers the label under the field's id in m_Labels, so that EnableControl and ShowControl can
// treat label and field as a pair.
wxTextCtrl* CPropertyDialog::AddText(wxFlexGridSizer* grid, int id, const wxString& label, bool readOnly)
{
    auto* text = new wxStaticText(this, wxID_ANY, label);
    m_Labels[id] = text;
    grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
    auto* field = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(200, -1)),
                                 readOnly ? wxTE_READONLY : 0);
    grid->Add(field, 1, wxEXPAND);
    return field;
}

CNumericEdit* CPropertyDialog::AddNumber(wxFlexGridSizer* grid, int id, const wxString& label)
{
    auto* text = new wxStaticText(this, wxID_ANY, label);
    m_Labels[id] = text;
    grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
    auto* field = new CNumericEdit(this, id, FromDIP(wxSize(80, -1)));
    grid->Add(field, 0);
    return field;
}

// Puts three edits into one grid cell and returns them through out in the order of ids. The label
// is not entered in m_Labels, so EnableControl greys the edits of a triple but not their caption.
void CPropertyDialog::AddTriple(wxFlexGridSizer* grid, const int ids[3], const wxString& label, CNumericEdit* out[3])
{
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    for (int i = 0; i < 3; ++i) {
        out[i] = new CNumericEdit(this, ids[i], FromDIP(wxSize(84, -1)));
        // Only the second and third edits get a left margin, which keeps the first in line with
        // the fields above and below.
        row->Add(out[i], 1, i ? wxLEFT : 0, FromDIP(4));
    }
    grid->Add(row, 1, wxEXPAND);
}

wxCheckBox* CPropertyDialog::AddCheck(wxFlexGridSizer* grid, int id, const wxString& label)
{
    // The empty item takes the label column, because the check box carries its own text and
    // belongs in the second one.
    grid->AddSpacer(0);
    auto* box = new wxCheckBox(this, id, label);
    grid->Add(box, 0);
    return box;
}

wxSlider* CPropertyDialog::AddSlider(wxFlexGridSizer* grid, int id, const wxString& label, int min, int max)
{
    auto* text = new wxStaticText(this, wxID_ANY, label);
    m_Labels[id] = text;
    grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
    // The slider starts at its minimum; the real value comes later from TransferDataToWindow.
    auto* slider = new wxSlider(this, id, min, min, max, wxDefaultPosition, FromDIP(wxSize(200, -1)),
                                wxSL_HORIZONTAL | wxSL_VALUE_LABEL);
    grid->Add(slider, 1, wxEXPAND);
    return slider;
}

wxChoice* CPropertyDialog::AddChoice(wxFlexGridSizer* grid, int id, const wxString& label)
{
    auto* text = new wxStaticText(this, wxID_ANY, label);
    m_Labels[id] = text;
    grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
    auto* choice = new wxChoice(this, id);
    grid->Add(choice, 1, wxEXPAND);
    return choice;
}

// Call this last in a constructor: it measures the window from the controls present in body, and
// creating the buttons after the fields also puts them last in the tab order. Without a Cancel
// button wxWidgets lets Escape act as OK, so in those windows Escape goes through OnOK and its
// checks as well.
void CPropertyDialog::Finish(wxSizer* body, bool withCancel)
{
    const int border = FromDIP(10);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(body, 1, wxEXPAND | wxALL, border);
    top->Add(CreateStdDialogButtonSizer(withCancel ? wxOK | wxCANCEL : wxOK), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM,
             border);
    SetSizerAndFit(top);
    CentreOnParent();
}

// Shows the message if there is a document to show it through, then moves the focus to the field
// at fault. The focus moves after the message has been shown, so the user can correct the entry
// straight away.
void CPropertyDialog::Refuse(const WedFieldError& error)
{
    if (m_pDoc)
        m_pDoc->ShowMessageText(error.text, WedButtons::kOK, WedIcon::kWarning, error.stringId);
    if (wxWindow* field = FindWindow(int(error.control)))
        field->SetFocus();
}

// Turns an optional error into a yes or no for the OnOK conditions: an empty optional gives true,
// an error is reported through Refuse and gives false. Chained with ||, the first failure stops
// the rest, so the user sees one message at a time.
bool CPropertyDialog::Check(const std::optional<WedFieldError>& error)
{
    if (error)
        Refuse(*error);
    return !error;
}

// An id with no window or no remembered label is passed over quietly. FindWindow searches nested
// children too, which is how the trackball inside its static box is reached.
void CPropertyDialog::EnableControl(int id, bool enable)
{
    if (wxWindow* window = FindWindow(id))
        window->Enable(enable);
    if (auto label = m_Labels.find(id); label != m_Labels.end())
        label->second->Enable(enable);
}

// Changes visibility only; the caller has to lay the window out again afterwards.
void CPropertyDialog::ShowControl(int id, bool show)
{
    if (wxWindow* window = FindWindow(id))
        window->Show(show);
    if (auto label = m_Labels.find(id); label != m_Labels.end())
        label->second->Show(show);
}

Q_String CPropertyDialog::TextOf(const wxTextCtrl* field)
{
    // The wide pointer comes from a temporary wxString and is valid only until this statement
    // ends.
    return Q_String(field->GetValue().wc_str());
}

void CPropertyDialog::SetText(wxTextCtrl* field, const Q_String& text)
{
    // ChangeValue, unlike SetValue, sends no wxEVT_TEXT, so filling a field does not set off the
    // handlers bound to it.
    field->ChangeValue(Zolmark_Text(text));
}

void CPropertyDialog::SetTriple(CNumericEdit* const fields[3], const Q_Vec3& v)
{
    fields[0]->SetValue(double(v.x));
    fields[1]->SetValue(double(v.y));
    fields[2]->SetValue(double(v.z));
}

// The counterpart of SetTriple, narrowing the edits' numbers to float in the order x, y, z.
Q_Vec3 CPropertyDialog::TripleOf(CNumericEdit* const fields[3])
{
    return Q_Vec3(float(fields[0]->GetNumber()), float(fields[1]->GetNumber()), float(fields[2]->GetNumber()));
}

// --- Unit \ Building Properties ---

CUnitBuildingPropertiesDlg::CUnitBuildingPropertiesDlg(wxWindow* parent, CWedDoc* doc, CUnitBuildingValues& values)
    : CPropertyDialog(parent, CUnitBuildingValues::IDD, "Unit \\ Building Properties", doc), m_Values(values)
{
    using V = CUnitBuildingValues;
    wxFlexGridSizer* grid = NewGrid();
    m_pName = AddText(grid, V::IDC_SCRIPT_NAME, "Script Name");
    m_pPlayer = AddChoice(grid, V::IDC_PLAYER, "&Player:");
    // The labels count from 1 but the items from 0: "Player 3" is item 2, and 2 is what OnOK
    // stores in m_nPlayer.
    for (int i = 1; i <= V::kPlayers; ++i)
        m_pPlayer->Append(wxString::Format("Player %d", i));
    const int position[3] = {V::IDC_X, V::IDC_Y, V::IDC_Z};
    AddTriple(grid, position, "Position", m_pPosition);
    m_pHeight = AddNumber(grid, V::IDC_HEIGHT, "Height Above Ground");
    m_pOnGround = AddCheck(grid, V::IDC_ON_GROUND, "Always on Ground");
    m_pHealth = AddSlider(grid, V::IDC_HEALTH, "Health", 0, 100);
    m_pFire = AddSlider(grid, V::IDC_FIRE, "Fire Value", 0, 100);
    m_pObjectName = AddText(grid, V::IDC_OBJECT_NAME, "Object Name", true);
    m_pTypeName = AddText(grid, V::IDC_TYPE_NAME, "Type Name", true);
    m_pTypeId = AddText(grid, V::IDC_TYPE_ID, "Type ID", true);
    Finish(grid, true);
    // Follows the box directly and leaves m_Values alone; the flag is stored when OK is accepted.
    m_pOnGround->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_pHeight->Enable(!m_pOnGround->GetValue()); });
    Bind(wxEVT_BUTTON, &CUnitBuildingPropertiesDlg::OnOK, this, wxID_OK);
}

// Called by wxWidgets while the dialog is being initialised, after the constructor has made the
// controls.
bool CUnitBuildingPropertiesDlg::TransferDataToWindow()
{
    SetText(m_pName, m_Values.m_Name.m_strName);
    m_pPlayer->SetSelection(CUnitBuildingValues::PlayerItem(m_Values.m_nPlayer));
    SetTriple(m_pPosition, m_Values.m_vPosition);
    m_pHeight->SetValue(double(m_Values.m_fHeightAboveGround));
    m_pOnGround->SetValue(m_Values.m_bAlwaysOnGround != 0);
    // Setting a check box from code sends no event, so the handler bound in the constructor does
    // not run and the height field has to be enabled or greyed here.
    m_pHeight->Enable(m_Values.IsHeightEnabled());
    // The sliders run from 0 to 100, so stored values are brought into that range before they are
    // shown.
    m_pHealth->SetValue(CUnitBuildingValues::ClampPercent(m_Values.m_nHealth));
    m_pFire->SetValue(CUnitBuildingValues::ClampPercent(m_Values.m_nFireValue));
    SetText(m_pObjectName, m_Values.m_strObjectName);
    SetText(m_pTypeName, m_Values.m_strTypeName);
    SetText(m_pTypeId, m_Values.m_strTypeId);
    return true;
}

// Bound to wxID_OK and does not skip the event, so wxDialog's own OK handling does not run and the
// window closes only through the EndModal at the end.
void CUnitBuildingPropertiesDlg::OnOK(wxCommandEvent&)
{
    m_Values.m_Name.m_strName = TextOf(m_pName);
    // The name is put into the values first because the checks work on the values, not on the
    // field. Accept comes after CheckTexts has passed; if it returns false the window stays open,
    // with no message from here and the other fields still unwritten.
    if (!Check(m_Values.CheckTexts()) || !m_Values.m_Name.Accept())
        return;
    // With nothing selected the stored player is kept, so wxNOT_FOUND (-1) is not taken for a
    // player number.
    if (m_pPlayer->GetSelection() != wxNOT_FOUND)
        m_Values.m_nPlayer = m_pPlayer->GetSelection();
    m_Values.m_vPosition = TripleOf(m_pPosition);
    m_Values.m_fHeightAboveGround = float(m_pHeight->GetNumber());
    m_Values.m_bAlwaysOnGround = m_pOnGround->GetValue() ? 1 : 0;
    m_Values.m_nHealth = m_pHealth->GetValue();
    m_Values.m_nFireValue = m_pFire->GetValue();
    EndModal(wxID_OK);
}

// --- Object \ Static Object Properties ---

CObjectPropertiesDlg::CObjectPropertiesDlg(wxWindow* parent, CWedDoc* doc, CObjectPropertyValues& values)
    : CPropertyDialog(parent, CObjectPropertyValues::IDD, "Object \\ Static Object Properties", doc), m_Values(values)
{
    using V = CObjectPropertyValues;
    wxFlexGridSizer* grid = NewGrid();
    m_pName = AddText(grid, V::IDC_SCRIPT_NAME, "Script Name");
    const int position[3] = {V::IDC_X, V::IDC_Y, V::IDC_Z};
    AddTriple(grid, position, "Position", m_pPosition);
    const int scale[3] = {V::IDC_SCALE_X, V::IDC_SCALE_Y, V::IDC_SCALE_Z};
    AddTriple(grid, scale, "Scale", m_pScale);
    m_pHeight = AddNumber(grid, V::IDC_HEIGHT, "Height Above Ground");
    m_pOnGround = AddCheck(grid, V::IDC_ON_GROUND, "Always on Ground");
    m_pAlert = AddChoice(grid, V::IDC_ALERT, "Alert Type");
    m_pObjectName = AddText(grid, V::IDC_OBJECT_NAME, "Object Name", true);
    m_pTypeName = AddText(grid, V::IDC_TYPE_NAME, "Type Name", true);
    m_pTypeId = AddText(grid, V::IDC_TYPE_ID, "Type ID", true);
    Finish(grid, true);
    m_pOnGround->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_pHeight->Enable(!m_pOnGround->GetValue()); });
    Bind(wxEVT_BUTTON, &CObjectPropertiesDlg::OnOK, this, wxID_OK);
}

// The alert list is rebuilt here and not in the constructor, because its names come from the
// values. Clearing it first means a second call does not add the names twice.
bool CObjectPropertiesDlg::TransferDataToWindow()
{
    using V = CObjectPropertyValues;
    SetText(m_pName, m_Values.m_Name.m_strName);
    SetTriple(m_pPosition, m_Values.m_vPosition);
    SetTriple(m_pScale, m_Values.m_vScale);
    m_pHeight->SetValue(double(m_Values.m_fHeightAboveGround));
    m_pOnGround->SetValue(m_Values.m_bAlwaysOnGround != 0);
    m_pHeight->Enable(m_Values.IsHeightEnabled());
    m_pAlert->Clear();
    for (const Q_String& name : m_Values.AlertNames())
        m_pAlert->Append(Zolmark_Text(name));
    // An index outside the list leaves nothing selected. The test for a negative number has to
    // come first, since the cast would turn -1 into a very large unsigned value.
    if (m_Values.m_nAlertType >= 0 && unsigned(m_Values.m_nAlertType) < m_pAlert->GetCount())
        m_pAlert->SetSelection(m_Values.m_nAlertType);
    EnableControl(V::IDC_ALERT, m_Values.IsAlertEnabled());
    // When Y and Z scale do not apply their edits are blanked as well as greyed, so the numbers
    // SetTriple has just put there are not shown. This must therefore come after SetTriple.
    if (!m_Values.AreScaleYZEnabled()) {
        m_pScale[1]->ChangeValue(wxEmptyString);
        m_pScale[2]->ChangeValue(wxEmptyString);
    }
    m_pScale[1]->Enable(m_Values.AreScaleYZEnabled());
    m_pScale[2]->Enable(m_Values.AreScaleYZEnabled());
    SetText(m_pObjectName, m_Values.m_strObjectName);
    SetText(m_pTypeName, m_Values.m_strTypeName);
    SetText(m_pTypeId, m_Values.m_strTypeId);
    return true;
}

// Follows the same order as the unit window: name, checks, then the remaining fields, so a refused
// text leaves position, scale and height in the values untouched.
void CObjectPropertiesDlg::OnOK(wxCommandEvent&)
{
    m_Values.m_Name.m_strName = TextOf(m_pName);
    if (!Check(m_Values.CheckTexts()) || !m_Values.m_Name.Accept())
        return;
    m_Values.m_vPosition = TripleOf(m_pPosition);
    const Q_Vec3 scale = TripleOf(m_pScale);
    // The scale is not stored straight from the edits, because Y and Z may be blank;
    // ScaleFromEdits works out the vector from the three numbers.
    m_Values.m_vScale = m_Values.ScaleFromEdits(scale.x, scale.y, scale.z);
    m_Values.m_fHeightAboveGround = float(m_pHeight->GetNumber());
    m_Values.m_bAlwaysOnGround = m_pOnGround->GetValue() ? 1 : 0;
    // For an object without a usable alert the list says nothing, so its stored alert type is
    // kept.
    if (m_Values.IsAlertEnabled())
        m_Values.m_nAlertType = m_pAlert->GetSelection();
    EndModal(wxID_OK);
}

// --- Effect Properties ---

CEffectPropertiesDlg::CEffectPropertiesDlg(wxWindow* parent, CWedDoc* doc, CEffectPropertyValues& values)
    : CPropertyDialog(parent, CEffectPropertyValues::IDD, "Effect Properties", doc), m_Values(values)
{
    using V = CEffectPropertyValues;
    // The read-only fields at the end are for information; OnOK does not read them back.
    wxFlexGridSizer* grid = NewGrid();
    m_pName = AddText(grid, V::IDC_SCRIPT_NAME, "Script Name");
    const int position[3] = {V::IDC_X, V::IDC_Y, V::IDC_Z};
    AddTriple(grid, position, "Position", m_pPosition);
    m_pScale = AddNumber(grid, V::IDC_SCALE, "Scale");
    m_pHeight = AddNumber(grid, V::IDC_HEIGHT, "Height Above Ground");
    m_pOnGround = AddCheck(grid, V::IDC_ON_GROUND, "Always on Ground");
    m_pEffectName = AddText(grid, V::IDC_EFFECT_NAME, "Effect Name", true);
    m_pTypeName = AddText(grid, V::IDC_TYPE_NAME, "Type Name", true);
    m_pTypeId = AddText(grid, V::IDC_TYPE_ID, "Type ID", true);
    Finish(grid, true);
    m_pOnGround->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_pHeight->Enable(!m_pOnGround->GetValue()); });
    Bind(wxEVT_BUTTON, &CEffectPropertiesDlg::OnOK, this, wxID_OK);
}

bool CEffectPropertiesDlg::TransferDataToWindow()
{
    SetText(m_pName, m_Values.m_Name.m_strName);
    SetTriple(m_pPosition, m_Values.m_vPosition);
    // An effect has a single scale number, so it uses one edit where the object window uses a
    // triple.
    m_pScale->SetValue(double(m_Values.m_fScale));
    m_pHeight->SetValue(double(m_Values.m_fHeightAboveGround));
    m_pOnGround->SetValue(m_Values.m_bAlwaysOnGround != 0);
    m_pHeight->Enable(m_Values.IsHeightEnabled());
    SetText(m_pEffectName, m_Values.m_strEffectName);
    SetText(m_pTypeName, m_Values.m_strTypeName);
    SetText(m_pTypeId, m_Values.m_strTypeId);
    return true;
}

// The name goes through CheckTexts and Accept before anything else is written, so a refusal leaves
// the numbers in the values as they were.
void CEffectPropertiesDlg::OnOK(wxCommandEvent&)
{
    m_Values.m_Name.m_strName = TextOf(m_pName);
    if (!Check(m_Values.CheckTexts()) || !m_Values.m_Name.Accept())
        return;
    m_Values.m_vPosition = TripleOf(m_pPosition);
    m_Values.m_fScale = float(m_pScale->GetNumber());
    m_Values.m_fHeightAboveGround = float(m_pHeight->GetNumber());
    m_Values.m_bAlwaysOnGround = m_pOnGround->GetValue() ? 1 : 0;
    EndModal(wxID_OK);
}

// --- Waypoint Properties ---

CWaypointPropertiesDlg::CWaypointPropertiesDlg(wxWindow* parent, CWedDoc* doc, CWaypointValues& values)
    : CPropertyDialog(parent, CWaypointValues::IDD, "Waypoint Properties", doc), m_Values(values)
{
    using V = CWaypointValues;
    wxFlexGridSizer* grid = NewGrid();
    m_pName = AddText(grid, V::IDC_SCRIPT_NAME, "Script Name...");
    m_pHeight = AddNumber(grid, V::IDC_HEIGHT, "Height Above Ground");
    m_pRadius = AddNumber(grid, V::IDC_RADIUS, "Radius");
    m_pOnGround = AddCheck(grid, V::IDC_ON_GROUND, "Always on Ground");
    Finish(grid, false);
    // Here the flag goes into m_Values at once, because IsHeightEnabled is asked next and answers
    // from the values, not from the box. A caller may therefore find the flag changed even without
    // an accepted OK.
    m_pOnGround->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        m_Values.m_bAlwaysOnGround = m_pOnGround->GetValue() ? 1 : 0;
        m_pHeight->Enable(m_Values.IsHeightEnabled());
    });
    Bind(wxEVT_BUTTON, &CWaypointPropertiesDlg::OnOK, this, wxID_OK);
}

bool CWaypointPropertiesDlg::TransferDataToWindow()
{
    using V = CWaypointValues;
    SetText(m_pName, m_Values.m_Name.m_strName);
    m_pHeight->SetValue(double(m_Values.m_fHeightAboveGround));
    m_pRadius->SetValue(double(m_Values.m_fRadius));
    m_pOnGround->SetValue(m_Values.m_bAlwaysOnGround != 0);
    // Height, radius and the ground box appear or disappear together, depending on one answer from
    // the values. The script name is always shown.
    for (const int id : {V::IDC_HEIGHT, V::IDC_RADIUS, V::IDC_ON_GROUND})
        ShowControl(id, m_Values.AreFieldsShown());
    m_pHeight->Enable(m_Values.IsHeightEnabled());
    // Hiding fields changes the space the sizer needs, so positions and window size are worked out
    // again.
    Layout();
    Fit();
    return true;
}

void CWaypointPropertiesDlg::OnOK(wxCommandEvent&)
{
    m_Values.m_Name.m_strName = TextOf(m_pName);
    if (!Check(m_Values.CheckTexts()) || !m_Values.m_Name.Accept())
        return;
    // These are written even when the fields are hidden; they then hold what TransferDataToWindow
    // put there, so the stored numbers go back through the edits.
    m_Values.m_fHeightAboveGround = float(m_pHeight->GetNumber());
    m_Values.m_fRadius = float(m_pRadius->GetNumber());
    m_Values.m_bAlwaysOnGround = m_pOnGround->GetValue() ? 1 : 0;
    EndModal(wxID_OK);
}

// --- Defensive Objective ---

CDefensiveObjectiveDlg::CDefensiveObjectiveDlg(wxWindow* parent, CWedDoc* doc, CDefensiveObjectiveValues& values)
    : CPropertyDialog(parent, CDefensiveObjectiveValues::IDD, "Defensive Objective", doc), m_Values(values)
{
    using V = CDefensiveObjectiveValues;
    wxFlexGridSizer* grid = NewGrid();
    m_pName = AddText(grid, V::IDC_SCRIPT_NAME, "Script Name...");
    m_pSlider = AddSlider(grid, V::IDC_VALUE_SLIDER, "Value", 0, V::kMaxValue);
    // The edit gets an empty label because it shares the row title "Value" with the slider above
    // it.
    m_pValue = AddText(grid, V::IDC_VALUE, wxEmptyString);
    m_pRadius = AddNumber(grid, V::IDC_RADIUS, "Radius");
    Finish(grid, false);
    // The slider and the edit show one value.
    m_pSlider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { m_pValue->ChangeValue(wxString::Format("%d", m_pSlider->GetValue())); });
    // Moves the slider while the user types, as long as the whole text is a number in range. An
    // empty text, "12x" or "-1" leaves the slider where it was and is not reported until OK. The
    // two handlers do not set each other off: ChangeValue sends no text event, and setting a
    // slider from code sends no slider event.
    m_pValue->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        long value = 0;
        if (m_pValue->GetValue().ToLong(&value) && value >= 0 && value <= CDefensiveObjectiveValues::kMaxValue)
            m_pSlider->SetValue(int(value));
    });
    Bind(wxEVT_BUTTON, &CDefensiveObjectiveDlg::OnOK, this, wxID_OK);
}

// Slider and edit are both set here, since neither call triggers the handler that would update the
// other.
bool CDefensiveObjectiveDlg::TransferDataToWindow()
{
    SetText(m_pName, m_Values.m_Name.m_strName);
    m_pSlider->SetValue(m_Values.m_nValue);
    m_pValue->ChangeValue(wxString::Format("%d", m_Values.m_nValue));
    m_pRadius->SetValue(double(m_Values.m_fRadius));
    return true;
}

void CDefensiveObjectiveDlg::OnOK(wxCommandEvent&)
{
    m_Values.m_Name.m_strName = TextOf(m_pName);
    // The number is taken from the edit and not the slider, so a bad text is refused even though
    // the slider still shows a valid position. Accept stands last, so the name is not accepted
    // until the number has passed.
    if (!Check(m_Values.CheckTexts()) || !Check(m_Values.ExchangeValueText(m_pValue->GetValue().utf8_string())) ||
        !m_Values.m_Name.Accept())
        return;
    m_Values.m_fRadius = float(m_pRadius->GetNumber());
    EndModal(wxID_OK);
}

// --- Creature Spawn Points ---

CCreatureSpawnPointsDlg::CCreatureSpawnPointsDlg(wxWindow* parent, CWedDoc* doc, CCreatureSpawnValues& values)
    : CPropertyDialog(parent, CCreatureSpawnValues::IDD, "Creature Spawn Points", doc), m_Values(values)
{
    using V = CCreatureSpawnValues;
    wxFlexGridSizer* grid = NewGrid();
    m_pName = AddText(grid, V::IDC_SCRIPT_NAME, "Script Name...");
    m_pCreature = AddChoice(grid, V::IDC_CREATURE, "Creature Type");
    // The count is a plain text field, so its text is parsed and checked by ExchangeSpawnCountText
    // on OK.
    m_pCount = AddText(grid, V::IDC_SPAWN_COUNT, "Starting Spawn Count");
    m_pRadius = AddNumber(grid, V::IDC_RADIUS, "Radius");
    Finish(grid, false);
    Bind(wxEVT_BUTTON, &CCreatureSpawnPointsDlg::OnOK, this, wxID_OK);
}

bool CCreatureSpawnPointsDlg::TransferDataToWindow()
{
    SetText(m_pName, m_Values.m_Name.m_strName);
    m_pCreature->Clear();
    // Items are added in the order of m_Types, so a list position is also an index into that
    // array; InitialSelection and Choose depend on this, and sorting the list would break it.
    for (const CNamedValue& type : m_Values.m_Types)
        m_pCreature->Append(Zolmark_Text(type.strName));
    m_pCreature->SetSelection(m_Values.InitialSelection());
    m_pCount->ChangeValue(wxString::Format("%d", m_Values.m_nStartSpawnCount));
    m_pRadius->SetValue(double(m_Values.m_fRadius));
    return true;
}

// Checks the texts, then the spawn count, then accepts the name. The creature and radius are
// stored only after those three have passed.
void CCreatureSpawnPointsDlg::OnOK(wxCommandEvent&)
{
    m_Values.m_Name.m_strName = TextOf(m_pName);
    if (!Check(m_Values.CheckTexts()) || !Check(m_Values.ExchangeSpawnCountText(m_pCount->GetValue().utf8_string())) ||
        !m_Values.m_Name.Accept())
        return;
    m_Values.Choose(m_pCreature->GetSelection());
    m_Values.m_fRadius = float(m_pRadius->GetNumber());
    EndModal(wxID_OK);
}

// --- Sound Properties of a placed sound ---

CSoundPointPropertiesDlg::CSoundPointPropertiesDlg(wxWindow* parent, CWedDoc* doc, CSoundPointValues& values)
    : CPropertyDialog(parent, CSoundPointValues::IDD, "Sound Properties", doc), m_Values(values)
{
    using V = CSoundPointValues;
    wxFlexGridSizer* grid = NewGrid();
    m_pName = AddText(grid, V::IDC_SCRIPT_NAME, "Script Name...");
    // The slider works in steps from 0 to 100. VolumePosition and SetVolumePosition translate
    // between that position and the stored volume, so the raw position should not be written to
    // the values directly.
    m_pVolume = AddSlider(grid, V::IDC_VOLUME, "Volume Scale", 0, 100);
    m_pMin = AddNumber(grid, V::IDC_MIN_DISTANCE, "Min. Distance");
    m_pMax = AddNumber(grid, V::IDC_MAX_DISTANCE, "Max. Distance");
    m_pOnGround = AddCheck(grid, V::IDC_ON_GROUND, "Always on Ground");
    m_pHeight = AddNumber(grid, V::IDC_HEIGHT, "Height Above Ground");
    Finish(grid, false);
    m_pOnGround->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_pHeight->Enable(!m_pOnGround->GetValue()); });
    Bind(wxEVT_BUTTON, &CSoundPointPropertiesDlg::OnOK, this, wxID_OK);
}

bool CSoundPointPropertiesDlg::TransferDataToWindow()
{
    SetText(m_pName, m_Values.m_Name.m_strName);
    m_pVolume->SetValue(m_Values.VolumePosition());
    m_pMin->SetValue(double(m_Values.m_fMinDistance));
    m_pMax->SetValue(double(m_Values.m_fMaxDistance));
    m_pOnGround->SetValue(m_Values.m_bAlwaysOnGround != 0);
    m_pHeight->SetValue(double(m_Values.m_fHeightAboveGround));
    // The height's state is taken from the values on opening; from then on the check box handler
    // keeps it up to date.
    m_pHeight->Enable(m_Values.IsHeightEnabled());
    return true;
}

// The distances are stored as typed: this window does not compare the minimum with the maximum.
void CSoundPointPropertiesDlg::OnOK(wxCommandEvent&)
{
    m_Values.m_Name.m_strName = TextOf(m_pName);
    if (!Check(m_Values.CheckTexts()) || !m_Values.m_Name.Accept())
        return;
    m_Values.SetVolumePosition(m_pVolume->GetValue());
    m_Values.m_fMinDistance = float(m_pMin->GetNumber());
    m_Values.m_fMaxDistance = float(m_pMax->GetNumber());
    m_Values.m_bAlwaysOnGround = m_pOnGround->GetValue() ? 1 : 0;
    m_Values.m_fHeightAboveGround = float(m_pHeight->GetNumber());
    EndModal(wxID_OK);
}

// --- Light Props ---

namespace {

// Scales a vector to length 1: (0, -3, 4) has length 5 and becomes (0, -0.6, 0.8). A zero vector
// has no direction to keep, and dividing by its length would give NaN, so straight up (0, 1, 0) is
// returned instead.
Q_Vec3 Normalised(Q_Vec3 v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Q_Vec3(v.x / length, v.y / length, v.z / length) : Q_Vec3(0.0f, 1.0f, 0.0f);
}

} // namespace


// Lays the fields out in a grid with the trackball beside it, so Finish receives the horizontal
// box and not the grid itself. Unlike the simpler windows it also binds Cancel and passes changes
// of type, ground flag and direction on before OK.
CLightPropsDlg::CLightPropsDlg(wxWindow* parent, CWedDoc* doc, CLightPropsValues& values)
    : CPropertyDialog(parent, CLightPropsValues::IDD, "Light Props", doc), m_Values(values)
{
    using V = CLightPropsValues;
    wxFlexGridSizer* grid = NewGrid();
    m_pName = AddText(grid, V::IDC_SCRIPT_NAME, "Script Name");
    m_pId = AddText(grid, V::IDC_ID, "ID");
    m_pType = AddChoice(grid, V::IDC_TYPE, "Type");
    // The item order is the type index that m_nTypeIndex and ChooseType work with, Point being 0
    // and Ambient 3, so it must not be rearranged here alone.
    for (const char* type : {"Point", "Spot", "Directional", "Ambient"})
        m_pType->Append(type);
    // Does for colour swatches what the Add functions do for other controls, including the entry
    // in m_Labels, so EnableControl greys the caption as well.
    auto swatch = [&](int id, const char* label) {
        auto* text = new wxStaticText(this, wxID_ANY, label);
        m_Labels[id] = text;
        grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
        auto* field = new CColorSwatch(this, id, FromDIP(wxSize(64, 24)));
        grid->Add(field, 0);
        return field;
    };
    m_pDiffuse = swatch(V::IDC_DIFFUSE, "Diffuse Color");
    m_pAmbient = swatch(V::IDC_AMBIENT, "Ambient Color");
    const int position[3] = {V::IDC_X, V::IDC_Y, V::IDC_Z};
    AddTriple(grid, position, "Position", m_pPosition);
    const int direction[3] = {V::IDC_DIR_X, V::IDC_DIR_Y, V::IDC_DIR_Z};
    AddTriple(grid, direction, "Direction", m_pDirection);
    m_pRange = AddNumber(grid, V::IDC_RANGE, "Range");
    m_pAtten[0] = AddNumber(grid, V::IDC_ATTENUATION0, "Attenuation0");
    m_pAtten[1] = AddNumber(grid, V::IDC_ATTENUATION1, "Attenuation1");
    m_pAtten[2] = AddNumber(grid, V::IDC_ATTENUATION2, "Attenuation2");
    m_pInner = AddNumber(grid, V::IDC_INNER_CONE, "Inner Cone Angle");
    m_pOuter = AddNumber(grid, V::IDC_OUTER_CONE, "Outer Cone Angle");
    m_pHeight = AddNumber(grid, V::IDC_HEIGHT, "Height Above Ground");
    m_pOnGround = AddCheck(grid, V::IDC_ON_GROUND, "Always on Ground");
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    body->Add(grid, 1, wxEXPAND);
    auto* ball = new wxStaticBoxSizer(wxVERTICAL, this, "Directional Light Position");
    m_pTrackball = new CVectorTrackball(ball->GetStaticBox(), V::IDC_TRACKBALL, wxDefaultPosition, FromDIP(wxSize(120, 120)));
    ball->Add(m_pTrackball, 0, wxALL, FromDIP(6));
    body->Add(ball, 0, wxLEFT | wxALIGN_TOP, FromDIP(10));
    Finish(body, true);
    // While the light tool edits a directional light, the light follows the
    // ball at once.
    m_pTrackball->SetChangeCallback(
        [](float x, float y, float z, void* user) {
            // The callback is a plain function with a user pointer, so the dialog arrives through
            // user. The edits are refilled from m_vDirection and not from x, y and z, so they show
            // the direction that m_LiveDirection left in the values. If m_LiveDirection is not
            // set, turning the ball changes neither the values nor the edits.
            auto* dialog = static_cast<CLightPropsDlg*>(user);
            if (dialog->m_Values.m_LiveDirection) {
                dialog->m_Values.m_LiveDirection(Q_Vec3(x, y, z));
                dialog->ShowDirection();
            }
        },
        this);
    m_pType->Bind(wxEVT_CHOICE, &CLightPropsDlg::OnTypeChanged, this);
    m_pOnGround->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        // ApplyEnabling asks the values and not the controls, so the flag has to be stored first.
        m_Values.m_bAlwaysOnGround = m_pOnGround->GetValue() ? 1 : 0;
        ApplyEnabling();
    });
    Bind(wxEVT_BUTTON, &CLightPropsDlg::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &CLightPropsDlg::OnCancel, this, wxID_CANCEL);
}

// Fills the controls from the values and ends with ApplyEnabling, which sets the enabled state to
// suit the light's type and flags.
bool CLightPropsDlg::TransferDataToWindow()
{
    SetText(m_pName, m_Values.m_Name.m_strName);
    m_pId->ChangeValue(wxString::Format("%d", m_Values.m_nId));
    m_pType->SetSelection(m_Values.m_nTypeIndex);
    m_pDiffuse->SetColor(m_Values.m_Diffuse);
    m_pAmbient->SetColor(m_Values.m_Ambient);
    SetTriple(m_pPosition, m_Values.m_vPosition);
    ShowDirection();
    // The ball lights from where the light comes: against its direction,
    // which is what a turn of the ball gives back (the light points along
    // the ball's vector negated).
    const Q_Vec3 ball = Normalised(m_Values.m_vDirection);
    // For a stored direction of (0, -3, 4) the unit vector is (0, -0.6, 0.8) and the ball is set
    // to (0, 0.6, -0.8). The edits still show the direction at its stored length, because only the
    // copy for the ball is normalised.
    m_pTrackball->SetVector(-ball.x, -ball.y, -ball.z);
    m_pRange->SetValue(double(m_Values.m_fRange));
    for (int i = 0; i < 3; ++i)
        m_pAtten[i]->SetValue(double(m_Values.m_fAttenuation[i]));
    m_pInner->SetValue(double(m_Values.m_fInnerCone));
    m_pOuter->SetValue(double(m_Values.m_fOuterCone));
    m_pHeight->SetValue(double(m_Values.m_fHeightAboveGround));
    m_pOnGround->SetValue(m_Values.m_bAlwaysOnGround != 0);
    ApplyEnabling();
    return true;
}

// Separate from TransferDataToWindow so that the ball's callback can refresh these three edits
// without overwriting what the user has typed in the others.
void CLightPropsDlg::ShowDirection()
{
    SetTriple(m_pDirection, m_Values.m_vDirection);
}


// Asks the values about each listed control. The script name, the ID and the ground box are left
// out of the list and so stay enabled; a new control that depends on the light type has to be
// added here.
void CLightPropsDlg::ApplyEnabling()
{
    using V = CLightPropsValues;
    for (const int id : {V::IDC_TYPE, V::IDC_DIFFUSE, V::IDC_AMBIENT, V::IDC_X, V::IDC_Y, V::IDC_Z, V::IDC_DIR_X,
                         V::IDC_DIR_Y, V::IDC_DIR_Z, V::IDC_RANGE, V::IDC_ATTENUATION0, V::IDC_ATTENUATION1,
                         V::IDC_ATTENUATION2, V::IDC_INNER_CONE, V::IDC_OUTER_CONE, V::IDC_HEIGHT, V::IDC_TRACKBALL})
        EnableControl(id, m_Values.IsControlEnabled(id));
}

// Copies the controls into the values, apart from the name and ID, which OnOK handles because they
// can be refused, and the type, which OnTypeChanged has already passed on.
void CLightPropsDlg::ReadBack()
{
    Q_Color colour;
    // The swatches keep red, green and blue; the light's alpha stays.
    m_pDiffuse->GetColor(colour);
    colour.a = m_Values.m_Diffuse.a;
    // Pack comes after the alpha is put back, so it works on the four final channels. The same
    // colour object then serves for the ambient swatch, which is why its alpha is set again below.
    colour.Pack();
    m_Values.m_Diffuse = colour;
    m_pAmbient->GetColor(colour);
    colour.a = m_Values.m_Ambient.a;
    colour.Pack();
    m_Values.m_Ambient = colour;
    m_Values.m_vPosition = TripleOf(m_pPosition);
    m_Values.m_vDirection = TripleOf(m_pDirection);
    m_Values.m_fRange = float(m_pRange->GetNumber());
    for (int i = 0; i < 3; ++i)
        m_Values.m_fAttenuation[i] = float(m_pAtten[i]->GetNumber());
    m_Values.m_fInnerCone = float(m_pInner->GetNumber());
    m_Values.m_fOuterCone = float(m_pOuter->GetNumber());
    m_Values.m_fHeightAboveGround = float(m_pHeight->GetNumber());
    m_Values.m_bAlwaysOnGround = m_pOnGround->GetValue() ? 1 : 0;
}

// Hands the choice to the values, which need the document for it; with no document the type stays
// as it was.
void CLightPropsDlg::OnTypeChanged(wxCommandEvent&)
{
    if (m_pDoc)
        m_Values.ChooseType(*m_pDoc, m_pType->GetSelection());
    // Shows the type the values now hold, so the list springs back if the choice was not taken.
    // The enabling follows, since it depends on the type.
    m_pType->SetSelection(m_Values.m_nTypeIndex);
    ApplyEnabling();
}

// The name and ID are checked before ReadBack, so a refused text leaves the other values alone.
// The final step belongs to m_Values.OnOK; if it returns false the window stays open and this
// function shows no message of its own.
void CLightPropsDlg::OnOK(wxCommandEvent&)
{
    m_Values.m_Name.m_strName = TextOf(m_pName);
    if (!Check(m_Values.CheckTexts()) || !Check(m_Values.ExchangeIdText(m_pId->GetValue().utf8_string())))
        return;
    ReadBack();
    if (!m_Values.OnOK())
        return;
    EndModal(wxID_OK);
}

// Reads nothing back from the controls. The type, the ground flag and a live direction may already
// have reached the values by now, so undoing them cannot be left to this window.
void CLightPropsDlg::OnCancel(wxCommandEvent&)
{
    // The opener cancels the values (which gives the name back).
    EndModal(wxID_CANCEL);
}

// --- Sound Properties of the sound list ---

CSoundPropertiesDlg::CSoundPropertiesDlg(wxWindow* parent, CWedDoc* doc, CSoundPreviewValues& values)
    : wxDialog(parent, CSoundPreviewValues::IDD, "Sound Properties", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      m_pDoc(doc), m_Values(values)
{
    using V = CSoundPreviewValues;
    const int border = FromDIP(10);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_pPlay = new wxButton(this, V::IDC_PLAY, "Play");
    auto* stop = new wxButton(this, V::IDC_STOP, "Stop");
    buttons->Add(m_pPlay, 0, wxRIGHT, FromDIP(6));
    buttons->Add(stop, 0);
    top->Add(buttons, 0, wxALL, border);
    auto* info = new wxStaticBoxSizer(wxVERTICAL, this, "Info");
    auto* grid = new wxFlexGridSizer(2, FromDIP(4), FromDIP(8));
    // The rows hold pointers into the entry, which is enough because the texts are put into the
    // labels before the constructor ends. rows and ids are matched by position, so an added row
    // needs an id in the same place.
    const CSoundEventEntry& entry = m_Values.Entry();
    const std::pair<const char*, const Q_String*> rows[] = {
        {"Name", &entry.strName}, {"File", &entry.strFileName}, {"Type", &entry.strSoundType},
        {"Event", &entry.strEventType}};
    const int ids[] = {V::IDC_NAME, V::IDC_FILE, V::IDC_TYPE, V::IDC_EVENT};
    for (int i = 0; i < 4; ++i) {
        grid->Add(new wxStaticText(info->GetStaticBox(), wxID_ANY, rows[i].first));
        grid->Add(new wxStaticText(info->GetStaticBox(), ids[i], Zolmark_Text(*rows[i].second)));
    }
    info->Add(grid, 0, wxALL, FromDIP(6));
    top->Add(info, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, border);
    SetSizerAndFit(top);
    SetMinSize(FromDIP(wxSize(260, -1)));
    Fit();
    CentreOnParent();

    // Playing and stopping are left to the values; ShowState follows both so that the Play button
    // matches the new state.
    m_pPlay->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_Values.Play(m_pDoc);
        ShowState();
    });
    stop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        m_Values.Stop();
        ShowState();
    });
    // Starts the sound by itself the first time the window appears. The flag keeps a later hide
    // and show from starting it again, and CallAfter puts the start off until the show event has
    // been dealt with.
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        if (event.IsShown() && !m_bPlayedOnShow) {
            m_bPlayedOnShow = true;
            CallAfter([this] {
                m_Values.Play(m_pDoc);
                ShowState();
            });
        }
    });
    // Ends the preview before the window goes. Skip is needed so that wxDialog's own close
    // handling still runs; without it the window would stay open.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        m_Values.Close();
        ShowState();
        event.Skip();
    });
}

// Covers the window being destroyed without a close event. After a normal close this is a second
// call, so CSoundPreviewValues::Close has to put up with being called twice.
CSoundPropertiesDlg::~CSoundPropertiesDlg()
{
    m_Values.Close();
}

// Has to be called after each change of the play state made here, since nothing in this window
// polls it.
void CSoundPropertiesDlg::ShowState()
{
    m_pPlay->Enable(m_Values.IsPlayEnabled());
}

// --- the dialogs an opener runs ---

namespace {

// Creates the dialog on the stack, runs it and returns true only if it ended with wxID_OK. Values
// is deduced from the argument, so callers name just the dialog class, whose constructor must take
// parent, document and values in that order.
template <class Dialog, class Values> bool RunModal(wxWindow* parent, CWedDoc* doc, Values& values)
{
    // The dialog is attached to the enclosing top-level window, so it is centred on that and not
    // on a small child panel. A null parent is passed on as null.
    Dialog dialog(parent ? wxGetTopLevelParent(parent) : nullptr, doc, values);
    return dialog.ShowModal() == wxID_OK;
}

} // namespace

// True means that OnOK ran to its end and the values hold the accepted input. After false they
// should not be taken as untouched: a refused OK followed by Cancel has already replaced the name
// in them.
bool CWxPropertyDialogs::RunUnitBuilding(CUnitBuildingValues& values)
{
    return RunModal<CUnitBuildingPropertiesDlg>(m_pParent, m_pDoc, values);
}

bool CWxPropertyDialogs::RunObject(CObjectPropertyValues& values)
{
    return RunModal<CObjectPropertiesDlg>(m_pParent, m_pDoc, values);
}

bool CWxPropertyDialogs::RunEffect(CEffectPropertyValues& values)
{
    return RunModal<CEffectPropertiesDlg>(m_pParent, m_pDoc, values);
}

// This window has no Cancel button, so Escape counts as OK here.
bool CWxPropertyDialogs::RunWaypoint(CWaypointValues& values)
{
    return RunModal<CWaypointPropertiesDlg>(m_pParent, m_pDoc, values);
}

bool CWxPropertyDialogs::RunDefensiveObjective(CDefensiveObjectiveValues& values)
{
    return RunModal<CDefensiveObjectiveDlg>(m_pParent, m_pDoc, values);
}

bool CWxPropertyDialogs::RunCreatureSpawn(CCreatureSpawnValues& values)
{
    return RunModal<CCreatureSpawnPointsDlg>(m_pParent, m_pDoc, values);
}

bool CWxPropertyDialogs::RunSoundPoint(CSoundPointValues& values)
{
    return RunModal<CSoundPointPropertiesDlg>(m_pParent, m_pDoc, values);
}

// After false the opener has to cancel the values, since the light window can change them while it
// is still open.
bool CWxPropertyDialogs::RunLight(CLightPropsValues& values)
{
    return RunModal<CLightPropsDlg>(m_pParent, m_pDoc, values);
}

// Returns the handle of the started sound, or 0 if CSoundFX::Play reports failure with a non-zero
// result. Callers can thus use 0 as "nothing is playing".
uint32_t CSoundFxPreview::Play(const Q_String& fileName)
{
    uint32_t handle = 0;
    if (CSoundFX::Play(fileName, &handle, nullptr, 0, 50, 1, 1.0f, 0.0f, 0.0f) != 0)
        return 0;
    return handle;
}

// Passes the handle on unchecked, including the 0 that Play returns on failure.
void CSoundFxPreview::Stop(uint32_t handle)
{
    CSoundFX::Stop(handle, 0.0f);
}
