// What the texture tool's form decides without its window: the swatches of
// the tile set's terrain types, where they go under the brush palette, the
// tile set the form makes sure the document has, and the tile a swatch
// chooses for painting.
#pragma once

#include "CTerrainBrush.h"
#include "BrushFormViewValues.h"

#include "Q_Texture.h"

#include <cstdint>
#include <string>
#include <vector>

class CTerrainTile;
class CTileSet;
class CWedDoc;

namespace PaintTextures {
// The six swatches' control ids, two to a row.
constexpr int32_t IDC_SWATCH_FIRST = 1078;
constexpr int32_t kSwatchCount = 6;
} // namespace PaintTextures

// One swatch: the pure tile of a terrain type (all four corners of that type;
// null when the set has none) and the type's name for its tool tip.
struct CPaintSwatch {
    const CTerrainTile* pTile = nullptr;
    uint8_t nType = 0;
    std::string strName;
};

// Swatch `index` (0..5) under the palette: two columns (palette width + 4) / 2
// apart, each square that less 4, the first row 12 below the palette.
WedFormRect Wed_PaintSwatchRect(const WedFormRect& palette, int32_t index);
// The form's size: the palette's right edge + 3 by the grid's bottom + 8.
void Wed_PaintTextureFormSize(const WedFormRect& palette, int32_t& width, int32_t& height);

// Makes sure the document has a tile set for its terrain: lists the tile-set
// files, and without a set loads the terrain's (only while `firstTime`, that
// is when the form is made and when a map was created or opened).  A set that
// can't be opened is reported ("Failed to load TileSet " and the name).
// False when the document has no terrain or no usable set.
bool Wed_RefreshPaintTileSet(CWedDoc& doc, bool firstTime);
// Whether a set was opened and holds tiles (a failed open leaves it empty).
bool Wed_IsTileSetUsable(const CTileSet* set);
// The swatches of the document's set: its first six terrain types, in order.
std::vector<CPaintSwatch> Wed_PaintSwatches(const CWedDoc& doc);
// Gives the terrain the set's name, detail level and set index (the forest
// tool reads the index); only a usable set does, so a missing file never
// overwrites what the level stored.
void Wed_SendTileSetToTerrain(CWedDoc& doc);
// A swatch chose its tile: the texture tool paints the type of its tile's
// lower left corner (key bits 8-15).
void Wed_ChooseTile(CWedDoc& doc, const CTerrainTile* tile);
// The name a swatch shows for its tile: the texture's file name without its
// folder, in lower case; "DUMMY" without a tile.
std::string Wed_SwatchName(const CTerrainTile* tile);
// The texture's pixels (0x00RRGGBB, top row first); false when it has none.
bool Wed_TexturePicture(Q_TextureHandle texture, CBrushPicture& out);
