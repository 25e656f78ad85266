// The undo steps of the forest and rice brushes: Paint Forest and Paint Rice.
// Each tick plants (or, with Ctrl, removes) one tree per forest cell or one
// rice plant per tile under the brush and keeps a copy of every tree or plant
// it placed or took away, so that Undo and Redo give back exactly those.
#pragma once

#include "CBrushVertex.h"
#include "CForest.h"
#include "CPaintSteps.h"
#include "CRiceField.h"

#include <cstdint>
#include <vector>

namespace WedStepIcon {
constexpr int32_t kPaintForest = 9;
constexpr int32_t kPaintRice = 10;
} // namespace WedStepIcon

// The layout both share: the footprint copy, the entries whose cell changed
// and the mode.
class CVegetationStepBase : public CPaintStepBase {
  public:
    static constexpr int32_t kPlant = 1;
    static constexpr int32_t kRemove = 0;

    void Capture(CWedDoc* doc, int32_t mode);
    int32_t GetSize() const override { return CHistoryStep::GetSize() + 36012; }

    CBrushVertex m_Changed[900];
    int32_t m_nChangedCount = 0;
    int32_t m_nMode = kPlant;
    // The first Redo chose what to change; later ones repeat exactly that.
    bool m_bApplied = false;

  protected:
    // The changes the first Redo made, made again in order, or taken back
    // last first (`undo`): a thing comes back through `put` (given its index
    // among the changes) and goes through `take` (given its entry).
    template <class Put, class Take> void Replay(bool undo, Put put, Take take) const
    {
        for (int32_t i = 0; i < m_nChangedCount; ++i) {
            const int32_t k = undo ? m_nChangedCount - 1 - i : i;
            if ((m_nMode == kPlant) != undo)
                put(size_t(k));
            else
                take(m_Changed[k]);
        }
    }
};

class CPaintForestStep : public CVegetationStepBase {
  public:
    CPaintForestStep();
    // Plants or removes at the forest grid under the brush: every fourth
    // vertex column and row, every sixth with a vertex selection.
    int32_t RedoOwn() override;
    // Takes back exactly the trees Redo changed.
    int32_t UndoOwn() override;

    // The trees Redo planted or removed, one per changed entry.
    std::vector<CForestTree> m_Trees;
};

class CPaintRiceStep : public CVegetationStepBase {
  public:
    CPaintRiceStep();
    int32_t RedoOwn() override;
    int32_t UndoOwn() override;

    std::vector<CRicePlant> m_Plants;
};
