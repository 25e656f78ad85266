/*
 * Answers the questions of the options and statistics dialogs straight from the document's lists,
 * terrain and frame counters. Each call counts afresh and returns a plain struct by value, so a
 * result goes stale as soon as the map or the view changes. The three statistics functions differ
 * in scope: the whole map, the polygon load, and what passes the caller's own visibility test.
 * Only ViewOptions::Apply takes a document it may change, and it announces that change to the
 * views.
 */
#include "WedStatistics.h"

#include "WedDoc.h"
#include "WedTerrainOps.h"

#include "Q_Terrain.h"

#include <algorithm>

namespace ViewOptions {

int32_t FarClipPosition(const CWedDoc& doc)
{
    // The cast drops the fraction before the clamp, so 300.7 gives 300 and 50.0 gives the minimum,
    // 100.
    return std::clamp(int32_t(doc.m_fBackClip), kFarClipMin, kFarClipMax);
}

int32_t ScrollPosition(const CWedDoc& doc)
{
    return std::clamp(int32_t(doc.m_fScrollSpeed), kScrollMin, kScrollMax);
}

void Apply(CWedDoc& doc, int32_t farClip, int32_t scrollSpeed)
{
    doc.m_fBackClip = float(std::clamp(farClip, kFarClipMin, kFarClipMax));
    doc.m_fScrollSpeed = float(std::clamp(scrollSpeed, kScrollMin, kScrollMax));
    // Both values are stored before this call, so a view reacting to it finds the new pair. The
    // null sender means that no view is skipped.
    doc.UpdateAllViews(nullptr, WedOrigin::kDocument, WedHint::kProgramOptions);
}

} // namespace ViewOptions

CMapStats Wed_MapStats(const CWedDoc& doc)
{
    CMapStats stats;
    stats.ricePlants = 2 * int32_t(doc.m_Rice.GetPlantCount());
    stats.forestTrees = int32_t(doc.m_Forest.GetTreeCount());
    stats.defensivePoints = int32_t(doc.m_DefensivePoints.count);
    stats.spawnPoints = int32_t(doc.m_SpawnPoints.count);
    stats.waypoints = int32_t(doc.m_Waypoints.count);
    stats.waterPoints = int32_t(doc.m_WaterGathers.count);
    for (const Q_ListNode<CMapObject*>* node = doc.m_Objects.head; node; node = node->next) {
        // Counts every placed object, also one whose category falls to the default case, so the
        // total can exceed the sum of the five categories. Markers, trees and rice are not part of
        // it.
        ++stats.totalItems;
        switch (node->item->m_nCategory) {
        case CMapObject::kBuilding: ++stats.buildings; break;
        case CMapObject::kEffect: ++stats.particleSystems; break;
        case CMapObject::kObject: ++stats.objects; break;
        case CMapObject::kStaticObject: ++stats.staticObjects; break;
        case CMapObject::kUnit: ++stats.units; break;
        default: break;
        }
    }
    if (Q_Terrain* terrain = doc.GetTerrain()) {
        stats.waterCoverage = Wed_GetWaterCoverage(*terrain);
        stats.terrainMemoryKb = int32_t(terrain->ComputeMemorySize() / 1024);
    }
    return stats;
}

CDrawingStats Wed_DrawingStats(const CWedDoc& doc, int32_t tileColumns, int32_t tileRows)
{
    CDrawingStats stats;
    const Q_Terrain* terrain = doc.GetTerrain();
    // Without a terrain every figure stays 0, whatever m_PolyCounts still holds.
    if (!terrain)
        return stats;
    stats.groundPolys = doc.m_PolyCounts[0];
    stats.waterPolys = doc.m_PolyCounts[1];
    stats.objectPolys = doc.m_PolyCounts[2];
    stats.forestPolys = int32_t(doc.m_Forest.GetTriangleCount());
    // Uses the same plant count as Wed_MapStats: 10 plants give 40 polygons here and 20 clumps
    // there.
    stats.ricePolys = 4 * int32_t(doc.m_Rice.GetPlantCount());
    stats.particlePolys = doc.m_PolyCounts[3];
    stats.totalPolys = stats.groundPolys + stats.waterPolys + stats.objectPolys + stats.forestPolys +
                       stats.ricePolys + stats.particlePolys;
    stats.texturesUsed = int32_t(terrain->CountVisibleTextures());
    // The factors become floats before they are multiplied, so a large tile size cannot overflow
    // an integer. Tiles of 256 x 256 give 0.375 each, so 8 textures make 3.0.
    stats.textureMemoryMb = float(stats.texturesUsed) * (float(tileColumns) * float(tileRows) * 6.0f / 1048576.0f);
    return stats;
}

CScreenStats Wed_ScreenStats(const CWedDoc& doc, const std::function<bool(const Q_Vec3&, float)>& inView)
{
    CScreenStats stats;
    // Two clumps a plant.
    for (const Q_ListNode<CRicePlant*>* node = doc.m_Rice.GetPlants().head; node; node = node->next)
        stats.ricePlants += inView(node->item->vFirst, CRiceField::kVisibleRadius) ? 2 : 0;
    for (const Q_ListNode<CMapMarker*>* node = doc.m_WaterGathers.head; node; node = node->next)
        stats.waterPoints += inView(node->item->m_vPosition, 0.2f);
    for (const Q_ListNode<CMapObject*>* node = doc.m_Objects.head; node; node = node->next) {
        const CMapObject& object = *node->item;
        // Units and buildings are passed over before their box is worked out, since this struct
        // has no field for them.
        if (object.m_nCategory != CMapObject::kEffect && object.m_nCategory != CMapObject::kObject &&
            object.m_nCategory != CMapObject::kStaticObject)
            continue;
        Q_Vec3 min, max;
        object.GetWorldBox(min, max);
        // The radius is the longest full side, not half of it: a box of 4 x 2 x 6 is tested with
        // 6. Around the box's centre such a sphere holds the whole box, as half the diagonal is at
        // most about 0.87 of that side.
        const float radius = std::max({max.x - min.x, max.y - min.y, max.z - min.z});
        if (!inView(object.m_vPosition, radius))
            continue;
        if (object.m_nCategory == CMapObject::kEffect)
            ++stats.particleSystems;
        else if (object.m_nCategory == CMapObject::kObject)
            ++stats.objects;
        else
            ++stats.staticObjects;
    }
    return stats;
}

bool Wed_StatsSheetPosition(const CWedDoc& doc, int32_t& x, int32_t& y)
{
    x = doc.m_nStatWindowX;
    y = doc.m_nStatWindowY;
    // x and y are written even when the answer is false. (-1, -1) and (0, 200) are refused, while
    // (-1, 40) is accepted.
    return !(x == -1 && y == -1) && x != 0 && y != 0;
}
