/*
 * Turns one tick of a terrain tool into at most one history step: a switch picks the step type and
 * its arguments, the step captures what it needs from the document, and the stroke applies it.
 * Vertex selection is the exception, as it changes the selection directly and leaves no step. The
 * result tells the caller whether there is something to redraw. The flatten height is the one
 * value this class keeps from tick to tick.
 */
#include "ViewTerrainTools.h"

#include "CPaintSteps.h"
#include "CPaintTexturesStep.h"
#include "CTerrainSteps.h"
#include "CVegetationSteps.h"
#include "WedDoc.h"
#include "WedFootprint.h"

#include "Q_Terrain.h"

template <class Step, class... Args> bool CViewTerrainTools::AddStep(Args... args)
{
    // The stroke takes the raw pointer over, and a step whose Redo fails is dropped, so the step
    // must not be touched after Apply.
    auto* step = new Step;
    step->Capture(&m_doc, args...);
    return m_stroke.Apply(step);
}

bool CViewTerrainTools::Run(CViewToolAction action, const CViewToolTick& tick)
{
    if (!m_doc.GetTerrain())
        return false;
    // With a stroke passed in from outside, m_pOwnStroke is null and its owner begins it;
    // beginning it here too would split one drag into several history entries.
    if (m_pOwnStroke && tick.bFirst)
        m_stroke.Begin();
    switch (action) {
    case CViewToolAction::SelectVertices:
        Wed_SelectFootprintVertices(m_doc, !tick.bControl);
        return true;
    case CViewToolAction::PushPull:
        // Moving the mouse up raises the selection.
        return AddStep<CMoveSelectedVertsStep>(tick.dy > 0 ? -1.0f : tick.dy < 0 ? 1.0f : 0.0f);
    case CViewToolAction::PaintColor:
        return AddStep<CPaintVertexColorStep>(tick.bControl);
    case CViewToolAction::PaintHeight:
        return AddStep<CPaintHeightStep>(tick.bControl ? 0 : 1);
    case CViewToolAction::Smooth:
        return AddStep<CSmoothTerrainStep>(m_doc.m_CurrentBrush.m_nSmoothingRate);
    case CViewToolAction::Roughen:
        return AddStep<CRoughenTerrainStep>(m_doc.m_fRoughenRange);
    // A fixed height is read again on every tick. Otherwise the height under the cursor is taken
    // only while the stroke has no step yet: if the first step is made at z = 12, a later hit at z
    // = 15 still flattens to 12.
    case CViewToolAction::Flatten:
        if (m_doc.m_bFlattenFixed)
            m_fStrokeHeight = m_doc.m_fFlattenHeight;
        else if (!m_stroke.HasStep())
            m_fStrokeHeight = tick.hit.z;
        return AddStep<CFlattenTerrainStep>(m_fStrokeHeight);
    case CViewToolAction::PaintTextures:
        return AddStep<CPaintTexturesStep>();
    case CViewToolAction::PathData:
        if (!m_doc.GetTerrain()->m_pVertices || !m_doc.m_nPassabilityPaint || m_doc.m_nPassabilityCategory < 0)
            return false;
        return AddStep<CPaintPassabilityStep>(m_doc.m_nPassabilityCategory,
                                              tick.bControl ? CPaintPassabilityStep::kFree
                                                            : CPaintPassabilityStep::kBlock);
    case CViewToolAction::Forest:
        // The forest form hears of every tick before its step.
        m_doc.UpdateAllViews(nullptr, WedOrigin::kRasterView, WedHint::kForestPaintStep);
        return AddStep<CPaintForestStep>(tick.bControl ? CVegetationStepBase::kRemove
                                                                : CVegetationStepBase::kPlant);
    case CViewToolAction::Rice:
        return AddStep<CPaintRiceStep>(tick.bControl ? CVegetationStepBase::kRemove
                                                              : CVegetationStepBase::kPlant);
    default:
        return false;
    }
}
