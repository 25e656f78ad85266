/*
 * Writes small mesh files into temporary folders or an archive, loads them through Q_MeshData and
 * compares the getters with the values that went in. The tests start from models::QuadMesh or from
 * WavingQuad, which adds a keyed animation, and turn the struct into bytes with WriteMesh. Damage
 * is done either to the struct before writing, to break one rule at a time, or to the finished
 * bytes by a mutation plan. A failed load has to leave the object empty, also when it held a good
 * mesh before.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "AllocationWatch.h"
#include "D3D7.h"
#include "LoadMutants.h"
#include "MatWriter.h"
#include "MeshWriter.h"
#include "ModelTestSupport.h"
#include "Mutations.h"
#include "Q_MaterialMgr.h"
#include "Q_MeshData.h"
#include "Q_Rasterizer.h"
#include "ZpkWriter.h"
#include "HeadlessRasterizer.h"

using models::MeshFile;

namespace {

// The quad with a second animation "wave" of three keys that keys positions
// (first two of four, morphed) and colours (one of two, stepped), and asks for
// its own key-0 positions.
MeshFile WavingQuad()
{
    MeshFile mesh = models::QuadMesh();
    // Streams are numbered 0 positions, 1 normals, 2 colours and 3 texcoords. The keyed counts
    // belong to the whole mesh; whether an animation uses them is decided by its own flags below.
    mesh.keyedCounts[0] = 2;
    mesh.keyedCounts[2] = 1;
    models::MeshAnimation wave;
    wave.name = "wave";
    // Colours are keyed without a morph bit and without an own key 0, so the two keyed streams
    // take different paths at key 0.
    wave.flags = models::MeshKeyedBit(0) | models::MeshKeyedBit(2) | models::MeshMorphBit(0) |
                 models::MeshOwnKey0Bit(0);
    wave.length = 2.5f;
    wave.keyTimes = {0.0f, 0.25f, 1.0f};
    for (int k = 0; k < 3; ++k) {
        // The key number goes into x and into the colour's low byte, so a test can tell from a
        // value which key it was read from: key 2 gives x = 2 and colour 0xFF000002. The two
        // positions and the one colour match the keyed counts above.
        models::MeshKey key;
        key.positions = {{float(k), 10, 0}, {float(k), 20, 0}};
        key.colors = {models::ColorFromArgb(0xFF000000u + uint32_t(k))};
        wave.keys.push_back(key);
    }
    mesh.animations.push_back(wave);
    return mesh;
}

} // namespace

TEST(Q_MeshData, LoadsEveryStreamAndTableAsWritten)
{
    TempDir dir;
    Q_MeshData mesh;
    ASSERT_TRUE(mesh.Load(WriteFixture(dir, "quad.msh", models::WriteMesh(models::QuadMesh())), nullptr, 0));
    EXPECT_EQ(mesh.GetVersion(), 1u);
    EXPECT_EQ(NarrowText(mesh.GetName()), "quad");
    EXPECT_EQ(NarrowText(mesh.GetMaterialName()), "quad_material");
    EXPECT_EQ(mesh.GetAnimationCount(), 1u);
    EXPECT_EQ(mesh.GetTriangleCount(), 2u);
    EXPECT_EQ(mesh.GetVertexCount(), 4u);
    const uint32_t counts[4] = {4, 1, 2, 4};
    for (uint32_t s = 0; s < Q_MESH_STREAMS; ++s) {
        EXPECT_EQ(mesh.GetStreamCount(s), counts[s]) << s;
        EXPECT_EQ(mesh.GetKeyedCount(s), 0u) << s;
    }
    EXPECT_EQ(mesh.GetBasePositions()[2].x, 1.0f);
    EXPECT_EQ(mesh.GetBasePositions()[2].y, 1.0f);
    EXPECT_EQ(mesh.GetBaseNormals()[0].z, 1.0f);
    EXPECT_EQ(mesh.GetBaseColors()[1].packed, 0x8000FF00u);
    EXPECT_FLOAT_EQ(mesh.GetBaseColors()[1].a, 128.0f / 255.0f);
    EXPECT_EQ(mesh.GetBaseTexcoords()[3].y, 1.0f);
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    EXPECT_EQ(std::memcmp(mesh.GetTriangles(), triangles, sizeof(triangles)), 0);
    // Colours: vertices 0 and 3 use element 0, vertices 1 and 2 element 1.
    const uint32_t colorIndex[4] = {0, 1, 1, 0};
    const uint32_t colorUses[2] = {2, 2};
    // Vertices sorted by the element they use. The use counts cut the list into runs: the first 2
    // entries, vertices 0 and 3, belong to colour 0, the next 2, vertices 1 and 2, to colour 1.
    const uint32_t colorGroups[4] = {0, 3, 1, 2};
    EXPECT_EQ(std::memcmp(mesh.GetElementIndices(Q_MESH_COLORS), colorIndex, sizeof(colorIndex)), 0);
    EXPECT_EQ(std::memcmp(mesh.GetUseCounts(Q_MESH_COLORS), colorUses, sizeof(colorUses)), 0);
    EXPECT_EQ(std::memcmp(mesh.GetVerticesByElement(Q_MESH_COLORS), colorGroups, sizeof(colorGroups)), 0);
    EXPECT_EQ(mesh.GetUseCounts(Q_MESH_NORMALS)[0], 4u);
    const Q_MeshAnimation* idle = mesh.GetAnimation(0);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(NarrowText(idle->name), "idle");
    EXPECT_EQ(mesh.GetKeyCount(0), 1u);
    EXPECT_EQ(mesh.GetAnimation(1), nullptr);
    // No device is installed: the material is not looked up.
    EXPECT_EQ(mesh.GetMaterialHandle(), nullptr);
    EXPECT_EQ(mesh.GetMaterial(), nullptr);
}

TEST(Q_MeshData, AnimationKeysChooseTheirStreamsByTheFlags)
{
    TempDir dir;
    Q_MeshData mesh;
    ASSERT_TRUE(mesh.Load(WriteFixture(dir, "wave.msh", models::WriteMesh(WavingQuad())), nullptr, 0));
    ASSERT_EQ(mesh.GetAnimationCount(), 2u);
    EXPECT_EQ(mesh.GetKeyCount(1), 3u);
    EXPECT_FLOAT_EQ(mesh.GetLength(1), 2.5f);
    EXPECT_FLOAT_EQ(mesh.GetKeyTimes(1)[1], 0.25f);
    EXPECT_TRUE(mesh.IsKeyed(1, Q_MESH_POSITIONS));
    EXPECT_TRUE(mesh.IsKeyed(1, Q_MESH_COLORS));
    EXPECT_FALSE(mesh.IsKeyed(1, Q_MESH_NORMALS));
    EXPECT_TRUE(mesh.IsMorphed(1, Q_MESH_POSITIONS));
    EXPECT_FALSE(mesh.IsMorphed(1, Q_MESH_COLORS));

    // Positions: key 0 from the animation's own copy (bit 16), later keys
    // their own copies; a key past the last reads the last.
    EXPECT_EQ(mesh.GetPositions(1, 0)[1].x, 0.0f);
    EXPECT_EQ(mesh.GetPositions(1, 0)[1].y, 20.0f);
    EXPECT_EQ(mesh.GetPositions(1, 2)[0].x, 2.0f);
    EXPECT_EQ(mesh.GetPositions(1, 7)[0].x, 2.0f);
    // Colours keep the base stream at key 0 (no bit 18), keyed copies after.
    EXPECT_EQ(mesh.GetColors(1, 0), mesh.GetBaseColors());
    EXPECT_EQ(mesh.GetColors(1, 1)[0].packed, 0xFF000001u);
    // Streams the animation does not key, and the one-key animation, read the base.
    EXPECT_EQ(mesh.GetNormals(1, 2), mesh.GetBaseNormals());
    EXPECT_EQ(mesh.GetTexcoords(1, 1), mesh.GetBaseTexcoords());
    EXPECT_EQ(mesh.GetPositions(0, 0), mesh.GetBasePositions());
}

TEST(Q_MeshData, AnOwnKeyZeroThatWasNeverStoredReadsTheBaseStream)
{
    TempDir dir;
    MeshFile file = models::QuadMesh();
    // The quad keys no stream, so the flag has no stored copy behind it. The flag alone must not
    // decide where key 0 is read, or the getter would return an array that does not exist.
    file.animations[0].flags = models::MeshOwnKey0Bit(1); // no keyed normals
    Q_MeshData mesh;
    ASSERT_TRUE(mesh.Load(WriteFixture(dir, "m.msh", models::WriteMesh(file)), nullptr, 0));
    EXPECT_EQ(mesh.GetNormals(0, 0), mesh.GetBaseNormals());
}

TEST(Q_MeshData, AbsentStreamsHaveNoArrays)
{
    TempDir dir;
    MeshFile file = models::QuadMesh();
    file.normals.clear();
    file.colors.clear();
    file.texcoords.clear();
    // The grouping tables have to be made again once the streams are gone, or the file would still
    // carry tables for elements it no longer has.
    models::MakeGroups(file);
    Q_MeshData mesh;
    ASSERT_TRUE(mesh.Load(WriteFixture(dir, "m.msh", models::WriteMesh(file)), nullptr, 0));
    for (uint32_t s = Q_MESH_NORMALS; s < Q_MESH_STREAMS; ++s) {
        EXPECT_EQ(mesh.GetStreamCount(s), 0u);
        EXPECT_EQ(mesh.GetElementIndices(s), nullptr);
        EXPECT_EQ(mesh.GetUseCounts(s), nullptr);
        EXPECT_EQ(mesh.GetVerticesByElement(s), nullptr);
    }
    EXPECT_EQ(mesh.GetBaseNormals(), nullptr);
    EXPECT_EQ(mesh.GetNormals(0, 0), nullptr);
    EXPECT_EQ(mesh.GetStreamCount(Q_MESH_POSITIONS), 4u);
}

TEST(Q_MeshData, ReadsAsAStreamWhenTheScratchBufferIsTooSmall)
{
    TempDir dir;
    Q_String path = WriteFixture(dir, "wave.msh", models::WriteMesh(WavingQuad()));
    // Four positions of three floats already take 48 bytes, so the file cannot fit in 16 and has
    // to be read piece by piece.
    std::vector<uint8_t> scratch(16);
    Q_MeshData mesh;
    ASSERT_TRUE(mesh.Load(path, scratch.data(), uint32_t(scratch.size())));
    EXPECT_EQ(mesh.GetPositions(1, 1)[0].x, 1.0f);
    std::vector<uint8_t> large(4096);
    ASSERT_TRUE(mesh.Load(path, large.data(), uint32_t(large.size())));
    EXPECT_EQ(mesh.GetKeyCount(1), 3u);
}

TEST(Q_MeshData, RefusesFilesThatBreakTheFormatAndIsLeftEmpty)
{
    struct Case {
        const char* what;
        void (*damage)(MeshFile&);
    };
    // The edits are made to a file that is otherwise sound. The quad has 4 vertices, so corner 4
    // is the first invalid one, and 5 keyed positions exceed the 4 stored. Its colour use counts
    // are 2 and 2; raising the second to 3 makes the groups cover 5 vertices. The two "missing"
    // cases raise a count without adding the data for it.
    const Case cases[] = {
        {"version 2", [](MeshFile& m) { m.version = 2; }},
        {"no animations", [](MeshFile& m) { m.animationCount = 0; }},
        {"no triangles", [](MeshFile& m) { m.triangleCount = 0; }},
        {"no vertices", [](MeshFile& m) { m.vertexCount = 0; }},
        {"an animation without keys", [](MeshFile& m) { m.animations[0].keyCount = 0; }},
        {"a triangle corner past the vertices", [](MeshFile& m) { m.triangles[4] = 4; }},
        {"more keyed positions than positions", [](MeshFile& m) { m.keyedCounts[0] = 5; }},
        {"groups longer than the vertices", [](MeshFile& m) { m.useCounts[2][1] = 3; }},
        {"a grouped vertex past the vertices", [](MeshFile& m) { m.byElement[3][2] = 9; }},
        {"a missing animation", [](MeshFile& m) { m.animationCount = 2; }},
        {"a missing key", [](MeshFile& m) { m.animations[0].keyCount = 2; }},
        // Nothing stored per vertex bounds the count that sizes every model's vertices.
        {"no stream at all", [](MeshFile& m) {
             m.positions.clear();
             m.normals.clear();
             m.colors.clear();
             m.texcoords.clear();
             // Keyed counts and flags are cleared too, so that the refusal cannot come from keyed
             // elements whose stream is gone.
             for (uint32_t& keyed : m.keyedCounts)
                 keyed = 0;
             for (models::MeshAnimation& a : m.animations)
                 a.flags = 0;
             models::MakeGroups(m);
             // Raised after the groups were made for the 4 real vertices. With no index list left
             // to contradict it, the file can claim 134217728 vertices without growing in size.
             m.vertexCount = 0x08000000;
         }},
    };
    TempDir dir;
    // A good mesh first, so the failure must also clear what was loaded.
    const Q_String good = WriteFixture(dir, "good.msh", models::WriteMesh(models::QuadMesh()));
    for (const Case& c : cases) {
        MeshFile file = models::QuadMesh();
        c.damage(file);
        Q_MeshData mesh;
        ASSERT_TRUE(mesh.Load(good, nullptr, 0));
        EXPECT_FALSE(mesh.Load(WriteFixture(dir, "bad.msh", models::WriteMesh(file)), nullptr, 0)) << c.what;
        EXPECT_EQ(mesh.GetVersion(), 0u) << c.what;
        EXPECT_EQ(mesh.GetVertexCount(), 0u) << c.what;
        EXPECT_EQ(mesh.GetAnimationCount(), 0u) << c.what;
        EXPECT_EQ(mesh.GetBasePositions(), nullptr) << c.what;
        EXPECT_TRUE(mesh.GetName().IsEmpty()) << c.what;
    }
    Q_MeshData mesh;
    EXPECT_FALSE(mesh.Load(EnginePath(dir / "missing.msh"), nullptr, 0));
}

TEST(Q_MeshData, DamagedCopiesFailOrLoadWithinTheirArraysAndNeverAllocateHugely)
{
    const models::Bytes good = models::WriteMesh(WavingQuad());
    mutation::MutationPlan plan;
    plan.seed = 41;
    plan.randomCases = 300;
    for (std::size_t at = 0; at + 4 <= good.size(); at += 4)
        plan.fields.push_back(at);
    // The first 40 words cover bytes 0 to 159. The min keeps resize from padding the list with
    // extra zero offsets if the file has fewer words.
    plan.fields.resize(std::min<std::size_t>(plan.fields.size(), 40)); // the header's counts
    // What a mutant that still loads has to satisfy. Corners index the vertex arrays, so they must
    // lie below the vertex count, and an animation needs at least one key because a key number
    // past the end is answered with the last key.
    const auto check = [](const Q_MeshData& mesh, const std::string& what) {
        for (uint32_t t = 0; t < mesh.GetTriangleCount() * 3; ++t)
            ASSERT_LT(mesh.GetTriangles()[t], mesh.GetVertexCount()) << what;
        for (uint32_t a = 0; a < mesh.GetAnimationCount(); ++a)
            ASSERT_GE(mesh.GetKeyCount(a), 1u) << what;
    };
    MutantLoads counts;
    // A failing ASSERT inside the lambda returns from the lambda alone, so this wrapper is what
    // ends the test on a fatal failure.
    ASSERT_NO_FATAL_FAILURE(counts = LoadMutants<Q_MeshData>(good, plan, "m.msh", 16, check));
    // Both outcomes have to occur often; if nearly all mutants were refused, the check above would
    // hardly run.
    EXPECT_GT(counts.loaded, 50);
    EXPECT_GT(counts.refused, 500);
}

TEST(Q_MeshData, LoadsFromTheMountedArchiveItIsGiven)
{
    TempDir dir;
    zpk::ZpkWriter writer;
    ASSERT_TRUE(writer.Add("Models\\quad.msh", models::WriteMesh(models::QuadMesh())));
    ASSERT_TRUE(writer.Write(dir / "Models.zpk"));
    Q_MountHandle mount = Q_File::MountArchive(EnginePath(dir / "Models.zpk"), 1, 0);
    ASSERT_NE(mount, nullptr);
    std::vector<uint8_t> scratch(4096);
    Q_MeshData mesh;
    EXPECT_TRUE(mesh.LoadFrom(Q_String("Models\\quad.msh"), mount, scratch.data(), uint32_t(scratch.size())));
    EXPECT_EQ(mesh.GetVertexCount(), 4u);
    // The archive holds no such entry, and the failed load drops the quad that the object held.
    EXPECT_FALSE(
        mesh.LoadFrom(Q_String("Models\\other.msh"), mount, scratch.data(), uint32_t(scratch.size())));
    EXPECT_EQ(mesh.GetVertexCount(), 0u);
    Q_File::UnmountArchive(mount);
}

// The mesh's material comes from the material manager while a device is
// installed: from its file when there is one, else a blank one of its name.
TEST(Q_MeshData, LooksUpItsMaterialWhileADeviceIsInstalled)
{
    REQUIRE_EGL();
    TempDir dir;
    mat::Material material;
    material.name = mat::Text("quad_material.mat");
    material.diffuse = 0xFF112233u;
    ASSERT_TRUE(mat::WriteFile(material, 6, dir / "quad_material.mat"));
    const Q_String quad = WriteFixture(dir, "quad.msh", models::WriteMesh(models::QuadMesh()));
    MeshFile other = models::QuadMesh();
    other.material = "no_such_material";
    const Q_String blank = WriteFixture(dir, "other.msh", models::WriteMesh(other));

    HeadlessRasterizer rasterizer;
    ASSERT_TRUE(rasterizer.Start(64, 64));
    Q_MaterialMgr::SetMaterialFolder(EnginePath(dir.Path()));
    {
        // The inner scope destroys the meshes before the material folder is reset and before the
        // rasterizer goes away.
        Q_MeshData mesh;
        ASSERT_TRUE(mesh.Load(quad, nullptr, 0));
        Q_Material* found = mesh.GetMaterial();
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(NarrowText(found->name), "quad_material.mat");
        EXPECT_EQ(found->diffuse.packed, 0xFF112233u);

        Q_MeshData second;
        ASSERT_TRUE(second.Load(blank, nullptr, 0));
        ASSERT_NE(second.GetMaterial(), nullptr);
        EXPECT_NE(second.GetMaterial(), found);
    }
    // The folder is static state of the manager, so it is cleared for the tests that run later in
    // the same process.
    Q_MaterialMgr::SetMaterialFolder(Q_String());
}
