// The document's undo history: a list of applied and undone steps behind a
// root "Start History", a cursor on the step applied last, and the count and
// size limits that drop the oldest step.
#include "WedDoc.h"

#include "WedTerrainOps.h"
#include "WedViewServices.h"
#include "WedWaitCursor.h"

#include "Q_Terrain.h"
#include "Q_TerrainPatch.h"

#include <algorithm>
#include <vector>

namespace {

// The history keeps at most this many steps after the root, and drops the
// oldest when more than kHistorySizeMinSteps steps (root counted) reach
// kHistorySizeLimit bytes.
constexpr uint32_t kHistorySizeMinSteps = 3;
constexpr uint32_t kHistorySizeLimit = 0x1400000;

} // namespace

void CWedDoc::NotifyHistoryChanged()
{
    if (m_pView)
        m_pView->HistoryChanged();
    if (m_pHistoryListener)
        m_pHistoryListener->HistoryChanged();
}

void CWedDoc::NewVersion()
{
    m_nVersion = ++m_nLastVersion;
    if (m_pCurrentStep && m_pCurrentStep->item)
        m_pCurrentStep->item->m_nVersion = m_nVersion;
}

void CWedDoc::BumpVersion()
{
    NewVersion();
    // The saved state had been left by undoing or redoing, or is left now:
    // either way the edit stays whatever the history does.
    m_nSavedVersion = 0;
}

void CWedDoc::SetModifiedFlag(bool modified)
{
    if (modified)
        BumpVersion();
    else
        MarkSaved();
}

void CWedDoc::DeleteHistory()
{
    for (Q_ListNode<CHistoryStep*>* node = m_History.head; node; node = node->next)
        delete node->item;
    m_History.Clear();
    m_pCurrentStep = nullptr;
    NotifyHistoryChanged();
}

void CWedDoc::ResetHistory()
{
    const bool wasModified = IsModified();
    DeleteHistory();
    AddHistoryStep(new CStartHistoryStep(this));
    // A reset forgets the steps, not whether the map has unsaved changes.
    if (wasModified)
        m_nSavedVersion = 0;
    else
        MarkSaved();
}

void CWedDoc::AddHistoryStep(CHistoryStep* step, bool bAsChild)
{
    if (!step)
        return;
    DiscardRedoSteps();
    const bool atRoot = m_pCurrentStep && m_pCurrentStep == m_History.head;
    if (bAsChild && m_pCurrentStep && !atRoot) {
        m_pCurrentStep->item->AddChild(step);
        // The step the stroke began has changed: its version with it, so that
        // undoing and redoing it never reaches a version saved in between.
        NewVersion();
    } else {
        const uint32_t steps = m_History.count;
        const uint32_t bytes = GetHistorySize();
        if (steps > kHistoryMaxSteps || (steps > kHistorySizeMinSteps && bytes >= kHistorySizeLimit)) {
            Q_ListNode<CHistoryStep*>* oldest = m_History.head ? m_History.head->next : nullptr;
            if (oldest) {
                delete oldest->item;
                m_History.Remove(oldest);
            }
        }
        m_pCurrentStep = m_History.AddTail(step);
        NewVersion();
    }
    NotifyHistoryChanged();
}

void CWedDoc::DiscardRedoSteps()
{
    if (!m_pCurrentStep || !m_pCurrentStep->next)
        return;
    for (Q_ListNode<CHistoryStep*>* node = m_pCurrentStep->next; node;) {
        delete node->item;
        node = m_History.Remove(node);
    }
    NotifyHistoryChanged();
}

bool CWedDoc::IsInHistory(const Q_ListNode<CHistoryStep*>* node) const
{
    if (!node)
        return false;
    for (const Q_ListNode<CHistoryStep*>* at = m_History.head; at; at = at->next)
        if (at == node)
            return true;
    return false;
}

bool CWedDoc::IsStepApplied(const Q_ListNode<CHistoryStep*>* node) const
{
    if (!node || !node->item)
        return false;
    for (const Q_ListNode<CHistoryStep*>* at = m_pCurrentStep; at; at = at->prev)
        if (at == node)
            return true;
    return false;
}

namespace {

bool ChangesTerrain(const CHistoryStep& step)
{
    if (step.ChangesTerrain())
        return true;
    for (const Q_ListNode<CHistoryStep*>* child = step.m_Children.head; child; child = child->next)
        if (ChangesTerrain(*child->item))
            return true;
    return false;
}

// Adds the tiles the step and its children changed the ground of; false when
// one of them cannot bound its change.
bool AddGroundArea(const CHistoryStep& step, CWedTileArea& area)
{
    bool bounded = !step.ChangesTerrain() || step.AddGroundArea(area);
    for (const Q_ListNode<CHistoryStep*>* child = step.m_Children.head; child; child = child->next)
        bounded = AddGroundArea(*child->item, area) && bounded;
    return bounded;
}

} // namespace

void CWedDoc::JumpToHistoryStep(Q_ListNode<CHistoryStep*>* target)
{
    if (!target || target == m_pCurrentStep || !IsInHistory(target))
        return;
    CWedWaitScope wait(m_pWaitCursor);
    MakePendingPathing();
    bool terrainChanged = false;
    bool bounded = true;
    CWedTileArea area;
    // The results of Undo and Redo are not checked: a step that fails does not
    // stop the walk.  What a step changed is asked once it is undone or
    // redone (a Redo finds its vertices afresh).
    if (IsStepApplied(target)) {
        while (m_pCurrentStep && m_pCurrentStep != target) {
            CHistoryStep& step = *m_pCurrentStep->item;
            step.Undo();
            if (ChangesTerrain(step)) {
                terrainChanged = true;
                bounded = AddGroundArea(step, area) && bounded;
            }
            m_pCurrentStep = m_pCurrentStep->prev;
        }
        m_nVersion = m_pCurrentStep ? m_pCurrentStep->item->m_nVersion : m_nVersion;
    } else {
        while (m_pCurrentStep && m_pCurrentStep != target && m_pCurrentStep->next) {
            m_pCurrentStep = m_pCurrentStep->next;
            CHistoryStep& step = *m_pCurrentStep->item;
            step.Redo();
            if (ChangesTerrain(step)) {
                terrainChanged = true;
                bounded = AddGroundArea(step, area) && bounded;
            }
        }
        m_nVersion = m_pCurrentStep ? m_pCurrentStep->item->m_nVersion : m_nVersion;
    }
    if (terrainChanged)
        RefreshGroundAfterSteps(area, bounded);
    NotifyHistoryChanged();
    if (m_pView)
        m_pView->Redraw();
}

void CWedDoc::RefreshGroundAfterSteps(const CWedTileArea& area, bool bounded)
{
    Q_Terrain* terrain = GetTerrain();
    if (!terrain)
        return;
    if (!bounded || !terrain->m_pPatches) {
        // The ground drawn and lit as a fresh relight of these heights gives
        // it, and what stands on it put back onto it, as at the end of a
        // stroke.
        terrain->RefreshAllPatches(1, 0);
        m_GroundLight.RelightAll(*terrain);
        SettleObjectsOnTerrain();
        return;
    }
    // The patches that draw a vertex next to the changed tiles get their
    // planes and normals again, row by row (a normal reads the planes of the
    // patches to its left and above), and are refreshed whole; the others
    // whose vertices' shades changed have their drawn colours relit (unless
    // the lighting relit those vertices' colours itself).
    constexpr uint8_t kShadesChanged = 1, kGroundChanged = 2, kColoursRelit = 4;
    const uint32_t patchCount = terrain->m_nPatchColumns * terrain->m_nPatchRows;
    std::vector<uint8_t> marks(patchCount, 0);
    std::vector<uint32_t> nextToSteps;
    if (!area.IsEmpty()) {
        const uint32_t left = area.x0 > 0 ? area.x0 - 1 : 0, top = area.y0 > 0 ? area.y0 - 1 : 0;
        const uint32_t right = area.x1 + 1, bottom = area.y1 + 1;
        for (uint32_t p = 0; p < patchCount; ++p) {
            const Q_TerrainPatch& patch = terrain->m_pPatches[p];
            const uint32_t column = patch.m_nOriginX / 2, row = patch.m_nOriginY / 2;
            if (column > right || column + patch.m_nWidth < left || row > bottom ||
                row + patch.m_nHeight < top)
                continue;
            marks[p] = kGroundChanged;
            nextToSteps.push_back(p);
        }
    }
    // The planes of those patches, made beside the lighting's comparison
    // with what it remembers, row by row (the patches are in row order).
    const auto planes = [&] {
        for (const uint32_t p : nextToSteps)
            terrain->m_pPatches[p].ComputePlanesAndNormals();
    };
    // The shadows and shades of the ground that changed, as far as they reach.
    if (!m_GroundLight.RelightChanged(*terrain, marks, area, planes)) {
        m_GroundLight.RelightAll(*terrain);
        std::fill(marks.begin(), marks.end(), 0);
    }
    Q_List<Q_TerrainPatch*> patches, relit;
    for (uint32_t p = 0; p < patchCount; ++p)
        if (marks[p] & kGroundChanged)
            patches.AddTail(&terrain->m_pPatches[p]);
        else if ((marks[p] & kShadesChanged) && !(marks[p] & kColoursRelit))
            relit.AddTail(&terrain->m_pPatches[p]);
    if (patches.count)
        terrain->RefreshPatches(patches, 0, 1);
    if (relit.count)
        terrain->RelightPatches(relit);
    if (area.IsEmpty())
        SettlePlacedThings();
    else
        SettleObjectsOnTerrain(area);
}

void CWedDoc::LightTerrain()
{
    if (Q_Terrain* terrain = GetTerrain())
        m_GroundLight.RelightAll(*terrain);
}

void CWedDoc::PrepareGroundLight()
{
    if (Q_Terrain* terrain = GetTerrain())
        m_GroundLight.Prepare(*terrain);
}

bool CWedDoc::CanUndo() const
{
    return m_pCurrentStep && m_pCurrentStep->prev && m_pCurrentStep->prev->item;
}

bool CWedDoc::CanRedo() const
{
    return m_pCurrentStep && m_pCurrentStep->next && m_pCurrentStep->next->item;
}

void CWedDoc::Undo()
{
    if (CanUndo())
        JumpToHistoryStep(m_pCurrentStep->prev);
}

void CWedDoc::Redo()
{
    if (CanRedo())
        JumpToHistoryStep(m_pCurrentStep->next);
}

uint32_t CWedDoc::GetHistorySize() const
{
    uint32_t total = 0;
    for (const Q_ListNode<CHistoryStep*>* node = m_History.head; node; node = node->next)
        total += uint32_t(node->item->GetTotalSize());
    return total;
}
