// The frame's keys: every key of the command tables runs its command
// wherever the keyboard is in the frame, the 3D view and the tool forms
// alike; a text field keeps the characters typed into it.
#include "MainFrm.h"

#include "ToolFormView.h"
#include "WedToolTable.h"

#include <wx/button.h>
#include <wx/textentry.h>

namespace {

// The tables' name of the key, or empty for a key they never name.
std::string KeyName(int keyCode)
{
    if (keyCode >= 'A' && keyCode <= 'Z')
        return std::string(1, char(keyCode));
    if (keyCode >= 'a' && keyCode <= 'z')
        return std::string(1, char(keyCode - 'a' + 'A'));
    if (keyCode >= WXK_F1 && keyCode <= WXK_F12)
        return "F" + std::to_string(keyCode - WXK_F1 + 1);
    if (keyCode == WXK_BACK)
        return "Back";
    return {};
}

uint32_t ModifiersOf(const wxKeyEvent& event)
{
    uint32_t modifiers = 0;
    if (event.ShiftDown())
        modifiers |= kWedKeyShift;
    if (event.ControlDown())
        modifiers |= kWedKeyCtrl;
    if (event.AltDown())
        modifiers |= kWedKeyAlt;
    return modifiers;
}

bool IsTextField(wxWindow* window)
{
    return window && dynamic_cast<wxTextEntry*>(window) != nullptr;
}

bool IsInside(wxWindow* window, wxWindow* parent)
{
    for (; window; window = window->GetParent())
        if (window == parent)
            return true;
    return false;
}

} // namespace

void CMainFrame::OnCharHook(wxKeyEvent& event)
{
    const std::string key = KeyName(event.GetKeyCode());
    const uint32_t modifiers = ModifiersOf(event);
    const int32_t command = key.empty() ? 0 : Wed_CommandOfKey(key, modifiers);
    if (!command || !IsEnabled() || (IsTextField(FindFocus()) && Wed_KeyTypesText(key, modifiers))) {
        event.Skip();
        return;
    }
    RunCommand(command);
}

bool CMainFrame::OfferToForm(int32_t command)
{
    CToolFormView* form = GetForm();
    if (!form || !Wed_FormAnswersCommand(command) || !IsInside(FindFocus(), form))
        return false;
    // A button the form shows disabled does nothing, whatever reaches it.
    auto* button = dynamic_cast<wxButton*>(form->FindWindow(command));
    if (!button)
        return false;
    if (button->IsEnabled()) {
        wxCommandEvent click(wxEVT_BUTTON, command);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    return true;
}
