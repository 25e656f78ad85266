/*
 * Checks the sphere made by repeatedly splitting an icosahedron, and its wire form made of
 * latitude and meridian circles. Subdivide supplies unit positions and indices, Build turns them
 * into coloured vertices at a radius, and the draw functions submit the result. Since worked-out
 * levels are kept and copied, several tests change one sphere or array and check that later ones
 * are unaffected. The wire tests also follow the world matrix, which is turned for each meridian
 * and must be put back at the end.
 */
#include "RUTRecorder.h"
#include "RUTScene.h"

#include "Q_Math.h"
#include "Q_RUTSphere.h"

#include <cmath>
#include <set>
#include <utility>

namespace {

class Q_RUTSphereDrawing : public RUTRecorder {};

float Length(float x, float y, float z)
{
    return std::sqrt(x * x + y * y + z * z);
}

// Every index in range, every position used, and every edge shared by exactly
// two triangles: a closed surface without duplicated positions.
void ExpectClosedMesh(const Q_Array<Q_Vec3>& positions, const Q_Array<uint16_t>& indices)
{
    ASSERT_EQ(indices.GetCount() % 3, 0u);
    std::set<uint16_t> used;
    // A multiset keeps repeats, so the number of triangles on each edge can be counted afterwards.
    std::multiset<std::pair<uint16_t, uint16_t>> edges;
    for (uint32_t t = 0; t < indices.GetCount(); t += 3) {
        for (int k = 0; k < 3; ++k) {
            uint16_t a = indices[t + k];
            // The remainder wraps the last corner back to the first, giving the edges 0-1, 1-2 and
            // 2-0 of each triangle.
            uint16_t b = indices[t + (k + 1) % 3];
            ASSERT_LT(a, positions.GetCount());
            used.insert(a);
            // Neighbouring triangles may run along an edge in opposite directions. Sorting the
            // pair makes (5, 2) and (2, 5) the same entry.
            edges.insert(std::minmax(a, b));
        }
    }
    // With every index already known to be in range, equal counts mean that no position is left
    // unused.
    EXPECT_EQ(used.size(), positions.GetCount());
    for (const auto& edge : edges)
        EXPECT_EQ(edges.count(edge), 2u);
}

} // namespace

TEST(Q_RUTSphere, StartsAsTheLevelOneSphereOfRadiusTwoInRed)
{
    Q_RUTSphere sphere;
    EXPECT_EQ(sphere.radius, 2.0f);
    EXPECT_EQ(sphere.level, 1);
    EXPECT_EQ(sphere.meridianCircles, 4);
    EXPECT_EQ(sphere.latitudeCircles, 5);
    EXPECT_EQ(sphere.colour.packed, 0xFFFF0000u);
    EXPECT_EQ(sphere.material, nullptr);
    // An icosahedron has 12 corners and 30 edges. Splitting adds one midpoint per edge, 12 + 30 =
    // 42, and turns 20 triangles into 80, which need 240 indices.
    EXPECT_EQ(sphere.unitPositions.GetCount(), 42u);
    EXPECT_EQ(sphere.vertices.GetCount(), 42u);
    EXPECT_EQ(sphere.indices.GetCount(), 240u);
    for (uint32_t i = 0; i < sphere.vertices.GetCount(); ++i) {
        const Q_LitColorVertex& v = sphere.vertices[i];
        EXPECT_NEAR(Length(v.x, v.y, v.z), 2.0f, 1e-5f);
        EXPECT_NEAR(Length(v.nx, v.ny, v.nz), 1.0f, 1e-6f);
        // This comparison can be exact because the position is the normal times the radius, a
        // single multiplication.
        EXPECT_EQ(v.x, v.nx * 2.0f);
        EXPECT_EQ(v.color, 0xFFFF0000u);
    }
    ExpectClosedMesh(sphere.unitPositions, sphere.indices);
}

TEST(Q_RUTSphere, EachNewSphereIsItsOwnWhateverTheSpheresBeforeItWent)
{
    // A sphere built by hand as a new one is, against new spheres made after
    // others were changed in every way: each is that sphere, array by array.
    Q_RUTSphere built;
    built.Build(2.0f, Q_Color(1.0f, 0.0f, 0.0f, 1.0f), 1);
    // The reference sphere is captured once and compared by exact values. A failed ASSERT here
    // leaves only the lambda, before the loops could index past a shorter array.
    const auto expectBuilt = [&](const Q_RUTSphere& sphere) {
        EXPECT_EQ(sphere.radius, built.radius);
        EXPECT_EQ(sphere.level, built.level);
        EXPECT_EQ(sphere.colour.packed, built.colour.packed);
        EXPECT_EQ(sphere.material, nullptr);
        ASSERT_EQ(sphere.unitPositions.GetCount(), built.unitPositions.GetCount());
        for (uint32_t i = 0; i < built.unitPositions.GetCount(); ++i) {
            EXPECT_EQ(sphere.unitPositions[i].x, built.unitPositions[i].x);
            EXPECT_EQ(sphere.unitPositions[i].y, built.unitPositions[i].y);
            EXPECT_EQ(sphere.unitPositions[i].z, built.unitPositions[i].z);
        }
        ASSERT_EQ(sphere.indices.GetCount(), built.indices.GetCount());
        for (uint32_t i = 0; i < built.indices.GetCount(); ++i)
            EXPECT_EQ(sphere.indices[i], built.indices[i]);
        ASSERT_EQ(sphere.vertices.GetCount(), built.vertices.GetCount());
        for (uint32_t i = 0; i < built.vertices.GetCount(); ++i) {
            EXPECT_EQ(sphere.vertices[i].x, built.vertices[i].x);
            EXPECT_EQ(sphere.vertices[i].nz, built.vertices[i].nz);
            EXPECT_EQ(sphere.vertices[i].color, built.vertices[i].color);
        }
        // A sphere that has not been drawn as wire holds no wire points.
        EXPECT_EQ(sphere.wirePoints.GetCount(), 0u);
    };
    // The first round sees spheres before any of the changes below; the later rounds show whether
    // those changes leaked into new ones.
    for (int round = 0; round < 3; ++round) {
        Q_RUTSphere sphere;
        expectBuilt(sphere);
        // What a light or a marker does to its spheres.
        sphere.SetRadius(7.5f);
        sphere.SetColor(Q_Color(0.0f, 1.0f, 0.0f, 1.0f));
        // Growing this array would change the position count of the next new sphere if the two
        // shared storage.
        sphere.unitPositions.Add(Q_Vec3(9.0f, 9.0f, 9.0f));
        Q_RUTSphere finer;
        // Levels 2, 3 and 4 are built in turn, so working out other levels must not disturb the
        // level 1 that new spheres start from.
        finer.Build(3.0f, Q_Color(0.0f, 0.0f, 1.0f, 1.0f), 2 + round);
    }
}

TEST(Q_RUTSphere, SubdivisionKeepsTheIcosahedronFirstAndSplitsEachTriangleInFour)
{
    struct Case {
        int32_t level;
        uint32_t positions;
        uint32_t triangles;
    };
    // Each level adds one position per edge: level 1 has 80 * 3 / 2 = 120 edges, so level 2 has 42
    // + 120 = 162. A negative level gives the plain icosahedron.
    for (Case c : {Case{0, 12, 20}, Case{1, 42, 80}, Case{2, 162, 320}, Case{-3, 12, 20}}) {
        SCOPED_TRACE(c.level);
        Q_Array<Q_Vec3> positions(4, 4);
        Q_Array<uint16_t> indices(4, 4);
        Q_RUTSphere::Subdivide(c.level, positions, indices);
        EXPECT_EQ(positions.GetCount(), c.positions);
        EXPECT_EQ(indices.GetCount(), c.triangles * 3);
        // Midpoints are appended, so the original corners keep indices 0 to 11 at every level.
        EXPECT_EQ(positions[0].z, 1.0f);
        EXPECT_EQ(positions[6].x, -0.8506508f);
        EXPECT_EQ(positions[11].z, -1.0f);
        ExpectClosedMesh(positions, indices);
    }
    // Level 1: the first triangle (0, 1, 2) becomes (0, a, c), (a, 1, b), (c, b, 2), (a, b, c).
    Q_Array<Q_Vec3> positions(4, 4);
    Q_Array<uint16_t> indices(4, 4);
    Q_RUTSphere::Subdivide(1, positions, indices);
    // The midpoints are numbered as they are met: a = 12 lies between 0 and 1, b = 13 between 1
    // and 2, c = 14 between 2 and 0. The order of the four triangles is fixed too, so reordering
    // the split would fail here.
    const uint16_t first[12] = {0, 12, 14, 12, 1, 13, 14, 13, 2, 12, 13, 14};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(indices[i], first[i]) << i;
}

TEST(Q_RUTSphere, ASphereSubdividedAgainIsTheOneWorkedOutFromTheIcosahedronBitForBit)
{
    // Subdivide works each level out once and copies it after.
    for (int32_t level : {1, 0, 2, 1, -1, 3, 1}) {
        SCOPED_TRACE(level);
        Q_Array<Q_Vec3> positions(4, 4), workedPositions(4, 4);
        Q_Array<uint16_t> indices(4, 4), workedIndices(4, 4);
        // The old entries must be gone afterwards: appending to them would make the counts below
        // differ.
        positions.Add(Q_Vec3(9.0f, 9.0f, 9.0f)); // arrays that held something
        indices.Add(7);
        Q_RUTSphere::Subdivide(level, positions, indices);
        Q_RUTSphere::WorkOutSphere(level, workedPositions, workedIndices);
        ASSERT_EQ(positions.GetCount(), workedPositions.GetCount());
        ASSERT_EQ(indices.GetCount(), workedIndices.GetCount());
        for (uint32_t i = 0; i < positions.GetCount(); ++i) {
            EXPECT_EQ(positions[i].x, workedPositions[i].x) << i;
            EXPECT_EQ(positions[i].y, workedPositions[i].y) << i;
            EXPECT_EQ(positions[i].z, workedPositions[i].z) << i;
        }
        for (uint32_t i = 0; i < indices.GetCount(); ++i)
            EXPECT_EQ(indices[i], workedIndices[i]) << i;
    }
}

TEST(Q_RUTSphere, AddUniquePositionFindsExactlyEqualPositionsOnly)
{
    Q_Array<Q_Vec3> positions(4, 4);
    positions.Reset();
    EXPECT_EQ(Q_RUTSphere::AddUniquePosition(positions, Q_Vec3(1, 2, 3)), 0);
    // Floats near 3 are about 2.4e-7 apart, so this z is a different value though very close. It
    // gets the new index 1, because no tolerance is applied when looking for an equal position.
    EXPECT_EQ(Q_RUTSphere::AddUniquePosition(positions, Q_Vec3(1, 2, 3.0000005f)), 1);
    EXPECT_EQ(Q_RUTSphere::AddUniquePosition(positions, Q_Vec3(1, 2, 3)), 0);
    EXPECT_EQ(positions.GetCount(), 2u);
}

TEST(Q_RUTSphere, BuildSetRadiusAndSetColorRewriteTheVertices)
{
    Q_RUTSphere sphere;
    // Rebuilding at level 0 has to shrink the arrays from 42 vertices to 12 and from 240 indices
    // to 60.
    sphere.Build(0.5f, Q_Color(0xFF808080u), 0);
    EXPECT_EQ(sphere.vertices.GetCount(), 12u);
    EXPECT_EQ(sphere.indices.GetCount(), 60u);
    EXPECT_EQ(sphere.vertices[0].z, 0.5f);
    EXPECT_EQ(sphere.vertices[5].color, 0xFF808080u);

    sphere.SetRadius(3.0f);
    EXPECT_EQ(sphere.radius, 3.0f);
    EXPECT_EQ(sphere.vertices[11].z, -3.0f);
    // The expected value is the unit coordinate times the new radius. Scaling starts from the unit
    // positions, so nothing of the earlier radius 0.5 remains.
    EXPECT_EQ(sphere.vertices[1].x, -0.5257311f * 3.0f);

    sphere.SetColor(Q_Color(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(sphere.colour.packed, 0xFF0000FFu);
    for (uint32_t i = 0; i < 12; ++i)
        EXPECT_EQ(sphere.vertices[i].color, 0xFF0000FFu);
}

TEST(Q_RUTSphere, LevelsBeyondSixteenBitIndicesAreBuiltAtTheFinestThatFits)
{
    Q_Array<Q_Vec3> positions(4, 4);
    Q_Array<uint16_t> indices(4, 4);
    // The counts are those of level 6: 10 * 4096 + 2 = 40962 positions and 20 * 4096 triangles.
    // One level more would need 163842 positions, beyond the 65536 a 16-bit index can tell apart.
    Q_RUTSphere::Subdivide(Q_RUTSPHERE_MAX_LEVEL + 3, positions, indices);
    EXPECT_EQ(positions.GetCount(), 40962u);
    EXPECT_EQ(indices.GetCount(), 20u * 4096u * 3u);
    uint16_t highest = 0;
    for (uint32_t i = 0; i < indices.GetCount(); ++i)
        highest = std::max(highest, indices[i]);
    // The highest index being the last position shows that no index wrapped around.
    EXPECT_EQ(highest, 40961);
}

TEST_F(Q_RUTSphereDrawing, SolidSphereIsOneIndexedListWithTheLightingAsItIs)
{
    Q_RUTSphere sphere;
    sphere.Draw();
    EXPECT_EQ(Names(), (std::vector<std::string>{"ClearMaterial", "DrawIndexedTriangleList"}));
    RUTCall draw = Draws()[0];
    EXPECT_EQ(draw.fvf, 0x52u);
    EXPECT_EQ(draw.vertexCount, 42u);
    EXPECT_EQ(draw.indices.size(), 240u);
}

TEST_F(Q_RUTSphereDrawing, DrawSphereBuildsTheLevelForThisCallAndSetsTheGivenMaterial)
{
    // The counts follow the last argument: 0 gives the 12 vertices of the icosahedron, even with 7
    // passed just before it.
    Q_RUTDrawSphere(1.5f, Q_Color(0xFF00FF00u), nullptr, 7, 0);
    RUTCall draw = Draws().at(0);
    EXPECT_EQ(draw.vertexCount, 12u);
    EXPECT_EQ(draw.indices.size(), 60u);
    EXPECT_EQ(draw.As<Q_LitColorVertex>()[0].z, 1.5f);
    EXPECT_EQ(draw.As<Q_LitColorVertex>()[0].color, 0xFF00FF00u);
    EXPECT_TRUE(Calls("SetLighting").empty());
    // No material manager: the current material is used and nothing cleared.
    EXPECT_TRUE(Calls("ClearMaterial").empty());

    calls.clear();
    Q_Material* material = reinterpret_cast<Q_Material*>(this);
    // The last argument is left to its default here, and the 162 vertices are the level 2 count.
    Q_RUTDrawSphere(1.0f, Q_Color::White, material, 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"SetMaterial", "DrawIndexedTriangleList", "ClearMaterial"}));
    EXPECT_EQ(Calls("SetMaterial")[0].material, material);
    EXPECT_EQ(Draws()[0].vertexCount, 162u);
}

TEST_F(Q_RUTSphereDrawing, WireSphereDrawsLatitudesThenTurnedMeridiansAndPutsTheWorldBack)
{
    Q_Matrix4 saved;
    saved.SetTranslationXYZ(10.0f, 20.0f, 30.0f);
    Rasterizer_SetWorld(saved);
    // Forgetting the setup calls keeps the transforms counted below to those of DrawWire itself.
    calls.clear();

    Q_RUTSphere sphere;
    sphere.SetColor(Q_Color(0xFF00FFFFu));
    sphere.DrawWire();

    std::vector<RUTCall> strips = Calls("DrawLineStrip");
    // Five latitudes and then four meridians, one strip for each circle.
    ASSERT_EQ(strips.size(), 9u);
    // Five circles divide the 180 degrees from pole to pole into six parts of 30, leaving out the
    // poles themselves.
    const float latitudes[5] = {30, 60, 90, 120, 150};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        std::vector<Q_ColorVertex> v = strips[i].As<Q_ColorVertex>();
        // A circle is 18 segments of 20 degrees; the nineteenth point returns to the start and
        // closes the strip.
        ASSERT_EQ(v.size(), 19u);
        const float polar = latitudes[i] * Q_DEG_TO_RAD;
        for (const Q_ColorVertex& point : v) {
            // At polar angle p a ring lies at height r * cos(p) with radius r * sin(p). For 60
            // degrees and r = 2 that is height 1 and radius about 1.73.
            EXPECT_NEAR(point.z, 2.0f * std::cos(polar), 1e-5f);
            EXPECT_NEAR(Length(point.x, point.y, 0.0f), 2.0f * std::sin(polar), 1e-5f);
            EXPECT_EQ(point.color, 0xFF00FFFFu);
        }
        EXPECT_NEAR(v[18].x, v[0].x, 1e-5f);
        EXPECT_NEAR(v[18].y, v[0].y, 1e-5f);
        EXPECT_EQ(strips[i].lightingAtDraw, 0);
    }
    // The meridian circle lies in the x-z plane and is drawn turned by 0, 45, 90, 135 degrees.
    std::vector<Q_ColorVertex> circle = strips[5].As<Q_ColorVertex>();
    ASSERT_EQ(circle.size(), 19u);
    EXPECT_EQ(circle[0].x, 2.0f);
    EXPECT_EQ(circle[0].y, 0.0f);
    EXPECT_NEAR(circle[4].z, 2.0f * std::sin(80.0f * Q_DEG_TO_RAD), 1e-5f);
    std::vector<RUTCall> worlds = Calls("SetWorldTransform");
    // Four turned matrices, one for each meridian, and a fifth call that puts the saved matrix
    // back.
    ASSERT_EQ(worlds.size(), 5u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        Q_Matrix4 expected;
        // Every turn is combined with the saved matrix and not with the turn before, so the sphere
        // stays at 10, 20, 30 and the angles do not add up.
        expected.SetRotationZDeg(45.0f * float(i));
        expected.Multiply(saved);
        for (int k = 0; k < 16; ++k)
            EXPECT_FLOAT_EQ(worlds[i].world.m[k], expected.m[k]);
    }
    for (int k = 0; k < 16; ++k) {
        // The restored matrix must match exactly, both in the last call and in the global copy, so
        // it has to be a saved value and not a turn undone by calculation.
        EXPECT_EQ(worlds[4].world.m[k], saved.m[k]);
        EXPECT_EQ(Rasterizer_WorldMatrix.m[k], saved.m[k]);
    }
    EXPECT_EQ(lighting, 1);
    EXPECT_EQ(calls.front().name, "SetLighting");
}

TEST_F(Q_RUTSphereDrawing, WireSphereFunctionTakesItsCountsAndEndsForAnyCount)
{
    // The third argument counts meridians and the fourth latitudes: 180 / 2 puts the meridians 90
    // degrees apart, and 180 / (1 + 1) puts the single latitude on the equator.
    Q_RUTDrawWireSphere(0.5f, 0xFF0000FFu, 2, 1);
    std::vector<RUTCall> strips = Calls("DrawLineStrip");
    // One latitude at 90 degrees, meridians at 0 and 90.
    ASSERT_EQ(strips.size(), 3u);
    EXPECT_NEAR(strips[0].As<Q_ColorVertex>()[0].z, 0.0f, 1e-6f);
    EXPECT_EQ(strips[0].As<Q_ColorVertex>()[0].color, 0xFF0000FFu);
    // Element 1 holds the sine of the turn about z, which is 1 for the second meridian at 90
    // degrees.
    EXPECT_NEAR(Calls("SetWorldTransform")[1].world.m[1], 1.0f, 1e-6f);

    // Counts that would never finish a sweep draw what they can and return.
    for (auto counts : {std::pair{-1, -3}, std::pair{0, -1}, std::pair{-4, 2}}) {
        calls.clear();
        Q_RUTDrawWireSphere(1.0f, 0xFFFFFFFFu, counts.first, counts.second);
        EXPECT_LE(Calls("DrawLineStrip").size(), 3u);
        EXPECT_EQ(lighting, 1);
    }
}

namespace {

class Q_RUTSphereOnScreen : public RUTScene {};

} // namespace

TEST_F(Q_RUTSphereOnScreen, WireSphereShowsItsEquatorAndMeridiansThroughThePole)
{
    REQUIRE_FRAME();
    // From above the equator (z = 0, 10 units away) is a ring of 16 pixels and
    // the meridians are lines through the pole at the centre.
    Q_RUTDrawWireSphere(5.0f, 0xFFFFFFFFu, 4, 5);
    EndFrame();
    // Five units at a distance of 10 appear half as large as the distance-32 scale, 16 pixels, so
    // the ring crosses 48 and 16.
    EXPECT_TRUE(ShownNear(48, 32, 0xFFFFFFu));
    EXPECT_TRUE(ShownNear(32, 16, 0xFFFFFFu));
    EXPECT_TRUE(ShownNear(16, 32, 0xFFFFFFu));
    EXPECT_TRUE(ShownNear(32, 32, 0xFFFFFFu, 0));
    // The sphere's outline reaches about 18.5 pixels from the centre, so these points, some 37 and
    // 27 pixels away, must stay empty.
    EXPECT_EQ(At(58, 58), 0u);
    EXPECT_EQ(At(5, 32), 0u);
    // The world matrix is back where it was.
    EXPECT_FLOAT_EQ(Rasterizer_WorldMatrix.m[0], 1.0f);
    EXPECT_FLOAT_EQ(Rasterizer_WorldMatrix.m[1], 0.0f);
}
