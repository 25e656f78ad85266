/*
 * Builds the window for starting a new map and moves the user's picks between its controls and the
 * CNewLevelDlg held in the document. The constructor runs that object's OnInitDialog, lays out the
 * controls, fills them from it and binds the events last. The choice handlers write each pick into
 * m_Values at once, while the custom width and height are read when OK is pressed. m_Values is a
 * reference to doc->m_NewLevelDlg, so there is no private copy to throw away on Cancel.
 */
#include "NewLevelDialog.h"

#include "WedDoc.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

CNewLevelDialog::CNewLevelDialog(wxWindow* parent, CWedDoc* doc)
    : wxDialog(parent, int(CNewLevelDlg::IDD), "New Level"), m_pDoc(doc), m_Values(doc->m_NewLevelDlg)
{
    // The document pointer goes in first so that it is in place when OnInitDialog runs; the lists
    // and flags read further down are the ones that call left.
    m_Values.m_pDoc = doc;
    m_Values.OnInitDialog();

    const int gap = FromDIP(6);
    auto* grid = new wxFlexGridSizer(2, gap, FromDIP(10));
    grid->AddGrowableCol(1);
    m_pTextureSet = new wxChoice(this, int(CNewLevelDlg::IDC_TEXTURE_SET));
    m_pDefaultTile = new wxChoice(this, int(CNewLevelDlg::IDC_DEFAULT_TILE));
    m_pMapSize = new wxChoice(this, int(CNewLevelDlg::IDC_MAP_SIZE));
    grid->Add(new wxStaticText(this, wxID_ANY, "Texture Set"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pTextureSet, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Default Tile"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pDefaultTile, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Map Size:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_pMapSize, 1, wxEXPAND);

    auto* custom = new wxBoxSizer(wxHORIZONTAL);
    m_pCustom = new wxCheckBox(this, int(CNewLevelDlg::IDC_CUSTOM_SIZE), "Custom Size");
    custom->Add(m_pCustom, 0, wxALIGN_CENTER_VERTICAL);
    custom->AddSpacer(FromDIP(12));
    custom->Add(new wxStaticText(this, wxID_ANY, "( Units are in Meters )"), 0, wxALIGN_CENTER_VERTICAL);

    auto* size = new wxBoxSizer(wxHORIZONTAL);
    m_pWidth = new wxTextCtrl(this, int(CNewLevelDlg::IDC_CUSTOM_WIDTH), wxEmptyString, wxDefaultPosition,
                              FromDIP(wxSize(64, -1)));
    m_pHeight = new wxTextCtrl(this, int(CNewLevelDlg::IDC_CUSTOM_HEIGHT), wxEmptyString, wxDefaultPosition,
                               FromDIP(wxSize(64, -1)));
    size->Add(new wxStaticText(this, wxID_ANY, "W:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    size->Add(m_pWidth, 0);
    size->AddSpacer(FromDIP(16));
    size->Add(new wxStaticText(this, wxID_ANY, "H:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    size->Add(m_pHeight, 0);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxEXPAND | wxALL, FromDIP(12));
    top->Add(custom, 0, wxLEFT | wxRIGHT, FromDIP(12));
    top->Add(size, 0, wxALL, FromDIP(12));
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
    SetSizerAndFit(top);
    // The choices are still empty when the sizer is fitted, so this floor of 380 DIPs gives them a
    // usable width and the second Fit applies it.
    SetMinSize(FromDIP(wxSize(380, -1)));
    Fit();

    for (const std::string& name : m_Values.GetTileSetItems())
        m_pTextureSet->Append(wxString::FromUTF8(name));
    // An empty list has no item 0 to select, so the selection is skipped.
    if (!m_Values.GetTileSetItems().empty())
        m_pTextureSet->SetSelection(m_Values.m_nTileSet);
    FillDefaultTiles();
    for (const char* name : CNewLevelDlg::kSizeNames)
        m_pMapSize->Append(wxString::FromUTF8(name));
    m_pMapSize->SetSelection(m_Values.m_nSizeComboSelection);
    m_pCustom->SetValue(m_Values.m_bCustom != 0);
    m_pWidth->ChangeValue(wxString::Format("%d", m_Values.m_nCustomWidth));
    m_pHeight->ChangeValue(wxString::Format("%d", m_Values.m_nCustomHeight));
    UpdateEnabling();

    m_pTextureSet->Bind(wxEVT_CHOICE, &CNewLevelDialog::OnTextureSet, this);
    m_pDefaultTile->Bind(wxEVT_CHOICE, &CNewLevelDialog::OnDefaultTile, this);
    m_pMapSize->Bind(wxEVT_CHOICE, &CNewLevelDialog::OnMapSize, this);
    m_pCustom->Bind(wxEVT_CHECKBOX, &CNewLevelDialog::OnCustomSize, this);
    Bind(wxEVT_BUTTON, &CNewLevelDialog::OnOK, this, wxID_OK);
    CentreOnParent();
}

void CNewLevelDialog::FillDefaultTiles()
{
    // The values keep the last list that could be read.
    m_pDefaultTile->Clear();
    for (const CNewLevelDlg::TerrainTypeItem& item : m_Values.GetTerrainTypes())
        m_pDefaultTile->Append(wxString::FromUTF8(item.name));
    if (!m_Values.GetTerrainTypes().empty())
        m_pDefaultTile->SetSelection(m_Values.m_nDefaultTile);
}

// Asks m_Values and not the check box, so the values have to be updated before this is called.
void CNewLevelDialog::UpdateEnabling()
{
    m_pMapSize->Enable(m_Values.IsSizeComboEnabled());
    m_pCustom->Enable(m_Values.IsCustomCheckEnabled());
    m_pWidth->Enable(m_Values.AreCustomFieldsEnabled());
    m_pHeight->Enable(m_Values.AreCustomFieldsEnabled());
}

void CNewLevelDialog::OnTextureSet(wxCommandEvent&)
{
    wxBusyCursor wait;
    m_Values.SelectTileSet(m_pTextureSet->GetSelection());
    // The terrain types belong to the tile set, so the second list is rebuilt after the switch.
    FillDefaultTiles();
}

void CNewLevelDialog::OnDefaultTile(wxCommandEvent&)
{
    m_Values.SelectDefaultTile(m_pDefaultTile->GetSelection());
}

void CNewLevelDialog::OnMapSize(wxCommandEvent&)
{
    m_Values.SelectSize(m_pMapSize->GetSelection());
}

void CNewLevelDialog::OnCustomSize(wxCommandEvent&)
{
    // The toggle happens in the values and the box is then set from them, so the two agree
    // whatever ToggleCustom decided.
    m_Values.ToggleCustom();
    m_pCustom->SetValue(m_Values.m_bCustom != 0);
    UpdateEnabling();
}

void CNewLevelDialog::OnOK(wxCommandEvent&)
{
    // Finds the field to focus by the error's control id, which works because the controls were
    // created with the CNewLevelDlg ids.
    auto refuse = [this](const WedFieldError& error) {
        m_pDoc->ShowMessageText(error.text, WedButtons::kOK, WedIcon::kWarning, error.stringId);
        if (wxWindow* field = FindWindow(int(error.control)))
            field->SetFocus();
    };
    if (auto error = m_Values.ExchangeCustomFields(m_pWidth->GetValue().utf8_string(),
                                                   m_pHeight->GetValue().utf8_string())) {
        refuse(*error);
        return;
    }
    // With an empty list GetSelection gives wxNOT_FOUND (-1), which must not reach the values as
    // an index.
    if (m_pTextureSet->GetSelection() != wxNOT_FOUND)
        m_Values.SelectTileSet(m_pTextureSet->GetSelection());
    if (m_pDefaultTile->GetSelection() != wxNOT_FOUND)
        m_Values.SelectDefaultTile(m_pDefaultTile->GetSelection());
    // With a custom size the preset list does not count, so the stored preset stays as it was.
    if (!m_Values.m_bCustom)
        m_Values.m_nSizeComboSelection = m_pMapSize->GetSelection();
    // The values have the last word; an error here leaves the window open with the picks already
    // stored.
    if (auto error = m_Values.OnOK()) {
        refuse(*error);
        return;
    }
    EndModal(wxID_OK);
}
