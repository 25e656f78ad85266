/*
 * Carries texts, paths and pictures between the engine's forms and those of wxWidgets, and runs
 * the editor's modal boxes. Messages from CWxMessageSink and from the engine's hook both end in
 * Zolmark_MessageBox, which turns Windows-style flags into a wx style, keeps the box in
 * g_OpenBoxes while its loop runs, and turns the answer back. Zolmark_CancelMessageBoxes works
 * from that same list. The modal watcher, when one is set, hears of each box before it opens and
 * after it closes.
 */
#include "WedAppSupport.h"

#include "WedStrings.h"
#include "ZolmarkPictures.h"

#include "win32/Win32Directory.h"
#include "win32/Win32Platform.h"

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// Not owned: whoever sets a watcher must set null again before it is destroyed.
IWedModalWatcher* g_pModalWatcher = nullptr;

} // namespace

void Zolmark_SetModalWatcher(IWedModalWatcher* watcher)
{
    g_pModalWatcher = watcher;
}

int Zolmark_ShowFileDialog(wxFileDialog& dialog)
{
    if (g_pModalWatcher)
        g_pModalWatcher->FileDialogShown(dialog);
    const int answer = dialog.ShowModal();
    // The pointer is read afresh, since the watcher can be set or cleared while the dialog's loop
    // runs.
    if (g_pModalWatcher)
        g_pModalWatcher->FileDialogClosed();
    return answer;
}

Q_String Zolmark_ToEnginePath(const std::string& posixPath)
{
    char16_t buffer[WIN32_MAX_PATH];
    // A result of 0 means the conversion failed; the open and save code tests for the empty string
    // before using the path.
    if (Win32_PosixToEnginePath(posixPath.c_str(), buffer, WIN32_MAX_PATH) == 0)
        return Q_String();
    return Q_String(buffer);
}

std::string Zolmark_AbsolutePath(const std::string& path)
{
    std::error_code error;
    // The error_code form does not throw. Normalizing works on the text alone, so
    // "/maps/x/../a.vmp" becomes "/maps/a.vmp" even when no such file exists yet, and symbolic
    // links are not followed.
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

const char* Zolmark_PictureSvg(const char* name)
{
    for (unsigned i = 0; i < kZolmarkPictureCount; ++i)
        if (std::strcmp(kZolmarkPictures[i].name, name) == 0)
            return kZolmarkPictures[i].svg;
    return nullptr;
}

wxBitmapBundle Zolmark_Picture(const char* name, int size)
{
    const char* svg = Zolmark_PictureSvg(name);
    if (!svg)
        return wxBitmapBundle();
    return wxBitmapBundle::FromSVG(svg, wxSize(size, size));
}

wxBitmapBundle Zolmark_ToolbarPicture(int index, int size)
{
    // The strip's pictures in order: the files named "tool_NN_..." sort so.
    int seen = 0;
    // Only "tool_" entries are counted: with "open", "tool_00_a", "tool_01_b" in the table, index
    // 1 gives the third entry. An index outside the range runs off the end and gives an empty
    // bundle.
    for (unsigned i = 0; i < kZolmarkPictureCount; ++i) {
        if (std::strncmp(kZolmarkPictures[i].name, "tool_", 5) != 0)
            continue;
        if (seen++ == index)
            return wxBitmapBundle::FromSVG(kZolmarkPictures[i].svg, wxSize(size, size));
    }
    return wxBitmapBundle();
}

wxString Zolmark_String(uint32_t id)
{
    const std::string_view text = Wed_GetString(id);
    // The length is passed along because a string_view need not end in a null character.
    return wxString::FromUTF8(text.data(), text.size());
}

namespace {

// The message boxes up now, the last shown last.
std::vector<wxMessageDialog*> g_OpenBoxes;

} // namespace

void Zolmark_CancelMessageBoxes()
{
    // The toolkit's message box runs the native dialog's own loop, which
    // wxWidgets' EndModal does not end: the native dialog is answered.
    using ResponseFunction = void (*)(void* dialog, int response);
    // Looked up once, at run time, so nothing here links to GTK directly; where the symbol is not
    // found the function does nothing.
    static const auto respond = reinterpret_cast<ResponseFunction>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
    constexpr int kResponseCancel = -6; // GTK_RESPONSE_CANCEL
    if (!respond)
        return;
    // Entries are not erased here: each box leaves the list in Zolmark_MessageBox once its
    // ShowModal returns. A box without a native handle is passed over.
    for (wxMessageDialog* box : g_OpenBoxes)
        if (box->GetHandle())
            respond(box->GetHandle(), kResponseCancel);
}

bool Zolmark_IsMessageBoxShown()
{
    return !g_OpenBoxes.empty();
}

WedAnswer CStderrMessageSink::ShowMessage(const WedMessage& message)
{
    std::fprintf(stderr, "Zolmark: %s\n", message.text.c_str());
    std::fflush(stderr);
    switch (message.buttons) {
    case WedButtons::kYesNo:
    case WedButtons::kYesNoCancel:
        return WedAnswer::kNo;
    case WedButtons::kOKCancel:
        return WedAnswer::kCancel;
    default:
        return WedAnswer::kOK;
    }
}

int Zolmark_MessageBox(const wxString& text, const wxString& caption, uint32_t flags)
{
    long style = wxCENTRE;
    // The low four bits choose the buttons and the next four the icon: MB_YESNO | MB_ICONQUESTION
    // is 0x24, so 0x4 gives wxYES_NO and 0x20 gives wxICON_QUESTION. An unlisted button set gets a
    // plain OK box.
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        style |= wxOK | wxCANCEL;
        break;
    case MB_YESNOCANCEL:
        style |= wxYES_NO | wxCANCEL;
        break;
    case MB_YESNO:
        style |= wxYES_NO;
        break;
    default:
        style |= wxOK;
        break;
    }
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        style |= wxICON_ERROR;
        break;
    case MB_ICONQUESTION:
        style |= wxICON_QUESTION;
        break;
    case MB_ICONWARNING:
        style |= wxICON_WARNING;
        break;
    case MB_ICONINFORMATION:
        style |= wxICON_INFORMATION;
        break;
    default:
        break;
    }
    if (g_pModalWatcher)
        g_pModalWatcher->MessageBoxShown(text);
    wxWindow* parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    wxMessageDialog dialog(parent, text, caption, style);
    // The list holds the address of a local, so it must come out before this function returns. It
    // is erased by value, as another box may open during this one's loop.
    g_OpenBoxes.push_back(&dialog);
    const int answer = dialog.ShowModal();
    std::erase(g_OpenBoxes, &dialog);
    if (g_pModalWatcher)
        g_pModalWatcher->MessageBoxClosed();
    switch (answer) {
    case wxID_YES:
        return IDYES;
    case wxID_NO:
        return IDNO;
    case wxID_CANCEL:
        return IDCANCEL;
    default:
        return IDOK;
    }
}

namespace {

int EngineMessageBox(const char* text, const char* caption, uint32_t flags)
{
    // The engine's texts are in the ANSI code page (Windows-1252).
    const wxString wideText(text, wxCSConv(wxFONTENCODING_CP1252));
    const wxString wideCaption(caption, wxCSConv(wxFONTENCODING_CP1252));
    return Zolmark_MessageBox(wideText, wideCaption, flags);
}

} // namespace

void Zolmark_HookEngineMessageBoxes()
{
    Win32_SetMessageBoxHook(&EngineMessageBox);
}

WedAnswer CWxMessageSink::ShowMessage(const WedMessage& message)
{
    const wxString caption = message.caption.empty() ? wxString(kZolmarkBoxCaption) : wxString::FromUTF8(message.caption);
    // Values are cast straight across, so WedButtons and WedIcon must keep the numbers of the MB_*
    // flags, and WedAnswer those of the ID* answers.
    return WedAnswer(Zolmark_MessageBox(wxString::FromUTF8(message.text), caption,
                                        uint32_t(message.buttons) | uint32_t(message.icon)));
}

// Defined here because the header only declares wxBusyCursor, and unique_ptr needs the whole type
// to delete it.
CWxWaitCursor::~CWxWaitCursor() = default;

void CWxWaitCursor::BeginWait()
{
    // Scopes nest: two begins and two ends take the depth through 1, 2, 1, 0, with one cursor made
    // at the first and dropped at the last.
    if (m_nDepth++ == 0)
        m_pCursor = std::make_unique<wxBusyCursor>();
}

void CWxWaitCursor::EndWait()
{
    // An end without a begin is ignored, so the depth cannot fall below zero.
    if (m_nDepth > 0 && --m_nDepth == 0)
        m_pCursor.reset();
}

wxString Zolmark_Text(const Q_String& text)
{
    const char* ansi = text.GetAnsi();
    return ansi ? wxString(ansi, wxCSConv(wxFONTENCODING_CP1252)) : wxString();
}
