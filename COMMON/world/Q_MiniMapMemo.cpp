/*
 * Computes the base image before anything is drawn and compares it, with the map key and sizes, to
 * the kept one; only a mismatch costs a drawing, which then becomes the new memo.
 */
#include "Q_MiniMapMemo.h"

#include "Q_MiniMap.h"
#include "Q_Terrain.h"
#include "Q_World.h"

#include <cstring>

bool Q_MiniMapMemo::StoreInWorld(Q_World& world, Q_Terrain& terrain)
{
    constexpr size_t kPixels = size_t{Q_World::kMiniMapSide} * Q_World::kMiniMapSide;
    std::vector<uint32_t> base;
    Q_MiniMap probe;
    const bool haveBase = probe.ComputeBaseImage(terrain, base) != 0;
    if (haveBase && m_bValid && m_nWidth == terrain.m_nWidth && m_nHeight == terrain.m_nHeight &&
        m_mapKey == world.m_mapKey && m_base == base && m_picture.size() == kPixels) {
        std::memcpy(world.m_miniMap, m_picture.data(), kPixels * sizeof(uint16_t));
        return true;
    }
    // Dropped before drawing, so a build that fails below leaves no old picture for a later save
    // to match.
    Forget();
    Q_MiniMap miniMap;
    ++m_nDraws;
    const int32_t built = haveBase ? miniMap.Build(world, Q_World::kMiniMapSide, &terrain, base)
                                   : miniMap.Build(world, Q_World::kMiniMapSide, &terrain);
    if (!built || !miniMap.StoreInWorld(world))
        return false;
    // With no base image a later save would have nothing to compare, so this picture is delivered
    // but not kept.
    if (!haveBase)
        return true;
    m_bValid = true;
    m_mapKey = world.m_mapKey;
    m_nWidth = terrain.m_nWidth;
    m_nHeight = terrain.m_nHeight;
    m_base.swap(base);
    m_picture.assign(world.m_miniMap, world.m_miniMap + kPixels);
    return true;
}

void Q_MiniMapMemo::Forget()
{
    m_bValid = false;
    m_base.clear();
    m_picture.clear();
}
