#include "ViewTerrainTools.h"

#include "CPaintSteps.h"
#include "CPaintTexturesStep.h"
#include "CTerrainSteps.h"
#include "CVegetationSteps.h"
#include "WedDoc.h"
#include "WedFootprint.h"

#include "Q_Terrain.h"

template <class Step, class... Args> bool CViewTerrainTools::AddStep(bool asChild, Args... args)
{
    auto* step = new Step;
    step->Capture(&m_doc, args...);
    if (!step->Redo()) {
        delete step;
        return false;
    }
    m_doc.AddHistoryStep(step, asChild);
    return true;
}

bool CViewTerrainTools::Run(CViewToolAction action, const CViewToolTick& tick)
{
    if (!m_doc.GetTerrain())
        return false;
    // The ticks after the first of a stroke join its step.
    const bool asChild = tick.bLeft && !tick.bFirst;
    switch (action) {
    case CViewToolAction::SelectVertices:
        Wed_SelectFootprintVertices(m_doc, !tick.bControl);
        return true;
    case CViewToolAction::PushPull:
        // Moving the mouse up raises the selection; a move is always part of
        // the running step.
        if (tick.dy != 0)
            return AddStep<CMoveSelectedVertsStep>(true, tick.dy > 0 ? -1.0f : 1.0f);
        return AddStep<CMoveSelectedVertsStep>(asChild, 0.0f);
    case CViewToolAction::PaintColor:
        return AddStep<CPaintVertexColorStep>(asChild, tick.bControl);
    case CViewToolAction::PaintHeight:
        return AddStep<CPaintHeightStep>(asChild, tick.bControl ? 0 : 1);
    case CViewToolAction::Smooth:
        return AddStep<CSmoothTerrainStep>(asChild, m_doc.m_CurrentBrush.m_nSmoothingRate);
    case CViewToolAction::Roughen:
        return AddStep<CRoughenTerrainStep>(asChild, m_doc.m_fRoughenRange);
    case CViewToolAction::Flatten:
        if (m_doc.m_bFlattenFixed)
            m_fStrokeHeight = m_doc.m_fFlattenHeight;
        else if (tick.bFirst)
            m_fStrokeHeight = tick.hit.z;
        return AddStep<CFlattenTerrainStep>(asChild, m_fStrokeHeight);
    case CViewToolAction::PaintTextures:
        return AddStep<CPaintTexturesStep>(asChild);
    case CViewToolAction::PathData:
        if (!m_doc.GetTerrain()->m_pVertices || !m_doc.m_nPassabilityPaint || m_doc.m_nPassabilityCategory < 0)
            return false;
        return AddStep<CPaintPassabilityStep>(asChild, m_doc.m_nPassabilityCategory,
                                              tick.bControl ? CPaintPassabilityStep::kFree
                                                            : CPaintPassabilityStep::kBlock);
    case CViewToolAction::Forest:
        // The forest form hears of every tick before its step.
        m_doc.UpdateAllViews(nullptr, WedOrigin::kRasterView, WedHint::kForestPaintStep);
        return AddStep<CPaintForestStep>(asChild, tick.bControl ? CVegetationStepBase::kRemove
                                                                : CVegetationStepBase::kPlant);
    case CViewToolAction::Rice:
        return AddStep<CPaintRiceStep>(asChild, tick.bControl ? CVegetationStepBase::kRemove
                                                              : CVegetationStepBase::kPlant);
    default:
        return false;
    }
}
