// The tool forms of the left pane: the base every form derives from, and the
// factory the frame builds them through.  A form's source file registers its
// class under the form class name of the tool table:
//
//     ZOLMARK_REGISTER_FORM(CObjectsView)
//
// A tool whose form is not registered keeps the form the pane shows.
#pragma once

#include "WedView.h"

#include <wx/panel.h>
#include <wx/scrolwin.h>

class CWedDoc;
class wxStaticText;

// A form scrolls only when it sets a scroll rate (a tall form does).
class CToolFormView : public wxScrolled<wxPanel>, public IWedView {
  public:
    CToolFormView(wxWindow* parent, CWedDoc* doc);
    ~CToolFormView() override;

    // After the form was put into the pane, and after every New and Open.
    virtual void OnInitialUpdate() {}
    void OnUpdate(IWedView* sender, WedOrigin origin, WedHint hint) override;


  protected:
    CWedDoc* m_pDoc;

  private:
    CWedViewRegistration m_Registration;
};

using WedFormCreator = CToolFormView* (*)(wxWindow* parent, CWedDoc* doc);

class CToolFormFactory {
  public:
    static void Register(const char* formClass, WedFormCreator creator);
    static bool Has(const char* formClass);
    // A new form of the class, or null when none is registered.
    static CToolFormView* Create(const char* formClass, wxWindow* parent, CWedDoc* doc);
};

struct CToolFormRegistrar {
    CToolFormRegistrar(const char* formClass, WedFormCreator creator)
    {
        CToolFormFactory::Register(formClass, creator);
    }
};

#define ZOLMARK_REGISTER_FORM(Class)                                                                               \
    static const CToolFormRegistrar s_##Class##Registrar(                                                          \
        #Class, [](wxWindow* parent, CWedDoc* doc) -> CToolFormView* { return new Class(parent, doc); });

// What the pane shows for a tool whose form this build does not have: the
// tool's name and a line on what the 3D view does with it.
class CToolFormPlaceholder : public CToolFormView {
  public:
    CToolFormPlaceholder(wxWindow* parent, CWedDoc* doc, const char* toolName);
};
