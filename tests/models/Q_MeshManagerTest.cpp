/*
 * Loads small meshes through Q_MeshManager and checks its cache, its use counts and its two shared
 * work buffers. Get hands out one shared object for a file name, and loading a mesh enlarges a
 * buffer when the mesh has more vertices or positions than it holds. Init has to come first, since
 * it sets up the work buffers, and Shutdown empties the cache and drops the buffers again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "MeshWriter.h"
#include "ModelTestSupport.h"
#include "Q_File.h"
#include "Q_MeshManager.h"
#include "TestFiles.h"
#include "ZpkWriter.h"

namespace {

// A mesh of only positions: the given number of vertices over the given
// number of positions, vertex v on position v mod positions.
models::MeshFile PointMesh(uint32_t vertices, uint32_t positions)
{
    // At least 3 vertices are needed for the triangle's corners 0, 1 and 2, and at least 1
    // position for the modulo below.
    models::MeshFile mesh;
    mesh.vertexCount = vertices;
    for (uint32_t p = 0; p < positions; ++p)
        mesh.positions.push_back({float(p), 0, 0});
    for (uint32_t v = 0; v < vertices; ++v)
        mesh.indices[0].push_back(v % positions);
    mesh.triangles = {0, 1, 2};
    models::MeshAnimation idle;
    idle.name = "idle";
    idle.keyTimes = {0.0f};
    // One key without data: an animation with no key at all would be refused by the loader.
    idle.keys.resize(1);
    mesh.animations.push_back(idle);
    models::MakeGroups(mesh);
    return mesh;
}

} // namespace

TEST(Q_MeshManager, SharesMeshesByFileNameAndGivesThemBack)
{
    TempDir dir;
    const Q_String path = WriteFixture(dir, "quad.msh", models::WriteMesh(models::QuadMesh()));
    Q_MeshManager manager;
    manager.Init();
    EXPECT_EQ(manager.GetScratchCapacity(), Q_MeshManager::kScratchSize);
    Q_MeshData* mesh = manager.Get(path);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    // The cache is asked before the disk: neither path holds the file.
    EXPECT_EQ(manager.Get(Q_String("Quad.MSH")), mesh);
    EXPECT_EQ(manager.Get(Q_String("C:\\other\\QUAD.msh")), mesh);
    // Three calls of Get returned the mesh, so it has three uses; Release gives back one of them
    // and leaves two.
    EXPECT_EQ(manager.GetUseCount(mesh), 3);
    manager.Release(mesh);
    EXPECT_EQ(manager.GetUseCount(mesh), 2);
}

TEST(Q_MeshManager, GrowsEachWorkBufferUpwardInStepsOf256)
{
    TempDir dir;
    Q_MeshManager manager;
    EXPECT_EQ(manager.GetVertexWorkCapacity(), 0u);
    manager.Init();
    EXPECT_EQ(manager.GetVertexWorkCapacity(), 256u);
    EXPECT_EQ(manager.GetPositionWorkCapacity(), 256u);
    ASSERT_NE(manager.GetVertexWork(), nullptr);
    ASSERT_NE(manager.GetPositionWork(), nullptr);

    // 257 vertices over 100 positions: only the vertex buffer grows, to 512.
    ASSERT_NE(manager.Get(WriteFixture(dir, "a.msh", models::WriteMesh(PointMesh(257, 100)))), nullptr);
    EXPECT_EQ(manager.GetVertexWorkCapacity(), 512u);
    EXPECT_EQ(manager.GetPositionWorkCapacity(), 256u);
    // 300 vertices over 513 positions: the position array grows to 768, the
    // vertex buffer stays.
    ASSERT_NE(manager.Get(WriteFixture(dir, "b.msh", models::WriteMesh(PointMesh(300, 513)))), nullptr);
    EXPECT_EQ(manager.GetVertexWorkCapacity(), 512u);
    EXPECT_EQ(manager.GetPositionWorkCapacity(), 768u);
    // Looks at x in all 768 elements, so the grown array has to be zeroed beyond the 513 positions
    // that caused the growth.
    for (uint32_t p = 0; p < 768; ++p)
        ASSERT_EQ(manager.GetPositionWork()[p].x, 0.0f);
    // Exactly a step needs no growth.
    ASSERT_NE(manager.Get(WriteFixture(dir, "c.msh", models::WriteMesh(PointMesh(512, 3)))), nullptr);
    EXPECT_EQ(manager.GetVertexWorkCapacity(), 512u);

    manager.Shutdown();
    EXPECT_EQ(manager.GetVertexWorkCapacity(), 0u);
    EXPECT_EQ(manager.GetPositionWorkCapacity(), 0u);
    EXPECT_EQ(manager.GetVertexWork(), nullptr);
    EXPECT_EQ(manager.GetPositionWork(), nullptr);
    EXPECT_EQ(manager.GetEntryCount(), 0u);
}

TEST(Q_MeshManager, ReadsThroughTheMountedArchiveItIsGiven)
{
    TempDir dir;
    zpk::ZpkWriter writer;
    ASSERT_TRUE(writer.Add("Models\\big.msh", models::WriteMesh(PointMesh(600, 10))));
    ASSERT_TRUE(writer.Write(dir / "Models.zpk"));
    Q_MountHandle mount = Q_File::MountArchive(Q_String(EnginePathText(dir / "Models.zpk").c_str()), 1, 0);
    ASSERT_NE(mount, nullptr);
    Q_MeshManager manager;
    manager.Init();
    Q_MeshData* mesh = manager.GetFrom(Q_String("Models\\big.msh"), mount);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->GetVertexCount(), 600u);
    // 600 vertices round up to the next multiple of 256, which is 3 * 256 = 768.
    EXPECT_EQ(manager.GetVertexWorkCapacity(), 768u);
    EXPECT_EQ(manager.GetFrom(Q_String("Models\\quad.msh"), mount), nullptr);
    // The manager lets go of its meshes before the archive they came from is unmounted.
    manager.Shutdown();
    Q_File::UnmountArchive(mount);
}
