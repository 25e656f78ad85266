// The Paint Textures step: one tick of the texture tool.  It paints the
// document's selected terrain type onto the block corners (vertices of even
// column and row) under the brush, lets the 3D view fix up the tile
// transitions around them and keeps every vertex state it changed, so Undo
// puts types and textures back exactly.
#pragma once

#include "CPaintSteps.h"
#include "CTileTransitions.h"

#include "Q_List.h"

#include <cstdint>

namespace WedStepIcon {
constexpr int32_t kPaintTextures = 6;
} // namespace WedStepIcon

class CPaintTexturesStep : public CPaintStepBase {
  public:
    CPaintTexturesStep();
    // Also takes the document's selected terrain type.
    void Capture(CWedDoc* doc);
    // 0 when there is nothing to paint, or when the fix-up gave up: the step
    // has then undone its paint, and the tool drops it.
    int32_t RedoOwn() override;
    // Restores every saved state, last first, so a vertex saved twice ends
    // with its first state.
    int32_t UndoOwn() override;
    int32_t GetSize() const override
    {
        return CHistoryStep::GetSize() + 18005 + 12 * int32_t(m_SavedStates.count);
    }

    uint8_t m_nTerrainType = 0;
    Q_List<CVertexTextureState> m_SavedStates{64, 64};

  private:
    // Puts every saved type and texture back, last first.
    void RestoreSavedStates();
};
