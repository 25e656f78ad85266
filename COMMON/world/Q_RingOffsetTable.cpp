/*
 * Builds the window's points row by row into a temporary list, sorts that by distance and copies
 * everything but the centre into one flat array, noting where each ring begins. Both parents of a
 * point lie strictly nearer the centre than the point itself, so a walk through the sorted entries
 * meets parents before the points that lean on them. Until Build runs, the array pointers are
 * null.
 */
#include "Q_RingOffsetTable.h"

#include "Q_List.h"

#include <cmath>

namespace {

// One window point with its distance from the centre, for the sort.
struct RingRecord {
    float fDistance;
    Q_RingOffsetEntry entry;
};

struct ByDistance {
    bool operator()(const RingRecord& a, const RingRecord& b) const { return a.fDistance < b.fDistance; }
};

// One step toward the centre.
int32_t StepIn(int32_t c)
{
    // Zero would step to 1, away from the centre, so Parents passes only non-zero coordinates.
    return c > 0 ? c - 1 : c + 1;
}

int32_t WindowIndex(int32_t dx, int32_t dy)
{
    return (dy + Q_RingOffsetTable::kHalf) * Q_RingOffsetTable::kSide + (dx + Q_RingOffsetTable::kHalf);
}

// Every point leans on its diagonal neighbour toward the centre and, off the
// axes and diagonals, also on its neighbour along the dominant axis.
void Parents(int32_t dx, int32_t dy, int32_t& a, int32_t& b)
{
    const int32_t ax = dx < 0 ? -dx : dx;
    const int32_t ay = dy < 0 ? -dy : dy;
    if (dx == 0 && dy == 0) {
        a = b = WindowIndex(0, 0);
    } else if (dx == 0) {
        a = b = WindowIndex(0, StepIn(dy));
    } else if (dy == 0) {
        a = b = WindowIndex(StepIn(dx), 0);
    } else if (ax == ay) {
        a = b = WindowIndex(StepIn(dx), StepIn(dy));
    } else if (ax > ay) {
        // For (5, 2) the parents are (4, 1) and (4, 2).
        a = WindowIndex(StepIn(dx), StepIn(dy));
        b = WindowIndex(StepIn(dx), dy);
    } else {
        a = WindowIndex(StepIn(dx), StepIn(dy));
        b = WindowIndex(dx, StepIn(dy));
    }
}

} // namespace

Q_RingOffsetTable::Q_RingOffsetTable()
    : m_nRingCount(0), m_pEntries(nullptr), m_ppRingStarts(nullptr), m_pScratch(nullptr), m_bBuilt(0),
      m_nMapWidth(0), m_nMapHeight(0)
{
}

Q_RingOffsetTable::~Q_RingOffsetTable()
{
    Release();
}

// Also leaves the object ready for another Build. The ring count stays, so GetRingStart relies on
// the null array to return null.
void Q_RingOffsetTable::Release()
{
    delete[] m_pEntries;
    delete[] m_ppRingStarts;
    delete[] m_pScratch;
    m_pEntries = nullptr;
    m_ppRingStarts = nullptr;
    m_pScratch = nullptr;
    m_nMapWidth = 0;
    m_nMapHeight = 0;
    m_bBuilt = 0;
}

void Q_RingOffsetTable::Build(int32_t mapWidth, int32_t mapHeight)
{
    Release();
    m_nMapWidth = static_cast<uint32_t>(mapWidth);
    m_nMapHeight = static_cast<uint32_t>(mapHeight);
    m_nRingCount = kHalf;
    m_pEntries = new Q_RingOffsetEntry[kPoints]();
    m_ppRingStarts = new Q_RingOffsetEntry*[kHalf]();
    m_pScratch = new float[kPoints]();
    m_pScratch[kCentre] = kScratchCentre;

    Q_List<RingRecord> records;
    for (int32_t dy = -kHalf; dy <= kHalf; ++dy) {
        for (int32_t dx = -kHalf; dx <= kHalf; ++dx) {
            RingRecord record;
            record.fDistance = std::sqrt(static_cast<float>(dx * dx + dy * dy));
            record.entry.fX = 2.0f * static_cast<float>(dx);
            record.entry.fY = 2.0f * static_cast<float>(dy);
            record.entry.nIndex = WindowIndex(dx, dy);
            Parents(dx, dy, record.entry.nParentA, record.entry.nParentB);
            // Wraps as the 32-bit product does for absurd widths.
            record.entry.nMapOffset = static_cast<int32_t>(
                static_cast<uint32_t>(dy) * static_cast<uint32_t>(mapWidth) + static_cast<uint32_t>(dx));
            records.AddTail(record);
        }
    }
    records.Sort(1, ByDistance());

    // Copy out nearest first; each ring starts at the first entry beyond the
    // next whole distance.
    uint32_t next = 0;
    int32_t d = 1;
    for (Q_ListNode<RingRecord>* node = records.head; node; node = node->next) {
        // Only the centre has distance 0; skipping it leaves kPoints - 1 entries filled, the last
        // slot staying zeroed.
        if (node->item.fDistance == 0.0f)
            continue;
        Q_RingOffsetEntry* entry = &m_pEntries[next++];
        *entry = node->item.entry;
        // One step of d per entry is enough: point (d, 1) lies between d and d + 1, so no ring is
        // empty. Ring 0 starts at distance 1.414, after the four points at 1; ring 1 starts at
        // 2.236.
        if (static_cast<float>(d) < node->item.fDistance && d <= kHalf) {
            m_ppRingStarts[d - 1] = entry;
            ++d;
        }
    }
    m_bBuilt = 1;
}

// Undoes WindowIndex, so the index must lie in 0 to kPoints - 1. With a map width of 100, index 0
// is (-20, -20) and gives -2020.
int32_t Q_RingOffsetTable::GetMapOffset(int32_t index) const
{
    const int32_t dx = index % kSide - kHalf;
    const int32_t dy = index / kSide - kHalf;
    return static_cast<int32_t>(static_cast<uint32_t>(dx) + static_cast<uint32_t>(dy) * m_nMapWidth);
}
