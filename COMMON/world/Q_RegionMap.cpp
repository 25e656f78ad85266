#include "Q_RegionMap.h"

#include "Q_File.h"
#include "Q_Region.h"
#include "Q_RegionBuilder.h"

Q_RegionMap::Q_RegionMap() : m_nWidth(0), m_nHeight(0), m_nSectorCount(0), m_pSectors(nullptr) {}

Q_RegionMap::~Q_RegionMap()
{
    Reset();
    m_Grid.Free();
}

void Q_RegionMap::Reset()
{
    delete[] m_pSectors;
    m_pSectors = nullptr;
    delete[] m_pSectorStore;
    m_pSectorStore = nullptr;
    m_nSectorCount = 0;
    m_nWidth = 0;
    m_nHeight = 0;
    m_Grid.Free();
}

void Q_RegionMap::BuildFromRegions(const Q_RegionBuilder& builder)
{
    Reset();
    m_nWidth = builder.GetWidth();
    m_nHeight = builder.GetHeight();
    const Q_List<Q_Region*>& regions = builder.GetRegions();
    if (regions.count) {
        m_nSectorCount = regions.count;
        m_pSectors = new Q_Sector[m_nSectorCount];
    }
    // Every region fills the sector of its own id, whatever the list order.
    for (auto* node = regions.head; node; node = node->next) {
        const Q_Region* region = node->item;
        if (region && region->id < m_nSectorCount)
            m_pSectors[region->id].SetFromRegion(*region, m_nWidth);
    }
    for (uint32_t i = 0; i < m_nSectorCount; ++i) {
        Q_Sector& sector = m_pSectors[i];
        for (uint32_t k = 0; k < sector.neighborCount; ++k) {
            Q_SectorNeighbor& neighbor = sector.neighbors[k];
            if (neighbor.id < m_nSectorCount)
                neighbor.distance = sector.centroid.Distance(m_pSectors[neighbor.id].centroid);
        }
    }
    m_Grid.Build(m_nWidth, m_nHeight, builder.GetRegionIds());
}

uint32_t Q_RegionMap::GetSectorCount() const
{
    return m_pSectors ? m_nSectorCount : 0;
}

uint32_t Q_RegionMap::GetRegionAt(float x, float y) const
{
    if (!m_pSectors)
        return kNone;
    return m_Grid.GetAt(x, y);
}

uint32_t Q_RegionMap::GetRegionGroup(uint32_t index) const
{
    if (!m_pSectors || index >= m_nSectorCount)
        return kNone;
    return m_pSectors[index].group;
}

const Q_Sector* Q_RegionMap::GetSector(uint32_t index) const
{
    if (!m_pSectors || index >= m_nSectorCount)
        return nullptr;
    return &m_pSectors[index];
}

int Q_RegionMap::Write(Q_File& file) const
{
    const uint32_t count = GetSectorCount();
    if (!file.Write(&m_nWidth, sizeof(uint32_t), 1, 0) || !file.Write(&m_nHeight, sizeof(uint32_t), 1, 0) ||
        !file.Write(&count, sizeof(uint32_t), 1, 0))
        return 0;
    for (uint32_t i = 0; i < count; ++i)
        if (!m_pSectors[i].Write(file))
            return 0;
    return m_Grid.Write(file);
}

int Q_RegionMap::Read(Q_File& file)
{
    Reset();
    if (!file.Read(&m_nWidth, sizeof(uint32_t), 1) || !file.Read(&m_nHeight, sizeof(uint32_t), 1))
        return 0;
    if (m_nWidth == 0 || m_nWidth > kMaxSide || m_nHeight == 0 || m_nHeight > kMaxSide)
        return 0;
    uint32_t count = 0;
    if (!file.Read(&count, sizeof(uint32_t), 1))
        return 0;
    if (count) {
        // Every sector record takes at least its fixed part.
        if (!file.HasRemaining(Q_Sector::kFixedBytes, count))
            return 0;
        m_pSectors = new Q_Sector[count];
        m_nSectorCount = count;
        if (!Q_Sector::ReadRecords(file, m_pSectors, count, m_pSectorStore))
            return 0;
    }
    return m_Grid.Read(file);
}
