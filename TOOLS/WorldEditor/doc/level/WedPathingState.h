// The pathing data a save may change while it checks the map: every
// category's mask, grid and limits, and the passability display.  A save that
// is refused (or fails) puts all of it back, so the map stays exactly as the
// designer made it.
#pragma once

#include "WedDoc.h"

#include "Q_PathGrid.h"
#include "Q_PathingCategory.h"

class CWedPathingState {
  public:
    explicit CWedPathingState(CWedDoc& doc)
        : m_doc(doc), m_passable(doc.m_PassableBits), m_maskBits(doc.m_MaskBits),
          m_category(doc.m_nPassabilityCategory), m_show(doc.m_bShowPassability),
          m_built(doc.m_bPassabilityBuilt), m_pending(doc.m_bPassabilityPending),
          m_shownCategory(doc.m_nPassabilityShownCategory), m_shownTerrain(doc.m_pPassabilityShownTerrain),
          m_pendingGrids(doc.m_World.GetPendingPathGrids())
    {
        // What an open left for its first use stays left: the grids as they
        // stand, with the bits of those still to be made.
        for (uint32_t i = 0; i < CWedDoc::kPathingCategoryCount; ++i) {
            Entry& entry = m_entries[i];
            const Q_PathingCategory* category = doc.m_World.GetPathingCategoryAsIs(int32_t(i));
            if (!category)
                continue;
            entry.present = true;
            entry.maxSlope = category->maxSlope;
            entry.maxDepth = category->maxDepth;
            if ((entry.hasMask = category->mask != nullptr))
                entry.mask = *category->mask;
            if ((entry.hasGrid = category->grid != nullptr)) {
                entry.gridWidth = category->grid->m_nWidth;
                entry.gridHeight = category->grid->m_nHeight;
                entry.cells = category->grid->m_Cells;
            }
        }
    }

    void Restore() const
    {
        for (uint32_t i = 0; i < CWedDoc::kPathingCategoryCount; ++i) {
            const Entry& entry = m_entries[i];
            Q_PathingCategory* category = m_doc.m_World.GetPathingCategoryAsIs(int32_t(i));
            if (!entry.present || !category)
                continue;
            category->maxSlope = entry.maxSlope;
            category->maxDepth = entry.maxDepth;
            if (entry.hasMask && category->mask)
                *category->mask = entry.mask;
            if (entry.hasGrid && category->grid) {
                category->grid->m_nWidth = entry.gridWidth;
                category->grid->m_nHeight = entry.gridHeight;
                category->grid->m_Cells = entry.cells;
            }
        }
        m_doc.m_PassableBits = m_passable;
        m_doc.m_MaskBits = m_maskBits;
        m_doc.m_nPassabilityCategory = m_category;
        m_doc.m_bShowPassability = m_show;
        m_doc.m_bPassabilityBuilt = m_built;
        m_doc.m_bPassabilityPending = m_pending;
        m_doc.m_nPassabilityShownCategory = m_shownCategory;
        m_doc.m_pPassabilityShownTerrain = m_shownTerrain;
        m_doc.m_World.SetPendingPathGrids(m_pendingGrids);
    }

  private:
    struct Entry {
        bool present = false, hasMask = false, hasGrid = false;
        float maxSlope = 0.0f, maxDepth = 0.0f;
        Q_BitSet mask;
        uint32_t gridWidth = 0, gridHeight = 0;
        Q_BitSet cells;
    };
    CWedDoc& m_doc;
    Entry m_entries[CWedDoc::kPathingCategoryCount];
    Q_BitSet m_passable, m_maskBits;
    int32_t m_category, m_show, m_built, m_pending, m_shownCategory;
    const Q_Terrain* m_shownTerrain;
    uint32_t m_pendingGrids;
};
