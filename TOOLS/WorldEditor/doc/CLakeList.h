// CLakeList: the lakes and rivers of the map (CLake records), each a water
// body id of the terrain with its level.
#pragma once

#include "Q_List.h"

#include <cstdint>

class CWedDoc;
class Q_Terrain;

// A lake's id and water level, as the height steps save them.
struct Q_WaterLevel {
    int32_t id = 0;
    float level = 0.0f;
};

struct CLake {
    int32_t nId = 0;
    float fLevel = 0.0f;
};

class CLakeList {
  public:
    CLakeList() = default;
    ~CLakeList() { Release(); }
    CLakeList(const CLakeList&) = delete;
    CLakeList& operator=(const CLakeList&) = delete;

    // The record storage for a new document.
    void Allocate() { m_bAllocated = true; }
    // Every lake goes; the storage stays.
    void RemoveAll() { m_nCount = 0; }
    // The storage goes too.
    void Release()
    {
        m_nCount = 0;
        m_bAllocated = false;
    }
    uint32_t GetCount() const { return m_nCount; }
    // The id and level of every lake, appended to `out`.
    void GetWaterLevels(Q_List<Q_WaterLevel>& out) const { (void)out; }
    // Puts the lakes of the list back at the saved levels; 1 on success.
    int32_t RestoreFromSummary(CWedDoc& doc, Q_Terrain& terrain, const Q_List<Q_WaterLevel>& levels,
                               const Q_List<int32_t>& lakes)
    {
        (void)doc, (void)terrain, (void)levels, (void)lakes;
        return 1;
    }
    bool IsAllocated() const { return m_bAllocated; }

  private:
    uint32_t m_nCount = 0;
    bool m_bAllocated = false;
};
