#include "RasterView.h"

#include "CTileSet.h"
#include "PropertyDialogs.h"
#include "VariantsDlgValues.h"

#include "ViewHints.h"
#include "ViewInfo.h"
#include "ViewTerrainTools.h"
#include "WedDoc.h"
#include "WedFootprint.h"

#include "D3D7.h"
#include "Q_Clouds.h"
#include "Q_Fatal.h"
#include "Q_Input.h"
#include "Q_Rasterizer.h"
#include "Q_SinTable.h"
#include "Q_Terrain.h"
#include "d3d/Direct3DDevice.h"
#include "d3d/DirectDrawSurface.h"
#include "dinput/DInputKeys.h"

#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include <cstdio>

namespace {

// The Info window: one tree of the terrain point under the cursor.
constexpr int kInfoTreeId = 1369;

wxGLAttributes CanvasAttributes()
{
    // The rasterizer draws into framebuffers of its own and only copies the
    // picture to the canvas, so the canvas needs colour and nothing else.
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().EndList();
    return attributes;
}

} // namespace

// ---- the d3d layer's window on the canvas ----

bool CRasterViewWindow::MakeCurrent()
{
    return m_view.MakeContextCurrent();
}

void CRasterViewWindow::SwapBuffers()
{
    m_view.SwapBuffers();
}

void CRasterViewWindow::GetClientSize(int32_t& width, int32_t& height) const
{
    m_view.GetPixelSize(width, height);
}

POINT CRasterViewWindow::GetClientOrigin() const
{
    const wxPoint origin = m_view.ClientToScreen(wxPoint(0, 0));
    return POINT{origin.x, origin.y};
}

void CRasterViewWindow::GetScreenSize(int32_t& width, int32_t& height) const
{
    const wxSize size = wxGetDisplaySize();
    width = size.x;
    height = size.y;
}

// ---- construction and destruction ----

CRasterView::CRasterView(wxWindow* pParent, CWedDoc* pDoc)
    : wxGLCanvas(pParent, CanvasAttributes(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                 wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
      m_pDoc(pDoc)
{
    m_pContext = std::make_unique<wxGLContext>(this);
    SetBackgroundStyle(wxBG_STYLE_PAINT); // the picture covers everything: never erased
    Q_BuildSinTable();
    m_timer.Reset();
    if (m_pDoc) {
        m_registration = m_pDoc->RegisterView(this);
        m_pPropertyDialogs = std::make_unique<CWxPropertyDialogs>(this, m_pDoc);
    }

    Bind(wxEVT_PAINT, &CRasterView::OnPaint, this);
    Bind(wxEVT_SIZE, &CRasterView::OnSize, this);
    Bind(wxEVT_KEY_DOWN, &CRasterView::OnKey, this);
    Bind(wxEVT_KEY_UP, &CRasterView::OnKey, this);
    for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN,
                             wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
                             wxEVT_RIGHT_DCLICK, wxEVT_MOTION, wxEVT_MOUSEWHEEL, wxEVT_LEAVE_WINDOW})
        Bind(type, &CRasterView::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CRasterView::OnCaptureLost, this);
    Bind(wxEVT_SET_FOCUS, &CRasterView::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CRasterView::OnFocus, this);
}

CRasterView::~CRasterView()
{
    if (m_bCaptured && HasCapture())
        ReleaseMouse();
    m_registration.Reset();
    if (m_pDoc) {
        m_pDoc->m_nFrameActivation = 0;
        if (m_pDoc->GetViewServices() == this)
            m_pDoc->SetViewServices(nullptr);
    }
    Rasterizer_SetViewCallback(nullptr, nullptr);
    if (m_engine.IsStarted()) {
        // The engine's GL objects go with the context they were made in.
        MakeContextCurrent();
        if (Q_Terrain* terrain = GetTerrain())
            terrain->m_hCloudShadowTexture = nullptr;
        m_scene.ForgetHighlights();
        m_pClouds.reset();
        m_engine.Stop();
    }
    m_pClouds.reset();
}

CViewMouse CRasterView::LivePointer()
{
    // Where the pointer is now, asked of the display: the toolkit delivers a
    // motion at its own frame's turn, up to a display period after it came.
    CViewMouse mouse = PolledMouse();
    const wxPoint client = ScreenToClient(wxGetMousePosition());
    const double scale = GetContentScaleFactor();
    mouse.x = static_cast<int32_t>(client.x * scale);
    mouse.y = static_cast<int32_t>(client.y * scale);
    return mouse;
}

bool CRasterView::MakeContextCurrent()
{
    return m_pContext && IsShownOnScreen() && m_pContext->SetCurrent(*this);
}

void CRasterView::GetPixelSize(int32_t& width, int32_t& height) const
{
    const wxSize size = GetClientSize() * GetContentScaleFactor();
    width = size.x;
    height = size.y;
}

// ---- start-up, camera, device ----

void CRasterView::OnInitialUpdate()
{
    if (!m_pDoc)
        return;
    // GL needs the canvas on the screen; the first paint finishes the update.
    if (!IsShownOnScreen() || !MakeContextCurrent()) {
        m_bInitialUpdatePending = true;
        return;
    }
    m_bInitialUpdatePending = false;
    if (m_bEngineStart)
        StartEngine();
    // A new cloud layer for every new or opened map (Create gives the old one up).
    if (!m_pClouds)
        m_pClouds = std::make_unique<Q_Clouds>();
    m_pClouds->Create(Q_String("EditorCloudTexture"), static_cast<int32_t>(m_timer.GetElapsedMs()), 1, 0.99f);
    FitCamera(true);
}

void CRasterView::StartEngine()
{
    m_inputWindow.Activate(HasFocus());
    m_inputWindow.SetClientOrigin(ClientToScreen(wxPoint(0, 0)).x, ClientToScreen(wxPoint(0, 0)).y);
    // Sound starts after the first picture (loading its library and starting
    // its device would hold it up), unless a level named on the command line
    // opens first: its sound points play as soon as it is open.
    const CViewEngine::SoundStart sound =
        m_pDoc->m_strPendingPath.IsEmpty() ? CViewEngine::SoundStart::kLater : CViewEngine::SoundStart::kNow;
    if (!m_engine.Start(&m_window, m_inputWindow.Handle(), m_pDoc->m_nMuteToken != 0, sound))
        Q_Fatal(u"The 3D view could not start the rasterizer.");
    m_pDoc->m_nFrameActivation = 1;
    m_bDeviceReady = true;
    m_bEngineStart = false;
    // The catalogues, the clan remap textures and the shadow materials need
    // the rasterizer; the first picture of an empty level needs none of them.
    if (m_pDoc->m_strPendingPath.IsEmpty()) {
        m_pDoc->LoadCataloguesLater();
    } else {
        m_pDoc->LoadCatalogues();
        m_pDoc->LoadShadowMaterials();
    }
}

wxDialog* CRasterView::GetInfoWindow()
{
    // The Info window: a modeless child of the view, hidden, made when it is
    // first asked for once the engine runs.
    if (m_pInfo || !m_engine.IsStarted())
        return m_pInfo;
    m_pInfo = new wxDialog(this, wxID_ANY, "Info", wxDefaultPosition, wxDefaultSize,
                           wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    m_pInfoTree = new wxTreeCtrl(m_pInfo, kInfoTreeId, wxDefaultPosition, m_pInfo->FromDIP(wxSize(260, 200)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pInfoTree, 1, wxEXPAND);
    m_pInfo->SetSizerAndFit(sizer);
    m_pInfo->Hide();
    return m_pInfo;
}

void CRasterView::FitCamera(bool bReset)
{
    if (!m_pDoc)
        return;
    CViewFit fit;
    fit.pTerrain = m_pDoc->GetTerrain();
    fit.hClouds = m_pClouds ? m_pClouds->GetTexture() : nullptr;
    GetPixelSize(fit.nClientWidth, fit.nClientHeight);
    fit.fNearPlane = m_pDoc->m_fNearPlane;
    fit.fBackClip = m_pDoc->m_fBackClip;
    fit.bReset = bReset;
    // The fit sets the view three times (the game camera's attach, its update
    // and the fitted camera): only the last one is seen, so what a view change
    // asks (a pass over every patch of the ground among it) is done once, for it.
    m_bFittingCamera = true;
    m_bViewChangedInFit = false;
    CViewCamera::Fit(m_camera, m_pDoc->m_GameCamera, fit);
    m_bFittingCamera = false;
    if (m_bViewChangedInFit || m_bViewChangeOwed) {
        m_bViewChangeOwed = m_bMapChanging;
        if (!m_bViewChangeOwed)
            RasterViewChanged();
    }
    m_scene.m_originAxis.SetLength(3.0f);
    m_scene.m_targetAxis.SetLength(2.0f);
    m_pDoc->SetViewServices(this);
    // A level named on the command line before the engine ran opens now (the
    // document tells the template whether it did, which names the file or
    // reports the failure).  Its terrain was busy while the open fitted the
    // camera to it, so what the camera sees is collected once it is free.
    if (!m_pDoc->m_strPendingPath.IsEmpty() && m_pDoc->OpenPendingDocument()) {
        Q_Terrain* terrain = m_pDoc->GetTerrain();
        if (terrain && !m_pDoc->m_bFreezeVisibility && !terrain->m_bBusy)
            terrain->CollectVisiblePatches();
    }
    Redraw();
    Rasterizer_SetViewCallback(&CRasterView::OnRasterViewChanged, this);
    m_pDoc->UpdateAllViews(this, WedOrigin::kRasterView, WedHint::kCameraFitted);
}

void CRasterView::BeginMapChange()
{
    m_bMapChanging = true;
}

void CRasterView::EndMapChange(bool bInitialUpdateFollows)
{
    m_bMapChanging = false;
    if (m_bViewChangeOwed && !bInitialUpdateFollows) {
        m_bViewChangeOwed = false;
        RasterViewChanged();
    }
}

void CRasterView::OnRasterViewChanged(void* argument)
{
    auto* view = static_cast<CRasterView*>(argument);
    if (view->m_bFittingCamera) {
        view->m_bViewChangedInFit = true;
        return;
    }
    view->RasterViewChanged();
}

void CRasterView::RasterViewChanged()
{
    CWedDoc* doc = m_pDoc;
    if (!doc)
        return;
    Q_Terrain* terrain = doc->GetTerrain();
    if (terrain && !doc->m_bFreezeVisibility && !terrain->m_bBusy)
        terrain->CollectVisiblePatches();
    m_engine.PlaceListener(m_camera.eye, m_camera.target, m_camera.up);
    doc->UpdateAllViews(nullptr, WedOrigin::kDocument, WedHint::kRasterViewChanged);
}

void CRasterView::UpdateTime()
{
    m_scene.SetAnimationTime(static_cast<uint32_t>(m_timer.GetElapsedMs()));
    m_scene.SetCloudsPending();
    if (Q_Terrain* terrain = GetTerrain()) {
        if (m_pClouds)
            m_pClouds->Update(m_scene.GetAnimationTime(), m_fCloudCover);
        terrain->UpdateAnimation(m_scene.GetAnimationTime());
    }
}

void CRasterView::ResizeDevice()
{
    int32_t width = 0, height = 0;
    GetPixelSize(width, height);
    if (!m_pDoc || !CViewEngine::CanResizeDevice(width, height, m_pDoc->m_nFrameActivation != 0, m_bResizing))
        return;
    if (!MakeContextCurrent())
        return;
    // A drawing device of the view's size stays: every New and Open asks,
    // and a rebuilt one costs the driver all its objects and the next frame
    // their uploads, for the same picture.
    int32_t deviceWidth = 0, deviceHeight = 0;
    Rast_GetScreenSize(&deviceWidth, &deviceHeight);
    if (m_bDeviceReady && Rast_IsDeviceReady() && deviceWidth == width && deviceHeight == height) {
        FitCamera(false);
        return;
    }
    m_bResizing = true;
    m_bDeviceReady = CViewEngine::ResizeDevice(width, height);
    m_bResizing = false;
    // A device that could not be rebuilt draws nothing until the next size
    // change rebuilds it; the view itself stays.
    if (m_bDeviceReady)
        FitCamera(false);
}

void CRasterView::LookAt(float x, float y)
{
    Q_Vec3 target;
    m_camera.GetTarget(target);
    target.x = x;
    target.y = y;
    m_camera.SetTarget(target);
    m_camera.Apply();
    Redraw();
}

void CRasterView::SetCameraTarget(float x, float y, float z)
{
    m_camera.SetTarget(Q_Vec3(x, y, z));
    m_camera.Apply();
    Redraw();
}

bool CRasterView::GetCameraLookAt(Q_Vec3& eye, Q_Vec3& target) const
{
    m_camera.GetEye(eye);
    m_camera.GetTarget(target);
    return true;
}

void CRasterView::SetCameraLookAt(const Q_Vec3& eye, const Q_Vec3& target)
{
    m_camera.SetLookAt(eye, target, Q_Vec3(0.0f, 0.0f, 1.0f));
    m_camera.Apply();
    Redraw();
}

void CRasterView::Redraw()
{
    // The next frame of the view's timer draws it; while the timer rests
    // under a modal dialog, the toolkit's paint does.
    m_bRedraw = true;
    if (!m_wake || !m_wake())
        Refresh(false);
}

void CRasterView::ClearWorkLists()
{
    m_lakes.m_AffectedLakes.Clear();
    m_lakes.m_AffectedLakes2.Clear();
}

// ---- hints ----

void CRasterView::OnUpdate(IWedView* /*sender*/, WedOrigin origin, WedHint hint)
{
    if (!m_pDoc)
        return;
    // The popup edits the tiles of the map's tile set, which a new map replaces.
    if ((hint == WedHint::kMapCreatedOrOpened || hint == WedHint::kClosing) && m_pVariants) {
        m_pVariants->Destroy();
        m_pVariants = nullptr;
    }
    const CViewHintReaction reaction = ViewHintReaction(origin, hint);
    if (reaction.bTakeRasterizerView) {
        const Q_LookAt view = Rasterizer_CurrentLookAt;
        m_camera.SetLookAt(view.eye, view.target, view.up);
        m_camera.SetProjection(Rasterizer_CurrentProjection.fov, Rasterizer_CurrentProjection.aspect,
                               m_pDoc->m_fNearPlane, m_pDoc->m_fBackClip);
    }
    if (reaction.bApplyCamera && Rasterizer_IsInstalled())
        m_camera.Apply();
    if (reaction.bCloudShadows) {
        if (Q_Terrain* terrain = GetTerrain())
            terrain->ShowCloudShadows(m_pDoc->m_bShowClouds);
        m_scene.SetCloudsPending();
    }
    if (reaction.bDeselectObjects)
        CViewObjectTool::DeselectAllObjects(*m_pDoc);
    if (reaction.bRedraw)
        Redraw();
}

// ---- timers and drawing ----

void CRasterView::DrawFrame(bool animate)
{
    if (m_bInitialUpdatePending && IsShownOnScreen())
        OnInitialUpdate();
    if (animate)
        m_bRedraw = true;
    OnDraw();
    if (m_pDoc && m_pDoc->m_bAnimate)
        m_engine.UpdateSounds();
}

bool CRasterView::CanDraw() const
{
    if (!IsShownOnScreen())
        return false;
    // A pending initial update starts the engine at the first frame.
    return m_bInitialUpdatePending || m_bResizePending ||
           (Rasterizer_IsInstalled() && m_bDeviceReady && Rast_IsDeviceReady());
}

bool CRasterView::IsInputAwake() const
{
    if (m_bInputEvent)
        return true;
    // Without the keyboard the tick reads nothing: a stroke cut by a dialog
    // or a key held as the focus went waits for the next event.
    if (!m_engine.IsStarted() || !HasFocus())
        return false;
    if (m_bCaptured || m_input.IsStrokeRunning())
        return true;
    if (DInput_GetAsyncKeyState(VK_LBUTTON) || DInput_GetAsyncKeyState(VK_MBUTTON) ||
        DInput_GetAsyncKeyState(VK_RBUTTON))
        return true;
    // The keys the input tick polls: held, they move the camera on every tick.
    const uint8_t* keys = m_inputWindow.KeyStates();
    for (uint8_t dik : {DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT, DIK_SPACE, DIK_DELETE})
        if (keys[dik] & 0x80)
            return true;
    return false;
}

void CRasterView::WakeInput()
{
    m_bInputEvent = true;
    if (m_wake)
        m_wake();
}

void CRasterView::OnTimerInput()
{
    m_bInputEvent = false;
    if (!m_engine.IsStarted() || !m_pDoc || !HasFocus())
        return;
    const uint8_t* keys = m_inputWindow.KeyStates();
    auto down = [keys](uint8_t dik) { return (keys[dik] & 0x80) != 0; };
    CViewKeys keyState;
    keyState.bUp = down(DIK_UP);
    keyState.bDown = down(DIK_DOWN);
    keyState.bLeft = down(DIK_LEFT);
    keyState.bRight = down(DIK_RIGHT);
    // Space and Delete act once a press: a quick tap that went down and up
    // between two ticks still counts.
    keyState.bSpace = m_inputWindow.TakeKeyPress(DIK_SPACE) || down(DIK_SPACE);
    keyState.bDelete = m_inputWindow.TakeKeyPress(DIK_DELETE) || down(DIK_DELETE);
    keyState.bShift = down(DIK_LSHIFT) || down(DIK_RSHIFT);
    keyState.bControl = down(DIK_LCONTROL) || down(DIK_RCONTROL);
    keyState.bAlt = down(DIK_LMENU) || down(DIK_RMENU);

    CViewMouse mouse = PolledMouse();
    mouse.bShift = keyState.bShift;
    mouse.bControl = keyState.bControl;
    mouse.bAlt = keyState.bAlt;
    MakeContextCurrent();
    m_pDoc->LoadOwedCatalogues();
    m_input.OnInputTick(keyState, mouse);
}

CViewMouse CRasterView::PolledMouse()
{
    CViewMouse mouse;
    DInput_GetCursorPos(&mouse.x, &mouse.y);
    DInput_ScreenToClient(m_inputWindow.Handle(), &mouse.x, &mouse.y);
    GetPixelSize(mouse.clientWidth, mouse.clientHeight);
    // A button counts as down while it is held or when it was pressed since
    // the last tick, so a quick click between two ticks is not lost.
    mouse.bLeft = DInput_GetAsyncKeyState(VK_LBUTTON) != 0;
    mouse.bMiddle = DInput_GetAsyncKeyState(VK_MBUTTON) != 0;
    mouse.bRight = DInput_GetAsyncKeyState(VK_RBUTTON) != 0;
    return mouse;
}

void CRasterView::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (m_bInitialUpdatePending)
        OnInitialUpdate();
    OnDraw();
}

void CRasterView::OnDraw()
{
    if (m_bResizePending) {
        m_bResizePending = false;
        ResizeDevice();
        m_bRedraw = true;
    }
    if (!Rasterizer_IsInstalled() || !m_bDeviceReady || !Rast_IsDeviceReady() || !MakeContextCurrent())
        return;
    const bool drawn = m_bRedraw;
    if (drawn) {
        // The pointer may have moved since the last input tick: the picture
        // shows the footprint where it is now.
        if (m_engine.IsStarted() && HasFocus())
            m_input.FollowPointer(LivePointer());
        RenderScene();
    }
    // The device places the picture by the window's screen position, which
    // changes whenever the frame or the splitter moves the view.
    const POINT origin = m_window.GetClientOrigin();
    Rast_SetWindowOrigin(origin.x, origin.y);
    // The back buffer keeps the last picture: presenting without a new scene
    // shows it again (after an expose).
    if (Rast_IsFullScreen())
        Rast_FlipToGDISurface(1);
    else
        Rast_Present();
    // The status bar repaints at once when its text changes: after the
    // picture, so that the picture does not wait for it.
    if (drawn)
        ShowSceneStatus();
    // What the first picture could do without follows it at once.
    m_pDoc->LoadOwedCatalogues();
    if (m_engine.IsSoundOwed()) {
        m_engine.StartOwedSound(m_pDoc->m_nMuteToken != 0);
        // A level opened before (a recovery copy taken up at start) has its
        // sound points silent so far.
        if (m_engine.IsSoundStarted())
            m_pDoc->StartSoundPoints();
    }
    if (!m_bProgramsAsked) {
        // What the first frame did not need is built once it is shown, before
        // a later frame (the first lit one) would stop for it.
        m_bProgramsAsked = true;
        CallAfter([this] {
            if (IDirect3DDevice7* device = D3D7_GetDevice(); device && MakeContextCurrent())
                device->BuildProgramsNow();
        });
    }
}

wxImage CRasterView::GetPicture()
{
    IDirectDrawSurface7* back = Rasterizer_IsInstalled() ? D3D7_GetBackBuffer() : nullptr;
    if (!back || !back->GetFramebuffer() || !MakeContextCurrent())
        return wxImage();
    const int32_t width = back->GetWidth(), height = back->GetHeight();
    std::vector<unsigned char> rows(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, back->GetFramebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    wxImage picture(width, height);
    // GL keeps the bottom row first.
    const size_t stride = static_cast<size_t>(width) * 3;
    for (int32_t y = 0; y < height; ++y)
        std::copy_n(rows.data() + static_cast<size_t>(height - 1 - y) * stride, stride,
                    picture.GetData() + static_cast<size_t>(y) * stride);
    return picture;
}

void CRasterView::SetStatus(int pane, const wxString& text)
{
    auto* frame = dynamic_cast<wxFrame*>(wxGetTopLevelParent(this));
    if (frame && frame->GetStatusBar() && frame->GetStatusBar()->GetFieldsCount() > pane)
        frame->SetStatusText(text, pane);
}

void CRasterView::ShowSceneStatus()
{
    if (!m_pDoc)
        return;
    const Q_Vec3& point = m_input.GetCursorPoint();
    SetStatus(1, wxString::Format("(%.2f, %.2f, %.2f)", point.x, point.y, point.z));
    SetStatus(2, m_pDoc->m_bPassabilityBuilt ? "Regions" : " ");
}

void CRasterView::RenderScene()
{
    if (!m_pDoc)
        return;
    // A change still owed (an initial update that did not come) is seen to
    // before the scene is drawn.
    if (m_bViewChangeOwed && !m_bMapChanging) {
        m_bViewChangeOwed = false;
        RasterViewChanged();
    }
    CWedDoc& doc = *m_pDoc;
    CViewSceneState state;
    state.pTerrain = doc.GetTerrain();
    state.bFreezeVisibility = doc.m_bFreezeVisibility != 0;
    state.bAnimate = doc.m_bAnimate != 0;
    state.bShowObjects = doc.m_bShowObjects != 0;
    state.bShowSoundPoints = doc.m_bShowSoundPoints != 0;
    state.bShowTagPoints = doc.m_bShowTagPoints != 0;
    state.bShowForest = doc.m_bShowForest != 0;
    state.bShowRice = doc.m_bShowRice != 0;
    state.bShowGrid = doc.m_bShowGrid != 0;
    state.bShowWater = doc.m_bShowWater != 0;
    state.bShowNormals = doc.m_bShowNormals != 0;
    state.bShowEmitters = doc.m_bShowEmitters != 0;
    state.bShowPassability = doc.m_bShowPassability != 0;
    state.nPassabilityCategory = doc.m_nPassabilityCategory;

    m_docScene.CollectHighlights(state);

    m_scene.Render(state, m_docScene, m_pClouds.get(), m_fCloudCover,
                   static_cast<uint32_t>(m_timer.GetElapsedMs()));
    const CViewSceneCounts& counts = m_scene.GetCounts();
    doc.m_PolyCounts[0] = static_cast<int32_t>(counts.nGroundTriangles);
    doc.m_PolyCounts[1] = static_cast<int32_t>(counts.nWaterTriangles);
    doc.m_PolyCounts[3] = static_cast<int32_t>(counts.nParticleTriangles);
    m_bRedraw = false;
}

void CRasterView::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if (!m_pDoc)
        return;
    m_inputWindow.SetClientOrigin(ClientToScreen(wxPoint(0, 0)).x, ClientToScreen(wxPoint(0, 0)).y);
    auto* frame = dynamic_cast<wxFrame*>(wxGetTopLevelParent(this));
    if (m_engine.IsStarted())
        m_pDoc->m_nFrameActivation = frame && frame->IsIconized() ? 0 : 1;
    // A drag of the splitter or the frame's border sends many sizes: the
    // device is rebuilt once, at the next paint, for the last of them.
    m_bResizePending = true;
    Refresh(false);
}

// ---- keys and the mouse into the input layer ----

void CRasterView::OnKey(wxKeyEvent& event)
{
    const bool down = event.GetEventType() == wxEVT_KEY_DOWN;
    // On GTK the raw flags are the hardware key code, the raw code the keysym.
    const uint8_t dik = m_inputWindow.KeyEvent(event.GetRawKeyFlags(), event.GetRawKeyCode(), down);
    WakeInput();
    // The frame's shortcuts still see the keys the view does not poll.
    if (!dik || !(dik == DIK_UP || dik == DIK_DOWN || dik == DIK_LEFT || dik == DIK_RIGHT ||
                  dik == DIK_SPACE || dik == DIK_DELETE))
        event.Skip();
}

uint32_t CRasterView::MouseKeys(const wxMouseState& state) const
{
    uint32_t keys = 0;
    if (state.LeftIsDown())
        keys |= MK_LBUTTON;
    if (state.RightIsDown())
        keys |= MK_RBUTTON;
    if (state.MiddleIsDown())
        keys |= MK_MBUTTON;
    if (state.ShiftDown())
        keys |= MK_SHIFT;
    if (state.ControlDown())
        keys |= MK_CONTROL;
    return keys;
}

void CRasterView::FeedMouse(const wxMouseEvent& event)
{
    const double scale = GetContentScaleFactor();
    const int32_t x = static_cast<int32_t>(event.GetX() * scale),
                  y = static_cast<int32_t>(event.GetY() * scale);
    const uint32_t keys = MouseKeys(event);
    struct ButtonEvent {
        wxEventType type;
        DInputButton button;
        DInputButtonAction action;
    };
    static const ButtonEvent kButtonEvents[] = {
        {wxEVT_LEFT_DOWN, DInputButton::Left, DInputButtonAction::Pressed},
        {wxEVT_LEFT_UP, DInputButton::Left, DInputButtonAction::Released},
        {wxEVT_LEFT_DCLICK, DInputButton::Left, DInputButtonAction::DoubleClick},
        {wxEVT_MIDDLE_DOWN, DInputButton::Middle, DInputButtonAction::Pressed},
        {wxEVT_MIDDLE_UP, DInputButton::Middle, DInputButtonAction::Released},
        {wxEVT_MIDDLE_DCLICK, DInputButton::Middle, DInputButtonAction::DoubleClick},
        {wxEVT_RIGHT_DOWN, DInputButton::Right, DInputButtonAction::Pressed},
        {wxEVT_RIGHT_UP, DInputButton::Right, DInputButtonAction::Released},
        {wxEVT_RIGHT_DCLICK, DInputButton::Right, DInputButtonAction::DoubleClick},
    };
    DInputMessage message{};
    const wxEventType type = event.GetEventType();
    const ButtonEvent* pressed = nullptr;
    for (const ButtonEvent& entry : kButtonEvents)
        if (entry.type == type)
            pressed = &entry;
    if (pressed)
        message = m_inputWindow.MouseButton(pressed->button, pressed->action, x, y, keys);
    else if (type == wxEVT_MOUSEWHEEL) {
        const wxPoint screen = ClientToScreen(event.GetPosition());
        message = m_inputWindow.MouseWheel(event.GetWheelRotation() * WHEEL_DELTA /
                                               std::max(1, event.GetWheelDelta()),
                                           screen.x, screen.y, keys);
    } else if (type == wxEVT_LEAVE_WINDOW) {
        // Leaving without a capture: the cursor is now outside the view.
        int32_t width = 0, height = 0;
        GetPixelSize(width, height);
        const bool inside = x >= 0 && y >= 0 && x < width && y < height;
        message = m_inputWindow.MouseMove(inside ? -1 : x, inside ? -1 : y, keys);
    } else {
        message = m_inputWindow.MouseMove(x, y, keys);
    }
    if (m_engine.IsStarted())
        Input_ProcessMessage(message.window, message.message, message.wParam, message.lParam);
}

void CRasterView::OnMouse(wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEAVE_WINDOW && m_bCaptured)
        return; // a captured stroke goes on outside the view
    FeedMouse(event);
    WakeInput();

    if (event.ButtonDown() || event.ButtonDClick()) {
        // A click that gives the keyboard back to the view from one of the
        // editor's modeless windows (History, Info, Variants) only does that:
        // it is no tool click.  A click with the keyboard in the frame (a
        // form, the toolbar) is one.
        const wxWindow* focus = wxWindow::FindFocus();
        if (m_engine.IsStarted() && focus && !HasFocus() &&
            wxGetTopLevelParent(const_cast<wxWindow*>(focus)) != wxGetTopLevelParent(this))
            m_input.IgnoreClick();
        SetFocus();
        if (!m_bCaptured) {
            CaptureMouse();
            m_bCaptured = true;
        }
    } else if (event.ButtonUp() && m_bCaptured && !event.LeftIsDown() && !event.MiddleIsDown() &&
               !event.RightIsDown()) {
        m_bCaptured = false;
        if (HasCapture())
            ReleaseMouse();
    }

    if (!m_engine.IsStarted())
        return;
    if (type == wxEVT_MOUSEWHEEL) {
        MakeContextCurrent();
        m_input.OnMouseWheel(static_cast<double>(event.GetWheelRotation()) * WHEEL_DELTA /
                                 std::max(1, event.GetWheelDelta()),
                             event.ShiftDown(), event.ControlDown());
    } else if (type == wxEVT_LEFT_DCLICK) {
        int32_t width = 0, height = 0;
        GetPixelSize(width, height);
        const double scale = GetContentScaleFactor();
        MakeContextCurrent();
        m_input.OnLButtonDblClk(static_cast<int32_t>(event.GetX() * scale),
                                static_cast<int32_t>(event.GetY() * scale), width, height);
    }
    event.Skip();
}

void CRasterView::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Another window took the mouse: the stroke ends on the next tick and the
    // buttons count as up until they are really released.
    m_bCaptured = false;
    m_input.CancelStroke();
    m_inputWindow.MouseButton(DInputButton::Left, DInputButtonAction::Released, -1, -1, 0);
    m_inputWindow.MouseButton(DInputButton::Middle, DInputButtonAction::Released, -1, -1, 0);
    m_inputWindow.MouseButton(DInputButton::Right, DInputButtonAction::Released, -1, -1, 0);
    WakeInput();
}

void CRasterView::OnFocus(wxFocusEvent& event)
{
    const bool focused = event.GetEventType() == wxEVT_SET_FOCUS;
    const DInputMessage message = m_inputWindow.Activate(focused);
    if (m_engine.IsStarted())
        Input_ProcessMessage(message.window, message.message, message.wParam, message.lParam);
    if (!focused)
        m_input.SetIgnoreButtons();
    WakeInput();
    event.Skip();
}

// ---- what the tools ask of the window ----

Q_Terrain* CRasterView::GetTerrain()
{
    return m_pDoc ? m_pDoc->GetTerrain() : nullptr;
}

void CRasterView::SetStatusText(const char* text)
{
    SetStatus(1, text);
}

void CRasterView::ShowTerrainPointInfo(const Q_Vec3& point)
{
    Q_Terrain* terrain = GetTerrain();
    if (!terrain || !GetInfoWindow())
        return;
    wxTreeCtrl* info = m_pInfoTree;
    info->DeleteAllItems();
    const CViewInfoLines lines = ViewTerrainPointInfo(*terrain, point);
    if (lines.root.empty())
        return;
    const wxTreeItemId root = info->AddRoot(lines.root);
    for (const std::string& line : lines.children)
        info->AppendItem(root, wxString::FromUTF8(line));
    info->Expand(root);
}

void CRasterView::ShowVariantsPopup(const Q_Vec3& point)
{
    if (m_pVariants) {
        m_pVariants->Hide();
        m_pVariants->Destroy();
        m_pVariants = nullptr;
    }
    Q_Terrain* terrain = GetTerrain();
    int32_t column, row;
    if (!terrain || !m_pDoc->m_pTileSet || !terrain->m_pTileCodes ||
        !Wed_VariantsBlockAt(*terrain, point.x, point.y, column, row))
        return;
    CTerrainTile* tile =
        m_pDoc->m_pTileSet->FindTile(terrain->GetBlockTileCodes(uint32_t(column), uint32_t(row)));
    if (!tile)
        return;
    auto* popup = new CVariantsDlg(wxGetTopLevelParent(this), m_pDoc);
    popup->Move(ClientToScreen(wxPoint(0, 0)));
    popup->SetBlock(column, row);
    popup->Fill(tile, terrain->GetVertexTexture(uint32_t(column), uint32_t(row)));
    popup->Show();
    m_pVariants = popup;
}

// What the tag and sound forms ask of the view.

void CRasterView::SetTagClickPending()
{
    m_tools.SetTagClickPending();
}

void CRasterView::SetObjectClickPending()
{
    m_input.m_bClickPending[VIEW_KIND_OBJECTS] = true;
}

void CRasterView::SetSoundClickPending()
{
    m_tools.SetSoundClickPending();
}

void CRasterView::DeselectAllTags()
{
    m_tools.DeselectAll(VIEW_TOOL_TAG_POINTS);
}

void CRasterView::DeleteSelectedTags()
{
    m_tools.DeleteSelected(VIEW_TOOL_TAG_POINTS);
}

void CRasterView::DeleteSelectedSounds()
{
    m_tools.DeleteSelected(VIEW_TOOL_SOUND_POINTS);
}
