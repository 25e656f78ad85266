// The terrain tools' actions on an input tick: each builds the history step of
// its tool from the brush footprint, applies it and hands it to the history.
// The first tick of a stroke starts a new step; the stroke's later ticks
// become its children, so a stroke undoes as one step.
#pragma once

#include "ViewInput.h"

#include <cstdint>

class CWedDoc;

class CViewTerrainTools {
  public:
    explicit CViewTerrainTools(CWedDoc& doc) : m_doc(doc) {}

    // Runs the action of a terrain tool; false when it is not one of them or
    // it made no step.  Every tick hands the view the need to redraw.
    bool Run(CViewToolAction action, const CViewToolTick& tick);

    // The flatten tool's height for the running stroke.
    float GetStrokeHeight() const { return m_fStrokeHeight; }

  private:
    // Captures, applies and adds a step; a step whose Redo fails is dropped.
    template <class Step, class... Args> bool AddStep(bool asChild, Args... args);

    CWedDoc& m_doc;
    float m_fStrokeHeight = 0.0f;
};
