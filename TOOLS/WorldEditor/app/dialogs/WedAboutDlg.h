// The About box: the program's name and icon and its build number.
#pragma once

#include <wx/dialog.h>

class CWedAboutDlg : public wxDialog {
  public:
    static constexpr int IDD = 100;
    static constexpr int IDC_BUILD = 1224;

    explicit CWedAboutDlg(wxWindow* parent);

    // The product version compiled into the program ("1, 0, 0, 675").
    static const char* GetProductVersion();
};
