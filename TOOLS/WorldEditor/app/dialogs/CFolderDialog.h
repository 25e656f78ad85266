// A chooser for either a folder or a level file in it: the batch map checker
// takes one file or every level of a folder.  OK with a file selected gives the
// file; with a folder open and no file selected it gives the folder.
#pragma once

#include <wx/dialog.h>
#include <wx/string.h>

class wxGenericDirCtrl;

class CFolderDialog : public wxDialog {
  public:
    // `filter` as a file dialog takes it ("Zolmark Files (*.vmp)|*.vmp").
    CFolderDialog(wxWindow* parent, const wxString& title, const wxString& startPath, const wxString& filter);

    // The chosen folder or file (a POSIX path), empty before OK.
    const wxString& GetResult() const { return m_strResult; }

  private:
    void OnOK(wxCommandEvent& event);

    wxGenericDirCtrl* m_pTree;
    wxString m_strResult;
};
