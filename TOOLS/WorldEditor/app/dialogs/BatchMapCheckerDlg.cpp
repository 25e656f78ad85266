/*
 * Lets the user pick a map file or directory, set options and run the batch checker, showing its
 * log and progress. The controls and m_Checker hold the same settings: ShowValues copies them to
 * the controls, ReadPath and OnSetting copy them back. The dialog is also the checker's output, so
 * log lines, progress and the updating state come back through its own methods. Those paint
 * through PaintNow, because a run started from a button handler holds up the event loop.
 */
#include "BatchMapCheckerDlg.h"

#include "CFolderDialog.h"
#include "CShadedProgressCtrl.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <filesystem>

CBatchMapCheckerDlg::CBatchMapCheckerDlg(wxWindow* parent, CWedDoc* doc, IWedMessageSink* messages)
    : wxDialog(parent, IDD, "Batch Map Checker", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    const int border = FromDIP(8);
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* source = new wxBoxSizer(wxHORIZONTAL);
    m_pSetDirectory = new wxButton(this, IDC_SET_DIRECTORY, "Set Directory / File");
    source->Add(m_pSetDirectory, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, border);
    m_pPath = new wxTextCtrl(this, IDC_SOURCE_PATH, wxEmptyString, wxDefaultPosition, FromDIP(wxSize(360, -1)));
    m_pPath->SetMaxLength(255);
    source->Add(m_pPath, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(source, 0, wxEXPAND | wxALL, border);

    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    m_pRecurse = new wxCheckBox(this, IDC_RECURSE, "Recurse Sub Dirs");
    m_pGenerateRegions = new wxCheckBox(this, IDC_GENERATE_REGIONS, "Generate Regions");
    m_pCheckHorses = new wxCheckBox(this, IDC_CHECK_HORSES, "Check for Horses");
    for (wxCheckBox* box : {m_pRecurse, m_pGenerateRegions, m_pCheckHorses})
        boxes->Add(box, 0, wxRIGHT, 2 * border);
    top->Add(boxes, 0, wxLEFT | wxRIGHT | wxBOTTOM, border);

    auto* progress = new wxStaticBoxSizer(wxVERTICAL, this, "Progress");
    // The bar is a child of the static box, not of the dialog, as wxWidgets advises for controls
    // inside a wxStaticBoxSizer.
    m_pProgress = new CShadedProgressCtrl(progress->GetStaticBox(), IDC_PROGRESS, false, FromDIP(wxSize(360, 20)));
    progress->Add(m_pProgress, 0, wxEXPAND | wxALL, FromDIP(4));
    top->Add(progress, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, border);

    m_pOutput = new wxListBox(this, IDC_OUTPUT, wxDefaultPosition, FromDIP(wxSize(460, 220)));
    top->Add(m_pOutput, 1, wxEXPAND | wxLEFT | wxRIGHT, border);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_pUpdate = new wxButton(this, IDC_UPDATE, "Update !");
    buttons->Add(m_pUpdate, 0, wxRIGHT, border);
    buttons->Add(new wxButton(this, IDC_CLEAR_OUTPUT, "Clear Output Window"), 0, wxRIGHT, border);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, wxID_CANCEL, "Close"));
    top->Add(buttons, 0, wxEXPAND | wxALL, border);
    SetSizerAndFit(top);

    // The document, message sink and output are set before Init, and the list and bar already
    // exist, so anything reported from there on has a place to go.
    m_Checker.m_pDoc = doc;
    m_Checker.m_pMessages = messages;
    m_Checker.m_pOutput = this;
    std::error_code error;
    // The error_code form does not throw: if the current directory cannot be read, Init receives
    // an empty path.
    m_Checker.Init(std::filesystem::current_path(error).string());
    ShowValues();

    m_pSetDirectory->Bind(wxEVT_BUTTON, &CBatchMapCheckerDlg::OnSetDirectory, this);
    m_pRecurse->Bind(wxEVT_CHECKBOX, &CBatchMapCheckerDlg::OnRecurse, this);
    m_pGenerateRegions->Bind(wxEVT_CHECKBOX, &CBatchMapCheckerDlg::OnSetting, this);
    m_pCheckHorses->Bind(wxEVT_CHECKBOX, &CBatchMapCheckerDlg::OnSetting, this);
    m_pUpdate->Bind(wxEVT_BUTTON, &CBatchMapCheckerDlg::OnUpdate, this);
    // No member keeps the clear button, so its event is caught at the dialog by id.
    Bind(wxEVT_BUTTON, &CBatchMapCheckerDlg::OnClearOutput, this, IDC_CLEAR_OUTPUT);
    SetEscapeId(wxID_CANCEL);
    CentreOnParent();
}

void CBatchMapCheckerDlg::ShowValues()
{
    // Neither ChangeValue nor a check box's SetValue sends an event, so refreshing the controls
    // does not set off a scan.
    m_pPath->ChangeValue(wxString::FromUTF8(m_Checker.m_strSourcePath));
    m_pRecurse->SetValue(m_Checker.m_bRecurse != 0);
    m_pGenerateRegions->SetValue(m_Checker.m_bGenerateRegions != 0);
    m_pCheckHorses->SetValue(m_Checker.m_bCheckHorses != 0);
}

// Takes only the path and the recurse box; the other two options reach the checker through
// OnSetting.
void CBatchMapCheckerDlg::ReadPath()
{
    m_Checker.m_strSourcePath = m_pPath->GetValue().ToStdString(wxConvUTF8);
    m_Checker.m_bRecurse = m_pRecurse->GetValue() ? 1 : 0;
}

wxArrayString CBatchMapCheckerDlg::GetLogLines() const
{
    return m_pOutput->GetStrings();
}

void CBatchMapCheckerDlg::OnSetDirectory(wxCommandEvent&)
{
    // Picks up a path typed by hand so the chooser opens there, and keeps ShowValues below from
    // putting back an older recurse setting.
    ReadPath();
    CFolderDialog chooser(this, "Choose a source directory or .vmp file",
                          wxString::FromUTF8(m_Checker.m_strSourcePath), "Vmp Files (*.vmp)|*.vmp");
    // On cancel the typed path stays in the checker, but no scan is made.
    if (chooser.ShowModal() != wxID_OK || chooser.GetResult().empty())
        return;
    m_Checker.m_strSourcePath = chooser.GetResult().ToStdString(wxConvUTF8);
    ShowValues();
    m_Checker.Scan();
}

void CBatchMapCheckerDlg::OnRecurse(wxCommandEvent&)
{
    // This box starts a new scan, unlike the other two, which only store their setting.
    ReadPath();
    m_Checker.Scan();
}

void CBatchMapCheckerDlg::OnSetting(wxCommandEvent&)
{
    // Both boxes share this handler, so both values are passed on whichever one was clicked.
    m_Checker.SetGenerateRegions(m_pGenerateRegions->GetValue() ? 1 : 0);
    m_Checker.SetCheckHorses(m_pCheckHorses->GetValue() ? 1 : 0);
}

void CBatchMapCheckerDlg::OnUpdate(wxCommandEvent&)
{
    RunUpdate();
}

void CBatchMapCheckerDlg::RunUpdate()
{
    // The path field has no change handler, so text typed since the last read reaches the checker
    // only here.
    ReadPath();
    m_Checker.Update();
}

void CBatchMapCheckerDlg::OnClearOutput(wxCommandEvent&)
{
    m_pOutput->Clear();
}

void CBatchMapCheckerDlg::AddLogLine(const std::string& line)
{
    // A tab in the log reads as an indent.
    wxString text = wxString::FromUTF8(line);
    text.Replace("\t", "    ");
    const int index = m_pOutput->Append(text);
    // Scrolls the list to the newest line so the log follows the run.
    m_pOutput->SetFirstItem(index);
    PaintNow();
}

void CBatchMapCheckerDlg::SetProgressRange(int32_t low, int32_t high)
{
    // Without PaintNow here, a new range shows at the next paint, such as the one SetProgress
    // forces.
    m_pProgress->SetRange(low, high);
}

void CBatchMapCheckerDlg::SetProgress(int32_t position)
{
    m_pProgress->SetPos(position);
    PaintNow();
}

void CBatchMapCheckerDlg::SetProgressColor(uint32_t colorRef)
{
    m_pProgress->SetBarColor(colorRef);
}

// The controls must be disabled before PaintNow, which lets this dialog handle waiting events: a
// click on the update button could otherwise start a second run inside the first. The two buttons
// without a member are looked up by id, and a null result is passed over.
void CBatchMapCheckerDlg::SetUpdating(bool updating)
{
    // Everything but the log waits for the run to end.
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_pRecurse, m_pCheckHorses, m_pUpdate, m_pSetDirectory,
                                                               m_pPath, m_pGenerateRegions, FindWindow(IDC_CLEAR_OUTPUT),
                                                               FindWindow(wxID_CANCEL)})
        if (control)
            control->Enable(!updating);
    m_pUpdate->SetLabel(updating ? "Updating ..." : "Update !");
    PaintNow();
}

void CBatchMapCheckerDlg::Beep()
{
    wxBell();
}

void CBatchMapCheckerDlg::PaintNow()
{
    // GTK paints only from its loop: let it run for this dialog alone, the
    // other windows locked.  The frame's timers keep off the document while
    // its batch flag is raised.
    m_pOutput->Refresh();
    m_pProgress->Refresh();
    // With true as its second argument, a yield inside another yield returns quietly instead of
    // raising an assertion. This dialog stays enabled meanwhile, so its own handlers can run
    // before the call returns.
    wxSafeYield(this, true);
}
