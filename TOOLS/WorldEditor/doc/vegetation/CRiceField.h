// CRiceField: the rice plants of the map, at most one a tile, standing
// wherever the terrain's tile codes mark rice ('R').  Each plant shows the one
// rice model twice (two clumps) and leans with the ground.
#pragma once

#include "CObjectType.h"
#include "CPositionSnapshot.h"

#include "Q_Array.h"
#include "Q_List.h"
#include "Q_Quaternion.h"
#include "Q_Random.h"
#include "Q_String.h"
#include "Q_StringArray.h"
#include "Q_Vec3.h"

#include <cstdint>
#include <vector>

class CModelCatalog;
class CWedDoc;
class Q_Model;
class Q_Terrain;
class Q_World;

struct CRicePlant {
    int32_t nId = 0;
    Q_Quaternion orientation;
    Q_Vec3 vFirst;
    Q_Vec3 vSecond;
    int32_t nCell = 0;
    int32_t nSpare = 0;
    int32_t nHealth = 100;
    Q_String strObjectName;
    Q_String strSecondName;
    Q_String strTypeName;
};

class CRiceField {
  public:
    // A plant is drawn while a sphere of this radius at its first clump is in view.
    static constexpr float kVisibleRadius = 2.0f;

    using PlantNode = Q_ListNode<CRicePlant*>;
    static constexpr uint8_t kRiceCode = 'R';

    CRiceField() = default;
    ~CRiceField();
    CRiceField(const CRiceField&) = delete;
    CRiceField& operator=(const CRiceField&) = delete;

    // Every plant and the table go; the type is forgotten.
    void Clear();
    // Clear, then an empty table of `cells` and, when given, the rice type
    // with its model.
    void Init(CWedDoc* doc, CModelCatalog* catalog, uint32_t cells, const CObjectType* riceType);
    // Only with a catalogue: the type and its model.
    void SetRiceType(const CObjectType& type);
    // Plants every rice tile but the first and last column, leaving one in
    // every five to eight bare.
    void Fill(Q_Terrain* terrain, int32_t health, int32_t spare);
    // One plant on the tile; false on the first or last column, the last row,
    // outside the map or when the tile holds one.
    bool AddPlant(Q_Terrain* terrain, int32_t row, int32_t column, int32_t health, int32_t spare);
    bool RemovePlant(Q_Terrain* terrain, int32_t row, int32_t column);
    // A plant as it was back onto its tile; false when the tile is taken or
    // not on this map.
    bool InsertPlant(const CRicePlant& plant);
    // The plant on a tile, or null.
    const CRicePlant* PlantAt(const Q_Terrain& terrain, int32_t row, int32_t column) const;
    // Every plant goes; the type and its model stay.
    void RemoveAll();
    // Whether the corner (0..3) of the 2 x 2-tile block at vertex (column,
    // row) counts as rice.
    static bool IsRiceCell(const Q_Terrain& terrain, int32_t row, int32_t column, int32_t corner);
    void SnapToGround(Q_Terrain* terrain);
    void CollectVisible();
    uint32_t CountVisible();
    void Draw(CWedDoc* doc);
    void CollectNames(Q_Array<Q_String>& names) const;
    void BakeToWorld(Q_World& world, const Q_StringArray& names) const;
    // The plants of the world's records whose type the document knows; the
    // first kept plant's type becomes the field's.  Returns the records dropped.
    uint32_t LoadFromWorld(CWedDoc* doc);
    void SavePositions(Q_List<CPositionSnapshot>& out) const;
    void RestorePositions(Q_List<CPositionSnapshot>& records);

    uint32_t GetCellCount() const { return uint32_t(m_Cells.size()); }
    uint32_t GetPlantCount() const { return m_Plants.count; }
    const Q_List<CRicePlant*>& GetPlants() const { return m_Plants; }
    const CRicePlant* GetPlantInCell(uint32_t cell) const
    {
        return cell < m_Cells.size() && m_Cells[cell] ? m_Cells[cell]->item : nullptr;
    }
    const CObjectType& GetRiceType() const { return m_RiceType; }
    Q_Model* GetModel() const { return m_pModel; }
    // The lean of a plant on the vertex's normal; upright on flat ground.
    static Q_Quaternion LeanOf(const Q_Terrain& terrain, uint32_t column, uint32_t row);

  private:
    void NewPlant(Q_Terrain& terrain, uint32_t column, uint32_t row, int32_t health, int32_t spare);
    void Link(CRicePlant* plant);
    void DeletePlants();

    CWedDoc* m_pDoc = nullptr;
    CModelCatalog* m_pCatalog = nullptr;
    Q_List<CRicePlant*> m_Plants{100, 25}; // owned
    Q_List<CRicePlant*> m_Visible{100, 25};
    std::vector<PlantNode*> m_Cells;
    // The cells of the field before, all empty, for a next one of that
    // size (a level's open clears the field and makes it again).
    std::vector<PlantNode*> m_SpareCells;
    Q_Model* m_pModel = nullptr;
    CObjectType m_RiceType;
    // The field's own generator; its sequence runs on across fills.
    Q_Random m_Random;
};
