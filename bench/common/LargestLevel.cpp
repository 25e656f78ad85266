/*
 * Fills a fresh map with the load the editor benchmarks work on. The hills come first, then the
 * patch refresh, the objects and the markers, because objects and markers take their height from
 * the ground as it stands when they are placed. The plain variant runs only the marker and rice
 * step.
 */
#include "LargestLevel.h"

#include "CMapMarker.h"
#include "CMapObject.h"
#include "CObjectSteps.h"
#include "CPointSteps.h"
#include "LevelBench.h"
#include "WedDoc.h"
#include "WedVegetation.h"

#include "Q_Terrain.h"

namespace {

// Objects of every type that loads, in turn, on a grid over the map, placed
// as the object tool places them.
uint32_t PlaceObjects(CWedDoc& doc)
{
    uint32_t objects = 0;
    const uint32_t types = doc.m_ObjectTypes.GetCount();
    // A failed placement uses up a try but not a grid cell, so the next type gets the same spot;
    // the cap of 6,400 tries ends the loop when too few succeed.
    for (uint32_t i = 0; types && objects < kLargestLevelObjects && i < kLargestLevelObjects * 4; ++i) {
        const int32_t type = int32_t(i % types);
        // With 41 placed, the next goes to column 1, row 1, at (32, 32); the last of 1,600 lands
        // at (488, 488).
        const float x = 20.0f + float(objects % 40) * 12.0f, y = 20.0f + float(objects / 40) * 12.0f;
        doc.m_ObjectTypes[uint32_t(type)].m_bPlacementReady = 1;
        if (Wed_PlaceObject(doc, Q_Vec3(x, y, doc.GetTerrain()->GetGroundHeight(x, y)), type))
            ++objects;
    }
    return objects;
}

void MakePlayable(CWedDoc& doc)
{
    const auto add = [&doc](CMarkerKind kind, float x, float y) {
        CMapMarker* marker = Wed_NewMarker(kind);
        marker->AssignId(doc);
        marker->m_vPosition = Q_Vec3(x, y, doc.GetTerrain()->GetGroundHeight(x, y));
        Wed_MarkerList(doc, kind)->AddTail(marker);
        return marker;
    };
    static_cast<CStartPointMarker*>(add(CMarkerKind::kStartPoint, 100.0f, 100.0f))->m_nPlayer = 0;
    static_cast<CStartPointMarker*>(add(CMarkerKind::kStartPoint, 400.0f, 400.0f))->m_nPlayer = 1;
    add(CMarkerKind::kWaterGather, 100.0f, 400.0f);
    static_cast<CSpawnPointMarker*>(add(CMarkerKind::kSpawnPoint, 400.0f, 100.0f))->m_strCreatureType =
        Q_String("CREATURE_HORSE");
    if (Wed_ChooseRiceType(doc))
        doc.m_Rice.AddPlant(doc.GetTerrain(), 128, 128, 100, 0);
}

} // namespace

uint32_t MakeLargestLevel(CWedDoc& doc)
{
    Q_Terrain& terrain = *doc.GetTerrain();
    RaiseRollingHills(terrain);
    terrain.RefreshAllPatches(1, 1);
    const uint32_t objects = PlaceObjects(doc);
    MakePlayable(doc);
    return objects;
}

void MakePlainLevel(CWedDoc& doc) { MakePlayable(doc); }
