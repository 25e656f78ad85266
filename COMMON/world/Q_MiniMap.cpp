/*
 * Makes a square picture of a terrain in three stages: a base image with one lit pixel per vertex,
 * a filtered image drawn from it through the rasterizer at the output size, and a final buffer
 * copied from that. Build runs them in this order, because each stage uses the sizes, offsets or
 * pixels the one before left in the members. StoreInWorld then packs the final pixels into the
 * world's 16-bit picture. ComputeBaseImage does the first stage alone into plain memory, and the
 * Build overload that takes a base copies such an image instead of computing it.
 */
#include "Q_MiniMap.h"

#include "Q_Color.h"
#include "Q_Material.h"
#include "Q_RUTQuad.h"
#include "Q_RasterTypes.h"
#include "Q_RasterizerTable.h"
#include "Q_Terrain.h"
#include "Q_TerrainLitColor.h"
#include "Q_World.h"

#include <cstring>

namespace {

// Target and Z buffer.
constexpr uint32_t kClearTargetAndDepth = 3;

Q_String KeyedName(const char* prefix, const Q_String& key)
{
    Q_String name(prefix);
    name += key;
    return name;
}

} // namespace

Q_MiniMap::Q_MiniMap()
    : m_nOffsetX(0), m_nOffsetY(0), m_nSize(0), m_nWidth(0), m_nHeight(0), m_nRowStride(0), m_sourceCorners(),
      m_nMarginX(0), m_nMarginY(0), m_nRequestedSize(0), m_nOutputSize(0), m_hMaterial(nullptr)
{
}

Q_MiniMap::~Q_MiniMap()
{
    Reset();
}

// Leaves m_pGivenBase alone on purpose: the overload with a base sets it before the other Build
// calls this, so clearing it here would lose the given image.
void Q_MiniMap::Reset()
{
    m_final.Release();
    m_filtered.Release();
    m_base.Release();
    m_nOffsetX = 0;
    m_nOffsetY = 0;
    m_nSize = 0;
    m_nWidth = 0;
    m_nHeight = 0;
    m_nRowStride = 0;
    m_nMarginX = 0;
    m_nMarginY = 0;
    m_nRequestedSize = 0;
    m_nOutputSize = 0;
    m_hMaterial = nullptr;
}

int32_t Q_MiniMap::Build(Q_World& world, uint32_t requestedSize, Q_Terrain* terrain,
                         const std::vector<uint32_t>& base)
{
    m_pGivenBase = &base;
    const int32_t built = Build(world, requestedSize, terrain);
    // The vector belongs to the caller, so the pointer must not outlive this call.
    m_pGivenBase = nullptr;
    return built;
}

int32_t Q_MiniMap::Build(Q_World& world, uint32_t requestedSize, Q_Terrain* terrain)
{
    Reset();
    // Tested after Reset, so a call refused here has already dropped the previous picture. The
    // world must have a terrain too, though the one drawn is the argument.
    if (!world.m_pTerrain || !terrain)
        return 0;
    m_mapKey = world.m_mapKey;
    m_hMaterial = Q_MaterialMgr::GetMaterial(KeyedName("MiniMap_", m_mapKey), nullptr, 0);
    m_nRequestedSize = requestedSize;
    m_nOutputSize = kOutputSize;

    if (!BuildBase(*terrain) || !BuildFiltered())
        return 0;
    if (!m_final.Create(KeyedName("MiniMap_", m_mapKey), kOutputSize, kTextureFlags))
        return 0;
    // The picture is read from the buffer; the final texture is not uploaded again.
    if (!m_final.GetPixels() || !m_filtered.GetPixels() || m_final.GetSize() != m_filtered.GetSize())
        return 0;
    const size_t count = size_t{m_final.GetSize()} * m_final.GetSize();
    std::memcpy(m_final.GetPixels(), m_filtered.GetPixels(), count * sizeof(uint32_t));
    return 1;
}

// Fits the map into a power-of-two square and centres it. A map of 192 x 128 gives size 256, row
// stride 193 and offsets 32 and 64. The measures are set even when the result is false, so callers
// can still size their buffers.
bool Q_MiniMap::MeasureBase(const Q_Terrain& terrain)
{
    m_nWidth = terrain.m_nWidth;
    m_nHeight = terrain.m_nHeight;
    m_nRowStride = m_nWidth + 1;
    m_nSize = Q_NextPowerOfTwo(m_nWidth > m_nHeight ? m_nWidth : m_nHeight);
    m_nOffsetX = (m_nSize - m_nWidth) >> 1;
    m_nOffsetY = (m_nSize - m_nHeight) >> 1;
    return terrain.m_pVertices && terrain.m_pTileCodes;
}

void Q_MiniMap::FillBase(const Q_Terrain& terrain, uint32_t* pixels) const
{
    // Each pixel takes the steps of Q_Color's channels (every result clamped
    // to 0..1, the packed word left out since only the channels are read)
    // and GetRGBA's truncation.
    struct Channels {
        float r, g, b, a;
    };
    // The negated test sends NaN to 0 along with the negatives, so byte below only converts values
    // from 0 to 255.
    const auto clamp = [](float value) { return !(value >= 0.0f) ? 0.0f : (value > 1.0f ? 1.0f : value); };
    const auto byte = [](float channel) {
        return static_cast<uint32_t>(static_cast<int32_t>(channel * 255.0f)) & 0xFFu;
    };
    // The tile-set colour of every ground code, looked up once.
    bool known[256];
    Channels entries[256];
    for (uint32_t code = 0; code < 256; ++code) {
        Q_Color entry;
        known[code] = terrain.GetTileSetColor(static_cast<uint8_t>(code), entry) != 0;
        entries[code] = {entry.r, entry.g, entry.b, entry.a};
    }
    const Q_Color grey(kNoColor);
    const Q_Color water(kWaterRed, kWaterGreen, kWaterBlue, 1.0f);
    // The water test marks pinned shore corners in the vertices, as it does
    // wherever it runs.
    auto& mutableTerrain = const_cast<Q_Terrain&>(terrain);
    Q_TerrainLitColor lit(terrain);
    uint32_t lastLit = 0;
    // light and lastLit start as a matching pair and must change together, or a vertex would be
    // lit with another one's colour.
    Q_Color light(lastLit);
    const uint8_t* codes = terrain.m_pTileCodes;
    const auto code = [&](uint32_t c, uint32_t r) { return codes[c + r * m_nRowStride]; };
    // The vertices of the last row and column get no pixel; their codes are still read as
    // neighbours.
    for (uint32_t i = 0; i < m_nHeight; ++i) {
        for (uint32_t j = 0; j < m_nWidth; ++j) {
            Q_TerrainVertex& vertex = terrain.m_pVertices[j + i * m_nRowStride];
            Channels colour;
            if (mutableTerrain.TestWaterTriangles(&vertex)) {
                colour = {water.r, water.g, water.b, water.a};
            } else if ((i & 1) == 0 && (j & 1) == 0) {
                const uint8_t c = code(j, i);
                colour = known[c] ? entries[c] : Channels{grey.r, grey.g, grey.b, grey.a};
            } else {
                // Between block corners the colour is the mean of the corners
                // around the vertex; a ground type without a colour adds black.
                uint8_t around[4];
                uint32_t n = 0;
                if ((i & 1) == 0) {
                    // j is odd here, so j - 1 is at least 0 and j + 1 at most m_nWidth, the last
                    // column of the row.
                    around[n++] = code(j - 1, i);
                    around[n++] = code(j + 1, i);
                } else if ((j & 1) == 0) {
                    around[n++] = code(j, i - 1);
                    around[n++] = code(j, i + 1);
                } else {
                    around[n++] = code(j - 1, i - 1);
                    around[n++] = code(j + 1, i - 1);
                    around[n++] = code(j - 1, i + 1);
                    around[n++] = code(j + 1, i + 1);
                }
                float r = 0.0f, g = 0.0f, b = 0.0f;
                for (uint32_t k = 0; k < n; ++k)
                    if (known[around[k]]) {
                        r += entries[around[k]].r;
                        g += entries[around[k]].g;
                        b += entries[around[k]].b;
                    }
                // The divisor counts neighbours without a colour as well: a red of 0.8 beside an
                // unknown code gives 0.4.
                const float count = static_cast<float>(n);
                colour = {clamp(r / count), clamp(g / count), clamp(b / count), clamp(1.0f)};
            }
            const uint32_t litColour = lit.Of(vertex);
            if (litColour != lastLit) {
                lastLit = litColour;
                light = Q_Color(litColour);
            }
            const float r = clamp(colour.r * light.r), g = clamp(colour.g * light.g),
                        b = clamp(colour.b * light.b), a = clamp(colour.a * light.a);
            const uint32_t x = m_nOffsetX + j;
            // Flips the rows, so terrain row 0 is lowest in the image: with height 128 and offset
            // 64, row 0 goes to y 191 and row 127 to y 64.
            const uint32_t y = m_nHeight + m_nOffsetY - i - 1;
            pixels[x + size_t{y} * m_nSize] = byte(r) << 24 | byte(g) << 16 | byte(b) << 8 | byte(a);
        }
    }
}

// Overwrites this object's size and offset members as a build would. When it returns 0 the pixels
// are still sized, and all zero.
int32_t Q_MiniMap::ComputeBaseImage(const Q_Terrain& terrain, std::vector<uint32_t>& pixels)
{
    const bool filled = MeasureBase(terrain);
    pixels.assign(size_t{m_nSize} * m_nSize, 0u);
    if (!filled)
        return 0;
    FillBase(terrain, pixels.data());
    return 1;
}

int32_t Q_MiniMap::BuildBase(const Q_Terrain& terrain)
{
    const bool filled = MeasureBase(terrain);
    // The texture is made with the image in its buffer: it starts with the
    // pixels an upload would give it.
    const auto fill = [&](uint32_t* pixels) {
        if (!filled)
            return;
        // A given image of any other size is passed over and the base computed, so the copy cannot
        // overrun the texture's buffer.
        if (m_pGivenBase && m_pGivenBase->size() == size_t{m_nSize} * m_nSize)
            std::memcpy(pixels, m_pGivenBase->data(), m_pGivenBase->size() * sizeof(uint32_t));
        else
            FillBase(terrain, pixels);
    };
    if (!m_base.Create(KeyedName("BaseMiniMap_", m_mapKey), m_nSize, kTextureFlags, fill))
        return 0;
    return m_base.GetPixels() && filled ? 1 : 0;
}

int32_t Q_MiniMap::BuildFiltered()
{
    if (!m_filtered.Create(KeyedName("FilteredMiniMap_", m_mapKey), kOutputSize, kTextureFlags))
        return 0;
    // With an output of 256 and a request of 200 the margin is 28 on each side and the quad 200
    // wide. A request at or above the output size gets no margin.
    m_nMarginX = m_nMarginY = m_nRequestedSize < kOutputSize ? (kOutputSize - m_nRequestedSize) >> 1 : 0;

    // The square of the base image that just holds the map's longer side.
    const uint32_t m = m_nOffsetX < m_nOffsetY ? m_nOffsetX : m_nOffsetY;
    // The smaller offset belongs to the longer side. For 192 x 128 in 256 it is 32, so t is 0.125
    // and the corners run from 0.125 to 0.875, which is 192 pixels; the shorter side keeps empty
    // bands.
    const float t = static_cast<float>(m) / static_cast<float>(m_nSize);
    m_sourceCorners[0] = Q_Vec2(t, t);
    m_sourceCorners[1] = Q_Vec2(1.0f - t, t);
    m_sourceCorners[2] = Q_Vec2(t, 1.0f - t);
    m_sourceCorners[3] = Q_Vec2(1.0f - t, 1.0f - t);

    // The texture filtering of this draw scales the base image to the target.
    Q_Viewport kept;
    // The viewport is shared rasterizer state: every path from here on has to reach the call that
    // puts it back.
    Rast_GetViewport(&kept);
    Q_Viewport target;
    target.x = 0;
    target.y = 0;
    target.width = kOutputSize;
    target.height = kOutputSize;
    target.minZ = 0.0f;
    target.maxZ = 1.0f;
    Rast_SetViewport(target);
    Rast_Clear(kClearTargetAndDepth, Q_Color::Black);
    Rast_BeginScene();
    Q_Material* material = Q_HandleToObject(m_hMaterial);
    if (material)
        material->SetSingleTexture(m_base.GetHandle());
    const float left = static_cast<float>(m_nMarginX);
    const float top = static_cast<float>(m_nMarginY);
    Q_RUTDrawQuad(left, top, static_cast<float>(kOutputSize - 2 * m_nMarginX),
                  static_cast<float>(kOutputSize - 2 * m_nMarginY), m_sourceCorners[0], m_sourceCorners[1],
                  m_sourceCorners[2], m_sourceCorners[3], material, 0, Q_Color::White, kQuadDepth);
    Rast_EndScene();
    // The texture holds the rendering once it is read back; nothing draws
    // with it, so it is not uploaded again.
    m_filtered.ReadBack(nullptr);
    Rast_SetViewport(kept);

    // Only the draw above needed the base pixels; the measures taken from them stay in the
    // members.
    m_base.Release();
    return 1;
}

// Packs each pixel to 5, 6 and 5 bits, dropping alpha. The same index runs through both arrays, so
// the sides must be equal; otherwise it returns 0 with the world's picture untouched.
int32_t Q_MiniMap::StoreInWorld(Q_World& world) const
{
    const uint32_t* pixels = m_final.GetPixels();
    if (!pixels || m_final.GetSize() != Q_World::kMiniMapSide)
        return 0;
    for (uint32_t k = 0; k < Q_World::kMiniMapSide * Q_World::kMiniMapSide; ++k)
        world.m_miniMap[k] = Q_RGBAToRGB565(pixels[k]);
    return 1;
}
