// The property dialogs of placed things.  Each works over a values object its
// opener owns and fills (WedPropertyValues.h): the dialog shows the values,
// enables what the values allow, and on OK reads the fields back, runs the
// field checks and the script-name check, and ends with wxID_OK only when
// all pass.  The opener applies the values on OK and cancels them otherwise.
#pragma once

#include "WedPropertyValues.h"

#include <wx/dialog.h>

#include <map>

class CColorSwatch;
class CNumericEdit;
class CVectorTrackball;
class CWedDoc;
class wxCheckBox;
class wxChoice;
class wxFlexGridSizer;
class wxSizer;
class wxSlider;
class wxStaticText;
class wxTextCtrl;

// What the dialogs share: labelled rows of fields and the OK checks.
class CPropertyDialog : public wxDialog {
  protected:
    CPropertyDialog(wxWindow* parent, int idd, const wxString& title, CWedDoc* doc);

    // A grid of labelled rows.
    wxFlexGridSizer* NewGrid();
    wxTextCtrl* AddText(wxFlexGridSizer* grid, int id, const wxString& label, bool readOnly = false);
    CNumericEdit* AddNumber(wxFlexGridSizer* grid, int id, const wxString& label);
    // Three numeric edits in one row (position, scale, direction).
    void AddTriple(wxFlexGridSizer* grid, const int ids[3], const wxString& label, CNumericEdit* out[3]);
    wxCheckBox* AddCheck(wxFlexGridSizer* grid, int id, const wxString& label);
    wxSlider* AddSlider(wxFlexGridSizer* grid, int id, const wxString& label, int min, int max);
    wxChoice* AddChoice(wxFlexGridSizer* grid, int id, const wxString& label);
    // The grid above the buttons (OK, and Cancel when asked), laid out.
    void Finish(wxSizer* body, bool withCancel);

    // A refused field: its message, and the focus on it.
    void Refuse(const WedFieldError& error);
    bool Check(const std::optional<WedFieldError>& error);
    void EnableControl(int id, bool enable);
    void ShowControl(int id, bool show);

    static Q_String TextOf(const wxTextCtrl* field);
    static void SetText(wxTextCtrl* field, const Q_String& text);
    static void SetTriple(CNumericEdit* const fields[3], const Q_Vec3& v);
    static Q_Vec3 TripleOf(CNumericEdit* const fields[3]);

    CWedDoc* m_pDoc;
    // The labels of the rows, by the id of their field.
    std::map<int, wxStaticText*> m_Labels;
};

class CUnitBuildingPropertiesDlg : public CPropertyDialog {
  public:
    CUnitBuildingPropertiesDlg(wxWindow* parent, CWedDoc* doc, CUnitBuildingValues& values);
    bool TransferDataToWindow() override;

  private:
    void OnOK(wxCommandEvent& event);
    CUnitBuildingValues& m_Values;
    wxTextCtrl *m_pName, *m_pObjectName, *m_pTypeName, *m_pTypeId;
    wxChoice* m_pPlayer;
    CNumericEdit* m_pPosition[3];
    CNumericEdit* m_pHeight;
    wxCheckBox* m_pOnGround;
    wxSlider *m_pHealth, *m_pFire;
};

class CObjectPropertiesDlg : public CPropertyDialog {
  public:
    CObjectPropertiesDlg(wxWindow* parent, CWedDoc* doc, CObjectPropertyValues& values);
    bool TransferDataToWindow() override;

  private:
    void OnOK(wxCommandEvent& event);
    CObjectPropertyValues& m_Values;
    wxTextCtrl *m_pName, *m_pObjectName, *m_pTypeName, *m_pTypeId;
    CNumericEdit* m_pPosition[3];
    CNumericEdit* m_pScale[3];
    CNumericEdit* m_pHeight;
    wxCheckBox* m_pOnGround;
    wxChoice* m_pAlert;
};

class CEffectPropertiesDlg : public CPropertyDialog {
  public:
    CEffectPropertiesDlg(wxWindow* parent, CWedDoc* doc, CEffectPropertyValues& values);
    bool TransferDataToWindow() override;

  private:
    void OnOK(wxCommandEvent& event);
    CEffectPropertyValues& m_Values;
    wxTextCtrl *m_pName, *m_pEffectName, *m_pTypeName, *m_pTypeId;
    CNumericEdit* m_pPosition[3];
    CNumericEdit *m_pScale, *m_pHeight;
    wxCheckBox* m_pOnGround;
};

class CWaypointPropertiesDlg : public CPropertyDialog {
  public:
    CWaypointPropertiesDlg(wxWindow* parent, CWedDoc* doc, CWaypointValues& values);
    bool TransferDataToWindow() override;

  private:
    void OnOK(wxCommandEvent& event);
    CWaypointValues& m_Values;
    wxTextCtrl* m_pName;
    CNumericEdit *m_pHeight, *m_pRadius;
    wxCheckBox* m_pOnGround;
};

class CDefensiveObjectiveDlg : public CPropertyDialog {
  public:
    CDefensiveObjectiveDlg(wxWindow* parent, CWedDoc* doc, CDefensiveObjectiveValues& values);
    bool TransferDataToWindow() override;

  private:
    void OnOK(wxCommandEvent& event);
    CDefensiveObjectiveValues& m_Values;
    wxTextCtrl *m_pName, *m_pValue;
    wxSlider* m_pSlider;
    CNumericEdit* m_pRadius;
};

class CCreatureSpawnPointsDlg : public CPropertyDialog {
  public:
    CCreatureSpawnPointsDlg(wxWindow* parent, CWedDoc* doc, CCreatureSpawnValues& values);
    bool TransferDataToWindow() override;

  private:
    void OnOK(wxCommandEvent& event);
    CCreatureSpawnValues& m_Values;
    wxTextCtrl *m_pName, *m_pCount;
    wxChoice* m_pCreature;
    CNumericEdit* m_pRadius;
};

class CSoundPointPropertiesDlg : public CPropertyDialog {
  public:
    CSoundPointPropertiesDlg(wxWindow* parent, CWedDoc* doc, CSoundPointValues& values);
    bool TransferDataToWindow() override;

  private:
    void OnOK(wxCommandEvent& event);
    CSoundPointValues& m_Values;
    wxTextCtrl* m_pName;
    wxSlider* m_pVolume;
    CNumericEdit *m_pMin, *m_pMax, *m_pHeight;
    wxCheckBox* m_pOnGround;
};

class CLightPropsDlg : public CPropertyDialog {
  public:
    CLightPropsDlg(wxWindow* parent, CWedDoc* doc, CLightPropsValues& values);
    bool TransferDataToWindow() override;
    // The direction fields show the values' direction again (the trackball
    // moved the light).
    void ShowDirection();

  private:
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnTypeChanged(wxCommandEvent& event);
    void ReadBack();
    void ApplyEnabling();
    CLightPropsValues& m_Values;
    wxTextCtrl *m_pName, *m_pId;
    wxChoice* m_pType;
    CColorSwatch *m_pDiffuse, *m_pAmbient;
    CNumericEdit* m_pPosition[3];
    CNumericEdit* m_pDirection[3];
    CNumericEdit *m_pRange, *m_pAtten[3], *m_pInner, *m_pOuter, *m_pHeight;
    wxCheckBox* m_pOnGround;
    CVectorTrackball* m_pTrackball;
};

// The sound list's entry: its texts, Play and Stop.  Shown, it plays.
class CSoundPropertiesDlg : public wxDialog {
  public:
    CSoundPropertiesDlg(wxWindow* parent, CWedDoc* doc, CSoundPreviewValues& values);
    ~CSoundPropertiesDlg() override;

  private:
    void ShowState();
    CWedDoc* m_pDoc;
    CSoundPreviewValues& m_Values;
    wxWindow* m_pPlay;
    bool m_bPlayedOnShow = false;
};

// The editor's dialogs as an opener runs them, over a parent window.
class CWxPropertyDialogs : public IWedPropertyDialogs {
  public:
    CWxPropertyDialogs(wxWindow* parent, CWedDoc* doc) : m_pParent(parent), m_pDoc(doc) {}
    bool RunWaypoint(CWaypointValues& values) override;
    bool RunDefensiveObjective(CDefensiveObjectiveValues& values) override;
    bool RunCreatureSpawn(CCreatureSpawnValues& values) override;
    bool RunSoundPoint(CSoundPointValues& values) override;
    bool RunLight(CLightPropsValues& values) override;
    bool RunUnitBuilding(CUnitBuildingValues& values) override;
    bool RunObject(CObjectPropertyValues& values) override;
    bool RunEffect(CEffectPropertyValues& values) override;

  private:
    wxWindow* m_pParent;
    CWedDoc* m_pDoc;
};

// The sound-effect player as the preview's player.
class CSoundFxPreview : public IWedSoundPreview {
  public:
    uint32_t Play(const Q_String& fileName) override;
    void Stop(uint32_t handle) override;
};
