#include <gtest/gtest.h>

#include <vector>

#include "RUTRecorder.h"
#include "RUTScene.h"
#include "ModelTestSupport.h"
#include "Q_BoneGizmo.h"
#include "Q_SkeletonAnimator.h"
#include "Q_SkeletonManager.h"
#include "SkeletonWriter.h"

namespace {

constexpr uint32_t kYellow = 0xFFFFFF00u;

Q_Matrix4 Translation(float x, float y, float z)
{
    Q_Matrix4 m;
    m.SetTranslationXYZ(x, y, z);
    return m;
}

Q_Vec3 Row(const Q_Matrix4& m, int row)
{
    return Q_Vec3(m.m[4 * row], m.m[4 * row + 1], m.m[4 * row + 2]);
}

void ExpectNear(const Q_Vec3& v, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(v.x, x, 1e-5f) << what;
    EXPECT_NEAR(v.y, y, 1e-5f) << what;
    EXPECT_NEAR(v.z, z, 1e-5f) << what;
}

// The recorder, with the default-material entry counted as well.
class Q_BoneGizmoDrawing : public RUTRecorder {
  protected:
    void SetUp() override
    {
        RUTRecorder::SetUp();
        defaultMaterials = 0;
        Rast_SetDefaultMaterial = []() -> HRESULT {
            ++defaultMaterials;
            return 0;
        };
    }
    static inline int defaultMaterials = 0;
};

// Bones whose origins lie at the points, each under the one before; word 0 on
// the bones listed as chain ends.
models::SkeletonFile Chain(const std::vector<models::Vec3>& points, const std::vector<uint32_t>& ends)
{
    models::SkeletonFile s;
    for (size_t b = 0; b < points.size(); ++b) {
        models::Vec3 local = points[b];
        if (b > 0) {
            local.x -= points[b - 1].x;
            local.y -= points[b - 1].y;
            local.z -= points[b - 1].z;
        }
        s.vectorsA.push_back(local);
        s.vectorsB.push_back({});
        s.rotations.push_back({});
        uint32_t word = 1;
        for (uint32_t end : ends)
            if (end == b)
                word = 0;
        s.bones.push_back({"b" + std::to_string(b), 0, int32_t(b) - 1, word, 0});
    }
    // One clip without keys, so that loading poses the bones at rest.
    models::SkeletonClip rest;
    rest.tracks.resize(points.size());
    s.clips.push_back(rest);
    return s;
}

} // namespace

TEST(Q_BoneGizmo, BuildsTwelveSegmentsWithTheTipAtLeastHalfTheSizeAway)
{
    Q_BoneGizmo gizmo;
    gizmo.size = 0.125f;
    gizmo.colour = Q_Color::Yellow;
    gizmo.Build(0.05f);
    // A bone shorter than half the size gets its tip at half the size.
    EXPECT_EQ(gizmo.vertices[1].z, 0.0625f);
    EXPECT_EQ(gizmo.vertices[0].x, 0.0625f);
    EXPECT_EQ(gizmo.vertices[2].x, -0.0625f);
    EXPECT_EQ(gizmo.vertices[4].y, 0.0625f);
    EXPECT_EQ(gizmo.vertices[6].y, -0.0625f);
    // The back point.
    EXPECT_EQ(gizmo.vertices[17].z, -0.0625f);
    EXPECT_EQ(gizmo.vertices[23].z, -0.0625f);
    for (const Q_ColorVertex& v : gizmo.vertices)
        EXPECT_EQ(v.color, kYellow);

    gizmo.Build(3.0f);
    for (int tip : {1, 3, 5, 7})
        EXPECT_EQ(gizmo.vertices[tip].z, 3.0f);
    // The diamond lies in the bone's base plane.
    for (int i = 8; i < 16; ++i)
        EXPECT_EQ(gizmo.vertices[i].z, 0.0f);
}

TEST(Q_BoneGizmo, TheFrameTurnsZTowardsTheChildUnlessItAlreadyPointsThere)
{
    // Already along z: the parent's own matrix.
    Q_Matrix4 same = Q_BoneFrame(Translation(1, 2, 3), Translation(1, 2, 8));
    EXPECT_EQ(same.m[12], 1.0f);
    EXPECT_EQ(same.m[10], 1.0f);
    // Along x: rows y0 x d, d x that, d; the parent's origin.
    Q_Matrix4 frame = Q_BoneFrame(Translation(1, 2, 3), Translation(6, 2, 3));
    ExpectNear(Row(frame, 0), 0, 0, -1, "x");
    ExpectNear(Row(frame, 1), 0, 1, 0, "y");
    ExpectNear(Row(frame, 2), 1, 0, 0, "z");
    ExpectNear(Row(frame, 3), 1, 2, 3, "origin");
    EXPECT_EQ(frame.m[15], 1.0f);
}

TEST_F(Q_BoneGizmoDrawing, AWireIsDrawnInTheBoneFrameUnderTheWorldMatrixWhichIsThenRestored)
{
    const Q_Matrix4 world = Translation(10, 0, 0);
    Rasterizer_SetWorld(world);
    calls.clear();
    Q_DrawBoneWire(Translation(0, 0, 0), Translation(0, 4, 0), 1.0f, Q_Color::Yellow);
    EXPECT_EQ(Names(), (std::vector<std::string>{"SetWorldTransform", "SetLighting", "DrawLineList",
                                                 "SetLighting", "SetWorldTransform"}));
    EXPECT_EQ(defaultMaterials, 1);
    std::vector<RUTCall> worlds = Calls("SetWorldTransform");
    ExpectNear(Row(worlds[0].world, 3), 10, 0, 0, "frame origin");
    ExpectNear(Row(worlds[0].world, 2), 0, 1, 0, "frame z towards the child");
    EXPECT_EQ(worlds[1].world.m[12], 10.0f);
    EXPECT_EQ(Rasterizer_WorldMatrix.m[12], 10.0f);

    std::vector<RUTCall> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].value, 12);
    EXPECT_EQ(draws[0].fvf, 0x42u);
    EXPECT_EQ(draws[0].lightingAtDraw, 0);
    EXPECT_EQ(draws[0].As<Q_ColorVertex>()[1].z, 4.0f);
    EXPECT_EQ(lighting, 1);
}

TEST_F(Q_BoneGizmoDrawing, AMarkerIsDrawnAtTheBoneItselfWithAZeroLength)
{
    Q_DrawBoneMarkerWire(Translation(0, 0, 5), 2.0f, Q_Color::Yellow);
    std::vector<RUTCall> worlds = Calls("SetWorldTransform");
    ASSERT_EQ(worlds.size(), 2u);
    EXPECT_EQ(worlds[0].world.m[14], 5.0f);
    EXPECT_EQ(worlds[1].world.m[14], 0.0f);
    EXPECT_EQ(Draws().at(0).As<Q_ColorVertex>()[1].z, 1.0f);
}

TEST_F(Q_BoneGizmoDrawing, DrawBonesDrawsAWirePerParentedBoneAndAMarkerPerChainEnd)
{
    TempDir dir;
    Q_SkeletonManager manager;
    manager.Init();
    struct Case {
        const char* what;
        std::vector<models::Vec3> points;
        std::vector<uint32_t> ends;
        size_t draws;
    } cases[] = {
        {"one bone ending its chain: only a marker", {{0, 0, 0}}, {0}, 1},
        {"one bone that does not end a chain: nothing", {{0, 0, 0}}, {}, 0},
        {"three bones: two wires and the end's marker", {{0, 0, 0}, {0, 0, 1}, {0, 0, 3}}, {2}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        Q_SkeletonAnimator animator;
        const std::string name = std::string("chain") + std::to_string(&c - cases) + ".skl";
        ASSERT_TRUE(animator.Load(Q_SkeletonRef{
            WriteFixture(dir, name, models::WriteSkeleton(Chain(c.points, c.ends))), &manager}));
        animator.DrawBones(0.5f);
        std::vector<RUTCall> draws = Draws();
        ASSERT_EQ(draws.size(), c.draws);
        for (const RUTCall& draw : draws)
            EXPECT_EQ(draw.As<Q_ColorVertex>()[0].color, kYellow);
    }
    // The last case: wires of length 1 and 2, then the marker's tip at half the size.
    std::vector<RUTCall> draws = Draws();
    EXPECT_EQ(draws[0].As<Q_ColorVertex>()[1].z, 1.0f);
    EXPECT_EQ(draws[1].As<Q_ColorVertex>()[1].z, 2.0f);
    EXPECT_EQ(draws[2].As<Q_ColorVertex>()[1].z, 0.25f);
}

class Q_BoneGizmoScene : public RUTScene {};

TEST_F(Q_BoneGizmoScene, ABoneShowsAsYellowLinesFromItsBaseToItsChild)
{
    REQUIRE_FRAME();
    // From the origin 5 along x, 4 wide: the tip lands on pixel (48, 32), the
    // diamond's corners at y = +-2 on (32, 25.6) and (32, 38.4), the back
    // point 2 behind on (25.6, 32).
    Q_DrawBoneWire(Translation(0, 0, 0), Translation(5, 0, 0), 4.0f, Q_Color::Yellow);
    EndFrame();
    const uint32_t yellow = 0xFFFF00u;
    EXPECT_TRUE(ShownNear(47, 32, yellow));
    EXPECT_TRUE(ShownNear(40, 29, yellow)); // halfway from (0, 2) to the tip
    EXPECT_TRUE(ShownNear(40, 35, yellow)); // halfway from (0, -2) to the tip
    EXPECT_TRUE(ShownNear(27, 32, yellow)); // towards the back point
    EXPECT_EQ(At(16, 32), 0u);              // beyond the back point
    EXPECT_EQ(At(56, 32), 0u);              // beyond the tip
    EXPECT_EQ(At(40, 16), 0u);              // beside the bone
}
