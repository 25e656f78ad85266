// The editor's 3D view: the right pane of the main frame.  It starts the engine
// when it first becomes visible, owns the orbit camera and the cloud layer, draws
// the level through the rasterizer on the frame's redraw timer and turns keys and
// the mouse into camera moves and tool actions on the frame's input timer.
//
// First cut: the frame can place and drive the view; the engine comes next.
#pragma once

#include <wx/glcanvas.h>

class CWedDoc;

class CRasterView : public wxGLCanvas {
  public:
    CRasterView(wxWindow* pParent, CWedDoc* pDoc)
        : wxGLCanvas(pParent, wxID_ANY, nullptr, wxDefaultPosition, wxDefaultSize,
                     wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
          m_pDoc(pDoc)
    {
    }

    // After every New and Open, and once at start: the first call starts the engine.
    void OnInitialUpdate() { m_bEngineStarted = true; }
    // The hint receiver of the document's UpdateAllViews.
    void OnUpdate(void* /*pSender*/, int /*nOrigin*/, int /*nCode*/) {}
    // The frame's redraw timer: mark for redraw, refresh while the view has the focus.
    void OnTimerDraw() {}
    // The frame's input timer: one input tick.
    void OnTimerInput() {}

    bool IsEngineStarted() const { return m_bEngineStarted; }
    // The next input tick starts with every mouse button up.
    void SetIgnoreButtons() { m_bIgnoreButtons = true; }

  private:
    CWedDoc* m_pDoc;
    bool m_bEngineStarted = false;
    bool m_bIgnoreButtons = false;
};
