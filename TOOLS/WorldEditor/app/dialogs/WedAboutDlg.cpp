/*
 * Lays out the About box with nested sizers: the picture at the left, the name and the build line
 * beside it, the OK button below. The build line is made by Wed_BuildTextOf from the version
 * string compiled into this source.
 */
#include "WedAboutDlg.h"

#include "WedAppSupport.h"
#include "WedStrings.h"
#include "WedVersion.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#ifndef ZOLMARK_PRODUCT_VERSION
// A version already defined, on the compiler's command line or in an included header, wins over
// this one.
#define ZOLMARK_PRODUCT_VERSION "1, 0, 0, 0"
#endif

const char* CWedAboutDlg::GetProductVersion()
{
    return ZOLMARK_PRODUCT_VERSION;
}

CWedAboutDlg::CWedAboutDlg(wxWindow* parent) : wxDialog(parent, IDD, "About Zolmark")
{
    const int border = FromDIP(12);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(this, wxID_ANY, Zolmark_Picture("zolmark", FromDIP(48))), 0, wxALL, border);

    auto* texts = new wxBoxSizer(wxVERTICAL);
    auto* name = new wxStaticText(this, wxID_ANY, "Zolmark");
    name->SetFont(name->GetFont().Bold().Larger());
    texts->Add(name, 0, wxBOTTOM, FromDIP(2));
    texts->Add(new wxStaticText(this, wxID_ANY, "World editor of Varkhold"), 0, wxBOTTOM, FromDIP(10));
    auto* build = new wxBoxSizer(wxHORIZONTAL);
    build->Add(new wxStaticText(this, wxID_ANY, "Build:"), 0, wxRIGHT, FromDIP(6));
    build->Add(new wxStaticText(this, IDC_BUILD, wxString::FromUTF8(Wed_BuildTextOf(GetProductVersion()))));
    texts->Add(build);
    row->Add(texts, 1, wxTOP | wxRIGHT | wxBOTTOM, border);

    auto* ok = new wxButton(this, wxID_OK, "OK");
    ok->SetToolTip(Zolmark_String(IDS_ABOUT_CLOSE));
    ok->SetDefault();
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(row, 0, wxEXPAND);
    top->Add(ok, 0, wxALIGN_RIGHT | wxRIGHT | wxBOTTOM, border);
    SetSizer(top);
    SetMinClientSize(FromDIP(wxSize(300, -1)));
    // Fit takes its size from the sizer and the minimum client width, so it follows both; centring
    // then needs the final size.
    Fit();
    CentreOnParent();
}
