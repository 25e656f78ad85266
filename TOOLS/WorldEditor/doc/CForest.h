// CForest: the trees of the map on a grid of 2 x 2-tile cells, and
// CForestType: one forest kind of "MapEditor_ForestTypes".
#pragma once

#include "Q_String.h"

#include <cstdint>

class CModelCatalog;

struct CForestType {
    Q_String strName;
    const Q_String& Key() const { return strName; }
};

class CForest {
  public:
    CForest() = default;
    CForest(const CForest&) = delete;
    CForest& operator=(const CForest&) = delete;

    // A forest of `cells` empty cells.
    void Init(uint32_t cells, CModelCatalog* catalog)
    {
        m_nCells = cells;
        m_pCatalog = catalog;
    }
    // No cells, no trees.
    void Clear()
    {
        m_nCells = 0;
        m_nTrees = 0;
    }
    // The trees go; the cells stay.
    void RemoveTrees() { m_nTrees = 0; }
    uint32_t GetCellCount() const { return m_nCells; }
    uint32_t GetTreeCount() const { return m_nTrees; }

  private:
    uint32_t m_nCells = 0;
    uint32_t m_nTrees = 0;
    CModelCatalog* m_pCatalog = nullptr;
};
