/*
 * Turns tileable noise, or one fixed image, into a grey cloud picture and refreshes it as time and
 * cover change. Create fills two images per octave by running GenerateHeightField and then
 * StoreOctave, which hand the data over through the one shared m_pHeightField; with no octaves it
 * loads a picture into m_sourceTexture instead. Update advances the fades, and when the skip
 * counter stands at zero it composes the pixels and uploads them. Both compose paths subtract the
 * cover from a brightness and look the rest up in m_pSharpnessTable, so that table has to exist
 * before anything is composed.
 */
#include "Q_Clouds.h"

#include "Q_Random.h"
#include "Q_Rasterizer.h"
#include "Q_TextureMgr.h"

#include <cmath>
#include <cstring>

namespace {

// The generator of the cloud noise; every height field reseeds it.
Q_Random g_cloudRandom;

// The fill callback of "baseCloudsDummy": reads the fixed cloud image of the
// start folder and, when it has the source texture's size, copies it into the
// source buffer.  The image is left in the record for the dummy texture.
int32_t LoadBaseClouds(Q_Image* image, void* userData)
{
    auto* source = static_cast<Q_CpuTexture*>(userData);
    // Each exit returns 1, so a picture that is missing or of the wrong size is not reported
    // through the result; the source buffer then simply keeps what it held.
    if (!image || !source)
        return 1;
    Q_String path;
    path.SetToStartDir();
    path += "\\textures\\baseClouds.tga";
    image->strFileName = path;
    if (Q_TextureMgr::LoadTGA(image) != 0 || !image->pPixels)
        return 1;
    if (source->GetPixels() && image->nWidth == source->GetSize() && image->nHeight == source->GetSize())
        std::memcpy(source->GetPixels(), image->pPixels,
                    size_t{image->nWidth} * image->nHeight * sizeof(uint32_t));
    return 1;
}

// Repeats one grey byte in the three upper bytes and sets the lowest to 0xFF: 96 becomes
// 0x606060FF.
uint32_t CloudWord(float g)
{
    // The range is 96..255 for covers in [0, 1]; anything else is kept a byte.
    int32_t value = static_cast<int32_t>(g);
    if (!(g >= 0.0f))
        value = 0;
    else if (g >= 255.0f)
        value = 255;
    const uint32_t byte = static_cast<uint32_t>(value);
    return byte << 24 | byte << 16 | byte << 8 | 0xFF;
}

// sum - 255 cover clamped to [0, 255], as the sharpness table's index.
uint32_t Threshold(float value)
{
    // Written as a negation so that not-a-number, which fails every comparison, also gives 0 and
    // never reaches the cast below.
    if (!(value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    // The fraction is cut off: a brightness of 200 under a cover of 0.5 is 200 - 127.5 = 72.5 and
    // gives index 72.
    return static_cast<uint32_t>(value);
}

} // namespace

Q_Clouds::~Q_Clouds()
{
    Release();
}

void Q_Clouds::Release()
{
    m_cloudTexture.Release();
    // The source image belongs to the layer as much as the composed one: a
    // released layer holds no texture.
    m_sourceTexture.Release();
    // Goes over all the slots and not just up to m_nTopOctave, so it also cleans up after a Create
    // that stopped half-way. Deleting a null pointer does nothing, which makes repeated calls
    // harmless.
    for (uint32_t i = 0; i < kMaxOctaves; ++i) {
        delete[] m_pOctaves[i];
        m_pOctaves[i] = nullptr;
        m_nOctaveTimers[i] = 0;
        m_nOctavePeriods[i] = 0;
        m_nOctaveDirections[i] = 0;
    }
    delete[] m_pHeightField;
    m_pHeightField = nullptr;
    delete[] m_pSharpnessTable;
    m_pSharpnessTable = nullptr;
    m_fCover = 0.0f;
    m_fSharpness = 0.0f;
    m_nTopOctave = 0;
    m_nSecondTimer = 0;
    m_nSecondPeriod = 0;
    m_nSkipCounter = 0;
    m_hCloudTexture = nullptr;
}

int32_t Q_Clouds::Create(const Q_String& name, int32_t seed, uint32_t octaves, float sharpness)
{
    Release();
    // The octave arrays are members of fixed length; a larger count would index past them.
    if (octaves > kMaxOctaves)
        octaves = kMaxOctaves;
    m_nSkipCounter = 0;
    if (!(sharpness >= 0.0f))
        sharpness = 0.0f;
    else if (sharpness > 1.0f)
        sharpness = 1.0f;
    // Has to be stored before BuildSharpnessTable runs in either mode, as the table is computed
    // from this member.
    m_fSharpness = sharpness;

    if (octaves == 0) {
        m_hCloudTexture = m_cloudTexture.Create(name, kStaticSize, kTextureFlags);
        if (!m_hCloudTexture) {
            Release();
            return 0;
        }
        Q_String sourceName(name);
        sourceName += int32_t{1};
        if (!m_sourceTexture.Create(sourceName, kStaticSize, kTextureFlags)) {
            Release();
            return 0;
        }
        // The dummy texture only runs the loader; its reference is given up at
        // once so that no texture is left calling back into this layer (its
        // fill runs again after every device creation) once the layer is gone.
        Q_TextureHandle dummy = Q_TextureMgr::CreateTexture(Q_String("baseCloudsDummy"), &LoadBaseClouds,
                                                            &m_sourceTexture, Q_TEXLOAD_OPAQUE);
        if (dummy)
            Q_TextureMgr::ReleaseTexture(dummy);
        BuildSharpnessTable();
        // The value -1 is what sends Update to ComposeFromSource; Release has put 0 here, which
        // would mean one octave.
        m_nTopOctave = -1;
        return 1;
    }

    m_nTopOctave = static_cast<int32_t>(octaves) - 1;
    // The texture is as large as the finest octave: four octaves give 16 << 3 = 128 pixels a side.
    const uint32_t size = kBaseOctaveSize << m_nTopOctave;
    BuildSharpnessTable();
    m_hCloudTexture = m_cloudTexture.Create(name, size, kTextureFlags);
    if (!m_hCloudTexture) {
        Release();
        return 0;
    }
    for (uint32_t i = 0; i < octaves; ++i) {
        const size_t side = kBaseOctaveSize << i;
        // The parentheses zero the words. StoreOctave replaces only one image's byte and the low
        // byte, so the other bits must start out defined.
        m_pOctaves[i] = new uint32_t[side * side]();
    }
    // Sized for the finest octave and reused by the coarser ones, which fill only the front part
    // with their own shorter stride.
    m_pHeightField = new float[size_t{size + 1} * (size + 1)]();
    m_nSecondTimer = m_nSecondPeriod = 1000;
    m_fCover = 0.0f;
    // The coarsest octave changes fastest, the finest slowest.
    for (uint32_t j = 0; j < octaves; ++j)
        m_nOctavePeriods[j] = m_nOctaveTimers[j] = static_cast<int32_t>(60000 / (octaves - j));
    for (uint32_t i = 0; i < octaves; ++i) {
        // Each octave takes two seeds of its own, so no two images of a layer share one: seed 10
        // gives 10 and 11 to octave 0, 12 and 13 to octave 1. The sum is unsigned so that a seed
        // near the limit wraps instead of overflowing.
        const uint32_t base = static_cast<uint32_t>(seed) + 2 * i;
        GenerateHeightField(m_pHeightField, kBaseOctaveSize << i, static_cast<int32_t>(base), 1.0f, 0.7f);
        // Must run before the next GenerateHeightField, which overwrites the shared field.
        StoreOctave(i, 0);
        GenerateHeightField(m_pHeightField, kBaseOctaveSize << i, static_cast<int32_t>(base + 1), 1.0f, 0.7f);
        StoreOctave(i, 1);
    }
    return 1;
}

// Entry 0 is 1 even for a sharpness of 0, so brightness at or below the cover always lands on the
// darkest grey. A sharpness of 0 makes the other entries 0 and gives hard cloud edges; 1 makes
// them all 1 and gives a flat image; 0.5 gives 0.125 at entry 3.
void Q_Clouds::BuildSharpnessTable()
{
    if (!m_pSharpnessTable)
        m_pSharpnessTable = new float[256];
    for (int i = 0; i < 256; ++i)
        m_pSharpnessTable[i] = static_cast<float>(std::pow(static_cast<double>(m_fSharpness), i));
}

// Starts from equal corners and halves the spacing each pass, adding smaller random offsets as it
// goes. For size 16 the steps are 8, 4, 2 and 1, and with a roughness of 0.7 each pass has about
// 0.62 times the offset of the one before. The random numbers are drawn in loop order, so changing
// the order of the loops changes the picture for a given seed.
void Q_Clouds::GenerateHeightField(float* values, uint32_t size, int32_t seed, float amplitude,
                                   float roughness)
{
    // A power of two has a single bit set. Other sizes would not halve evenly down to 1 and would
    // leave points unset.
    if (!values || size == 0 || (size & (size - 1)) != 0)
        return;
    const int32_t s = static_cast<int32_t>(size);
    const int32_t stride = s + 1;
    auto at = [&](int32_t row, int32_t column) -> float& { return values[row * stride + column]; };

    g_cloudRandom.Seed(static_cast<uint32_t>(seed));
    const float k = std::pow(2.0f, -roughness);
    at(0, 0) = at(0, s) = at(s, 0) = at(s, s) = 0.0f;
    int32_t step = s / 2;
    float a = k * amplitude;
    while (step > 0) {
        // Square step: the cell centres from their diagonal neighbours.
        for (int32_t row = step; row < s; row += 2 * step) {
            for (int32_t column = step; column < s; column += 2 * step) {
                const float mean = (at(row - step, column - step) + at(row - step, column + step) +
                                    at(row + step, column - step) + at(row + step, column + step)) /
                                   4.0f;
                at(row, column) = mean + a * g_cloudRandom.NextFloat(-0.5f, 0.5f);
            }
        }
        // Diamond step: the edge midpoints from their straight neighbours,
        // wrapping around the field so that it tiles.
        for (int32_t row = 0; row < s; row += step) {
            // Alternate rows start one step in, so only edge midpoints are visited. For size 16
            // and step 8, row 0 starts at column 8 and row 8 at column 0; corners and centres are
            // left as they are.
            const int32_t first = (row / step) % 2 == 0 ? step : 0;
            for (int32_t column = first; column < s; column += 2 * step) {
                // Only the backward neighbours need wrapping. The forward ones reach at most index
                // s, the extra row or column that repeats the first.
                const int32_t up = row - step < 0 ? row - step + s : row - step;
                const int32_t left = column - step < 0 ? column - step + s : column - step;
                const float mean =
                    (at(up, column) + at(row + step, column) + at(row, left) + at(row, column + step)) / 4.0f;
                const float value = mean + a * g_cloudRandom.NextFloat(-0.5f, 0.5f);
                at(row, column) = value;
                // The copy is made at once because later points and finer passes read the far
                // border as a neighbour.
                if (row == 0)
                    at(s, column) = value;
                if (column == 0)
                    at(row, s) = value;
            }
        }
        step /= 2;
        a *= k;
    }
}

void Q_Clouds::StoreOctave(uint32_t octave, int32_t intoB)
{
    if (octave >= kMaxOctaves || !m_pOctaves[octave] || !m_pHeightField)
        return;
    const uint32_t s = kBaseOctaveSize << octave;
    const uint32_t stride = s + 1;
    const uint32_t count = stride * stride;
    float sum = 0.0f;
    // The mean covers the whole grid, the repeated last row and column included: 17 x 17 = 289
    // values for octave 0.
    for (uint32_t i = 0; i < count; ++i)
        sum += m_pHeightField[i];
    const float mean = sum / static_cast<float>(count);
    uint32_t* words = m_pOctaves[octave];
    for (uint32_t y = 0; y < s; ++y) {
        for (uint32_t x = 0; x < s; ++x) {
            float d = m_pHeightField[y * stride + x] - mean;
            if (d < -0.4f)
                d = -0.4f;
            else if (d > 0.4f)
                d = 0.4f;
            // Stretches the range -0.4..0.4 to about -0.3..1, so everything lower than roughly
            // 0.215 below the mean ends up as 0, clear sky. A value equal to the mean gives 0.35
            // and byte 89.
            float g = (d + 0.4f) * 1.6249999f - 0.3f;
            if (g < 0.0f)
                g = 0.0f;
            else if (g > 1.0f)
                g = 1.0f;
            const uint32_t byte = static_cast<uint32_t>(255.0f * g);
            uint32_t& word = words[y * s + x];
            // Each mask keeps the other image and the fade byte, so A and B can be stored in
            // either order.
            if (intoB)
                word = (word & 0xFF00FF00u) | byte << 16 | 0xFF;
            else
                word = (word & 0x00FFFF00u) | byte << 24 | 0xFF;
        }
    }
}

// The fade is worked out afresh from A and B, which stay untouched, so rounding does not build up.
// With A = 200, B = 100 and t = 0.25 the result is 175 on the way to B and 125 on the way to A.
void Q_Clouds::FadeOctave(uint32_t octave, float t)
{
    if (octave >= kMaxOctaves || !m_pOctaves[octave])
        return;
    const uint32_t s = kBaseOctaveSize << octave;
    const int32_t towardA = m_nOctaveDirections[octave];
    uint32_t* words = m_pOctaves[octave];
    for (uint32_t i = 0; i < s * s; ++i) {
        const float a = static_cast<float>(words[i] >> 24);
        const float b = static_cast<float>((words[i] >> 16) & 0xFF);
        const float fade = towardA ? b + t * (a - b) : a + t * (b - a);
        words[i] = (words[i] & 0xFFFF0000u) | (static_cast<uint32_t>(fade) & 0xFF) << 8 | 0xFF;
    }
}

void Q_Clouds::Update(uint32_t now, float cover)
{
    // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFFB to 5 is
    // 10.
    const uint32_t dt = now - m_nLastTime;
    m_nLastTime = now;
    m_fCover = cover;
    // Not created (or a failed Create): nothing to advance or compose.
    if (!m_cloudTexture.GetPixels() || !m_pSharpnessTable)
        return;

    if (m_nTopOctave < 0) {
        // A composition sets the counter to 5, the next five calls count it down and the sixth
        // composes again. Time plays no part in this mode; only the cover changes the picture.
        if (m_nSkipCounter != 0) {
            --m_nSkipCounter;
            return;
        }
        ComposeFromSource();
        m_cloudTexture.Upload();
        m_nSkipCounter = kUpdatesPerComposition - 1;
        return;
    }

    // With four octaves the periods are 15000, 20000, 30000 and 60000 milliseconds, so the octaves
    // seldom turn together.
    for (int32_t i = 0; i <= m_nTopOctave; ++i) {
        m_nOctaveTimers[i] = static_cast<int32_t>(static_cast<uint32_t>(m_nOctaveTimers[i]) - dt);
        if (m_nOctaveTimers[i] <= 0) {
            m_nOctaveTimers[i] = m_nOctavePeriods[i];
            // The fade has just reached one image, and the new direction starts from that same
            // image at t = 0, so the turn causes no visible jump.
            m_nOctaveDirections[i] = !m_nOctaveDirections[i];
        }
    }
    m_nSecondTimer = static_cast<int32_t>(static_cast<uint32_t>(m_nSecondTimer) - dt);
    if (m_nSecondTimer <= 0)
        m_nSecondTimer = 1000;

    // Tested after the timers, so the fades keep their pace through the updates that compose
    // nothing.
    if (m_nSkipCounter != 0) {
        --m_nSkipCounter;
        return;
    }
    // The texture is rewritten below: no stage may still hold it.
    if (Rast_ClearMaterial)
        Rast_ClearMaterial();
    ComposeOctaves();
    m_cloudTexture.Upload();
    m_nSkipCounter = kUpdatesPerComposition - 1;
}

void Q_Clouds::ComposeFromSource()
{
    uint32_t* out = m_cloudTexture.GetPixels();
    const uint32_t* source = m_sourceTexture.GetPixels();
    const uint32_t count = m_cloudTexture.GetSize() * m_cloudTexture.GetSize();
    // Leaves the output pixels as they were when there is no source to shape.
    if (!source || m_sourceTexture.GetSize() != m_cloudTexture.GetSize())
        return;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t v = Threshold(static_cast<float>(source[i] >> 24) - 255.0f * m_fCover);
        // With sharpness 0.95, index 72 gives 0.95 ^ 72 = 0.025 and a grey of 251; index 0 gives
        // the lowest grey, 96.
        out[i] = CloudWord((1.0f - m_pSharpnessTable[v]) * 159.0f + 96.0f);
    }
}

void Q_Clouds::ComposeOctaves()
{
    // All octaves are faded first because the pixel loop reads only the fade byte. The timers
    // count down, so 5000 left of 20000 is t = 0.75.
    for (int32_t i = 0; i <= m_nTopOctave; ++i) {
        const float t =
            1.0f - static_cast<float>(m_nOctaveTimers[i]) / static_cast<float>(m_nOctavePeriods[i]);
        FadeOctave(static_cast<uint32_t>(i), t);
    }
    uint32_t* out = m_cloudTexture.GetPixels();
    const uint32_t size = m_cloudTexture.GetSize();
    // More cover also dims the brightest grey: the range is 159 at cover 0, 80 at 0.5 and 1 at
    // full cover.
    const float range = 255.0f - 158.0f * m_fCover - 96.0f;
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            // The finest octave at full weight, each coarser one at half the
            // weight of the one above it.
            uint32_t sum = 0;
            for (int32_t i = m_nTopOctave; i >= 0; --i) {
                // The mask repeats a coarser octave across the image: the 16-pixel one appears
                // eight times each way in a 128-pixel texture.
                const uint32_t mask = (kBaseOctaveSize << i) - 1;
                const uint32_t word = m_pOctaves[i][(y & mask) * (mask + 1) + (x & mask)];
                sum += ((word >> 8) & 0xFF) >> (m_nTopOctave - i);
            }
            // The weights add up to more than one: four octaves at 200 give 200 + 100 + 50 + 25 =
            // 375.
            if (sum > 255)
                sum = 255;
            const uint32_t v = Threshold(static_cast<float>(sum) - 255.0f * m_fCover);
            float g = static_cast<float>(static_cast<int32_t>((1.0f - m_pSharpnessTable[v]) * range + 96.0f));
            // With the flag set, greys below 128 are doubled and the rest become full white: 96
            // turns into 192.
            if (Rasterizer_VoodooFlag)
                g = g >= 128.0f ? 255.0f : 2.0f * g;
            out[y * size + x] = CloudWord(g);
        }
    }
}
