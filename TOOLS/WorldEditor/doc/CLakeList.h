// CLakeList: the lakes and rivers of the map (CLake records), each a water
// body id of the terrain with its level.
#pragma once

#include <cstdint>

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
    bool IsAllocated() const { return m_bAllocated; }

  private:
    uint32_t m_nCount = 0;
    bool m_bAllocated = false;
};
