/*
 * Keeps a text field to numeric input, with the number rules left to the Wed_NumericEdit
 * functions. A key reaches wxTextCtrl only when OnChar calls Skip, so returning without it drops
 * the key.
 */
#include "CNumericEdit.h"

#include "WedControlRules.h"

CNumericEdit::CNumericEdit(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, size)
{
    Bind(wxEVT_CHAR, &CNumericEdit::OnChar, this);
}

void CNumericEdit::SetValue(double value)
{
    // ChangeValue sends no text event, so handlers do not take a value set from code for typing.
    ChangeValue(wxString::FromUTF8(Wed_NumericEditText(value)));
}

double CNumericEdit::GetNumber() const
{
    return Wed_NumericEditValue(GetValue().ToStdString());
}

void CNumericEdit::OnChar(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Editing and moving keys are the field's own.
    if (key == WXK_BACK || key == WXK_DELETE || key == WXK_LEFT || key == WXK_RIGHT || key == WXK_HOME ||
        key == WXK_END || key == WXK_TAB || key == WXK_RETURN || key == WXK_ESCAPE) {
        event.Skip();
        return;
    }
    // Keys with no character, and Ctrl or Alt combinations, end here unskipped.
    const wxChar c = event.GetUnicodeKey();
    if (c == WXK_NONE || event.ControlDown() || event.AltDown())
        return;
    const std::wstring text = GetValue().ToStdWstring();
    const std::u32string chars(text.begin(), text.end());
    if (Wed_NumericEditAccepts(chars, size_t(GetInsertionPoint()), char32_t(c)))
        event.Skip();
}
