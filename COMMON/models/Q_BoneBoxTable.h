// Q_BoneBoxTable: the bone boxes of one model definition, in groups.  Read
// from the model file; a table with no groups is valid but empty.
//
// Stored form (little-endian): u32 version (100), u32 group count; when the
// count is not 0, group count x u32 box counts, then for each group its boxes
// (Q_BoneBox, 60 bytes each), the groups in order.
#pragma once

#include <cstdint>

#include "Q_BoneBox.h"

class Q_File;

class Q_BoneBoxTable {
  public:
    Q_BoneBoxTable() = default;
    ~Q_BoneBoxTable() { Free(); }
    Q_BoneBoxTable(const Q_BoneBoxTable&) = delete;
    Q_BoneBoxTable& operator=(const Q_BoneBoxTable&) = delete;

    // Replaces the table with the stored one.  The counts are checked against
    // the bytes left in the file before anything is allocated; a wrong version,
    // a count the file cannot hold or a short read fails and leaves the table
    // empty.
    bool Read(Q_File& file);
    void Free();
    // Copies box `index` of group `group`; false (and the out box unchanged)
    // when there is no such box.
    bool GetBox(uint32_t group, uint32_t index, Q_BoneBox& out) const;

    // 1 once a table with groups was read.
    uint32_t IsValid() const { return m_bValid; }
    uint32_t GetVersion() const { return m_nVersion; }
    uint32_t GetGroupCount() const { return m_nGroupCount; }
    // 0 for a group that does not exist.
    uint32_t GetBoxCount(uint32_t group) const { return group < m_nGroupCount ? m_pBoxCounts[group] : 0; }

  private:
    uint32_t m_bValid = 0;
    uint32_t m_nVersion = 0;
    uint32_t m_nGroupCount = 0;
    uint32_t* m_pBoxCounts = nullptr;
    Q_BoneBox** m_ppGroups = nullptr; // null for a group without boxes
};
