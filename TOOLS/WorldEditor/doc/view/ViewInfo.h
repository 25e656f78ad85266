// The lines of the 3D view's Info window for the terrain point under the
// cursor: the root "TerrainPoint" and its children, in order.
#pragma once

#include <string>
#include <vector>

class Q_Terrain;
class Q_Vec3;

struct CViewInfoLines {
    std::string root;
    std::vector<std::string> children;
};

// Empty (no root) when there is no terrain vertex under the point.
CViewInfoLines ViewTerrainPointInfo(Q_Terrain& terrain, const Q_Vec3& point);
