// The terrain tools' actions on an input tick: each builds the history step of
// its tool from the brush footprint, applies it and hands it to the stroke
// (CWedStroke), whose first step stands alone in the history and whose later
// steps become its children, so a stroke undoes as one step.
#pragma once

#include "ViewInput.h"
#include "WedStroke.h"

#include <cstdint>
#include <memory>

class CWedDoc;

class CViewTerrainTools {
  public:
    // With a stroke of its own, which begins on every tick marked first.
    explicit CViewTerrainTools(CWedDoc& doc)
        : m_doc(doc), m_pOwnStroke(std::make_unique<CWedStroke>(doc)), m_stroke(*m_pOwnStroke)
    {
    }
    // With the 3D view's stroke, which the view begins and ends.
    CViewTerrainTools(CWedDoc& doc, CWedStroke& stroke) : m_doc(doc), m_stroke(stroke) {}

    // Runs the action of a terrain tool; false when it is not one of them or
    // it made no step.  Every tick hands the view the need to redraw.
    bool Run(CViewToolAction action, const CViewToolTick& tick);

    // The flatten tool's height for the running stroke.
    float GetStrokeHeight() const { return m_fStrokeHeight; }

  private:
    // Captures, applies and adds a step; a step whose Redo fails is dropped.
    template <class Step, class... Args> bool AddStep(Args... args);

    CWedDoc& m_doc;
    std::unique_ptr<CWedStroke> m_pOwnStroke;
    CWedStroke& m_stroke;
    float m_fStrokeHeight = 0.0f;
};
