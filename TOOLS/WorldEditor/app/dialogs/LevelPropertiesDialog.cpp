/*
 * Four modal dialogs, each laid over a values class: the controls are filled from the values, and
 * OK copies them back. The level, player and alliance dialogs load from the document and write to
 * it through Apply. The random terrain dialog starts from values its caller passes, checks the
 * entries and keeps them, using the document just to show a message. The alliance dialog opens
 * from the player dialog but applies on its own OK, whichever way the player dialog ends.
 */
#include "LevelPropertiesDialog.h"

#include "CColorSwatch.h"
#include "CTeamColorCombo.h"
#include "WedDoc.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdlib>

// --- Level Properties ---

CLevelPropertiesDialog::CLevelPropertiesDialog(wxWindow* parent, CWedDoc* doc)
    : wxDialog(parent, int(CLevelProperties::IDD), "Level Properties"), m_pDoc(doc)
{
    const int border = FromDIP(10);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* name = new wxBoxSizer(wxHORIZONTAL);
    name->Add(new wxStaticText(this, wxID_ANY, "Map Name"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, border);
    m_pName = new wxTextCtrl(this, int(CLevelProperties::IDC_MAP_NAME), wxEmptyString, wxDefaultPosition,
                             FromDIP(wxSize(220, -1)));
    name->Add(m_pName, 1);
    top->Add(name, 0, wxEXPAND | wxALL, border);

    auto* groups = new wxBoxSizer(wxHORIZONTAL);
    auto* types = new wxStaticBoxSizer(wxVERTICAL, this, "Game Types");
    // Children of the static box, not of the dialog, so they stack correctly with the frame drawn
    // around them.
    m_pSurvival = new wxCheckBox(types->GetStaticBox(), int(CLevelProperties::IDC_SURVIVAL), "Survival");
    m_pRazing = new wxCheckBox(types->GetStaticBox(), int(CLevelProperties::IDC_RAZING), "Razing");
    types->Add(m_pSurvival, 0, wxALL, FromDIP(4));
    types->Add(m_pRazing, 0, wxALL, FromDIP(4));
    groups->Add(types, 1, wxEXPAND | wxRIGHT, border);

    auto* fog = new wxStaticBoxSizer(wxVERTICAL, this, "Fog Of War Color");
    m_pFog = new CColorSwatch(fog->GetStaticBox(), int(CLevelProperties::IDC_FOG_COLOR), FromDIP(wxSize(64, 28)));
    fog->Add(m_pFog, 0, wxEXPAND | wxALL, FromDIP(4));
    auto* defaultFog = new wxButton(fog->GetStaticBox(), int(CLevelProperties::IDC_DEFAULT_FOW), "Default FOW");
    fog->Add(defaultFog, 0, wxEXPAND | wxALL, FromDIP(4));
    groups->Add(fog, 1, wxEXPAND);
    top->Add(groups, 0, wxEXPAND | wxLEFT | wxRIGHT, border);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, border);
    SetSizerAndFit(top);

    m_Values.Load(m_pDoc);
    ShowValues();
    defaultFog->Bind(wxEVT_BUTTON, &CLevelPropertiesDialog::OnDefaultFog, this);
    Bind(wxEVT_BUTTON, &CLevelPropertiesDialog::OnOK, this, wxID_OK);
    CentreOnParent();
}

// The map name is decoded as CP1252, the encoding OnOK uses to store it, so an unedited name comes
// back unchanged.
void CLevelPropertiesDialog::ShowValues()
{
    m_pName->ChangeValue(wxString(m_Values.m_strMapName.GetAnsi(), wxCSConv(wxFONTENCODING_CP1252)));
    m_pSurvival->SetValue(m_Values.m_bSurvival);
    m_pRazing->SetValue(m_Values.m_bRazing);
    m_pFog->SetColor(m_Values.m_FogColor);
}

// Updates just the swatch. Calling ShowValues here would put the loaded name and game types back
// over edits that haven't been read from the controls yet.
void CLevelPropertiesDialog::OnDefaultFog(wxCommandEvent&)
{
    m_Values.SetDefaultFog();
    m_pFog->SetColor(m_Values.m_FogColor);
}

// The event isn't skipped, so the dialog closes only through EndModal. When Apply returns false it
// stays open with the user's entries intact.
void CLevelPropertiesDialog::OnOK(wxCommandEvent&)
{
    const wxCharBuffer name = m_pName->GetValue().mb_str(wxCSConv(wxFONTENCODING_CP1252));
    // A name the conversion gives no buffer for is stored as empty.
    m_Values.m_strMapName = Q_String(name.data() ? name.data() : "");
    m_Values.m_bSurvival = m_pSurvival->GetValue();
    m_Values.m_bRazing = m_pRazing->GetValue();
    // The swatch keeps red, green and blue; the fog's alpha stays.
    Q_Color fog;
    m_pFog->GetColor(fog);
    fog.a = m_Values.m_FogColor.a;
    // Packed last, once the swatch's three components and the kept alpha are all in place.
    fog.Pack();
    m_Values.m_FogColor = fog;
    if (m_Values.Apply(m_pDoc))
        EndModal(wxID_OK);
}

// --- Player Properties ---

CPlayerPropertiesDialog::CPlayerPropertiesDialog(wxWindow* parent, CWedDoc* doc)
    : wxDialog(parent, int(CPlayerProperties::IDD), "Player Properties"), m_pDoc(doc)
{
    // Must come before the loop, which fills each row's controls as soon as it has created them.
    m_Values.Load(*m_pDoc);
    const int border = FromDIP(10);
    auto* grid = new wxFlexGridSizer(4, FromDIP(4), FromDIP(10));
    for (const char* heading : {"Player", "Clan", "Color", "Control"})
        grid->Add(new wxStaticText(this, wxID_ANY, heading));
    for (uint32_t row = 0; row < CPlayerProperties::kRows; ++row) {
        m_pEnabled[row] = new wxCheckBox(this, int(CPlayerProperties::kEnabledIds[row]), wxString::Format("%u", row + 1));
        m_pClan[row] = new wxChoice(this, int(CPlayerProperties::kClanIds[row]));
        for (const char* clan : CPlayerProperties::kClanNames)
            m_pClan[row]->Append(clan);
        m_pColor[row] = new CTeamColorCombo(this, int(CPlayerProperties::kColorIds[row]));
        m_pControl[row] = new wxChoice(this, int(CPlayerProperties::kControlIds[row]));
        for (const char* control : CPlayerProperties::kControlNames)
            m_pControl[row]->Append(control);

        const CPlayerProperties::Row& values = m_Values.m_Rows[row];
        m_pEnabled[row]->SetValue(values.enabled);
        // A clan index outside the table leaves the choice without a selection. Unless the user
        // picks a clan, OnOK then reads wxNOT_FOUND back as the index.
        if (values.clanIndex >= 0 && values.clanIndex < int32_t(CPlayerProperties::kClanCount))
            m_pClan[row]->SetSelection(values.clanIndex);
        // Colours outside 0 to 7 fall back to the first entry: a stored 9 shows as entry 0, and OK
        // then saves that entry's value.
        m_pColor[row]->SetSelection(values.teamColor >= 0 && values.teamColor < 8 ? values.teamColor : 0);
        // Two states only: 1 selects the second entry and any other number the first, so a stored
        // 5 shows as entry 0 and is saved as 0.
        m_pControl[row]->SetSelection(values.control == 1 ? 1 : 0);

        grid->Add(m_pEnabled[row], 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(m_pClan[row], 0, wxEXPAND);
        grid->Add(m_pColor[row], 0, wxEXPAND);
        grid->Add(m_pControl[row], 0, wxEXPAND);
    }
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* alliances = new wxButton(this, int(CPlayerProperties::IDC_ALLIANCES), "Alliances");
    buttons->Add(alliances, 0, wxALIGN_CENTER_VERTICAL);
    buttons->AddStretchSpacer();
    buttons->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, border);
    top->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, border);
    SetSizerAndFit(top);

    alliances->Bind(wxEVT_BUTTON, &CPlayerPropertiesDialog::OnAlliances, this);
    Bind(wxEVT_BUTTON, &CPlayerPropertiesDialog::OnOK, this, wxID_OK);
    CentreOnParent();
}

// Works on the document directly. Edits still pending in this dialog aren't in the document yet,
// so the alliance dialog doesn't see them, and its own changes don't pass through m_Values here.
void CPlayerPropertiesDialog::OnAlliances(wxCommandEvent&)
{
    CPlayerAlliancesDialog dialog(this, m_pDoc);
    dialog.ShowModal();
}

// Copies back all rows, those with an unticked check box too, and applies them to the document in
// one call after the loop.
void CPlayerPropertiesDialog::OnOK(wxCommandEvent&)
{
    for (uint32_t row = 0; row < CPlayerProperties::kRows; ++row) {
        CPlayerProperties::Row& values = m_Values.m_Rows[row];
        values.enabled = m_pEnabled[row]->GetValue();
        values.clanIndex = m_pClan[row]->GetSelection();
        values.control = m_pControl[row]->GetSelection() == 1 ? 1 : 0;
        // The selection is a list position that kTeamColors turns into the stored value. With
        // nothing selected it is negative, which must not index the table, and the loaded colour
        // is kept.
        const int colour = m_pColor[row]->GetSelection();
        if (colour >= 0)
            values.teamColor = CPlayerProperties::kTeamColors[colour].value;
    }
    m_Values.Apply(*m_pDoc);
    EndModal(wxID_OK);
}

// --- Player Alliances ---

CPlayerAlliancesDialog::CPlayerAlliancesDialog(wxWindow* parent, CWedDoc* doc)
    : wxDialog(parent, int(CPlayerAlliances::IDD), "Player Alliances"), m_pDoc(doc)
{
    m_Values.Load(*m_pDoc);
    const int border = FromDIP(10);
    auto* player = new wxBoxSizer(wxHORIZONTAL);
    player->Add(new wxStaticText(this, wxID_ANY, "Player"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, border);
    m_pPlayer = new wxChoice(this, int(CPlayerAlliances::IDC_PLAYER));
    // The entries read from 1 while selections count from 0, so choosing "3" gives player index 2.
    for (uint32_t i = 1; i <= CPlayerSlot::kAllianceCount; ++i)
        m_pPlayer->Append(wxString::Format("%u", i));
    player->Add(m_pPlayer, 0);

    auto* grid = new wxFlexGridSizer(5, FromDIP(4), FromDIP(10));
    for (uint32_t i = 0; i < CPlayerSlot::kAllianceCount; ++i) {
        auto* cell = new wxBoxSizer(wxVERTICAL);
        cell->Add(new wxStaticText(this, wxID_ANY, wxString::Format("Player %u", i + 1)));
        m_pStance[i] = new wxChoice(this, int(CPlayerAlliances::kStanceIds[i]));
        for (const char* stance : CPlayerAlliances::kStanceNames)
            m_pStance[i]->Append(stance);
        cell->Add(m_pStance[i], 0, wxEXPAND);
        grid->Add(cell, 0, wxEXPAND);
    }
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(player, 0, wxALL, border);
    top->Add(grid, 0, wxLEFT | wxRIGHT, border);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, border);
    SetSizerAndFit(top);

    // Runs after the loop has created the stance choices, as it writes to each of them.
    ShowValues();
    m_pPlayer->Bind(wxEVT_CHOICE, &CPlayerAlliancesDialog::OnPlayer, this);
    Bind(wxEVT_BUTTON, &CPlayerAlliancesDialog::OnOK, this, wxID_OK);
    CentreOnParent();
}

// Shows the stances held in m_Values for the player selected there. A value outside 0 to 2 is
// shown as no selection.
void CPlayerAlliancesDialog::ShowValues()
{
    m_pPlayer->SetSelection(m_Values.m_nPlayer);
    for (uint32_t i = 0; i < CPlayerSlot::kAllianceCount; ++i) {
        const int32_t value = m_Values.m_nValues[i];
        m_pStance[i]->SetSelection(value >= 0 && value <= 2 ? value : wxNOT_FOUND);
    }
}

// The reverse of ShowValues. A choice without a selection gives wxNOT_FOUND, so a stored 7, which
// shows as blank, is read back as -1.
void CPlayerAlliancesDialog::ReadValues()
{
    for (uint32_t i = 0; i < CPlayerSlot::kAllianceCount; ++i)
        m_Values.m_nValues[i] = m_pStance[i]->GetSelection();
}

// The order matters. The stances on screen still belong to the previous player, so they are read
// into m_Values before SelectPlayer switches to the new one; ShowValues then overwrites the
// choices. Without the first step, edits made for the previous player would be lost from the
// screen unread.
void CPlayerAlliancesDialog::OnPlayer(wxCommandEvent&)
{
    ReadValues();
    m_Values.SelectPlayer(*m_pDoc, m_pPlayer->GetSelection());
    ShowValues();
}

void CPlayerAlliancesDialog::OnOK(wxCommandEvent&)
{
    // The stance choices have no handler of their own, so the last edits exist only in the
    // controls until they are read here.
    ReadValues();
    m_Values.Apply(*m_pDoc);
    EndModal(wxID_OK);
}

// --- Random Terrain Generation ---

CRandomTerrainDialog::CRandomTerrainDialog(wxWindow* parent, CWedDoc* doc, const CRandomTerrainValues& values)
    : wxDialog(parent, int(CRandomTerrainValues::IDD), "Random Terrain Generation"), m_pDoc(doc),
      m_Values(values)
{
    const int border = FromDIP(10);
    auto* grid = new wxFlexGridSizer(3, FromDIP(6), FromDIP(10));
    grid->AddGrowableCol(1);
    const auto label = [&](const char* text) {
        grid->Add(new wxStaticText(this, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL);
    };
    label("Map Size");
    m_pSize = new wxChoice(this, int(CRandomTerrainValues::IDC_MAP_SIZE));
    for (const char* size : CRandomTerrainValues::kSizeNames)
        m_pSize->Append(size);
    grid->Add(m_pSize, 0, wxEXPAND);
    // Fills the unused third column so that the next caption starts a new grid row; the other rows
    // end the same way.
    grid->AddSpacer(0);
    label("Detail");
    m_pDetail = new wxTextCtrl(this, int(CRandomTerrainValues::IDC_DETAIL));
    grid->Add(m_pDetail, 0, wxEXPAND);
    grid->AddSpacer(0);
    label("Height Range");
    m_pHeightRange = new wxTextCtrl(this, int(CRandomTerrainValues::IDC_HEIGHT_RANGE));
    grid->Add(m_pHeightRange, 0, wxEXPAND);
    grid->AddSpacer(0);
    // This button takes the place of a caption in the seed row.
    auto* randomSeed = new wxButton(this, int(CRandomTerrainValues::IDC_RANDOM_SEED), "Random Seed");
    grid->Add(randomSeed, 0, wxEXPAND);
    m_pSeed = new wxTextCtrl(this, int(CRandomTerrainValues::IDC_SEED));
    grid->Add(m_pSeed, 0, wxEXPAND);
    grid->AddSpacer(0);

    auto* notes = new wxStaticBoxSizer(wxVERTICAL, this, "Variable Info");
    notes->Add(new wxStaticText(notes->GetStaticBox(), wxID_ANY, "1. Map Size is in Meters"), 0, wxALL,
               FromDIP(4));
    notes->Add(new wxStaticText(notes->GetStaticBox(), wxID_ANY, "2. Detail range is 0 - 100."), 0, wxALL,
               FromDIP(4));

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxEXPAND | wxALL, border);
    top->Add(notes, 0, wxEXPAND | wxLEFT | wxRIGHT, border);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, border);
    SetSizerAndFit(top);

    // An index outside the list of size names leaves the choice empty instead of passing a bad
    // position to SetSelection.
    if (m_Values.m_nSize >= 0 && m_Values.m_nSize < int32_t(std::size(CRandomTerrainValues::kSizeNames)))
        m_pSize->SetSelection(m_Values.m_nSize);
    m_pDetail->ChangeValue(wxString::Format("%d", m_Values.m_nDetail));
    m_pHeightRange->ChangeValue(wxString::Format("%d", m_Values.m_nHeightRange));
    m_pSeed->ChangeValue(wxString::Format("%u", m_Values.m_nSeed));
    randomSeed->Bind(wxEVT_BUTTON, &CRandomTerrainDialog::OnRandomSeed, this);
    Bind(wxEVT_BUTTON, &CRandomTerrainDialog::OnOK, this, wxID_OK);
    CentreOnParent();
}

void CRandomTerrainDialog::OnRandomSeed(wxCommandEvent&)
{
    // Changes only the text; the number reaches the values when OnOK parses the field. std::rand
    // never returns a negative number, so %d prints plain digits.
    m_pSeed->ChangeValue(wxString::Format("%d", std::rand()));
}

// Works on a copy, so a failed attempt leaves m_Values as it was. Exchange takes over the three
// text fields first, and Validate runs only if that reported no error, so the user sees one
// message at a time.
void CRandomTerrainDialog::OnOK(wxCommandEvent&)
{
    CRandomTerrainValues values = m_Values;
    // With no size chosen this is wxNOT_FOUND, which goes into the checks like any other value.
    values.m_nSize = m_pSize->GetSelection();
    std::optional<WedFieldError> error =
        values.Exchange(m_pDetail->GetValue().utf8_string(), m_pHeightRange->GetValue().utf8_string(),
                        m_pSeed->GetValue().utf8_string());
    if (!error)
        error = values.Validate();
    if (error) {
        // The dialog stays open on the field the message is about.
        m_pDoc->ShowMessageText(error->text, WedButtons::kOK, WedIcon::kWarning, error->stringId);
        // The error names its control by the id the constructor gave the field, so these ids have
        // to stay in step. If no window has that id, the focus stays where it is.
        if (wxWindow* field = FindWindow(int(error->control)))
            field->SetFocus();
        return;
    }
    // Reached only when both checks have passed.
    m_Values = values;
    EndModal(wxID_OK);
}
