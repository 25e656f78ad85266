/*
 * Loads a model's bone boxes into one array per group, with a parallel array of box counts, and
 * hands out copies by group and index. Read frees the old table first and frees a partly filled
 * one on failure.
 */
#include "Q_BoneBoxTable.h"

#include "Q_File.h"

namespace {

constexpr uint32_t kTableVersion = 100;
// One box as stored: five words and the 40-byte box.
constexpr uint64_t kStoredBoxSize = 5 * 4 + 40;

} // namespace

void Q_BoneBoxTable::Free()
{
    if (m_ppGroups) {
        for (uint32_t g = 0; g < m_nGroupCount; ++g)
            delete[] m_ppGroups[g];
        delete[] m_ppGroups;
    }
    delete[] m_pBoxCounts;
    m_ppGroups = nullptr;
    m_pBoxCounts = nullptr;
    m_nGroupCount = 0;
    m_bValid = 0;
}

bool Q_BoneBoxTable::Read(Q_File& file)
{
    uint32_t version = 0;
    Free();
    if (!file.Read(&version, 4, 1) || version != kTableVersion)
        return false;
    m_nVersion = version;

    uint32_t groupCount = 0;
    if (!file.Read(&groupCount, 4, 1))
        return false;
    // Succeeds with m_bValid still 0, since there are no groups to look up.
    if (groupCount == 0)
        return true;
    // Every group has its box count stored.
    if (!file.HasRemaining(4, groupCount))
        return false;

    // Both arrays start zeroed, so Free can run after a failure at any group: deleting a null
    // entry does nothing.
    m_pBoxCounts = new uint32_t[groupCount]();
    m_ppGroups = new Q_BoneBox*[groupCount]();
    m_nGroupCount = groupCount;
    m_bValid = 1;
    bool ok = file.Read(m_pBoxCounts, 4, groupCount);
    for (uint32_t g = 0; ok && g < groupCount; ++g) {
        const uint32_t count = m_pBoxCounts[g];
        if (count == 0)
            continue;
        // Checked group by group, as each count comes from the file: 3 boxes need 180 bytes.
        if (!file.HasRemaining(kStoredBoxSize, count)) {
            ok = false;
            break;
        }
        m_ppGroups[g] = new Q_BoneBox[count];
        for (uint32_t b = 0; ok && b < count; ++b)
            ok = m_ppGroups[g][b].Read(file);
    }
    if (!ok)
        Free();
    return ok;
}

bool Q_BoneBoxTable::GetBox(uint32_t group, uint32_t index, Q_BoneBox& out) const
{
    // The group test comes first because an empty table has no count array to index.
    if (group >= m_nGroupCount || index >= m_pBoxCounts[group] || !m_ppGroups[group])
        return false;
    out = m_ppGroups[group][index];
    return true;
}
