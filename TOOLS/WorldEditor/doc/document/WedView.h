// The document's views: anything that wants to hear of changes registers with
// the document and is told through OnUpdate(sender, origin, hint).  The
// registration is an object; when it goes (with the window that holds it) the
// view is taken off the list, so a destroyed form is never called.
#pragma once

#include "WedHints.h"

class CWedDoc;

class IWedView {
  public:
    virtual ~IWedView() = default;
    // sender: the view that caused the change (null from the document or the
    // frame); that view is not told.
    virtual void OnUpdate(IWedView* sender, WedOrigin origin, WedHint hint) = 0;
};

class CWedViewRegistration {
  public:
    CWedViewRegistration() = default;
    CWedViewRegistration(CWedDoc* doc, IWedView* view);
    ~CWedViewRegistration();
    CWedViewRegistration(CWedViewRegistration&& other) noexcept;
    CWedViewRegistration& operator=(CWedViewRegistration&& other) noexcept;
    CWedViewRegistration(const CWedViewRegistration&) = delete;
    CWedViewRegistration& operator=(const CWedViewRegistration&) = delete;

    // Takes the view off the list now (again is harmless).
    void Reset();

  private:
    CWedDoc* m_pDoc = nullptr;
    IWedView* m_pView = nullptr;
};
