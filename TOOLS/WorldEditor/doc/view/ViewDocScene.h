// The document's part of the 3D view's scene pass: the visibility lists are
// collected and the objects, their shadows and decals, the lights, the sound
// and tag points and the effects drawn through the document; the vertex
// selection and the brush footprint become the pass's highlights, and the
// passability display is read from the document's bits.  The view and the
// offscreen tests and benchmarks draw the same way.
#pragma once

#include "ViewInput.h"
#include "ViewScene.h"
#include "WedDoc.h"

#include <vector>

class CWedDocSceneHost : public CViewSceneHost {
  public:
    // `input`, when given, tells whether the object tool drags (the
    // placement preview hides then).
    explicit CWedDocSceneHost(CWedDoc* doc, const CViewInput* input = nullptr) : m_pDoc(doc), m_pInput(input)
    {
    }

    void CollectVisible(const CViewSceneState& state) override
    {
        if (!m_pDoc)
            return;
        m_pDoc->CollectVisibleObjects();
        m_pDoc->CollectVisibleLights();
        m_pDoc->CollectVisibleSounds();
        m_pDoc->CollectVisibleTagPoints();
        if (state.bShowForest)
            m_pDoc->m_Forest.CollectVisible();
        if (state.bShowRice)
            m_pDoc->m_Rice.CollectVisible();
    }
    void DrawForest() override
    {
        if (m_pDoc)
            m_pDoc->m_Forest.Draw(m_pDoc);
    }
    void DrawRice() override
    {
        if (m_pDoc)
            m_pDoc->m_Rice.Draw(m_pDoc);
    }
    void DrawVisibleSounds() override
    {
        if (m_pDoc)
            m_pDoc->DrawVisibleSounds();
    }
    void DrawTagPoints() override
    {
        if (m_pDoc)
            m_pDoc->DrawTagPoints();
    }
    void DrawVisibleObjects() override
    {
        if (m_pDoc)
            m_pDoc->DrawVisibleObjects(m_pInput && m_pInput->m_bDragging[VIEW_KIND_OBJECTS]);
    }
    void DrawObjectShadows() override
    {
        if (m_pDoc)
            m_pDoc->DrawObjectShadows();
    }
    void DrawBuildingDecals() override
    {
        if (m_pDoc)
            m_pDoc->DrawBuildingDecals();
    }
    void DrawVisibleLights() override
    {
        if (m_pDoc)
            m_pDoc->DrawVisibleLights();
    }
    void AnimateVisibleEffects(uint32_t timeMs) override
    {
        if (m_pDoc)
            m_pDoc->AnimateVisibleEffects(timeMs);
    }
    bool HasPassabilityGrid(int32_t category) override;
    // 0 open, 1 blocked by the ground, 2 blocked by the painted mask.
    int32_t GetPassabilityClass(uint32_t column, uint32_t row) override;

    // The pass's highlights: the vertex selection (none while the game camera
    // runs), the brush footprint of the tools that paint with it, and the
    // object tool's selection box.  The lists stay valid until the next call.
    void CollectHighlights(CViewSceneState& state);

  private:
    CWedDoc* m_pDoc;
    const CViewInput* m_pInput;
    std::vector<CViewHighlight> m_selection;
    std::vector<CViewHighlight> m_footprint;
};
