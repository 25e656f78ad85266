// The 3D view's input tick: the frame's input timer polls the keys, the
// buttons and the cursor while the view has the focus, and this class turns
// them into camera moves, a pick ray onto the terrain and the tools' actions.
// A stroke is the run of ticks during which the left button stays down; its
// first tick and the tick after it ends are treated specially.
//
// Window-free: the view hands in what it polled, and everything that needs
// the document, the windows or a tool goes through CViewInputHost.
#pragma once

#include "Q_Vec3.h"
#include "ViewCamera.h"
#include "WedHints.h"

#include <cstdint>

class Q_Camera;
class Q_Terrain;

// The tool modes of the document's m_nToolMode that the tick knows.
enum : uint32_t {
    VIEW_TOOL_SELECT_VERTICES = 0x1,
    VIEW_TOOL_PUSH_PULL = 0x2,
    VIEW_TOOL_PAINT_COLOR = 0x8,
    VIEW_TOOL_PAINT_HEIGHT = 0x20,
    VIEW_TOOL_SMOOTH = 0x40,
    VIEW_TOOL_PAINT_TEXTURES = 0x80,
    VIEW_TOOL_OBJECTS = 0x100,
    VIEW_TOOL_LAKES = 0x200,
    VIEW_TOOL_ROUGHEN = 0x400,
    VIEW_TOOL_TAG_POINTS = 0x800,
    VIEW_TOOL_FOREST = 0x1000,
    VIEW_TOOL_FLATTEN = 0x2000,
    VIEW_TOOL_PATH_DATA = 0x4000,
    VIEW_TOOL_CLOUDS = 0x8000,
    VIEW_TOOL_SOUND_POINTS = 0x10000,
    VIEW_TOOL_LIGHTS = 0x20000,
    VIEW_TOOL_CINEMATICS = 0x40000,
    VIEW_TOOL_RICE = 0x80000,
};

// The document's pick modes.
enum : int32_t { VIEW_PICK_NONE = 0, VIEW_PICK_EYE_DROPPER = 1, VIEW_PICK_MAGIC_WAND = 8 };

// What a tool does on a tick; the host carries it out.
enum class CViewToolAction {
    None,
    SelectVertices, // add the footprint to the vertex selection, remove it with Ctrl
    PushPull,       // move the selection by -sgn(dy), or a zero move
    PaintColor,     // vertex-colour step, erasing with Ctrl
    PaintHeight,    // raise, lower with Ctrl
    Smooth,
    Roughen,
    Flatten,
    PathData, // block, free with Ctrl
    Lakes,
    PaintTextures,
    TexturePick, // the texture under the cursor (right button, no modifiers)
    Forest,      // plant, remove with Ctrl
    Rice,        // plant, remove with Ctrl
    TagPoints,   // the placed-point tools run their own tick
    SoundPoints,
    Lights,
};

// What the tick after a stroke does besides the end of the stroke.
enum class CViewRelease {
    EndOnly,     // nothing more
    Refresh,     // re-read the patches (no relighting) and recompute the passability
    Passability, // recompute the passability only
    Tool,        // the tool's own release
};

// One line of the dispatch table.
struct CViewToolEntry {
    uint32_t nToolMode;
    CViewToolAction leftDown;
    CViewRelease release;
    // With the left button up and no stroke ending.
    CViewToolAction leftUp;
};

// The line of a tool mode; null for a mode without one (the object tool has
// its own tick, an unknown mode does nothing).
const CViewToolEntry* FindViewTool(uint32_t nToolMode);

// The mouse as one tick polled it.
struct CViewMouse {
    int32_t x = 0; // client pixels; outside the client area while a stroke leaves the view
    int32_t y = 0;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    bool bLeft = false;
    bool bMiddle = false;
    bool bRight = false;
    bool bShift = false;
    bool bControl = false;
    bool bAlt = false;

    bool IsInside() const { return x >= 0 && y >= 0 && x < clientWidth && y < clientHeight; }
};

// The key that makes a left drag of a placed thing turn it (and, with Ctrl,
// scale it or change its range or radius): Alt, or Shift held once the drag
// has begun, for the desktops that keep Alt drags for moving and sizing
// windows.  (A press with Shift still picks as it always did.)
inline bool Wed_TurnKeyHeld(bool bAlt, bool bShift)
{
    return bAlt || bShift;
}

// What a tool action gets to know of its tick.
struct CViewToolTick {
    Q_Vec3 hit; // the terrain point under the cursor
    // The terrain point of the last tick before this one that hit the
    // terrain: a drag moves a thing by the difference.
    Q_Vec3 previousHit;
    bool bHit = false;   // false: the ray missed the terrain
    bool bFirst = false; // the tick the left button went down on (a release: false)
    // A release because the stroke was cut (a tool switch, a menu command,
    // the focus or the mouse capture lost), not because the button came up:
    // the tools finish what they were doing but start nothing new.
    bool bCut = false;
    bool bLeft = false;
    bool bRight = false;
    bool bShift = false;
    bool bControl = false;
    bool bAlt = false;
    int32_t dx = 0;
    int32_t dy = 0;
    // The cursor in client pixels, the client area and the pick ray (from the
    // camera's eye through the cursor) the placed-thing tools pick along.
    int32_t x = 0;
    int32_t y = 0;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    Q_Vec3 eye;
    Q_Vec3 direction;
};

// The four kinds of placed things whose tools drag and box-select.
enum CViewPlacedKind {
    VIEW_KIND_OBJECTS,
    VIEW_KIND_TAGS,
    VIEW_KIND_LIGHTS,
    VIEW_KIND_SOUNDS,
    VIEW_KIND_COUNT
};

class CViewInputHost {
  public:
    virtual ~CViewInputHost() = default;

    // The map's terrain; null without a map (the ticks then do nothing).
    virtual Q_Terrain* GetTerrain() = 0;
    virtual uint32_t GetToolMode() = 0;
    virtual int32_t GetPickMode() = 0;
    virtual void SetPickMode(int32_t nPickMode) = 0;
    virtual float GetScrollSpeed() = 0;
    // True while the frame runs a menu.
    virtual bool IsInMenuLoop() { return false; }

    // Set the redraw flag and invalidate the view.
    virtual void Redraw() = 0;
    // The frame's status pane 1.
    virtual void SetStatusText(const char* text) = 0;
    // A hint from the view (origin 5).
    virtual void SendHint(WedHint hint) = 0;

    // A pick hit the terrain: refill the Info window, stamp the brush footprint.
    virtual void ShowTerrainPointInfo(const Q_Vec3& point) = 0;
    virtual void StampFootprint(const Q_Vec3& point) = 0;
    // The eye dropper's colour, in the vertex-paint colour's ABGR order.
    virtual void SetPaintColor(uint32_t abgr) = 0;

    // A tool's action on this tick.
    virtual void RunToolAction(CViewToolAction action, const CViewToolTick& tick) = 0;
    // The tool's own release, for the tools whose release is CViewRelease::Tool.
    virtual void RunToolRelease(uint32_t nToolMode, const CViewToolTick& tick) = 0;
    // The object tool's tick, which runs whatever the pick mode.
    virtual void RunObjectTool(const CViewToolTick& tick) = 0;
    // Push/pull with the cursor off the terrain: move the selection by `direction`.
    virtual void PushPullWithoutHit(int32_t direction) = 0;

    // Re-read every patch without relighting, then recompute the passability display.
    virtual void ReleaseRefresh() = 0;
    virtual void RecomputePassability() = 0;
    // The left button went down in the view: a stroke begins.
    virtual void BeginStroke() {}
    // The stroke ended (released, or cut), after the tool's release: when it
    // changed the level, refresh and relight every patch and put the placed
    // things back on the ground.
    virtual void EndStroke() = 0;

    // Space and Delete.
    virtual void ClearVertexSelection() = 0;
    virtual void DeselectAll(uint32_t nToolMode) = 0;
    virtual void DeleteSelected(uint32_t nToolMode) = 0;

    // A left double-click hit the terrain in the tag-point tool.
    virtual void SelectTagKindAt(const Q_Vec3& /*origin*/, const Q_Vec3& /*direction*/) {}
};

class CViewInput {
  public:
    CViewInput(Q_Camera& camera, CViewInputHost& host)
        : m_camera(camera), m_cameraControl(camera), m_host(host)
    {
    }

    // The input timer's entry: the keyboard tick, then the mouse tick.
    void OnInputTick(const CViewKeys& keys, const CViewMouse& mouse);
    void OnKeyboardTick(const CViewKeys& keys, int32_t clientWidth, int32_t clientHeight);
    void OnMouseTick(const CViewMouse& mouse);
    // Before a frame, between two ticks: the point under the pointer and the
    // brush footprint go to where the pointer is now, so that the picture
    // shows them there.  What the tools do waits for the tick (their
    // strengths are steps per tick), and so does a camera drag.
    void FollowPointer(const CViewMouse& mouse);
    // The wheel turned by `delta` (120 a notch).
    void OnMouseWheel(double delta, bool bShift, bool bControl);
    void OnLButtonDblClk(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight);

    // The next tick treats every button as up (after a menu, a dialog, a tool
    // change or a focus change), so that click never starts or ends a stroke.
    void SetIgnoreButtons() { m_bIgnoreButtons = true; }
    bool GetIgnoreButtons() const { return m_bIgnoreButtons; }
    // A lost mouse capture: the stroke ends on the next tick, and the button
    // counts as up until it is released.
    void CancelStroke() { m_bCancelStroke = true; }
    // A click that gives the keyboard back to the view (from a modeless
    // window) is no tool click: every button counts as up until released.
    void IgnoreClick()
    {
        m_bIgnoreButtons = true;
        m_bWaitLeftUp = true;
    }

    bool IsStrokeRunning() const { return m_bLeft; }
    // The cursor (client pixels) as the last mouse tick read it.
    int32_t GetCursorX() const { return m_cursor[0]; }
    int32_t GetCursorY() const { return m_cursor[1]; }
    const Q_Vec3& GetCursorPoint() const { return m_cursorPoint; }

    // The placed-thing tools' drag and box state, cleared at the end of a stroke.
    bool m_bBoxSelect[VIEW_KIND_COUNT] = {};
    bool m_bDragging[VIEW_KIND_COUNT] = {};
    bool m_bClickPending[VIEW_KIND_COUNT] = {true, true, true, true};
    int32_t m_boxRect[4] = {}; // left, top, right, bottom
    int32_t m_boxAnchor[2] = {};

    bool IsBoxActive() const;

  private:
    // Steps of the mouse tick.
    void Dispatch(const CViewToolTick& tick);
    void FinishTick(const CViewToolTick& tick, bool bPreviousLeft);
    // The running stroke ends without its button coming up.
    void CutStroke(const CViewMouse& mouse);
    bool Pick(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, Q_Vec3& hit,
              Q_Vec3* pEye = nullptr, Q_Vec3* pDirection = nullptr);

    Q_Camera& m_camera;
    CViewCamera m_cameraControl;
    CViewInputHost& m_host;
    int32_t m_cursor[2] = {};
    int32_t m_previousCursor[2] = {};
    bool m_bLeft = false;
    bool m_bIgnoreButtons = false;
    bool m_bCancelStroke = false;
    // After a cancelled stroke the left button counts as up until it is released.
    bool m_bWaitLeftUp = false;
    // The tool the running stroke began with: its release runs even after a
    // tool switch cut the stroke.
    uint32_t m_nStrokeTool = 0;
    // A stroke began and has not ended yet.
    bool m_bStroke = false;
    Q_Vec3 m_cursorPoint;
    Q_Vec3 m_lastHitPoint;
    Q_Vec3 m_lastPainted{-1.0f, -1.0f, -1.0f};
};
