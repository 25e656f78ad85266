// The editor's 3D view: the right pane of the main frame.  It starts the engine
// when it first becomes visible, owns the orbit camera and the cloud layer, draws
// the level through the rasterizer when the frame's view timer says a frame is
// due and turns keys and the mouse into camera moves and tool actions on the
// input ticks of that timer.  A change to draw and an input event wake the
// timer (SetWake); with nothing to do it rests.
//
// The view is a GL canvas that the rasterizer draws into through the d3d
// layer's window seam (CRasterViewWindow); its context is the one the layer
// draws with, and all GL work happens on the user-interface thread.  Key and
// mouse events of the canvas feed the input layer's window as DIK codes and
// button states; the input tick polls them.  What the view decides lives in the
// document library's window-free classes (CViewToolHost with its CViewInput
// and stroke, CWedDocSceneHost, CViewScene, CViewCamera, CViewEngine,
// ViewHintReaction); this class is the shell around them: it redraws, shows
// the status text and the Info window, and opens the popups and dialogs.
#pragma once

#include "VariantsDlg.h"
#include "ViewDocScene.h"
#include "ViewEngine.h"
#include "ViewInput.h"
#include "ViewLakes.h"
#include "ViewScene.h"
#include "ViewToolHost.h"
#include "WedView.h"
#include "WedViewServices.h"

#include "Q_Camera.h"
#include "Q_Timer.h"
#include "d3d/D3DGL.h" // before wxWidgets includes GL: the layer's GL declarations
#include "d3d/D3DWindow.h"
#include "dinput/DInputWindow.h"

#include <wx/glcanvas.h>
#include <wx/image.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <vector>

class CRasterView;
class CWedDoc;
class Q_Clouds;
class wxDialog;
class wxTreeCtrl;

// The d3d layer's window on the view's canvas.
class CRasterViewWindow : public D3DWindow {
  public:
    explicit CRasterViewWindow(CRasterView& view) : m_view(view) {}
    bool MakeCurrent() override;
    void SwapBuffers() override;
    void GetClientSize(int32_t& width, int32_t& height) const override;
    POINT GetClientOrigin() const override;
    // The splitter places the view; the device only follows its size.
    void SetWindowPos(int32_t, int32_t, int32_t, int32_t) override {}
    void GetScreenSize(int32_t& width, int32_t& height) const override;

  private:
    CRasterView& m_view;
};

class CRasterView : public wxGLCanvas,
                    public IWedView,
                    public IWedViewServices,
                    private IViewToolWindow {
  public:
    CRasterView(wxWindow* pParent, CWedDoc* pDoc);
    ~CRasterView() override;

    // After every New and Open, and once at start: the first call starts the
    // engine; every call makes a new cloud layer and fits the camera.
    void OnInitialUpdate();
    // Around the document's New or Open: the camera fit the document asks for
    // on its way (as the device is kept) leaves what its view change asks
    // (what the camera sees collected, the listener placed, the forms told)
    // to the next fit, the initial update's, which sets the view the first
    // frame shows; without an initial update to follow, the end does it.
    void BeginMapChange();
    void EndMapChange(bool bInitialUpdateFollows);
    // The hint receiver of the document's UpdateAllViews.
    void OnUpdate(IWedView* sender, WedOrigin origin, WedHint hint) override;
    // What wakes the frame's view timer: false while it rests (a modal
    // dialog runs), and the view then repaints as the toolkit asks.
    void SetWake(std::function<bool()> wake) { m_wake = std::move(wake); }
    // A frame of the view's timer: the scene drawn again when it changed, or
    // always with `animate` (Animate World on and the view holding the
    // keyboard), and shown.
    void DrawFrame(bool animate);
    // One input tick of the view's timer.
    void OnTimerInput();
    // What the view's pacer asks: a change waits to be drawn; the view can
    // draw (on the screen, with a device); its input is awake (an event came
    // since the last tick, a polled key or a mouse button is held, a stroke
    // runs).
    bool IsRedrawPending() const { return m_bRedraw || m_bInitialUpdatePending || m_bResizePending; }
    bool CanDraw() const;
    bool IsInputAwake() const;

    bool IsEngineStarted() const override { return !m_bEngineStart; }
    // The next input tick starts with every mouse button up.
    void SetIgnoreButtons() override
    {
        m_input.SetIgnoreButtons();
        WakeInput();
    }

    // --- the 3D view services the document uses ---
    void Redraw() override;
    void ClearWorkLists() override;
    void SetCloudHumidity(float humidity) override { m_fCloudCover = humidity; }
    void ResizeDevice() override;
    void ResetTiming() override { UpdateTime(); }
    void LookAt(float x, float y) override;
    void SetCameraTarget(float x, float y, float z) override;
    bool GetCameraLookAt(Q_Vec3& eye, Q_Vec3& target) const override;
    void SetCameraLookAt(const Q_Vec3& eye, const Q_Vec3& target) override;
    void FitCamera() override { FitCamera(true); }
    IWedView* GetSenderView() override { return this; }
    void SetLightClickPending() override { m_tools.SetLightClickPending(); }
    void SetTagClickPending() override;
    void SetSoundClickPending() override;
    void SetObjectClickPending() override;
    void DeselectAllTags() override;
    void DeleteSelectedTags() override;
    void DeleteSelectedSounds() override;
    Q_List<int32_t>* GetAffectedLakes() override { return &m_lakes.m_AffectedLakes; }
    Q_List<int32_t>* GetAffectedLakes2() override { return &m_lakes.m_AffectedLakes2; }
    void ReflowLakes(CWedDoc& doc, bool selectionMode, const CBrushVertex* footprint, int32_t count,
                     CLakeUndo* undo) override
    {
        m_lakes.ReflowLakes(doc, selectionMode, footprint, count, undo);
    }

    // Places the camera (see CViewCamera::Fit), attaches the view to the
    // document and opens a level named before the engine ran.
    void FitCamera(bool bReset);
    // The animation time from the timer; the clouds and the terrain move on.
    void UpdateTime();

    Q_Camera& GetCamera() { return m_camera; }
    CViewInput& GetInput() { return m_input; }
    const Q_Vec3& GetCursorPoint() const { return m_input.GetCursorPoint(); }
    CViewEngine& GetEngine() { return m_engine; }
    // The modeless Info window (hidden until shown by the frame), made on the
    // first call once the engine runs; none before.
    wxDialog* GetInfoWindow();
    // The Info window when it has been made, or null.
    const wxDialog* FindInfoWindow() const { return m_pInfo; }

    // The last picture drawn (the device's back buffer), for window tests and
    // screenshots: a screen capture does not see a GL window's contents on
    // every X server.  Invalid before the engine runs.
    wxImage GetPicture();

    // Opens the Variants popup for the block under a terrain point (nothing
    // when the block's key has no tile); an open one goes first.
    void ShowVariantsPopup(const Q_Vec3& point) override;
    CVariantsDlg* GetVariantsPopup() const { return m_pVariants; }

    // The client area in device pixels.
    void GetPixelSize(int32_t& width, int32_t& height) const;
    bool MakeContextCurrent();
    DInputWindow& GetInputWindow() { return m_inputWindow; }

  private:
    // --- window events ---
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnFocus(wxFocusEvent& event);

    void StartEngine();
    // An input event came: the next input tick reads it.
    void WakeInput();
    void OnDraw();
    // The pointer's place in the view and its buttons, as the input tick
    // reads them.
    CViewMouse PolledMouse();
    // The same with the pointer where the display has it now.
    CViewMouse LivePointer();
    void RenderScene();
    // The cursor's ground point and the passability mark of the scene drawn last.
    void ShowSceneStatus();
    void SetStatus(int pane, const wxString& text);
    static void OnRasterViewChanged(void* view);
    // What a change of the rasterizer's view asks of the view: what the camera
    // sees collected, the listener placed, the forms told.
    void RasterViewChanged();
    // Mouse position and modifier state as the input layer's window takes them.
    uint32_t MouseKeys(const wxMouseState& state) const;
    void FeedMouse(const wxMouseEvent& event);

    // --- IViewToolWindow ---
    void SetStatusText(const char* text) override;
    void ShowTerrainPointInfo(const Q_Vec3& point) override;
    IWedPropertyDialogs* GetPropertyDialogs() override { return m_pPropertyDialogs.get(); }
    Q_Terrain* GetTerrain();

    CWedDoc* m_pDoc;
    std::unique_ptr<wxGLContext> m_pContext;
    CRasterViewWindow m_window{*this};
    DInputWindow m_inputWindow;
    CWedViewRegistration m_registration;
    CViewEngine m_engine;
    Q_Camera m_camera;
    // The tools, the input tick and the stroke, window-free.
    CViewToolHost m_tools{m_pDoc, m_camera, *this};
    CViewInput& m_input = m_tools.GetInput();
    CViewLakes& m_lakes = m_tools.GetLakes();
    CViewScene m_scene;
    CWedDocSceneHost m_docScene{m_pDoc, &m_input};
    std::unique_ptr<IWedPropertyDialogs> m_pPropertyDialogs;
    std::unique_ptr<Q_Clouds> m_pClouds;
    wxDialog* m_pInfo = nullptr; // owned by wxWidgets as the view's child
    wxTreeCtrl* m_pInfoTree = nullptr;
    wxWeakRef<CVariantsDlg> m_pVariants; // owned by the frame
    float m_fCloudCover = 0.1f;
    Q_Timer m_timer;
    bool m_bRedraw = true;
    std::function<bool()> m_wake;
    bool m_bInputEvent = false;
    // 1 until the first initial update has started the engine.
    bool m_bEngineStart = true;
    // An initial update asked for before the canvas could show GL.
    bool m_bInitialUpdatePending = false;
    bool m_bDeviceReady = false;
    // Whether the device was asked to build its programs after the first frame.
    bool m_bProgramsAsked = false;
    bool m_bResizing = false;
    bool m_bResizePending = false;
    bool m_bCaptured = false;
    // While a camera fit moves the rasterizer's view (several times on the
    // way to its end), what the change asks waits for the fit's end.
    bool m_bFittingCamera = false;
    bool m_bViewChangedInFit = false;
    // Between BeginMapChange and EndMapChange; a fit's change left to the next fit.
    bool m_bMapChanging = false;
    bool m_bViewChangeOwed = false;
};
