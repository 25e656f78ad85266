/*
 * Checks the plate's four corners with their normals, texture coordinates and colour, and then the
 * indexed draw built from them. The corner order and the index list belong together: changing one
 * without the other would break the winding or the shape.
 */
#include "RUTRecorder.h"

#include "Q_RUTPlate.h"

namespace {

class Q_RUTPlateDrawing : public RUTRecorder {};

} // namespace

TEST(Q_RUTPlate, SetPlacesTheCornersCounterClockwiseFacingUp)
{
    Q_RUTPlate plate;
    EXPECT_EQ(plate.halfSizeX, 0.75f);
    EXPECT_EQ(plate.halfSizeY, 0.75f);
    EXPECT_EQ(plate.colour.packed, 0xFF00FF00u);
    EXPECT_EQ(plate.vertices[2].x, 0.75f);
    EXPECT_EQ(plate.vertices[2].z, 0.0f);
    EXPECT_EQ(plate.material, nullptr);

    // The sizes are full extents, so 2 and 4 put the corners at 1 and 2 from the centre; the last
    // argument is the height.
    plate.Set(2.0f, 4.0f, Q_Color(0xFF112233u), 0.5f);
    const float corners[4][2] = {{-1, -2}, {1, -2}, {1, 2}, {-1, 2}};
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Q_RutMeshVertex& v = plate.vertices[i];
        EXPECT_EQ(v.x, corners[i][0]);
        EXPECT_EQ(v.y, corners[i][1]);
        EXPECT_EQ(v.z, 0.5f);
        EXPECT_EQ(v.nx, 0.0f);
        EXPECT_EQ(v.ny, 0.0f);
        EXPECT_EQ(v.nz, 1.0f);
        EXPECT_EQ(v.u, uv[i][0]);
        EXPECT_EQ(v.v, uv[i][1]);
        EXPECT_EQ(v.color, 0xFF112233u);
    }

    plate.SetColor(Q_Color(0xFFABCDEFu));
    for (const Q_RutMeshVertex& v : plate.vertices)
        EXPECT_EQ(v.color, 0xFFABCDEFu);
}

TEST_F(Q_RUTPlateDrawing, DrawIsTwoIndexedTrianglesWithTheOwnMaterialOrNone)
{
    Q_RUTPlate plate;
    plate.Draw();
    EXPECT_EQ(Names(), (std::vector<std::string>{"ClearMaterial", "DrawIndexedTriangleList"}));
    RUTCall draw = Draws()[0];
    EXPECT_EQ(draw.fvf, 0x152u);
    EXPECT_EQ(draw.vertexCount, 4u);
    // Both triangles share the diagonal between corners 0 and 2 and run counter-clockwise seen
    // from +z, as the normals require.
    EXPECT_EQ(draw.indices, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));

    calls.clear();
    plate.material = reinterpret_cast<Q_Material*>(&plate);
    plate.Draw();
    EXPECT_EQ(Names(), (std::vector<std::string>{"SetMaterial", "DrawIndexedTriangleList"}));
}
