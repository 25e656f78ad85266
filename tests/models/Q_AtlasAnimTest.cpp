/*
 * Checks the atlas animation with small atlases whose results can be worked out by hand. Each test
 * fills an atlas, passes its address to SetAtlas, then calls Start, Step or SetCell and checks the
 * frame, clock or corners. The animation reads the atlas through that pointer, so changes made
 * between calls show up in the next one.
 */
#include <gtest/gtest.h>

#include "Q_AtlasAnim.h"

namespace {

constexpr float kTolerance = 1e-5f;

// Four frames of 0.1 s each, so one full run lasts 0.4 s.
Q_ParticleAtlas Animated(uint8_t playMode)
{
    Q_ParticleAtlas atlas;
    atlas.frameCount = 4;
    atlas.columns = 4;
    atlas.cellWidth = 0.25f;
    atlas.frameTime = 0.1f;
    atlas.playMode = playMode;
    return atlas;
}

} // namespace

TEST(Q_AtlasAnim, PlacesAFrameInItsRowAndColumn)
{
    Q_ParticleAtlas atlas;
    atlas.frameCount = 8;
    atlas.columns = 4;
    atlas.cellWidth = 0.25f;
    atlas.cellHeight = 0.5f;
    Q_AtlasAnim anim;
    anim.SetAtlas(&atlas);
    // With 4 columns, frame 5 falls in column 5 % 4 = 1 and row 5 / 4 = 1, so its cell spans
    // (0.25, 0.5) to (0.5, 1.0).
    anim.frame = 5;
    anim.SetCell();
    // Corner 2 holds (u, v) in the unturned order.
    EXPECT_NEAR(anim.GetCorner(2).x, 0.25f, kTolerance);
    EXPECT_NEAR(anim.GetCorner(2).y, 0.5f, kTolerance);
    EXPECT_NEAR(anim.GetCorner(1).x, 0.5f, kTolerance);
    EXPECT_NEAR(anim.GetCorner(1).y, 1.0f, kTolerance);
}

TEST(Q_AtlasAnim, StepsThroughItsFramesByPlayMode)
{
    // Nine steps of 0.05 s end at 0.45 s, 0.05 past the run: looping wraps that to 0.05, back and
    // forth reflects it to 0.35 with the direction turned, and playing once keeps 0.45 while
    // holding the last frame.
    struct Case {
        uint8_t mode;
        uint32_t frame;
        uint32_t direction;
        float time;
    } cases[] = {
        {Q_ParticleAtlas::kLoop, 0, 0, 0.05f},
        {Q_ParticleAtlas::kBackAndForth, 3, 1, 0.35f},
        {Q_ParticleAtlas::kOnce, 3, 0, 0.45f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        Q_ParticleAtlas atlas = Animated(c.mode);
        Q_AtlasAnim anim;
        anim.SetAtlas(&atlas);
        anim.Start();
        for (int i = 0; i < 9; ++i)
            anim.Step(0.05f);
        EXPECT_EQ(anim.frame, c.frame);
        EXPECT_EQ(anim.direction, c.direction);
        EXPECT_NEAR(anim.time, c.time, 1e-4f);
    }
}

TEST(Q_AtlasAnim, PlaysOnceBackwardsFromTheLastFrameAndStopsOnTheFirst)
{
    Q_ParticleAtlas atlas = Animated(Q_ParticleAtlas::kOnceBackwards);
    atlas.startMode = Q_ParticleAtlas::kStartLast;
    Q_AtlasAnim anim;
    anim.SetAtlas(&atlas);
    anim.Start();
    anim.Step(0.01f);
    EXPECT_EQ(anim.frame, 3u);
    // Twenty steps add 2 s, five times the run, so the first frame must hold long after it is
    // reached.
    for (int i = 0; i < 20; ++i)
        anim.Step(0.1f);
    EXPECT_EQ(anim.frame, 0u);
}

TEST(Q_AtlasAnim, StartsOnTheCellItsStartModeNames)
{
    Q_ParticleAtlas atlas = Animated(Q_ParticleAtlas::kLoop);
    Q_AtlasAnim anim;
    anim.SetAtlas(&atlas);
    atlas.startMode = Q_ParticleAtlas::kStartLast;
    anim.Start();
    EXPECT_EQ(anim.frame, 3u);
    atlas.startMode = Q_ParticleAtlas::kStartGiven;
    anim.givenStartFrame = 2;
    anim.Start();
    EXPECT_EQ(anim.frame, 2u);
    // The clock starts where the given frame does: 2 * 0.1 s.
    EXPECT_NEAR(anim.time, 0.2f, kTolerance);
    atlas.startMode = Q_ParticleAtlas::kStartRandom;
    anim.Start();
    EXPECT_LT(anim.frame, 4u);
}

TEST(Q_AtlasAnim, TurnsTheCornersByItsRotationAndIgnoresUnknownRotations)
{
    Q_ParticleAtlas atlas;
    Q_AtlasAnim anim;
    anim.SetAtlas(&atlas);
    atlas.rotation = 2;
    anim.SetCell();
    EXPECT_EQ(anim.GetCorner(0).x, 1.0f); // (u + du, v): diagonally across
    EXPECT_EQ(anim.GetCorner(0).y, 0.0f);
    EXPECT_EQ(anim.GetCorner(3).x, 0.0f);
    EXPECT_EQ(anim.GetCorner(3).y, 1.0f);
    // Masking to two bits would turn 7 and 0xFFFFFFFF into rotation 3, so these values tell
    // ignoring from wrapping.
    for (uint32_t rotation : {4u, 7u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(rotation);
        atlas.rotation = rotation;
        anim.SetCell();
        EXPECT_EQ(anim.GetCorner(0).x, 0.0f);
        EXPECT_EQ(anim.GetCorner(0).y, 1.0f);
    }
}

TEST(Q_AtlasAnim, ReadsAnAtlasWithoutColumnsAsOneColumn)
{
    Q_ParticleAtlas atlas;
    atlas.columns = 0;
    atlas.frameCount = 0;
    atlas.startMode = Q_ParticleAtlas::kStartLast;
    Q_AtlasAnim anim;
    anim.SetAtlas(&atlas);
    anim.Start();
    EXPECT_EQ(anim.frame, 0u);
}
