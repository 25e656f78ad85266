/*
 * Steps a particle through the cells of an atlas and keeps the texture coordinates that go with
 * the current cell. Start picks the first frame and a matching time, Step then moves the time and
 * derives the frame from it, and SetCell turns the frame into corners. The atlas is only borrowed,
 * and without one the corners stay as they are.
 */
#include "Q_AtlasAnim.h"

#include <cmath>

#include "Q_Random.h"

namespace {

// Which corner takes each of the four cell values, per quarter turn.
constexpr uint32_t kRotatedCorner[4][4] = {{0, 1, 2, 3}, {2, 0, 3, 1}, {3, 2, 1, 0}, {1, 3, 0, 2}};

// The random start cells come from a generator of the atlas code's own.
Q_Random& AtlasRandom()
{
    static Q_Random random;
    return random;
}

} // namespace

Q_AtlasAnim::Q_AtlasAnim()
{
    // The whole texture, which is what shows until an atlas supplies a cell.
    corners[0].Set(0.0f, 1.0f);
    corners[1].Set(1.0f, 1.0f);
    corners[2].Set(0.0f, 0.0f);
    corners[3].Set(1.0f, 0.0f);
}

void Q_AtlasAnim::Start()
{
    if (!atlas)
        return;
    direction = 0;
    switch (atlas->startMode) {
    case Q_ParticleAtlas::kStartRandom:
        frame = AtlasRandom().NextBelow(atlas->frameCount);
        // Step derives the cell from the time, so the time must start where this frame does: frame
        // 3 at 0.5 s gives 1.5.
        time = float(frame) * atlas->frameTime;
        break;
    case Q_ParticleAtlas::kStartGiven:
        frame = givenStartFrame;
        time = float(frame) * atlas->frameTime;
        break;
    case Q_ParticleAtlas::kStartLast:
        frame = atlas->frameCount ? atlas->frameCount - 1 : 0;
        time = 0.0f;
        break;
    default:
        frame = 0;
        time = 0.0f;
        break;
    }
    SetCell();
}

void Q_AtlasAnim::Step(float dt)
{
    const uint32_t n = atlas ? atlas->frameCount : 1;
    const float ft = atlas ? atlas->frameTime : 0.0f;
    // This also covers a null atlas, read as one frame, before playMode is fetched below, and
    // keeps n - 1 from wrapping.
    if (n < 2 || ft == 0.0f)
        return;
    time += direction ? -dt : dt;
    const float total = float(n) * ft;
    const uint8_t mode = atlas->playMode;
    if (mode == Q_ParticleAtlas::kLoop || mode == Q_ParticleAtlas::kLoopBackwards) {
        if (time >= total)
            time = std::fmod(time, total);
    } else if (mode == Q_ParticleAtlas::kBackAndForth) {
        if (time >= total) {
            direction = 1;
            // Reflects the overshoot: with 4 frames of 0.5 s, 2.1 becomes 1.9, which is still cell
            // 3.
            time = total - std::fmod(time, total);
        } else if (time <= 0.0f) {
            direction = 0;
            time = -time;
        }
    } else if ((mode == Q_ParticleAtlas::kOnce && frame == n - 1) ||
               (mode == Q_ParticleAtlas::kOnceBackwards && frame == 0)) {
        return;
    }
    const float cells = time / ft;
    // Clamped before the cast, because a float outside the integer's range has no defined
    // conversion.
    uint32_t step = cells > 0.0f ? (cells < float(n) ? uint32_t(cells) : n - 1) : 0;
    uint32_t next = step;
    // Time still runs upward here and the cell is mirrored: step 1 of 4 shows cell 2.
    if (mode == Q_ParticleAtlas::kOnceBackwards || mode == Q_ParticleAtlas::kLoopBackwards)
        next = n - 1 - step;
    if (next > n - 1)
        next = n - 1;
    if (next != frame) {
        frame = next;
        SetCell();
    }
}

void Q_AtlasAnim::SetCell()
{
    if (!atlas)
        return;
    // A damaged atlas with no columns is read as one column.
    const uint32_t columns = atlas->columns ? atlas->columns : 1;
    const float du = atlas->cellWidth - atlas->insetU;
    const float dv = atlas->cellHeight - atlas->insetV;
    const float u = float(frame % columns) * atlas->cellWidth + atlas->uOffset;
    if (atlas->triangle) {
        // A row holds two triangles per column, one orientation after the other: with 4 columns,
        // frame 5 is row 0, column 1, second orientation. Corner 3 is not written.
        const float v = float(frame / (2 * columns)) * atlas->cellHeight + atlas->vOffset;
        if (frame % (2 * columns) < columns) {
            corners[0].Set(u, v + dv);
            corners[1].Set(u + du, v + dv);
            corners[2].Set(u, v);
        } else {
            corners[0].Set(u + du, v);
            corners[1].Set(u, v);
            corners[2].Set(u + du, v + dv);
        }
        return;
    }
    const float v = float(frame / columns) * atlas->cellHeight + atlas->vOffset;
    const Q_Vec2 values[4] = {Q_Vec2(u, v + dv), Q_Vec2(u + du, v + dv), Q_Vec2(u, v), Q_Vec2(u + du, v)};
    // Only four quarter turns exist; any other stored word draws the cell unturned.
    const uint32_t rotation = atlas->rotation < 4 ? atlas->rotation : 0;
    // Each table row is a permutation, so all four corners are set.
    for (uint32_t i = 0; i < 4; ++i)
        corners[kRotatedCorner[rotation][i]] = values[i];
}
