// CHistoryStep: the base of every undo step.  A step applies its change in
// Redo and reverts it in Undo (non-zero on success); it may carry child steps
// (the later ticks of a stroke, the further deletions of one Delete) that are
// redone after and undone before its own change.
//
// Redo and Undo are the history's entry points and handle the children once
// for every kind; a kind writes only its own change, in RedoOwn and UndoOwn.
#pragma once

#include "Q_List.h"
#include "Q_String.h"

#include <cstdint>

class CWedDoc;
struct CWedTileArea;

class CHistoryStep {
  public:
    CHistoryStep() = default;
    virtual ~CHistoryStep();
    CHistoryStep(const CHistoryStep&) = delete;
    CHistoryStep& operator=(const CHistoryStep&) = delete;

    // The step's own change, then its children's from the first; 0 when the
    // own change fails (the children are then left alone) or a child fails.
    int32_t Redo();
    // The children's changes from the last, then the step's own; 0 when any
    // of them fails (the own change is reverted even after a child failed).
    int32_t Undo();
    // Bytes the step holds.
    virtual int32_t GetSize() const;
    // The step changes the ground (heights, water, vertex colours): when the
    // history undoes or redoes it, the whole terrain is refreshed and relit
    // and the placed things are put back onto the ground, as at the end of a
    // stroke.
    virtual bool ChangesTerrain() const { return false; }
    // For a step that changes the ground: adds to `area` the tiles its own
    // change (not its children's) covers, so that only there the ground is
    // refreshed; false when it cannot bound them (the whole map then).
    virtual bool AddGroundArea(CWedTileArea&) const { return false; }

    // Redo each child from the first; 0 at the first that fails.
    int32_t RedoChildren();
    // Undo each child from the last; 0 at the first that fails.
    int32_t UndoChildren();
    // GetSize of the step plus that of each child.
    int32_t GetTotalSize() const;
    // Takes ownership of the child.
    void AddChild(CHistoryStep* child) { m_Children.AddTail(child); }

    CWedDoc* m_pDoc = nullptr;
    Q_String m_strName;
    int32_t m_nIcon = 0;
    Q_List<CHistoryStep*> m_Children; // owned
    // The document's version while this step is the current one (the history
    // sets it; see CWedDoc::IsModified).
    uint64_t m_nVersion = 0;

  protected:
    // The kind's own change and its reversal, without the children.
    virtual int32_t RedoOwn() = 0;
    virtual int32_t UndoOwn() = 0;
};

// The history's root: "Start History", no icon; does nothing.
class CStartHistoryStep : public CHistoryStep {
  public:
    explicit CStartHistoryStep(CWedDoc* doc);

  protected:
    int32_t RedoOwn() override { return 1; }
    int32_t UndoOwn() override { return 1; }
};
