// CHistoryStep: the base of every undo step.  A step applies its change in
// Redo and reverts it in Undo (non-zero on success); it may carry child steps
// that are redone after and undone before its own change.
#pragma once

#include "Q_List.h"
#include "Q_String.h"

#include <cstdint>

class CWedDoc;

class CHistoryStep {
  public:
    CHistoryStep() = default;
    virtual ~CHistoryStep();
    CHistoryStep(const CHistoryStep&) = delete;
    CHistoryStep& operator=(const CHistoryStep&) = delete;

    virtual int32_t Redo() = 0;
    virtual int32_t Undo() = 0;
    // Bytes the step holds.
    virtual int32_t GetSize() const;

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
};

// The history's root: "Start History", no icon; does nothing.
class CStartHistoryStep : public CHistoryStep {
  public:
    explicit CStartHistoryStep(CWedDoc* doc);
    int32_t Redo() override { return 1; }
    int32_t Undo() override { return 1; }
};
