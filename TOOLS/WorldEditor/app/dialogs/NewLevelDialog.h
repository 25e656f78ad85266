// The New Level dialog (File New): the tile set, its default terrain type and
// the map's size, one of four or a custom width and height in metres.  The
// values and their checks are the document's CNewLevelDlg; this window shows
// and edits them.
#pragma once

#include <wx/dialog.h>

class CNewLevelDlg;
class CWedDoc;
class wxCheckBox;
class wxChoice;
class wxTextCtrl;

class CNewLevelDialog : public wxDialog {
  public:
    CNewLevelDialog(wxWindow* parent, CWedDoc* doc);

  private:
    void FillDefaultTiles();
    void UpdateEnabling();
    void OnTextureSet(wxCommandEvent& event);
    void OnDefaultTile(wxCommandEvent& event);
    void OnMapSize(wxCommandEvent& event);
    void OnCustomSize(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);

    CWedDoc* m_pDoc;
    CNewLevelDlg& m_Values;
    wxChoice* m_pTextureSet;
    wxChoice* m_pDefaultTile;
    wxChoice* m_pMapSize;
    wxCheckBox* m_pCustom;
    wxTextCtrl* m_pWidth;
    wxTextCtrl* m_pHeight;
};
