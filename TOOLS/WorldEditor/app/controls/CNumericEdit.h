// A text field for a signed decimal number with an optional exponent: typed
// characters that cannot be part of one are dropped as they are typed.
#pragma once

#include <wx/textctrl.h>

class CNumericEdit : public wxTextCtrl {
  public:
    CNumericEdit(wxWindow* parent, wxWindowID id, const wxSize& size = wxDefaultSize);

    // Shows the value as "%G" does.
    void SetValue(double value);
    // The number the text starts with (0 for none).
    double GetNumber() const;

  private:
    void OnChar(wxKeyEvent& event);
};
