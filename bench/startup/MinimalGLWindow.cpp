// The least a wxWidgets program does to show a GL picture: a frame of the
// editor's size filled by one GL canvas (the attributes of the editor's 3D
// view) that clears and presents on every paint.  The start-up benchmark
// times it beside the editor: what the toolkit, GL and the dynamic linker
// cost before any picture, the floor of the editor's own start.
#include <wx/frame.h>
#include <wx/glcanvas.h>
#include <wx/wx.h>

#include <GL/gl.h>

#include <memory>

namespace {

// The editor's main frame size.
constexpr int kFrameWidth = 1100;
constexpr int kFrameHeight = 760;

wxGLAttributes CanvasAttributes()
{
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().EndList();
    return attributes;
}

class MinimalCanvas : public wxGLCanvas {
  public:
    explicit MinimalCanvas(wxWindow* parent)
        : wxGLCanvas(parent, CanvasAttributes(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                     wxFULL_REPAINT_ON_RESIZE),
          m_context(std::make_unique<wxGLContext>(this))
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &MinimalCanvas::OnPaint, this);
    }

  private:
    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        if (!IsShownOnScreen() || !m_context->SetCurrent(*this))
            return;
        const wxSize size = GetClientSize() * GetContentScaleFactor();
        glViewport(0, 0, size.x, size.y);
        glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        SwapBuffers();
    }

    std::unique_ptr<wxGLContext> m_context;
};

class MinimalApp : public wxApp {
  public:
    bool OnInit() override
    {
        auto* frame =
            new wxFrame(nullptr, wxID_ANY, "GL window", wxDefaultPosition, wxSize(kFrameWidth, kFrameHeight));
        new MinimalCanvas(frame);
        frame->Show();
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP(MinimalApp);
