// The forest and rice forms' commands (VegetationForms), without their
// windows: fill and clear, the tree shadows, and the forest type the form
// starts on.
#pragma once

#include "WedVegetation.h"

#include <cstdint>
#include <vector>

class CWedDoc;

// "Fill Forest Terrain": the mix of the terrain's forest-type number (from
// its tile set) over every forest tile.  Refused with a message when the
// number names no forest type; false then and when there is no map.
bool Wed_FillForest(CWedDoc& doc, const std::vector<CForestTypeItem>& types);
// "Clear All Trees" and "Clear All Rice", after asking; false when the user
// cancelled or there is no map.
bool Wed_ClearAllTrees(CWedDoc& doc);
bool Wed_ClearAllRice(CWedDoc& doc);
// "Update Tree Shadows".
bool Wed_UpdateTreeShadows(CWedDoc& doc);
// "Fill Rice Terrain".
bool Wed_FillRice(CWedDoc& doc);
// The forest type the terrain's forest-type number names, for the form's
// set-up; -1 when none.
int32_t Wed_TerrainForestType(const CWedDoc& doc, const std::vector<CForestTypeItem>& types);
