// CForest: the trees of the map on a grid of 2 x 2-tile cells, at most one
// tree a cell, and CForestType: one named mix of tree kinds of
// "MapEditor_ForestTypes".
//
// Every tree darkens the terrain vertices under it and along its shadow as
// seen from the terrain's sun.  The forest keeps one record per darkened
// vertex with the shade all trees put on it, and each tree the vertices it
// darkened, so that removing a tree lifts exactly its own share.  The shade
// goes into the vertex's light-0 shade byte; the hill shadows of the lighting
// live in the other byte and are never touched here.
#pragma once

#include "CPositionSnapshot.h"

#include "Q_Array.h"
#include "Q_Color.h"
#include "Q_List.h"
#include "Q_Quaternion.h"
#include "Q_String.h"
#include "Q_StringArray.h"
#include "Q_Vec3.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class CModelCatalog;
class CWedDoc;
class Q_Model;
class Q_Terrain;
class Q_World;

struct CForestType {
    Q_Array<Q_String> m_ObjectNames{4, 4};
    Q_Array<Q_String> m_TypeNames{4, 4};
    Q_Array<int32_t> m_ModelTypes{4, 4};
    Q_Array<int32_t> m_TreeTypes{4, 4};
    Q_String strName;
    int32_t m_nTreeCount = 0;

    const Q_String& Key() const { return strName; }
    // One more tree kind.
    void AddTree(int32_t modelType, int32_t treeType, const Q_String& objectName, const Q_String& typeName);
};

struct CForestTree {
    int32_t nId = 0;
    Q_Quaternion orientation;
    Q_Vec3 vPosition;
    Q_Vec3 vScale{1.0f, 1.0f, 1.0f};
    Q_Color color{1.0f, 1.0f, 1.0f, 1.0f};
    int32_t nModelType = -1;
    int32_t nTreeType = -1;
    int32_t nCell = 0;
    int32_t nModelIndex = -1;
    int32_t nHealth = 100;
    int32_t nSpare = 0;
    Q_String strObjectName;
    Q_String strSecondName;
    Q_String strTypeName;
    // The vertices this tree darkened, each once.
    std::vector<uint32_t> shadedVertices;
};

class CForest {
  public:
    using TreeNode = Q_ListNode<CForestTree*>;

    // The cell of a tile: 2 x 2 tiles a cell.
    static uint32_t CellOf(uint32_t column, uint32_t row, uint32_t tileColumns)
    {
        return tileColumns / 2 * (row / 2) + column / 2;
    }
    static uint32_t CellCountOf(uint32_t tileColumns, uint32_t tileRows) { return tileRows / 2 * (tileColumns / 2); }

    CForest() = default;
    ~CForest();
    CForest(const CForest&) = delete;
    CForest& operator=(const CForest&) = delete;

    // Everything goes: trees, shade records, the cell table, the models and
    // the type, catalogue, terrain and document.
    void Clear();
    // A fresh empty cell table (the trees are the caller's to have removed).
    void Init(CWedDoc* doc, CModelCatalog* catalog, uint32_t cells);
    // Plants the whole map with trees of the current type wherever the
    // terrain's tile kind marks forest; the same map gives the same trees.
    void Fill(Q_Terrain* terrain, int32_t health, int32_t spare);
    // One tree in the cell of the tile, with its shadow; false when the cell
    // is taken, lies outside the table, or the forest is not ready.
    bool AddTree(CWedDoc* doc, int32_t row, int32_t column, int32_t health, int32_t spare);
    // The tree of the tile's cell goes with its shadow; false without one.
    bool RemoveTree(CWedDoc* doc, int32_t row, int32_t column);
    // A tree as it was (taken from the forest before) back into its cell,
    // with its shadow; false when the cell is taken or not on this map.
    bool InsertTree(CWedDoc* doc, const CForestTree& tree);
    // The cell of a tile on the terrain, -1 for none (the last column or
    // row of an odd-sized map has none).
    int32_t CellIndexOf(const Q_Terrain& terrain, int32_t row, int32_t column) const;
    // Every tree goes with its shadow; type, catalogue, document and the
    // size of the table stay.
    void ClearTrees(Q_Terrain* terrain);
    void SnapToGround(Q_Terrain* terrain);
    // The trees whose position passes the view's frustum.
    void CollectVisible();
    void Draw(CWedDoc* doc);
    // Every shadow taken off, then every tree's cast again.
    void UpdateShadows(Q_Terrain* terrain);
    void ClearShadows(Q_Terrain* terrain);
    void CastTreeShadow(Q_Terrain* terrain, CForestTree& tree);
    // The records of a tree whose shadow the ground already holds (a level's
    // stored shades): the vertices it shades and their share of shade are
    // noted as a cast would note them, the shade bytes stay as they are.
    void AdoptTreeShadow(Q_Terrain* terrain, CForestTree& tree);
    void RemoveTreeShadow(Q_Terrain* terrain, CForestTree& tree);
    // Each tree's type name, second name and object name.
    void CollectNames(Q_Array<Q_String>& names) const;
    // The tree records of the level file, replacing the world's.
    void BakeToWorld(Q_World& world, const Q_StringArray& names) const;
    // The trees of the world's records whose type the document knows; the
    // records are released.  Returns the number of records dropped.
    uint32_t LoadFromWorld(CWedDoc* doc);
    void SavePositions(Q_List<CPositionSnapshot>& out) const;
    void RestorePositions(Q_List<CPositionSnapshot>& records);

    // The forest keeps its own copy: the document's list of types may grow
    // and move.  Null forgets the type.
    void SetForestType(const CForestType* type)
    {
        m_bHasType = type != nullptr;
        m_ForestType = type ? *type : CForestType();
    }
    const CForestType* GetForestType() const { return m_bHasType ? &m_ForestType : nullptr; }
    void SetCatalog(CModelCatalog* catalog) { m_pCatalog = catalog; }
    uint32_t GetCellCount() const { return uint32_t(m_Cells.size()); }
    uint32_t GetTreeCount() const { return m_Trees.count; }
    uint32_t GetTriangleCount() const { return m_nTriangles; }
    const Q_List<CForestTree*>& GetTrees() const { return m_Trees; }
    // The tree of a cell, or null.
    const CForestTree* GetTreeInCell(uint32_t cell) const
    {
        return cell < m_Cells.size() && m_Cells[cell] ? m_Cells[cell]->item : nullptr;
    }
    // The accumulated shade (0 or below) the trees put on a vertex.
    float GetShade(uint32_t vertex) const
    {
        const auto it = m_Shades.find(vertex);
        return it == m_Shades.end() ? 0.0f : it->second;
    }

  private:
    struct Ranges {
        float xMin = -1.5f, xMax = 1.5f, yMin = -1.5f, yMax = 1.5f;
    };
    bool CellQualifies(const Q_Terrain& terrain, uint32_t c, uint32_t r, Ranges& ranges) const;
    void PlaceTree(CForestTree* tree, const Q_Terrain& terrain, uint32_t c, uint32_t r, float xOffset,
                   float yOffset, uint32_t kind);
    int32_t ModelIndexOf(int32_t modelType);
    void Link(CForestTree* tree);
    void TraceTreeShadow(Q_Terrain* terrain, CForestTree& tree, bool darken);
    void ShadeVertex(Q_Terrain& terrain, CForestTree& tree, uint32_t vertex, float amount, bool darken);
    void RefreshVertex(Q_Terrain& terrain, uint32_t vertex) const;
    void DeleteTrees();

    CForestType m_ForestType;
    bool m_bHasType = false;
    CModelCatalog* m_pCatalog = nullptr;
    Q_Terrain* m_pTerrain = nullptr;
    CWedDoc* m_pDoc = nullptr;
    Q_List<CForestTree*> m_Trees{100, 25}; // owned
    Q_List<CForestTree*> m_Visible{100, 25};
    std::vector<TreeNode*> m_Cells;
    // The distinct model types in use and the catalogue's model of each.
    std::vector<int32_t> m_ModelTypes;
    std::vector<Q_Model*> m_Models;
    uint32_t m_nTriangles = 0;
    std::unordered_map<uint32_t, float> m_Shades;
};
