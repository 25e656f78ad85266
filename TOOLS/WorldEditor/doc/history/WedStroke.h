// CWedStroke: one stroke of a tool in the 3D view as the history sees it.
//
// A stroke runs from the left button going down until it comes up, the mouse
// capture is lost or the view is told to ignore the buttons (a tool switch, a
// menu command, the focus leaving).  It opens with the first step that one of
// its ticks makes, not with the press: that step stands alone in the history,
// and every later step of the stroke becomes its child, so one Undo takes the
// stroke back.  A step of another stroke, or a step the history moved away
// from meanwhile (an Undo in the middle of a stroke), never takes children of
// this one.  Closing a stroke that made a step runs the end-of-stroke work:
// the whole terrain refreshed and relit, and the placed things put back on
// the ground.
#pragma once

#include <cstdint>

class CHistoryStep;
class CWedDoc;

class CWedStroke {
  public:
    explicit CWedStroke(CWedDoc& doc) : m_doc(doc) {}

    // The left button went down on the view: a stroke may begin.  A stroke
    // still open is closed first.
    void Begin();
    // Whether the button is down in a stroke (whether or not it made a step).
    bool IsRunning() const { return m_bRunning; }
    // Whether the stroke made a step (it is open).
    bool HasStep() const { return m_pFirst != nullptr; }

    // Hands a step its Redo applied to the history: the stroke's first step
    // stands alone, the later ones become its children.  Also outside a
    // stroke (a step of its own then).
    void AddStep(CHistoryStep* step);
    // Redo, then AddStep; a step whose Redo fails is deleted.  False then.
    bool Apply(CHistoryStep* step);

    // The stroke ends.  True when it made a step, or the history changed
    // while it ran (a tool's release placed something): the caller then runs
    // the end-of-stroke work.
    bool End();

  private:
    CWedDoc& m_doc;
    bool m_bRunning = false;
    // The stroke's first step while it is still the history's current step,
    // with the document's version that the stroke's last step left.
    CHistoryStep* m_pFirst = nullptr;
    uint64_t m_nVersion = 0;
    // The document's version when the button went down.
    uint64_t m_nBeginVersion = 0;
};
