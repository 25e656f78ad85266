/*
 * Turns polled keys and mouse states into camera moves, terrain picks and tool actions, which the
 * host carries out. A mouse tick first settles which buttons count, then drags the camera, picks
 * the terrain, runs the object tool, a pick mode or the tool's table entry, and last closes a
 * stroke whose button came up. A stroke runs from left press to release and keeps the tool it
 * began with. The flags m_bLeft, m_bStroke, m_bWaitLeftUp and m_bIgnoreButtons carry the button
 * state from one tick to the next, so their order of update matters.
 */
#include "ViewInput.h"

#include "Q_Camera.h"
#include "Q_Color.h"
#include "Q_Rasterizer.h"
#include "Q_Terrain.h"

#include <cstdio>
#include <iterator>

namespace {

// The dispatch table of the terrain and placed-point tools, for a tick with a
// terrain hit and no pick mode.  The object tool runs its own tick before it.
constexpr CViewToolEntry kViewTools[] = {
    {VIEW_TOOL_SELECT_VERTICES, CViewToolAction::SelectVertices, CViewRelease::EndOnly,
     CViewToolAction::None},
    {VIEW_TOOL_PUSH_PULL, CViewToolAction::PushPull, CViewRelease::Refresh, CViewToolAction::None},
    {VIEW_TOOL_PAINT_COLOR, CViewToolAction::PaintColor, CViewRelease::EndOnly, CViewToolAction::None},
    {VIEW_TOOL_PAINT_HEIGHT, CViewToolAction::PaintHeight, CViewRelease::Refresh, CViewToolAction::None},
    {VIEW_TOOL_SMOOTH, CViewToolAction::Smooth, CViewRelease::Refresh, CViewToolAction::None},
    {VIEW_TOOL_ROUGHEN, CViewToolAction::Roughen, CViewRelease::Refresh, CViewToolAction::None},
    {VIEW_TOOL_FLATTEN, CViewToolAction::Flatten, CViewRelease::Refresh, CViewToolAction::None},
    {VIEW_TOOL_PATH_DATA, CViewToolAction::PathData, CViewRelease::Passability, CViewToolAction::None},
    {VIEW_TOOL_LAKES, CViewToolAction::Lakes, CViewRelease::Refresh, CViewToolAction::None},
    {VIEW_TOOL_PAINT_TEXTURES, CViewToolAction::PaintTextures, CViewRelease::EndOnly,
     CViewToolAction::TexturePick},
    {VIEW_TOOL_FOREST, CViewToolAction::Forest, CViewRelease::EndOnly, CViewToolAction::None},
    {VIEW_TOOL_RICE, CViewToolAction::Rice, CViewRelease::EndOnly, CViewToolAction::None},
    {VIEW_TOOL_TAG_POINTS, CViewToolAction::TagPoints, CViewRelease::Tool, CViewToolAction::TagPoints},
    {VIEW_TOOL_SOUND_POINTS, CViewToolAction::SoundPoints, CViewRelease::Tool, CViewToolAction::SoundPoints},
    {VIEW_TOOL_LIGHTS, CViewToolAction::Lights, CViewRelease::Tool, CViewToolAction::Lights},
    {VIEW_TOOL_CLOUDS, CViewToolAction::None, CViewRelease::EndOnly, CViewToolAction::None},
    {VIEW_TOOL_CINEMATICS, CViewToolAction::None, CViewRelease::EndOnly, CViewToolAction::None},
};

void FormatPoint(char (&text)[96], const Q_Vec3& point)
{
    std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", static_cast<double>(point.x),
                  static_cast<double>(point.y), static_cast<double>(point.z));
}

// Gives -1, 0 or 1, so a drag of 7 pixels counts the same as one of 1.
int32_t Sign(int32_t value)
{
    return (value > 0) - (value < 0);
}

} // namespace

// Returns null for a mode without a table row. The object tool has none, and FinishTick relies on
// that to reach its own branch for it.
const CViewToolEntry* FindViewTool(uint32_t nToolMode)
{
    for (const CViewToolEntry& entry : kViewTools)
        if (entry.nToolMode == nToolMode)
            return &entry;
    return nullptr;
}

bool CViewInput::IsBoxActive() const
{
    for (bool active : m_bBoxSelect)
        if (active)
            return true;
    return false;
}

void CViewInput::OnInputTick(const CViewKeys& keys, const CViewMouse& mouse)
{
    // The keys go first, so the mouse tick picks with the camera they have already moved.
    OnKeyboardTick(keys, mouse.clientWidth, mouse.clientHeight);
    OnMouseTick(mouse);
}

void CViewInput::OnKeyboardTick(const CViewKeys& keys, int32_t clientWidth, int32_t clientHeight)
{
    Q_Terrain* terrain = m_host.GetTerrain();
    if (!terrain || !(keys.AnyArrow() || keys.bSpace || keys.bDelete))
        return;
    if (keys.AnyArrow())
        m_cameraControl.KeyboardMove(keys, clientWidth, clientHeight, m_host.GetScrollSpeed(), *terrain);
    const uint32_t toolMode = m_host.GetToolMode();
    // With both keys down, the deselecting runs before the delete.
    if (keys.bSpace) {
        m_host.ClearVertexSelection();
        m_host.DeselectAll(toolMode);
    }
    if (keys.bDelete)
        m_host.DeleteSelected(toolMode);
    m_host.Redraw();
}

// Casts a ray from the camera eye through a client pixel onto the terrain. The eye and direction
// are filled in even when the ray misses, but stay untouched when there is no terrain or it is
// busy.
bool CViewInput::Pick(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight, Q_Vec3& hit,
                      Q_Vec3* pEye, Q_Vec3* pDirection)
{
    Q_Terrain* terrain = m_host.GetTerrain();
    if (!terrain || terrain->m_bBusy)
        return false;
    Q_Vec3 direction;
    Rasterizer_ScreenToWorldRay(x, y, RECT{0, 0, clientWidth, clientHeight}, &direction);
    Q_Vec3 eye;
    m_camera.GetEye(eye);
    if (pEye)
        *pEye = eye;
    if (pDirection)
        *pDirection = direction;
    return terrain->PickRay(eye, direction, &hit, nullptr) != 0;
}

void CViewInput::OnMouseTick(const CViewMouse& mouse)
{
    Q_Terrain* terrain = m_host.GetTerrain();
    if (!terrain || m_host.IsInMenuLoop())
        return;

    // The position is stored before the early returns below, so movement outside the view does not
    // add up to one jump when the cursor comes back.
    const int32_t dx = mouse.x - m_cursor[0], dy = mouse.y - m_cursor[1];
    m_previousCursor[0] = m_cursor[0] = mouse.x;
    m_previousCursor[1] = m_cursor[1] = mouse.y;

    bool left = mouse.bLeft, middle = mouse.bMiddle, right = mouse.bRight;
    bool previousLeft = m_bLeft;
    if (m_bStroke && previousLeft && (m_bCancelStroke || m_bIgnoreButtons)) {
        // A lost capture, a tool switch, a menu command or the focus leaving
        // ends the stroke here, as its release would; the button still held
        // starts no new one.
        CutStroke(mouse);
        previousLeft = false;
        m_bWaitLeftUp = true;
    }
    m_bCancelStroke = false;
    // After a cut the held button counts as up until a tick really finds it up; only a press after
    // that can start a stroke.
    if (m_bWaitLeftUp) {
        if (left)
            left = false;
        else
            m_bWaitLeftUp = false;
    }
    m_bLeft = left;

    const bool inside = mouse.IsInside();
    // A stroke begun inside goes on outside the view, because previousLeft is still set. Otherwise
    // the tick ends here and the flag marks the buttons to be dropped on return.
    if (!inside && (!previousLeft || m_bIgnoreButtons)) {
        m_bIgnoreButtons = true;
        return;
    }
    // The first tick back inside sees no buttons at all, and clearing m_bLeft keeps it from being
    // taken for a release.
    if (m_bIgnoreButtons) {
        left = middle = right = previousLeft = false;
        m_bLeft = false;
        m_bIgnoreButtons = false;
    }
    const bool moved = dx != 0 || dy != 0;
    // An idle tick stops here. previousLeft is part of the test so that a release without movement
    // still reaches FinishTick.
    if (!moved && !left && !middle && !right && !previousLeft)
        return;
    if (left && !previousLeft) {
        // The tool is remembered because the mode may change before the release, which must match
        // the tool that began the stroke.
        m_bStroke = true;
        m_nStrokeTool = m_host.GetToolMode();
        m_lastPainted.Set(-1.0f, -1.0f, -1.0f);
        m_host.BeginStroke();
    }

    m_host.Redraw();
    m_host.SetStatusText("(0, 0, 0)");
    if (moved) {
        CViewDrag drag{right, middle, mouse.bShift, mouse.bControl, mouse.bAlt};
        m_cameraControl.MouseDrag(drag, dx, dy, mouse.clientWidth, mouse.clientHeight,
                                  m_host.GetScrollSpeed(), *terrain);
    }

    CViewToolTick tick;
    // True whenever the button was up on the tick before: on the first tick of a press, but also
    // while the cursor only hovers. Dispatch tells the two apart by bLeft.
    tick.bFirst = !previousLeft;
    tick.bLeft = left;
    tick.bRight = right;
    tick.bShift = mouse.bShift;
    tick.bControl = mouse.bControl;
    tick.bAlt = mouse.bAlt;
    tick.dx = dx;
    tick.dy = dy;
    tick.x = mouse.x;
    tick.y = mouse.y;
    tick.clientWidth = mouse.clientWidth;
    tick.clientHeight = mouse.clientHeight;
    // Picked after the drag, so that the hit belongs to the camera as this tick leaves it.
    tick.bHit = Pick(mouse.x, mouse.y, mouse.clientWidth, mouse.clientHeight, tick.hit, &tick.eye, &tick.direction);

    const uint32_t toolMode = m_host.GetToolMode();
    if (!tick.bHit) {
        // Push and pull go on off the terrain by direction alone: a dy of -7 passes 1, and a dy of
        // 3 passes -1.
        if (toolMode == VIEW_TOOL_PUSH_PULL && left && dy != 0)
            m_host.PushPullWithoutHit(-Sign(dy));
        else
            m_cursorPoint.Set(0.0f, 0.0f, 0.0f);
    } else {
        // The point the cursor left is the last one that hit the terrain, so
        // a drag that crossed the sky does not jump.
        tick.previousHit = m_lastHitPoint;
        m_lastHitPoint = m_cursorPoint = tick.hit;
        char text[96];
        FormatPoint(text, m_cursorPoint);
        m_host.SetStatusText(text);
        m_host.ShowTerrainPointInfo(m_cursorPoint);
        m_host.StampFootprint(m_cursorPoint);
        // The object tool runs on each hit, whatever the pick mode.
        if (toolMode == VIEW_TOOL_OBJECTS) {
            m_host.RunObjectTool(tick);
        } else {
            const int32_t pickMode = m_host.GetPickMode();
            if (pickMode == VIEW_PICK_EYE_DROPPER) {
                if (left) {
                    Q_Color colour;
                    terrain->GetVertexColorAt(colour, tick.hit.x, tick.hit.y);
                    m_host.SetPaintColor(colour.GetABGR());
                    m_host.SetPickMode(VIEW_PICK_NONE);
                    m_host.SendHint(WedHint::kEyeDropperColor);
                }
            } else if (pickMode == VIEW_PICK_MAGIC_WAND) {
                if (left) {
                    m_host.SetPickMode(VIEW_PICK_NONE);
                    m_host.SendHint(WedHint::kPickMode);
                }
            } else if (pickMode == VIEW_PICK_NONE) {
                Dispatch(tick);
            }
        }
    }
    FinishTick(tick, previousLeft);
}

void CViewInput::FollowPointer(const CViewMouse& mouse)
{
    if (!m_host.GetTerrain() || m_host.IsInMenuLoop() || m_bIgnoreButtons || m_bWaitLeftUp)
        return;
    // m_cursor is only compared here, not updated, so the next tick still sees the whole movement
    // as its dx and dy.
    if (mouse.x == m_cursor[0] && mouse.y == m_cursor[1])
        return;
    // A drag moves the camera at the tick: until then the footprint would
    // land where the old camera sees the pointer.
    if (mouse.bMiddle || mouse.bRight)
        return;
    if (!mouse.IsInside())
        return;
    Q_Vec3 hit;
    if (!Pick(mouse.x, mouse.y, mouse.clientWidth, mouse.clientHeight, hit))
        return;
    // m_lastHitPoint is left alone, since a tool's previousHit must come from a tick.
    m_cursorPoint = hit;
    char text[96];
    FormatPoint(text, m_cursorPoint);
    m_host.SetStatusText(text);
    m_host.StampFootprint(m_cursorPoint);
}

void CViewInput::Dispatch(const CViewToolTick& tick)
{
    const CViewToolEntry* entry = FindViewTool(m_host.GetToolMode());
    if (!entry)
        return;
    if (tick.bLeft) {
        // The first tick of a press always paints. After painting at (10, 20), a hit at (12, 20)
        // is skipped because y is the same, while (12, 21) paints.
        if (entry->leftDown == CViewToolAction::PaintTextures) {
            // Paint only where the cursor moved on in both directions.
            if (!tick.bFirst && (tick.hit.x == m_lastPainted.x || tick.hit.y == m_lastPainted.y))
                return;
            m_lastPainted = tick.hit;
        }
        if (entry->leftDown != CViewToolAction::None) {
            m_host.RunToolAction(entry->leftDown, tick);
            m_host.Redraw();
        }
    } else if (tick.bFirst && entry->leftUp != CViewToolAction::None) {
        // The left button is up and no stroke ends on this tick.
        if (entry->leftUp == CViewToolAction::TexturePick) {
            if (tick.bRight && !tick.bShift && !tick.bControl && !tick.bAlt) {
                m_host.RunToolAction(CViewToolAction::TexturePick, tick);
                // Drops the buttons on the next tick inside the view, so a right button still held
                // does not pick again at once.
                m_bIgnoreButtons = true;
            }
        } else {
            m_host.RunToolAction(entry->leftUp, tick);
        }
    }
}

// Ends the stroke as if the button had come up now. No pick is made: the last terrain hit serves
// as both hit and previousHit, so the release sees no movement between them.
void CViewInput::CutStroke(const CViewMouse& mouse)
{
    CViewToolTick tick;
    tick.bCut = true;
    tick.x = mouse.x;
    tick.y = mouse.y;
    tick.clientWidth = mouse.clientWidth;
    tick.clientHeight = mouse.clientHeight;
    tick.previousHit = tick.hit = m_lastHitPoint;
    m_bLeft = false;
    FinishTick(tick, true);
}

void CViewInput::FinishTick(const CViewToolTick& tick, bool bPreviousLeft)
{
    // Goes on only at the tick where the button went from down to up with a stroke open; clearing
    // m_bStroke then makes each stroke end once.
    if (tick.bLeft || !bPreviousLeft || !m_bStroke)
        return;
    m_bStroke = false;
    // The stroke has just ended.  The release of the tool it began with runs
    // whether or not the cursor is over the terrain, so a stroke released off
    // the map still brings the passability display up to date.
    const uint32_t toolMode = m_nStrokeTool;
    // An active pick mode suppresses the table's release, yet the stroke is still closed below.
    if (const CViewToolEntry* entry = FindViewTool(toolMode);
        entry && m_host.GetPickMode() == VIEW_PICK_NONE) {
        switch (entry->release) {
        case CViewRelease::Refresh:
            m_host.ReleaseRefresh();
            break;
        case CViewRelease::Passability:
            m_host.RecomputePassability();
            break;
        case CViewRelease::Tool:
            m_host.RunToolRelease(toolMode, tick);
            break;
        case CViewRelease::EndOnly:
            break;
        }
    } else if (toolMode == VIEW_TOOL_OBJECTS && !tick.bHit) {
        // With a hit the object tool saw this tick already.
        m_host.RunObjectTool(tick);
    }
    // Comes after the release, so that what the release does still falls inside the stroke.
    m_host.EndStroke();
    // Drag flags and box are reset last, because the release may still need them. The extra redraw
    // removes the box from the picture.
    for (bool& dragging : m_bDragging)
        dragging = false;
    if (IsBoxActive()) {
        for (int32_t& side : m_boxRect)
            side = 0;
        for (bool& box : m_bBoxSelect)
            box = false;
        m_host.Redraw();
    }
}

void CViewInput::OnMouseWheel(double delta, bool bShift, bool bControl)
{
    if (!m_host.GetTerrain())
        return;
    m_cameraControl.Wheel(delta, bShift, bControl);
    m_host.Redraw();
}

void CViewInput::OnLButtonDblClk(int32_t x, int32_t y, int32_t clientWidth, int32_t clientHeight)
{
    // Storing the position keeps the next tick from taking the way to this click as a drag.
    m_cursor[0] = x;
    m_cursor[1] = y;
    m_host.Redraw();
    Q_Vec3 hit;
    if (!Pick(x, y, clientWidth, clientHeight, hit))
        return;
    m_cursorPoint = hit;
    // Only a double click that hit the terrain gets here; the tag point itself is sought along the
    // view ray, not at the ground point.
    if (m_host.GetToolMode() == VIEW_TOOL_TAG_POINTS) {
        Q_Vec3 direction, eye;
        Rasterizer_ScreenToWorldRay(x, y, RECT{0, 0, clientWidth, clientHeight}, &direction);
        m_camera.GetEye(eye);
        m_host.SelectTagKindAt(eye, direction);
    }
}
