/*
 * Keeps one table from form class names to creator functions, and gives tool forms their common
 * base. Registrars fill the table, Create looks a name up in it, and the placeholder form is what
 * CMainFrame builds when Create returns null.
 */
#include "ToolFormView.h"

#include "WedDoc.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <map>
#include <string>

namespace {

// The table is a local static, built on first use, because registrars in other source files may
// run before this file's own globals exist.
std::map<std::string, WedFormCreator>& Creators()
{
    static std::map<std::string, WedFormCreator> creators;
    return creators;
}

} // namespace

// Without a document the form holds an empty registration, so it hears no updates.
CToolFormView::CToolFormView(wxWindow* parent, CWedDoc* doc)
    : wxScrolled<wxPanel>(parent, wxID_ANY), m_pDoc(doc), m_Registration(doc ? doc->RegisterView(this) : CWedViewRegistration())
{
}

CToolFormView::~CToolFormView() = default;

void CToolFormView::OnUpdate(IWedView*, WedOrigin, WedHint) {}

void CToolFormFactory::Register(const char* formClass, WedFormCreator creator)
{
    // A second registration under the same name replaces the first.
    Creators()[formClass] = creator;
}

bool CToolFormFactory::Has(const char* formClass)
{
    return Creators().count(formClass) != 0;
}

CToolFormView* CToolFormFactory::Create(const char* formClass, wxWindow* parent, CWedDoc* doc)
{
    auto it = Creators().find(formClass);
    return it == Creators().end() ? nullptr : it->second(parent, doc);
}

CToolFormPlaceholder::CToolFormPlaceholder(wxWindow* parent, CWedDoc* doc, const char* toolName)
    : CToolFormView(parent, doc)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(this, wxID_ANY, wxString::FromUTF8(toolName));
    title->SetFont(title->GetFont().Bold().Larger());
    sizer->Add(title, 0, wxALL, FromDIP(8));
    auto* note = new wxStaticText(this, wxID_ANY,
                                  "This tool has no settings form in this version of the editor yet.");
    note->Wrap(FromDIP(172));
    sizer->Add(note, 0, wxLEFT | wxRIGHT, FromDIP(8));
    SetSizer(sizer);
}
