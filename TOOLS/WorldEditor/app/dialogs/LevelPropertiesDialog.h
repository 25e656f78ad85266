// The level and player dialogs of the Edit menu: Level Properties (map name,
// game types, fog-of-war colour), Player Properties (presence, clan, colour and
// control of players 1..9) and its Player Alliances; and Random Terrain
// Generation (size, detail, height range and seed of a new random map).
// Their values and rules are the document's CLevelProperties,
// CPlayerProperties, CPlayerAlliances and CRandomTerrainValues; these windows
// show and edit them.
#pragma once

#include "CLevelProperties.h"
#include "CPlayerAlliances.h"
#include "CPlayerProperties.h"
#include "CRandomTerrainValues.h"

#include <wx/dialog.h>

class CColorSwatch;
class CTeamColorCombo;
class CWedDoc;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

class CLevelPropertiesDialog : public wxDialog {
  public:
    CLevelPropertiesDialog(wxWindow* parent, CWedDoc* doc);

  private:
    void ShowValues();
    void OnDefaultFog(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    CWedDoc* m_pDoc;
    CLevelProperties m_Values;
    wxTextCtrl* m_pName;
    wxCheckBox* m_pSurvival;
    wxCheckBox* m_pRazing;
    CColorSwatch* m_pFog;
};

class CPlayerPropertiesDialog : public wxDialog {
  public:
    CPlayerPropertiesDialog(wxWindow* parent, CWedDoc* doc);

  private:
    void OnAlliances(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    CWedDoc* m_pDoc;
    CPlayerProperties m_Values;
    wxCheckBox* m_pEnabled[CPlayerProperties::kRows];
    wxChoice* m_pClan[CPlayerProperties::kRows];
    CTeamColorCombo* m_pColor[CPlayerProperties::kRows];
    wxChoice* m_pControl[CPlayerProperties::kRows];
};

class CPlayerAlliancesDialog : public wxDialog {
  public:
    CPlayerAlliancesDialog(wxWindow* parent, CWedDoc* doc);

  private:
    void ShowValues();
    void ReadValues();
    void OnPlayer(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    CWedDoc* m_pDoc;
    CPlayerAlliances m_Values;
    wxChoice* m_pPlayer;
    wxChoice* m_pStance[CPlayerSlot::kAllianceCount];
};

class CRandomTerrainDialog : public wxDialog {
  public:
    CRandomTerrainDialog(wxWindow* parent, CWedDoc* doc, const CRandomTerrainValues& values);
    // The values OK accepted.
    const CRandomTerrainValues& GetValues() const { return m_Values; }

  private:
    void OnRandomSeed(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    CWedDoc* m_pDoc;
    CRandomTerrainValues m_Values;
    wxChoice* m_pSize;
    wxTextCtrl* m_pDetail;
    wxTextCtrl* m_pHeightRange;
    wxTextCtrl* m_pSeed;
};
