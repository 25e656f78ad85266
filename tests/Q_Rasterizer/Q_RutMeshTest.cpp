/*
 * Checks how Q_RutMesh gathers triangles as loose vertices, three to a triangle, and how Draw
 * hands them on as one triangle list. The first tests read the vertex array directly; the drawing
 * tests look at the calls kept by RUTRecorder.
 */
#include "RUTRecorder.h"

#include "Q_Color.h"
#include "Q_RutMesh.h"

#include <cmath>

namespace {

class Q_RutMeshDrawing : public RUTRecorder {};

} // namespace

TEST(Q_RutMesh, AddTriangleAppendsThreeCornersWithTheFaceNormalAndTexturePairs)
{
    Q_RutMesh mesh;
    // Edges of different lengths: the normal comes from the normalised edges.
    mesh.AddTriangle(Q_Vec3(1, 1, 2), Q_Vec3(5, 1, 2), Q_Vec3(1, 2, 2), Q_Color(0xFFFF0000u),
                     Q_Color(0xFF00FF00u), Q_Color(0xFF0000FFu));
    ASSERT_EQ(mesh.vertices.GetCount(), 3u);
    const Q_RutMeshVertex* v = mesh.vertices.items;
    const float corners[3][3] = {{1, 1, 2}, {5, 1, 2}, {1, 2, 2}};
    // The texture pairs are fixed by corner order and do not depend on the positions.
    const float uv[3][2] = {{0, 1}, {1, 1}, {0, 0}};
    const uint32_t colours[3] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].x, corners[i][0]);
        EXPECT_EQ(v[i].y, corners[i][1]);
        EXPECT_EQ(v[i].z, corners[i][2]);
        EXPECT_EQ(v[i].nx, 0.0f);
        EXPECT_EQ(v[i].ny, 0.0f);
        EXPECT_FLOAT_EQ(v[i].nz, 1.0f);
        EXPECT_EQ(v[i].u, uv[i][0]);
        EXPECT_EQ(v[i].v, uv[i][1]);
        EXPECT_EQ(v[i].color, colours[i]);
    }

    // The corners run the other way round here: (0, 1, 0) x (1, 0, 0) gives (0, 0, -1), so the
    // order of the corners decides which way the face looks. The form with one colour gives it to
    // the whole triangle, read here from its last corner.
    mesh.AddTriangle(Q_Vec3(0, 0, 0), Q_Vec3(0, 1, 0), Q_Vec3(1, 0, 0), Q_Color(0x80FFFFFFu));
    ASSERT_EQ(mesh.vertices.GetCount(), 6u);
    EXPECT_FLOAT_EQ(mesh.vertices[3].nz, -1.0f);
    EXPECT_EQ(mesh.vertices[5].color, 0x80FFFFFFu);
}

TEST(Q_RutMesh, ResetEmptiesTheMeshWithTheNewSizes)
{
    Q_RutMesh mesh;
    mesh.AddTriangle(Q_Vec3(0, 0, 0), Q_Vec3(1, 0, 0), Q_Vec3(0, 1, 0), Q_Color::White);
    mesh.Reset(0, 256);
    EXPECT_EQ(mesh.vertices.GetCount(), 0u);
    // An initial size of 0 is raised to 1.
    EXPECT_EQ(mesh.vertices.initialSize, 1u);
    EXPECT_EQ(mesh.vertices.growBy, 256u);
    // 300 vertices are more than one growth step of 256, so the array has to grow repeatedly.
    for (int i = 0; i < 100; ++i)
        mesh.AddTriangle(Q_Vec3(0, 0, 0), Q_Vec3(1, 0, 0), Q_Vec3(0, 1, 0), Q_Color::White);
    EXPECT_EQ(mesh.vertices.GetCount(), 300u);
}

TEST_F(Q_RutMeshDrawing, DrawsEveryTriangleInOneListWithTheLightingAsItIs)
{
    Q_RutMesh mesh;
    for (int i = 0; i < 4; ++i)
        mesh.AddTriangle(Q_Vec3(float(i), 0, 0), Q_Vec3(float(i) + 1, 0, 0), Q_Vec3(float(i), 1, 0),
                         Q_Color::White);
    mesh.Draw();
    // Being the sole recorded call, it also shows that Draw changes no lighting state around it.
    EXPECT_EQ(Names(), (std::vector<std::string>{"DrawTriangleList"}));
    EXPECT_EQ(Draws()[0].value, 4);
    EXPECT_EQ(Draws()[0].fvf, 0x152u);
    // Vertex 9 is the first corner of the fourth triangle, 3 * 3, whose x is 3.
    EXPECT_EQ(Draws()[0].As<Q_RutMeshVertex>()[9].x, 3.0f);
}

TEST_F(Q_RutMeshDrawing, FewerThanThreeVerticesDrawNothing)
{
    Q_RutMesh mesh;
    mesh.Draw();
    EXPECT_TRUE(calls.empty());
    // Two vertices left over from a partly written triangle are not drawn either.
    Q_RutMeshVertex vertex;
    mesh.vertices.Add(vertex);
    mesh.vertices.Add(vertex);
    // The triangle count is the vertex count divided by three; 2 / 3 leaves 0, so no call goes
    // out.
    mesh.Draw();
    EXPECT_TRUE(calls.empty());
}
