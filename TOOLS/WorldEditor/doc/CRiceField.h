// CRiceField: the rice plants of the map, one cell per tile.
#pragma once

#include <cstdint>

// Holds the cell and plant counts of the rice, with borrowed pointers to the model catalog and the
// rice type.
class CModelCatalog;
class CObjectType;

class CRiceField {
  public:
    CRiceField() = default;
    CRiceField(const CRiceField&) = delete;
    CRiceField& operator=(const CRiceField&) = delete;

    void Init(uint32_t cells, CModelCatalog* catalog, const CObjectType* riceType)
    {
        m_nCells = cells;
        m_pCatalog = catalog;
        m_pRiceType = riceType;
    }
    // Zeroes both counts but keeps the catalog and type pointers from the last Init.
    void Clear()
    {
        m_nCells = 0;
        m_nPlants = 0;
    }
    void RemovePlants() { m_nPlants = 0; }
    uint32_t GetCellCount() const { return m_nCells; }
    uint32_t GetPlantCount() const { return m_nPlants; }

  private:
    uint32_t m_nCells = 0;
    uint32_t m_nPlants = 0;
    // Not owned, like the type below; nothing here deletes them.
    CModelCatalog* m_pCatalog = nullptr;
    const CObjectType* m_pRiceType = nullptr;
};
