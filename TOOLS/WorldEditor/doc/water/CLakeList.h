// CLakeList: the lakes and rivers of the map.  A water body is a set of
// terrain vertices under a flat water surface (the under-water list), ringed
// by shore vertices (the shore list); every member vertex carries the body's
// id and the matching water bit.  The list keeps 512 CLake records, allocated
// once and recycled through a free list, and hands the terrain the water
// levels it draws the surfaces with.
#pragma once

#include "CBrushVertex.h"
#include "WedTileArea.h"

#include "Q_Color.h"
#include "Q_List.h"
#include "Q_TerrainVertex.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class CWedDoc;
class Q_Terrain;

// A lake's id and water level, as the terrain draws them and the height steps
// save them.
struct Q_WaterLevel {
    int32_t id = 0;
    float level = 0.0f;
    bool operator==(const Q_WaterLevel&) const = default;
};

// A list of terrain vertices in the order they joined, with a constant-time
// membership test and removal (lakes on the largest maps hold tens of
// thousands of vertices).
class CLakeVertexList {
  public:
    CLakeVertexList() = default;
    CLakeVertexList(const CLakeVertexList&) = delete;
    CLakeVertexList& operator=(const CLakeVertexList&) = delete;

    bool Contains(const Q_TerrainVertex* vertex) const { return m_nodes.count(vertex) != 0; }
    // Appends the vertex unless it is on the list already; true when appended.
    bool Add(Q_TerrainVertex* vertex);
    // Takes the vertex off the list; false when it was not on it.
    bool Remove(const Q_TerrainVertex* vertex);
    void Clear();
    uint32_t Count() const { return m_list.count; }
    bool IsEmpty() const { return m_list.count == 0; }
    // Walks may go on past vertices appended during the walk.
    const Q_ListNode<Q_TerrainVertex*>* Head() const { return m_list.head; }

  private:
    Q_List<Q_TerrainVertex*> m_list{64, 256};
    std::unordered_map<const Q_TerrainVertex*, Q_ListNode<Q_TerrainVertex*>*> m_nodes;
};

// Where the lake operations save each vertex before they change it: a copy of
// the vertex and its index, once per vertex.
class CLakeUndo {
  public:
    CLakeUndo(const Q_Terrain& terrain, Q_List<Q_TerrainVertex>& vertices, Q_List<int32_t>& indices);
    // Saves the vertex unless it was saved already.
    void Save(const Q_TerrainVertex& vertex);
    void SaveIndex(int32_t index);

  private:
    const Q_Terrain& m_terrain;
    Q_List<Q_TerrainVertex>& m_vertices;
    Q_List<int32_t>& m_indices;
    std::unordered_set<int32_t> m_saved;
    bool m_bListed = false; // m_saved holds the indices given at construction
};

// How the lakes colour their beds by depth below the surface.
struct CLakeColoring {
    Q_Color start;
    Q_Color end;
    float fRangeStart = 0.0f; // D1: shallower than this stays untinted
    float fRangeEnd = 0.0f;   // D2: deeper than this takes the end colour
    static CLakeColoring FromDocument(const CWedDoc& doc);
};

class CLake {
  public:
    static constexpr int32_t kFree = -1;

    CLake() = default;
    CLake(const CLake&) = delete;
    CLake& operator=(const CLake&) = delete;

    // A free record: kind -1, no ids, every list empty.
    void Reset();
    void Clear() { Reset(); }
    void Set(int32_t kind, float level, int32_t id);
    // Takes the next id of the document's counter.
    void Create(CWedDoc& owner, int32_t kind, float level);

    // The depth colour of one vertex, and of every under-water vertex.
    void ColorVertex(const CWedDoc& doc, Q_TerrainVertex& vertex) const;
    void ColorVertex(const CLakeColoring& coloring, Q_TerrainVertex& vertex) const;
    void ColorVertices(const CWedDoc& doc) const;
    void ColorVertices(const CLakeColoring& coloring) const;

    // A new water body from brush-footprint entries: border entries make the
    // shore, the others go under water; the level lies 0.5 below the lowest
    // shore.
    void Build(CWedDoc& doc, CLakeUndo* undo, const CBrushVertex* entries, int32_t count);
    // Adds footprint entries to this water body.
    void Extend(CWedDoc& doc, CLakeUndo* undo, const CBrushVertex* entries, int32_t count);
    // Moves another water body into this one; the caller deletes the other.
    void MergeFrom(CLake& other, CLakeUndo* undo, CWedDoc& doc);
    // Closes diagonal gaps in the shore ring; returns the lowest shore height
    // seen, starting from `lowest`.
    float FindShore(CWedDoc& doc, float lowest, CLakeUndo* undo);
    // The shore rule for the under-water vertex at (ux, uy) and its diagonal
    // neighbour at (dx, dy).
    void TryAddShoreVertex(CWedDoc& doc, uint32_t ux, uint32_t uy, uint32_t dx, uint32_t dy, float& lowest,
                           CLakeUndo* undo);
    // The lowest height on the shore list, or `fallback` without shore.
    float GetLowestShore(float fallback) const;

    // Makes the vertex a member: the shore or the under-water bit (the other
    // cleared), this lake's id, and the matching list.
    void JoinShore(Q_TerrainVertex& vertex);
    void JoinUnderWater(Q_TerrainVertex& vertex);

    int32_t m_nKind = kFree;
    int32_t m_nWaterId = 0;
    int32_t m_nId = 0;
    CLakeVertexList m_Shore;
    CLakeVertexList m_UnderWater;
    CLakeVertexList m_FloodCandidates;
    CLakeVertexList m_ShoreRechecks;
    float m_fLevel = 0.0f;
};

class CLakeList {
  public:
    static constexpr uint32_t kRecordCount = 512;

    CLakeList() = default;
    ~CLakeList() { Release(); }
    CLakeList(const CLakeList&) = delete;
    CLakeList& operator=(const CLakeList&) = delete;

    // Allocates the 512 records (all free); once, by the document.
    void Allocate();
    // Deletes the records and empties the lists.
    void Release();
    // Every lake goes back to the free list; the water levels are rebuilt.
    void RemoveAll();
    // A new lake with the next id of the owner's counter; null without a
    // free record.
    CLake* NewLake(CWedDoc& owner, int32_t kind, float level);
    // A new lake with the given id; null without a free record.
    CLake* AddLake(int32_t kind, float level, int32_t id);
    CLake* FindLake(int32_t id) const;
    // The tiles that touch the lake's vertices, under its water and on its
    // shore; empty when there is no such lake.
    CWedTileArea TilesAround(const Q_Terrain& terrain, int32_t id) const;
    // Frees the lake.  Vertices still carrying its id leave the water (their
    // water bits and id cleared, saved to `undo` first), so no vertex names a
    // lake that is gone.
    void DeleteLake(CLake* lake, CLakeUndo* undo = nullptr);
    // Colours every lake, in id order; true when any lake exists.
    bool ColorAll(const CWedDoc& doc) const;
    // The water levels again: {id, level} for every id, in id order.
    void RebuildSummary();

    // After a level is read: one lake per water body of the terrain, each with
    // a fresh id from the document's counter, and every water vertex re-tagged
    // and listed.  A vertex whose id names no water body of the terrain (a
    // damaged file), and bodies beyond the 512 records, are dry ground
    // afterwards.  False only when the terrain has no vertices.
    // `waterVertices`, when given, are all the vertices with a water body id
    // or a lake or shore bit (ascending), which spares the walk over the map.
    bool RebuildFromTerrain(CWedDoc& doc, Q_Terrain& terrain,
                            const std::vector<uint32_t>* waterVertices = nullptr);
    // Puts the lakes back as a summary saved them, each keeping its id, and
    // lists every water vertex again.  The summary is checked before the
    // lakes are replaced; a vertex whose id is not in it becomes dry ground.
    bool RestoreFromSummary(CWedDoc& doc, Q_Terrain& terrain, const Q_List<Q_WaterLevel>& levels,
                            const Q_List<int32_t>& lakes, const Q_List<int32_t>& lakes2);
    // The same after an Undo that wrote back only the vertices of `restored`
    // (indices): every other water vertex is on a lake's list already, so the
    // vertices looked at are those of the lists and `restored`, not the map's.
    bool RestoreFromSummary(CWedDoc& doc, Q_Terrain& terrain, const Q_List<Q_WaterLevel>& levels,
                            const Q_List<int32_t>& restored);

    // The id and level of every lake, in id order (the list is filled, not
    // added to).
    void GetWaterLevels(Q_List<Q_WaterLevel>& out) const;
    const Q_List<Q_WaterLevel>& GetWaterLevels() const { return m_WaterLevels; }
    // Hands the water levels to the terrain, which draws the surfaces with them.
    void SetTerrainWaterBodies(Q_Terrain& terrain) const;

    uint32_t GetCount() const { return m_Used.count; }
    uint32_t GetFreeCount() const { return m_Free.count; }
    bool IsAllocated() const { return m_pRecords != nullptr; }
    const Q_List<int32_t>& GetIds() const { return m_Ids; }
    // Vertices the last rebuild or restore found naming no lake and dried.
    uint32_t GetRepairedCount() const { return m_nRepaired; }

  private:
    CLake* TakeFreeRecord();
    // Lists every vertex that carries an id of `ids` (old id -> lake) with the
    // lake's id; other water vertices are dried.
    void ListVertices(Q_Terrain& terrain, const std::unordered_map<int32_t, CLake*>& lakes);
    // The same for the vertices of `indices` alone (ascending, each once).
    void ListVertices(Q_Terrain& terrain, const std::unordered_map<int32_t, CLake*>& lakes,
                      const std::vector<uint32_t>& indices);
    // The lakes of `levels` in place of the current ones, keeping their ids.
    void ReplaceLakes(const Q_List<Q_WaterLevel>& levels, std::unordered_map<int32_t, CLake*>& byId);

    CLake* m_pRecords = nullptr; // kRecordCount records, owned
    Q_List<CLake*> m_Used{kRecordCount, kRecordCount};
    Q_List<CLake*> m_Free{kRecordCount, kRecordCount};
    Q_List<int32_t> m_Ids{256, 256};
    Q_List<Q_WaterLevel> m_WaterLevels{32, 32};
    std::unordered_map<int32_t, CLake*> m_ById;
    uint32_t m_nRepaired = 0;
    // A listed vertex had both water bits (only a file gives them): raising
    // it out of the water leaves the shore bit on a vertex of no lake's list,
    // so Undo lists the whole map until a listing of it finds none.
    bool m_bBothBits = false;
};
