/*
 * Shows a directory tree with a file filter in a resizable modal dialog and keeps the path
 * selected when OK is pressed.
 */
#include "CFolderDialog.h"

#include <wx/button.h>
#include <wx/dirctrl.h>
#include <wx/sizer.h>

CFolderDialog::CFolderDialog(wxWindow* parent, const wxString& title, const wxString& startPath,
                             const wxString& filter)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    m_pTree = new wxGenericDirCtrl(this, wxID_ANY, startPath, wxDefaultPosition, FromDIP(wxSize(420, 360)),
                                   wxDIRCTRL_3D_INTERNAL | wxDIRCTRL_SHOW_FILTERS, filter);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pTree, 1, wxEXPAND | wxALL, FromDIP(8));
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(8));
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, &CFolderDialog::OnOK, this, wxID_OK);
}

// Stores the result before EndModal, so the caller can read it once ShowModal returns.
void CFolderDialog::OnOK(wxCommandEvent&)
{
    // A selected file, else the selected (open) folder.
    const wxString file = m_pTree->GetFilePath();
    // GetFilePath is empty while a folder is selected, which is what makes the folder the
    // fallback.
    m_strResult = file.empty() ? m_pTree->GetPath() : file;
    EndModal(wxID_OK);
}
