/*
 * Routes what the input reader finds to the tool that handles it, and does the work that surrounds
 * a stroke. Lakes and terrain tools put their steps into the one stroke held here, so BeginStroke
 * has to come before their actions and EndStroke after them. The point and object tools are built
 * on the document and the input instead, without that stroke. The document may be null: then no
 * stroke or tool is made, queries answer defaults and the other calls leave the level alone.
 */
#include "ViewToolHost.h"

#include "WedDoc.h"
#include "WedFootprint.h"
#include "WedPropertyValues.h"
#include "WedWaitCursor.h"

#include "Q_Terrain.h"

CViewToolHost::CViewToolHost(CWedDoc* doc, Q_Camera& camera, IViewToolWindow& window)
    : m_pDoc(doc), m_window(window), m_input(camera, *this)
{
    if (!m_pDoc)
        return;
    // The stroke is made first because the terrain tools keep a reference to it. It is also
    // declared before them, so it is destroyed after them.
    m_pStroke = std::make_unique<CWedStroke>(*m_pDoc);
    m_pTerrainTools = std::make_unique<CViewTerrainTools>(*m_pDoc, *m_pStroke);
    // The casts are needed because the two host interfaces are private bases: the conversion is
    // allowed inside this class but not inside make_unique.
    m_pObjectTool =
        std::make_unique<CViewObjectTool>(*m_pDoc, m_input, static_cast<CViewObjectToolHost&>(*this));
    m_pPointTools = std::make_unique<CViewPointTools>(*m_pDoc, m_input, static_cast<CPointToolHost&>(*this));
}

CViewToolHost::~CViewToolHost() = default;

Q_Terrain* CViewToolHost::GetTerrain()
{
    return m_pDoc ? m_pDoc->GetTerrain() : nullptr;
}

uint32_t CViewToolHost::GetToolMode()
{
    return m_pDoc ? m_pDoc->m_nToolMode : 0;
}

int32_t CViewToolHost::GetPickMode()
{
    return m_pDoc ? m_pDoc->m_nPickMode : VIEW_PICK_NONE;
}

void CViewToolHost::SetPickMode(int32_t nPickMode)
{
    if (m_pDoc)
        m_pDoc->m_nPickMode = nPickMode;
}

float CViewToolHost::GetScrollSpeed()
{
    return m_pDoc ? m_pDoc->m_fScrollSpeed : 2.0f;
}

void CViewToolHost::SendHint(WedHint hint)
{
    if (m_pDoc)
        m_pDoc->UpdateAllViews(m_window.GetSenderView(), WedOrigin::kRasterView, hint);
}

// Whichever tool is active, a stamp also hands over the lake tool's two lists of affected lakes,
// which have to match the brush position when lakes are painted.
void CViewToolHost::StampFootprint(const Q_Vec3& point)
{
    if (m_pDoc)
        Wed_StampBrushFootprint(*m_pDoc, point, &m_lakes.m_AffectedLakes, &m_lakes.m_AffectedLakes2);
}

void CViewToolHost::SetPaintColor(uint32_t abgr)
{
    if (m_pDoc)
        m_pDoc->m_dwPaintColor = abgr;
}

// Point tools, the variants popup and lakes are handled here, and whatever is left goes to the
// terrain tools. A redraw is asked for only when a lake step was made or the terrain tool answers
// true.
void CViewToolHost::RunToolAction(CViewToolAction action, const CViewToolTick& tick)
{
    if (!m_pDoc)
        return;
    switch (action) {
    case CViewToolAction::TagPoints:
        return RunPointTool(CPointTool::kTags, tick, false);
    case CViewToolAction::SoundPoints:
        return RunPointTool(CPointTool::kSounds, tick, false);
    case CViewToolAction::Lights:
        return RunPointTool(CPointTool::kLights, tick, false);
    case CViewToolAction::TexturePick:
        m_window.ShowVariantsPopup(tick.hit);
        return;
    case CViewToolAction::Lakes: {
        // The Ctrl key paints water translucency towards clear.
        const CViewLakes::Result result =
            m_lakes.PaintLakes(*m_pDoc, tick.bControl ? 1 : 0, *m_pStroke, &tick.eye, &tick.direction);
        // After a message the next tick starts with every button up, so a button let go in the
        // meantime does not go on painting.
        if (result == CViewLakes::Result::kMessage)
            SetIgnoreButtons();
        else if (result == CViewLakes::Result::kStep)
            Redraw();
        return;
    }
    default:
        break;
    }
    if (m_pTerrainTools && m_pTerrainTools->Run(action, tick))
        Redraw();
}

// Only the point tools act on the release itself; the closing work of the others is in
// ReleaseRefresh and EndStroke.
void CViewToolHost::RunToolRelease(uint32_t nToolMode, const CViewToolTick& tick)
{
    switch (nToolMode) {
    case VIEW_TOOL_TAG_POINTS:
        return RunPointTool(CPointTool::kTags, tick, true);
    case VIEW_TOOL_SOUND_POINTS:
        return RunPointTool(CPointTool::kSounds, tick, true);
    case VIEW_TOOL_LIGHTS:
        return RunPointTool(CPointTool::kLights, tick, true);
    default:
        break;
    }
}

void CViewToolHost::RunPointTool(CPointTool tool, const CViewToolTick& tick, bool bRelease)
{
    if (!m_pPointTools)
        return;
    CPointToolInput in;
    in.bRelease = bRelease;
    // A cut is passed on only with a release. A press is the first tick with the left button down:
    // held over three ticks, bPress reads true, false, false while bLeft stays true.
    in.bCut = bRelease && tick.bCut;
    in.bPress = !bRelease && tick.bLeft && tick.bFirst;
    in.bLeft = tick.bLeft;
    in.bRight = tick.bRight;
    in.bShift = tick.bShift;
    in.bControl = tick.bControl;
    in.bAlt = tick.bAlt;
    in.bHit = tick.bHit;
    in.hit = tick.hit;
    in.dx = tick.dx;
    in.dy = tick.dy;
    in.x = tick.x;
    in.y = tick.y;
    in.clientWidth = tick.clientWidth;
    in.clientHeight = tick.clientHeight;
    in.eye = tick.eye;
    in.direction = tick.direction;
    m_pPointTools->Tick(tool, in);
}

void CViewToolHost::RunObjectTool(const CViewToolTick& tick)
{
    if (m_pObjectTool)
        m_pObjectTool->OnTick(tick);
}

void CViewToolHost::PushPullWithoutHit(int32_t direction)
{
    // Off the terrain the selection still moves: one step of the running stroke.
    CViewToolTick tick;
    tick.bLeft = true;
    // The sign is turned because PushPull reads mouse movement, where up is negative: direction 1
    // becomes dy = -1, which moves the selection by +1.0. Only the sign of dy counts there, so a
    // larger direction moves it no further.
    tick.dy = -direction;
    RunToolAction(CViewToolAction::PushPull, tick);
}

void CViewToolHost::ReleaseRefresh()
{
    // A lake stroke ends with the button.
    m_lakes.FinishStroke();
    if (Q_Terrain* terrain = GetTerrain())
        terrain->RefreshAllPatches(1, 0);
    RecomputePassability();
}

void CViewToolHost::RecomputePassability()
{
    if (!m_pDoc)
        return;
    // Every category's grid is rebuilt, in the editor's order, and the one on
    // display stays selected.
    const int32_t shown = m_pDoc->m_nPassabilityCategory;
    // The document recomputes the category that is currently set, so each one is set in turn. With
    // category 2 on display the calls run 3, 1, 2, 0 and then 2 again, so the last grid computed
    // is the displayed one.
    for (int32_t category : {3, 1, 2, 0}) {
        m_pDoc->m_nPassabilityCategory = category;
        m_pDoc->RecomputePassability();
    }
    m_pDoc->m_nPassabilityCategory = shown;
    m_pDoc->RecomputePassability();
}

// Every call needs a matching EndStroke, which releases the removal reports held back here.
void CViewToolHost::BeginStroke()
{
    // A stroke may change the ground the pathing data of an open is still
    // to be made from: it is made from the ground as it was opened.
    if (m_pDoc)
        m_pDoc->MakePendingPathing();
    if (m_pStroke)
        m_pStroke->Begin();
    // No message box cuts the stroke: what it removes is told at its end.
    if (m_pDoc)
        m_pDoc->HoldRemovalReports();
}

// The costly refresh runs only when End answers that the stroke changed something. The terrain is
// refreshed before the objects are settled, because they are placed on the ground it leaves.
void CViewToolHost::EndStroke()
{
    if (m_pStroke && m_pStroke->End() && m_pDoc) {
        // The stroke changed the level: the whole terrain drawn and lit
        // again, and what stands on it put back onto the ground.
        CWedWaitScope wait(m_pDoc->GetWaitCursor());
        if (Q_Terrain* terrain = GetTerrain())
            terrain->RefreshAllPatches(1, 1);
        m_pDoc->SettleObjectsOnTerrain();
    }
    // Released even when the stroke changed nothing, since BeginStroke always holds the reports.
    // It stands outside the block above so that settling is still covered by the hold and the wait
    // cursor's scope has ended before anything is reported.
    if (m_pDoc)
        m_pDoc->ReleaseRemovalReports();
}

void CViewToolHost::ClearVertexSelection()
{
    if (m_pDoc)
        m_pDoc->m_Selection.Clear();
}

// Acts only on the kind of placed thing that belongs to the tool mode; selected terrain vertices
// are left to ClearVertexSelection.
void CViewToolHost::DeselectAll(uint32_t nToolMode)
{
    if (!m_pDoc)
        return;
    switch (nToolMode) {
    case VIEW_TOOL_OBJECTS:
        CViewObjectTool::DeselectAllObjects(*m_pDoc);
        break;
    case VIEW_TOOL_TAG_POINTS:
        ::DeselectAllTags(*m_pDoc);
        break;
    case VIEW_TOOL_SOUND_POINTS:
        ::DeselectAllSounds(*m_pDoc);
        break;
    case VIEW_TOOL_LIGHTS:
        ::DeselectAllLights(*m_pDoc);
        break;
    default:
        break;
    }
}

// A tool mode without placed things of its own deletes nothing.
void CViewToolHost::DeleteSelected(uint32_t nToolMode)
{
    if (!m_pDoc)
        return;
    switch (nToolMode) {
    case VIEW_TOOL_OBJECTS:
        CViewObjectTool::DeleteSelectedObjects(*m_pDoc);
        break;
    case VIEW_TOOL_TAG_POINTS:
        ::DeleteSelectedTags(*m_pDoc);
        break;
    case VIEW_TOOL_SOUND_POINTS:
        ::DeleteSelectedSounds(*m_pDoc);
        break;
    case VIEW_TOOL_LIGHTS:
        ::DeleteSelectedLights(*m_pDoc);
        break;
    default:
        break;
    }
}

// The redraw is asked for whether or not the ray met a tag.
void CViewToolHost::SelectTagKindAt(const Q_Vec3& origin, const Q_Vec3& direction)
{
    if (!m_pDoc)
        return;
    SelectTagsOfKindAtRay(*m_pDoc, origin, direction);
    Redraw();
}

// Without property dialogs the light stays as it is. The document is not tested here or in the two
// methods below, because the tools that call back through these interfaces are made only when
// there is one.
void CViewToolHost::EditLight(CEditorLight& light)
{
    if (IWedPropertyDialogs* dialogs = m_window.GetPropertyDialogs())
        Wed_EditLight(*m_pDoc, light, *dialogs);
}

void CViewToolHost::EditSoundProperties(CSoundMarker& sound)
{
    if (IWedPropertyDialogs* dialogs = m_window.GetPropertyDialogs())
        Wed_EditSoundProperties(*m_pDoc, sound, *dialogs);
}

void CViewToolHost::EditMarker(CMapMarker& marker)
{
    if (IWedPropertyDialogs* dialogs = m_window.GetPropertyDialogs())
        Wed_EditMarker(*m_pDoc, marker, *dialogs);
}
