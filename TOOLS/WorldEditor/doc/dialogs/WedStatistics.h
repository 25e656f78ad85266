// What the Program Options and Map Statistics sheets show, worked out without
// a window: the view options' slider ranges and what a slider move does, and
// the counts of the map, of the last frame drawn and of what is on screen.
#pragma once

#include "Q_Vec3.h"

#include <cstdint>
#include <functional>

class CWedDoc;

namespace ViewOptions {
constexpr int32_t kFarClipMin = 100;
constexpr int32_t kFarClipMax = 2000;
constexpr int32_t kScrollMin = 1;
constexpr int32_t kScrollMax = 100;
// The sliders' positions for the document's values.
int32_t FarClipPosition(const CWedDoc& doc);
int32_t ScrollPosition(const CWedDoc& doc);
// A slider moved: the document takes both positions and tells its views
// (hint 22) so the 3D view applies them at once.
void Apply(CWedDoc& doc, int32_t farClip, int32_t scrollSpeed);
} // namespace ViewOptions

struct CMapStats {
    int32_t ricePlants = 0; // two clumps a plant
    int32_t forestTrees = 0;
    float waterCoverage = 0.0f; // per cent
    int32_t defensivePoints = 0;
    int32_t spawnPoints = 0;
    int32_t waypoints = 0;
    int32_t buildings = 0;
    int32_t particleSystems = 0;
    int32_t units = 0;
    int32_t sounds = 0; // always 0, as the sheet always showed
    int32_t staticObjects = 0;
    int32_t totalItems = 0;
    int32_t objects = 0;
    int32_t terrainMemoryKb = 0;
    int32_t waterPoints = 0;
};
CMapStats Wed_MapStats(const CWedDoc& doc);

struct CDrawingStats {
    int32_t groundPolys = 0;
    int32_t waterPolys = 0;
    int32_t objectPolys = 0;
    int32_t forestPolys = 0;
    int32_t ricePolys = 0;
    int32_t particlePolys = 0;
    int32_t totalPolys = 0;
    int32_t texturesUsed = 0;
    float textureMemoryMb = 0.0f;
};
// From the last frame drawn: the view's counters and the forest's last draw.
// The tile size is the tile set's texture size in texels.
CDrawingStats Wed_DrawingStats(const CWedDoc& doc, int32_t tileColumns, int32_t tileRows);

struct CScreenStats {
    int32_t ricePlants = 0;
    int32_t waterPoints = 0;
    int32_t particleSystems = 0;
    int32_t staticObjects = 0;
    int32_t objects = 0;
};
// `inView` is the frustum test of a sphere (a rice plant is tested as the
// rice field tests it for drawing).
CScreenStats Wed_ScreenStats(const CWedDoc& doc, const std::function<bool(const Q_Vec3&, float)>& inView);

// The statistics sheet opens where it was closed: true with the stored
// position, false (the default place) while it is (-1, -1) or has a zero.
bool Wed_StatsSheetPosition(const CWedDoc& doc, int32_t& x, int32_t& y);
