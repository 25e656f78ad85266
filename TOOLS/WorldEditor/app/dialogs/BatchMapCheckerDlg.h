// The Batch Map Checker dialog: a folder (with its sub-folders) or one level
// file, opened and saved again level by level through the document, with a
// log and a progress bar that stay painted while the run blocks the editor.
#pragma once

#include "CBatchMapChecker.h"

#include <wx/dialog.h>

class CShadedProgressCtrl;
class CWedDoc;
class wxButton;
class wxCheckBox;
class wxListBox;
class wxTextCtrl;

class CBatchMapCheckerDlg : public wxDialog, private IWedBatchOutput {
  public:
    enum : int {
        IDD = 284,
        IDC_SET_DIRECTORY = 1012,
        IDC_SOURCE_PATH = 1335,
        IDC_RECURSE = 1261,
        IDC_GENERATE_REGIONS = 1260,
        IDC_CHECK_HORSES = 1262,
        IDC_PROGRESS = 1333,
        IDC_OUTPUT = 1334,
        IDC_UPDATE = 1336,
        IDC_CLEAR_OUTPUT = 1338,
    };

    CBatchMapCheckerDlg(wxWindow* parent, CWedDoc* doc, IWedMessageSink* messages);

    CBatchMapChecker& GetChecker() { return m_Checker; }
    // The log's lines (for tests of the window).
    wxArrayString GetLogLines() const;
    void RunUpdate();

  private:
    void AddLogLine(const std::string& line) override;
    void SetProgressRange(int32_t low, int32_t high) override;
    void SetProgress(int32_t position) override;
    void SetProgressColor(uint32_t colorRef) override;
    void SetUpdating(bool updating) override;
    void Beep() override;

    void ReadPath();
    void ShowValues();
    void OnSetDirectory(wxCommandEvent& event);
    void OnRecurse(wxCommandEvent& event);
    void OnSetting(wxCommandEvent& event);
    void OnUpdate(wxCommandEvent& event);
    void OnClearOutput(wxCommandEvent& event);
    // Paints the log and the bar now: the run does not return to the loop.
    void PaintNow();

    CBatchMapChecker m_Checker;
    wxTextCtrl* m_pPath;
    wxCheckBox* m_pRecurse;
    wxCheckBox* m_pGenerateRegions;
    wxCheckBox* m_pCheckHorses;
    CShadedProgressCtrl* m_pProgress;
    wxListBox* m_pOutput;
    wxButton* m_pUpdate;
    wxButton* m_pSetDirectory;
};
