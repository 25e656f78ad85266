/*
 * Lays out the swatches under the brush palette, makes sure the document has a tile set and turns
 * its terrain types into swatches to paint with. The tile set belongs to the document and is
 * shared by these functions, so it has to be refreshed before swatches are built or its settings
 * sent to the terrain. Swatches point at tiles found in that set and must not outlive it.
 */
#include "PaintTextureViewValues.h"
#include "BrushFormViewValues.h"

#include "CTileSet.h"
#include "WedDoc.h"
#include "WedStrings.h"

#include "Q_Terrain.h"
#include "Q_Texture.h"
#include "Q_TextureMgr.h"

#include <algorithm>
#include <cctype>

WedFormRect Wed_PaintSwatchRect(const WedFormRect& palette, int32_t index)
{
    // A palette 196 wide gives a step of 100 and a side of 96. Index 3 is then row 1, column 1:
    // 100 right of the palette's left edge and 112 below its bottom.
    const int32_t d = (palette.width + 4) / 2;
    const int32_t side = std::max(0, d - 4);
    const int32_t row = index / 2;
    return {palette.x + (index % 2) * d, palette.Bottom() + 8 + 4 + row * d, side, side};
}

void Wed_PaintTextureFormSize(const WedFormRect& palette, int32_t& width, int32_t& height)
{
    width = palette.Right() + 3;
    height = Wed_PaintSwatchRect(palette, PaintTextures::kSwatchCount - 1).Bottom() + 8;
}

bool Wed_IsTileSetUsable(const CTileSet* set)
{
    return set && !set->GetTerrainTypes().empty() && set->HasTiles();
}

bool Wed_RefreshPaintTileSet(CWedDoc& doc, bool firstTime)
{
    Q_Terrain* terrain = doc.GetTerrain();
    if (!terrain)
        return false;
    doc.ListTileSets();
    if (!doc.m_pTileSet) {
        const Q_String name = firstTime ? terrain->m_tileSetName : Q_String();
        doc.ReleaseTileSet();
        // The set stays in the document even when opening fails. Later calls then skip this block,
        // so the failure is reported once, and the usability check returns false for the empty
        // set.
        doc.m_pTileSet = new CTileSet(terrain);
        // The name comes from the level file: only a plain file name inside
        // the "Terrain" folder is opened.
        if (!Q_Terrain::IsPlainTileSetName(name) || !doc.m_pTileSet->Open(name)) {
            std::string text(Wed_GetString(IDS_TILESET_NOT_LOADED));
            text += name.GetAnsi() ? name.GetAnsi() : "";
            doc.ShowMessageText(text);
            return false;
        }
    }
    return Wed_IsTileSetUsable(doc.m_pTileSet);
}

std::vector<CPaintSwatch> Wed_PaintSwatches(const CWedDoc& doc)
{
    std::vector<CPaintSwatch> swatches;
    if (!doc.m_pTileSet)
        return swatches;
    for (const CTileSetTerrain& type : doc.m_pTileSet->GetTerrainTypes()) {
        if (swatches.size() == size_t(PaintTextures::kSwatchCount))
            break;
        CPaintSwatch swatch;
        swatch.nType = type.nCode;
        // The multiplication copies the type code into all four corner bytes: code 3 becomes
        // 0x03030303. A type without such a tile still gets a swatch, with a null tile.
        swatch.pTile = doc.m_pTileSet->FindTile(uint32_t(type.nCode) * 0x01010101u);
        swatch.strName = type.strName.GetAnsi() ? type.strName.GetAnsi() : "";
        swatches.push_back(swatch);
    }
    return swatches;
}

void Wed_SendTileSetToTerrain(CWedDoc& doc)
{
    Q_Terrain* terrain = doc.GetTerrain();
    const CTileSet* set = doc.m_pTileSet;
    if (!terrain || !Wed_IsTileSetUsable(set))
        return;
    terrain->m_tileSetName = set->GetName();
    terrain->m_nDetailLevel = set->m_nDetailLevel;
    terrain->m_nTerrainClass = set->m_nSetIndex;
}

void Wed_ChooseTile(CWedDoc& doc, const CTerrainTile* tile)
{
    // A null tile clears the selection but leaves the last terrain type. A key of 0x01020304
    // selects type 3.
    doc.m_pSelectedTile = tile;
    if (tile)
        doc.m_nSelectedTerrainType = uint8_t(tile->m_nKey >> 8);
}

std::string Wed_SwatchName(const CTerrainTile* tile)
{
    if (!tile)
        return "DUMMY";
    std::string path = tile->m_strTexturePath.GetAnsi() ? tile->m_strTexturePath.GetAnsi() : "";
    // Either kind of slash ends the folder part, so "Terrain\Grass.DDS" becomes "grass.dds".
    const size_t slash = path.find_last_of("\\/");
    if (slash != std::string::npos)
        path.erase(0, slash + 1);
    // The cast keeps characters above 127 from reaching tolower as negative values, which it does
    // not accept.
    for (char& c : path)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return path;
}

bool Wed_TexturePicture(Q_TextureHandle texture, CBrushPicture& out)
{
    // Emptied first, so a failure never leaves an earlier picture behind.
    out = CBrushPicture{};
    Q_Texture* surface = texture ? Q_TextureMgr::GetTexture(texture) : nullptr;
    D3DDeviceContext* dc = nullptr;
    if (!surface || FAILED(surface->GetDC(&dc)) || !dc)
        return false;
    // The pitch is in bytes and each pixel takes four, so a width of 64 needs at least 256. Rows
    // are stepped by pitch because they may be padded.
    if (dc->bits && dc->width > 0 && dc->height > 0 && dc->pitch >= dc->width * 4) {
        out.width = dc->width;
        out.height = dc->height;
        out.pixels.resize(size_t(dc->width) * size_t(dc->height));
        for (int32_t y = 0; y < dc->height; ++y) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(dc->bits) +
                                                                    size_t(y) * size_t(dc->pitch));
            // The mask drops the top byte: 0xFF336699 is stored as 0x00336699.
            for (int32_t x = 0; x < dc->width; ++x)
                out.pixels[size_t(y) * size_t(dc->width) + size_t(x)] = row[x] & 0x00FFFFFFu;
        }
    }
    // Once obtained, the context is released even if its size was refused; the empty pixel list
    // then reports the failure.
    surface->ReleaseDC(dc);
    return !out.pixels.empty();
}
