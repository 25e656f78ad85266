// Q_MiniMap: the small top-down picture of a level that the level file keeps
// as its preview.  One pixel per terrain tile, coloured by the tile set's
// ground colours (water in a fixed blue-green) and lit by the terrain
// lighting, drawn with filtering into a 128 x 128 image.
//
// The map document builds one each time it saves: construct, Build(world,
// 128, terrain), StoreInWorld (the 5-6-5 pixels of the world's mini-map
// block), destroy.  Build draws through the rasterizer, so it needs a running
// device; it keeps and restores the current viewport.  UI thread only.
//
// Pixels of the three images are 0xRRGGBBAA words (Q_Color::GetRGBA).
#pragma once

#include "Q_CpuTexture.h"
#include "Q_MaterialMgr.h"
#include "Q_Vec2.h"

#include <cstdint>
#include <vector>

class Q_Terrain;
class Q_World;

class Q_MiniMap {
  public:
    static constexpr uint32_t kOutputSize = 128;
    static constexpr uint32_t kTextureFlags = 0x800;
    // ARGB grey of a tile whose ground type has no colour.
    static constexpr uint32_t kNoColor = 0xFF808080u;
    static constexpr float kWaterRed = 0.13f;
    static constexpr float kWaterGreen = 0.39f;
    static constexpr float kWaterBlue = 0.45f;
    static constexpr float kQuadDepth = 0.0001f;

    Q_MiniMap();
    ~Q_MiniMap();
    Q_MiniMap(const Q_MiniMap&) = delete;
    Q_MiniMap& operator=(const Q_MiniMap&) = delete;

    // Releases the three images, zeroes the sizes, offsets and margins and
    // forgets the material.
    void Reset();
    // Builds the 128 x 128 image of the world's map from the terrain (its
    // size, ground codes, tile-set colours, water and lighting).  The
    // requested size below 128 draws the map into the middle square of that
    // side, the rest black.  1 when every step succeeded; the final image's
    // buffer then holds the picture.
    int32_t Build(Q_World& world, uint32_t requestedSize, Q_Terrain* terrain);
    // Build with the base image ComputeBaseImage just gave for this terrain
    // (its pins are set already), instead of working it out again.
    int32_t Build(Q_World& world, uint32_t requestedSize, Q_Terrain* terrain,
                  const std::vector<uint32_t>& base);
    // The one-pixel-per-tile base image, centred in its power-of-two square
    // with the map's row 0 at the bottom, in a texture made with it.
    int32_t BuildBase(const Q_Terrain& terrain);
    // The base image as BuildBase makes it (sizes, offsets and the water
    // test's pins included), into a buffer of the caller's instead of a
    // texture: size x size words.  0 when the terrain has no vertices or
    // codes (the buffer then all 0).
    int32_t ComputeBaseImage(const Q_Terrain& terrain, std::vector<uint32_t>& pixels);
    // The base image drawn with filtering into the 128 x 128 filtered image;
    // the base image is released afterwards.
    int32_t BuildFiltered();

    // The final image, kOutputSize x kOutputSize words; null before a Build
    // that got that far.
    const uint32_t* GetPixels() const { return m_final.GetPixels(); }
    // Every final pixel as 5-6-5 (top five bits of red, six of green, five of
    // blue) into the world's mini-map block, in buffer order.  0, and the block
    // left as it was, when there is no 128 x 128 final image.
    int32_t StoreInWorld(Q_World& world) const;

    Q_CpuTexture m_final;    // "MiniMap_" + map key
    Q_CpuTexture m_filtered; // "FilteredMiniMap_" + map key
    Q_CpuTexture m_base;     // "BaseMiniMap_" + map key, until the filtered image exists
    uint32_t m_nOffsetX;     // where the map lies in the base image
    uint32_t m_nOffsetY;
    uint32_t m_nSize;  // the base image's side
    uint32_t m_nWidth; // the terrain's size in tiles
    uint32_t m_nHeight;
    uint32_t m_nRowStride; // terrain vertices per row
    // The part of the base image that is drawn: top-left, top-right,
    // bottom-left, bottom-right.
    Q_Vec2 m_sourceCorners[4];
    uint32_t m_nMarginX; // where the drawing starts in the 128 x 128 target
    uint32_t m_nMarginY;
    uint32_t m_nRequestedSize;
    uint32_t m_nOutputSize;
    Q_MaterialHandle m_hMaterial; // "MiniMap_" + map key, draws the base image
    Q_String m_mapKey;            // of the world being built

  private:
    const std::vector<uint32_t>* m_pGivenBase = nullptr; // for the Build that was handed one
    // The sizes and offsets of the base image; false when the terrain has
    // no vertices or no codes.
    bool MeasureBase(const Q_Terrain& terrain);
    // The map's pixels of the base image into a size x size buffer.
    void FillBase(const Q_Terrain& terrain, uint32_t* pixels) const;
};
