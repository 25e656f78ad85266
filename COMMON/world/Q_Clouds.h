// Q_Clouds: the slowly changing cloud image that the terrain projects onto
// the ground and the water as drifting cloud shadows.
//
// Up to four octaves of tileable fractal noise (diamond-square), each with two
// images A and B that it cross-fades between over a period of its own; the
// octaves are summed, thresholded by the cloud cover and shaped by an
// exponential sharpness curve into a CPU-filled texture, recomposed on the
// first update and then on every sixth.  With no octaves the layer shapes the
// fixed image "\textures\baseClouds.tga" of the start folder instead.
//
// The host creates the layer after the rasterizer is up, updates it every
// frame and hands GetTexture() to the terrain as its cloud-shadow texture
// (again after every Create: the handle changes).  UI thread only.
#pragma once

#include "Q_CpuTexture.h"
#include "Q_String.h"
#include "Q_TextureDriver.h"

#include <cstdint>

class Q_Clouds {
  public:
    static constexpr uint32_t kMaxOctaves = 4;
    static constexpr uint32_t kBaseOctaveSize = 16; // octave i is (16 << i) pixels a side
    static constexpr uint32_t kStaticSize = 64;     // the texture size without octaves
    static constexpr uint32_t kTextureFlags = 0x800;
    static constexpr int32_t kUpdatesPerComposition = 6;

    Q_Clouds() = default;
    ~Q_Clouds();
    Q_Clouds(const Q_Clouds&) = delete;
    Q_Clouds& operator=(const Q_Clouds&) = delete;

    // Releases, then builds the layer: 1, or 0 (and released) when a texture
    // cannot be made.  Octaves above 4 count as 4; 0 is the fixed-image mode.
    // Sharpness is clamped to [0, 1] (not a number gives 0).
    int32_t Create(const Q_String& name, int32_t seed, uint32_t octaves, float sharpness);
    // Gives up the textures and the images; the layer draws nothing until created again.
    void Release();
    // Advances the fades to `now` (milliseconds) and, on the first call after
    // Create and then on every sixth, composes and uploads the texture.
    void Update(uint32_t now, float cover);

    // The texture the host gives the terrain; null when none.
    Q_TextureHandle GetTexture() const { return m_hCloudTexture; }
    // The composed image, size x size pixel words; null when none.
    const uint32_t* GetPixels() const { return m_cloudTexture.GetPixels(); }
    uint32_t GetSize() const { return m_cloudTexture.GetSize(); }

    // --- the generator's steps ---

    // Entry i = sharpness ^ i.
    void BuildSharpnessTable();
    // Diamond-square noise over the (size + 1) x (size + 1) grid `values`, row
    // by row, reseeding the module's generator with `seed`; the last row and
    // column repeat the first so the field tiles.  Nothing for a size that is
    // not a power of two.
    static void GenerateHeightField(float* values, uint32_t size, int32_t seed, float amplitude,
                                    float roughness);
    // The height field of the octave's size into its image A (bits 24..31) or
    // B (bits 16..23), centred on its mean.
    void StoreOctave(uint32_t octave, int32_t intoB);
    // The cross-fade of the octave's two images at t (0..1) into bits 8..15.
    void FadeOctave(uint32_t octave, float t);

    // --- the layer's state (read by the host's statistics and by tests) ---

    Q_CpuTexture m_cloudTexture;
    Q_CpuTexture m_sourceTexture; // the fixed image, fixed-image mode only
    Q_TextureHandle m_hCloudTexture = nullptr;
    uint32_t* m_pOctaves[kMaxOctaves] = {}; // 0xAABBFFFF words: A, B, the fade, 0xFF
    float* m_pSharpnessTable = nullptr;     // 256 entries
    float* m_pHeightField = nullptr;        // (size + 1) x (size + 1)
    int32_t m_nTopOctave = 0;               // octaves - 1; -1 in fixed-image mode
    int32_t m_nSecondTimer = 0;
    int32_t m_nSecondPeriod = 0;
    uint32_t m_nLastTime = 0;
    int32_t m_nSkipCounter = 0;
    int32_t m_nOctaveTimers[kMaxOctaves] = {};
    int32_t m_nOctavePeriods[kMaxOctaves] = {};
    int32_t m_nOctaveDirections[kMaxOctaves] = {};
    float m_fCover = 0.0f;
    float m_fSharpness = 0.0f;

  private:
    void ComposeFromSource();
    void ComposeOctaves();
};
