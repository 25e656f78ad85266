/*
 * Checks an animated mesh from loading through posing and skinning to drawing, with small models
 * written to a temporary folder. The mesh borrows shared data from a manager and keeps its own
 * posed vertices; Pose fills them from the keys around the second clock's position, Skin then
 * moves them by a skeleton, and Draw sends them out. Skin must follow a Pose, because it works on
 * the vertices the pose left. The later fixtures look at the same path from the other end, through
 * recorded draw calls, rendered pixels and the contents of the device buffer, including reloads
 * and a lost or shut-down device.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RUTRecorder.h"
#include "RUTScene.h"
#include "AllocationWatch.h"
#include "ModelTestSupport.h"
#include "MeshWriter.h"
#include "D3D7_VBuffer.h"
#include "Q_AnimatedMesh.h"
#include "Q_Material.h"
#include "Q_MeshManager.h"
#include "Q_SkeletonAnimator.h"
#include "Q_SkeletonManager.h"
#include "Q_Skin.h"
#include "SkeletonWriter.h"
#include "SkinWriter.h"
#include "Q_VertexBuffer.h"
#include "d3d/D3DTypes.h"

namespace {

// The tolerance for values that went through float interpolation or matrix arithmetic; values that
// are only copied are compared exactly.
constexpr float kNear = 1e-5f;
const float kSin45 = 0.70710677f;

void ExpectNear(const Q_Vec3& v, float x, float y, float z, const std::string& what)
{
    EXPECT_NEAR(v.x, x, kNear) << what;
    EXPECT_NEAR(v.y, y, kNear) << what;
    EXPECT_NEAR(v.z, z, kNear) << what;
}

models::Vec3 V3(float x, float y, float z)
{
    return {x, y, z};
}

// Three vertices, one per element of every stream, and one triangle.
models::MeshFile Triangle()
{
    // The base model of the morph tests, which change single streams or animations of it before
    // writing it.
    models::MeshFile mesh;
    mesh.vertexCount = 3;
    mesh.positions = {V3(0, 0, 0), V3(1, 0, 0), V3(0, 1, 0)};
    mesh.normals = {V3(0, 0, 1), V3(0, 0, 1), V3(0, 0, 1)};
    mesh.colors = {models::ColorFromArgb(0xFF000000u), models::ColorFromArgb(0xFF000000u),
                   models::ColorFromArgb(0xFF000000u)};
    mesh.texcoords = {{0, 0}, {0, 0}, {0, 0}};
    mesh.triangles = {0, 1, 2};
    // Every stream is indexed 0, 1, 2, so vertex v shows element v and a test can name elements by
    // vertex number.
    for (int s = 0; s < 4; ++s)
        mesh.indices[s] = {0, 1, 2};
    // The groups list which vertices use each element, so they are made after the index streams
    // are filled.
    models::MakeGroups(mesh);
    models::MeshAnimation still;
    still.name = "still";
    // One key and no flags: the animation keys no stream, and the mesh shows its base values.
    still.keyTimes = {0.0f};
    still.keys.resize(1);
    mesh.animations = {still};
    return mesh;
}

// Two keys at 0 and 1 over the first `keyed` elements of every stream: key 0
// at the value `from`, key 1 at `to` (positions and normals along x, colour
// red byte, texcoord u).  Key 0 is the animation's own only with the own-key-0
// bits in the flags; else it reads the base streams.
models::MeshAnimation TwoKeys(uint32_t flags, uint32_t keyed, float from, float to)
{
    models::MeshAnimation animation;
    animation.name = "morph";
    animation.flags = flags;
    animation.length = 1.0f;
    animation.keyTimes = {0.0f, 1.0f};
    animation.keys.resize(2);
    const float values[2] = {from, to};
    for (int k = 0; k < 2; ++k) {
        models::MeshKey& key = animation.keys[k];
        for (uint32_t e = 0; e < keyed; ++e) {
            // The element number goes into y, so that a vertex showing the wrong element is caught
            // even though x is the same for all of them.
            key.positions.push_back(V3(values[k], float(e), 0));
            key.normals.push_back(V3(values[k], 0, 1));
            // A value of 1 gives red 255. The red byte follows the value only from 0 to 1; the
            // tests with larger values do not key the colours.
            key.colors.push_back(
                models::ColorFromArgb(0xFF000000u | (static_cast<uint32_t>(values[k] * 255.0f) << 16)));
            key.texcoords.push_back({values[k], 0});
        }
    }
    return animation;
}

// A two-key animation that morphs the positions from `from` (key 0) to the
// same points moved by `by` along x (key 1).
models::MeshAnimation SlideAlongX(const std::vector<models::Vec3>& from, float by)
{
    models::MeshAnimation slide;
    slide.name = "slide";
    // Without the own-key-0 bit, key 0 is read from the mesh's base positions, so `from` has to be
    // those same positions.
    slide.flags = models::MeshKeyedBit(0) | models::MeshMorphBit(0);
    slide.keyTimes = {0.0f, 1.0f};
    slide.keys.resize(2);
    slide.keys[0].positions = from;
    for (models::Vec3 p : from) {
        p.x += by;
        slide.keys[1].positions.push_back(p);
    }
    return slide;
}

// One bit for each of the four streams in every mask: keyed in bits 0 to 3, morphed in bits 8 to
// 11, own key 0 in bits 16 to 19.
constexpr uint32_t kAllKeyed = 0x0Fu;
constexpr uint32_t kAllMorphed = 0x0F00u;
constexpr uint32_t kAllOwnKey0 = 0x0F0000u;

// Holds one mesh and the manager it borrows from, with files written to a folder of the test's
// own.
class Q_AnimatedMeshTest : public ::testing::Test {
  protected:
    void SetUp() override { manager.Init(); }

    bool LoadMesh(const models::MeshFile& file, const std::string& name = "test.msh")
    {
        // Goes through a real file, so each test also runs the writer and the loader; the result
        // is false when the loader refuses the file.
        return mesh.Load(WriteFixture(dir, name, models::WriteMesh(file)), &manager);
    }

    // Poses the mesh with the second clock stopped at the position.
    void PoseAt(float position)
    {
        mesh.GetSecondClock().SetPosition(position, 1);
        // A stopped clock does not move whatever tick it is given, so tick 0 poses exactly the
        // position set above.
        mesh.Pose(0);
    }

    const Q_MeshVertex& Vertex(uint32_t v) const { return mesh.GetVertices()[v]; }

    TempDir dir;
    // Declared before the mesh and so destroyed after it, which lets the mesh give its borrowed
    // data back to a manager that still exists.
    Q_MeshManager manager;
    Q_AnimatedMesh mesh;
};

} // namespace

TEST_F(Q_AnimatedMeshTest, LoadBorrowsTheMeshAndKeysBothClocksWithTheFirstAnimation)
{
    models::MeshFile file = Triangle();
    file.keyedCounts[0] = 3;
    file.animations = {TwoKeys(models::MeshKeyedBit(0) | models::MeshMorphBit(0), 3, 0.0f, 1.0f)};
    file.animations[0].length = 2.0f;
    ASSERT_TRUE(LoadMesh(file));
    EXPECT_EQ(manager.GetUseCount(mesh.GetMesh()), 1);
    EXPECT_EQ(mesh.GetVertexCount(), 3u);
    EXPECT_NE(mesh.GetVertices(), nullptr);
    EXPECT_EQ(mesh.GetAnimation(), 0u);
    for (const Q_AnimClock* clock : {&mesh.GetFirstClock(), &mesh.GetSecondClock()}) {
        EXPECT_EQ(clock->GetKeyCount(), 2u);
        EXPECT_EQ(clock->GetLength(), 2.0f);
        // Loading sets the speed to 1; a bare clock would have 0 and stand still when played.
        EXPECT_EQ(clock->GetSpeed(), 1.0f);
        EXPECT_FALSE(clock->IsPlaying());
    }
    // Kept because the mesh forgets its pointer on Release, while the manager is still asked about
    // the data afterwards.
    const Q_MeshData* shared = mesh.GetMesh();
    mesh.Release();
    EXPECT_EQ(mesh.GetMesh(), nullptr);
    EXPECT_EQ(mesh.GetVertices(), nullptr);
    EXPECT_EQ(manager.GetUseCount(shared), 0);
}

TEST_F(Q_AnimatedMeshTest, AFailedLoadLeavesItEmpty)
{
    // A good mesh comes first, so that the failed load has something to clear and old vertices
    // left behind would be noticed.
    ASSERT_TRUE(LoadMesh(Triangle()));
    EXPECT_FALSE(mesh.Load(EnginePath(dir / "missing.msh"), &manager));
    EXPECT_EQ(mesh.GetMesh(), nullptr);
    EXPECT_EQ(mesh.GetVertices(), nullptr);
    EXPECT_FALSE(mesh.Load(WriteFixture(dir, "other.msh", models::WriteMesh(Triangle())), nullptr));
    EXPECT_EQ(mesh.GetMesh(), nullptr);
}

TEST_F(Q_AnimatedMeshTest, MorphsEveryStreamBetweenTheTwoKeysAroundTheClockPosition)
{
    models::MeshFile file = Triangle();
    for (int s = 0; s < 4; ++s)
        file.keyedCounts[s] = 3;
    file.animations = {TwoKeys(kAllKeyed | kAllMorphed | kAllOwnKey0, 3, 0.0f, 1.0f)};
    ASSERT_TRUE(LoadMesh(file));
    // The red byte is rounded to the nearest step: a quarter of 255 is 63.75 and becomes 0x40, not
    // the 0x3F that cutting off would give.
    struct Case {
        float position;
        float value;
        uint32_t red;
    } cases[] = {{0.0f, 0.0f, 0x00}, {0.25f, 0.25f, 0x40}, {1.0f, 1.0f, 0xFF}};
    for (const Case& c : cases) {
        PoseAt(c.position);
        for (uint32_t v = 0; v < 3; ++v) {
            const std::string what = "vertex " + std::to_string(v) + " at " + std::to_string(c.position);
            ExpectNear(Vertex(v).position, c.value, float(v), 0, what);
            ExpectNear(Vertex(v).normal, c.value, 0, 1, what);
            EXPECT_EQ(Vertex(v).diffuse, 0xFF000000u | (c.red << 16)) << what;
            EXPECT_NEAR(Vertex(v).u, c.value, kNear) << what;
            EXPECT_EQ(Vertex(v).v, 0.0f) << what;
            EXPECT_EQ(Vertex(v).specular, Q_MESH_SPECULAR) << what;
        }
    }
}

TEST_F(Q_AnimatedMeshTest, WithoutTheMorphBitTheLowerKeyHoldsUntilTheNext)
{
    models::MeshFile file = Triangle();
    file.keyedCounts[0] = 3;
    file.animations = {TwoKeys(models::MeshKeyedBit(0) | models::MeshOwnKey0Bit(0), 3, 2.0f, 4.0f)};
    ASSERT_TRUE(LoadMesh(file));
    // Position 0.75 lies between the keys at 0 and 1, so key 0 with x = 2 holds; a morph would
    // show 3.5.
    PoseAt(0.75f);
    ExpectNear(Vertex(1).position, 2.0f, 1, 0, "lower key");
    // On the last key the clock names that key as the lower one as well, which is how the held
    // value changes to 4.
    PoseAt(1.0f);
    ExpectNear(Vertex(1).position, 4.0f, 1, 0, "upper key reached");
}

TEST_F(Q_AnimatedMeshTest, ElementsPastTheKeyedCountComeFromTheBaseStream)
{
    // Two of three positions keyed, with the animation's own key 0: the third
    // keeps its base value at every position.
    models::MeshFile file = Triangle();
    file.keyedCounts[0] = 2;
    file.animations = {TwoKeys(models::MeshKeyedBit(0) | models::MeshMorphBit(0) | models::MeshOwnKey0Bit(0),
                               2, 5.0f, 7.0f)};
    ASSERT_TRUE(LoadMesh(file));
    for (float position : {0.0f, 0.5f}) {
        PoseAt(position);
        // The keys go from 5 to 7, so position 0.5 gives 6 for the keyed elements while vertex 2
        // keeps x = 0.
        const float keyed = 5.0f + 2.0f * position;
        ExpectNear(Vertex(0).position, keyed, 0, 0, "keyed element 0");
        ExpectNear(Vertex(1).position, keyed, 1, 0, "keyed element 1");
        ExpectNear(Vertex(2).position, 0, 1, 0, "base element 2");
    }
}

TEST_F(Q_AnimatedMeshTest, StreamsTheMeshLacksGetTheirDefaults)
{
    models::MeshFile file = Triangle();
    // Index, use count and element lists are emptied together with the stream itself, so the file
    // is a sound mesh that simply lacks these streams.
    for (int s = 1; s < 4; ++s) {
        file.indices[s].clear();
        file.useCounts[s].clear();
        file.byElement[s].clear();
    }
    file.normals.clear();
    file.colors.clear();
    file.texcoords.clear();
    ASSERT_TRUE(LoadMesh(file));
    PoseAt(0.0f);
    for (uint32_t v = 0; v < 3; ++v) {
        ExpectNear(Vertex(v).normal, 0, 0, 1, "normal");
        EXPECT_EQ(Vertex(v).diffuse, Q_MESH_DEFAULT_DIFFUSE);
        EXPECT_EQ(Vertex(v).u, 0.0f);
        EXPECT_EQ(Vertex(v).v, 0.0f);
    }
    ExpectNear(Vertex(2).position, 0, 1, 0, "position");
}

TEST_F(Q_AnimatedMeshTest, SetAnimationRekeysBothClocksStoppedAtTheStartWithTheSpeedKept)
{
    models::MeshFile file = Triangle();
    file.keyedCounts[0] = 3;
    file.animations.push_back(TwoKeys(
        models::MeshKeyedBit(0) | models::MeshMorphBit(0) | models::MeshOwnKey0Bit(0), 3, 0.0f, 1.0f));
    // The second key lies at 0.5 and not at 1, so key times left over from the first animation
    // would show in the clock and in the pose.
    file.animations[1].keyTimes = {0.0f, 0.5f};
    file.animations[1].length = 3.0f;
    ASSERT_TRUE(LoadMesh(file));
    mesh.GetFirstClock().SetSpeed(2.0f);
    mesh.GetFirstClock().Play(100, 1);
    mesh.SetAnimation(1);
    EXPECT_EQ(mesh.GetAnimation(), 1u);
    EXPECT_EQ(mesh.GetFirstClock().GetKeyCount(), 2u);
    EXPECT_EQ(mesh.GetFirstClock().GetLength(), 3.0f);
    EXPECT_EQ(mesh.GetFirstClock().GetSpeed(), 2.0f);
    EXPECT_FALSE(mesh.GetFirstClock().IsPlaying());
    EXPECT_EQ(mesh.GetSecondClock().GetKeyTimes()[1], 0.5f);
    // The same animation again changes nothing.
    mesh.GetSecondClock().SetPosition(0.25f, 1);
    mesh.SetAnimation(1);
    // Setting the animation anew would have put the clock back to 0; the kept 0.25 shows that a
    // repeated call leaves it alone.
    EXPECT_EQ(mesh.GetSecondClock().GetPosition(), 0.25f);
    mesh.Pose(0);
    // 0.25 is halfway to the key at 0.5, so x is halfway from 0 to 1.
    ExpectNear(Vertex(0).position, 0.5f, 0, 0, "halfway between the keys at 0 and 0.5");
}

TEST_F(Q_AnimatedMeshTest, AOneKeyAnimationShowsItsOwnKeyAgainAfterEverySwitch)
{
    // Two one-key animations, each with its own key 0 of the positions.
    models::MeshFile file = Triangle();
    file.keyedCounts[0] = 3;
    auto oneKey = [](float x) {
        models::MeshAnimation animation;
        animation.name = "hold";
        animation.flags = models::MeshKeyedBit(0) | models::MeshOwnKey0Bit(0);
        animation.keyTimes = {0.0f};
        animation.keys.resize(1);
        animation.keys[0].positions = {V3(x, 0, 0), V3(x, 1, 0), V3(x, 2, 0)};
        return animation;
    };
    file.animations = {oneKey(3.0f), oneKey(-4.0f)};
    ASSERT_TRUE(LoadMesh(file));
    // Each animation is posed twice and the first one is returned to, so a pose kept from the
    // other animation would show the wrong x.
    struct Step {
        uint32_t animation;
        float x;
    } steps[] = {{0, 3.0f}, {0, 3.0f}, {1, -4.0f}, {1, -4.0f}, {0, 3.0f}};
    uint32_t tick = 0;
    for (const Step& step : steps) {
        mesh.SetAnimation(step.animation);
        // The tick rises by 40 with every pose, as it does in a running program, though one key
        // gives the same pose at any time.
        mesh.Pose(tick += 40);
        const std::string what = "animation " + std::to_string(step.animation);
        for (uint32_t v = 0; v < 3; ++v)
            ExpectNear(Vertex(v).position, step.x, float(v), 0, what);
        EXPECT_EQ(Vertex(2).specular, Q_MESH_SPECULAR) << what;
    }
}

namespace {

// Two bones: "root" at the origin and "arm" under it 2 up, turned 90 degrees
// about z by a one-key clip.
models::SkeletonFile ArmSkeleton()
{
    models::SkeletonFile s;
    s.vectorsA = {{0, 0, 0}, {0, 0, 2}};
    s.vectorsB.resize(2);
    s.rotations.resize(2);
    s.bones = {{"root", 0, -1, 1, 0}, {"arm", 0, 0, 0, 0}};
    models::SkeletonClip bend;
    bend.name = "bend";
    models::SkeletonTrack turn;
    turn.times = {0.0f};
    turn.hasRotations = 1;
    // A quaternion holds the half angle: for 90 degrees both the sine and the cosine of 45 are
    // 0.7071, so the first and last parts are equal.
    turn.rotations = {{kSin45, 0, 0, kSin45}};
    // The root's track is empty, so the clip turns only the arm.
    bend.tracks = {{}, turn};
    s.clips = {bend};
    return s;
}

// Adds a loaded two-bone skeleton and a skin to the mesh fixture. A test loads its own skin and
// mesh, poses the mesh and then skins it.
class Q_AnimatedMeshSkinning : public Q_AnimatedMeshTest {
  protected:
    void SetUp() override
    {
        Q_AnimatedMeshTest::SetUp();
        skeletons.Init();
        Q_SkeletonRef reference;
        reference.fileName = WriteFixture(dir, "arm.skl", models::WriteSkeleton(ArmSkeleton()));
        reference.manager = &skeletons;
        ASSERT_TRUE(animator.Load(reference));
        ASSERT_EQ(animator.GetBoneCount(), 2u);
    }

    // Returns nothing because a fatal assertion can only be used in a void function; such a
    // failure ends this helper, not the calling test.
    void LoadSkin(const models::SkinFile& file)
    {
        const Q_String path = WriteFixture(dir, "test.skn", models::WriteSkin(file));
        ASSERT_TRUE(skin.Load(path, nullptr, 0));
    }

    Q_SkeletonManager skeletons;
    Q_SkeletonAnimator animator;
    Q_Skin skin;
};

} // namespace

TEST_F(Q_AnimatedMeshSkinning, MovesEachPositionWithItsBonesAndLeavesTheNormals)
{
    // The arm's matrix turns x into y and lifts by 2.
    const Q_Matrix4& arm = animator.GetBoneMatrices()[1];
    // The matrix multiplies row vectors: m[1] carries x into y, m[4] carries y into -x, and m[14]
    // is the shift along z. The positions expected below rest on these three values.
    ASSERT_NEAR(arm.m[1], 1.0f, kNear);
    ASSERT_NEAR(arm.m[4], -1.0f, kNear);
    ASSERT_NEAR(arm.m[14], 2.0f, kNear);

    // Position 0 follows the root, 1 the arm alone with weight 0.5 (which is
    // not applied), 2 both by half, 3 nothing.
    models::SkinFile file = models::FourPositionSkin();
    file.influences[1].weight = 0.5f;
    LoadSkin(file);
    ASSERT_TRUE(LoadMesh(models::QuadMesh()));
    PoseAt(0.0f);
    mesh.Skin(&animator, &skin);
    ExpectNear(Vertex(0).position, 0, 0, 0, "root: unmoved");
    // (1, 0, 0) - (0, 0, 2) turned to (0, 1, -2), lifted by 2.
    ExpectNear(Vertex(1).position, 0, 1, 0, "arm alone, fully");
    // Half of (1, 1, 0) and half of (-1, 1, 0).
    ExpectNear(Vertex(2).position, 0, 1, 0, "both by half");
    ExpectNear(Vertex(3).position, 0, 0, 0, "no influence: the origin");
    for (uint32_t v = 0; v < 4; ++v)
        ExpectNear(Vertex(v).normal, 0, 0, 1, "normal " + std::to_string(v));
}

TEST_F(Q_AnimatedMeshSkinning, EveryPoseOfAOneKeyMeshIsSkinnedFromItsKeyAndNeverTwice)
{
    LoadSkin(models::FourPositionSkin());
    ASSERT_TRUE(LoadMesh(models::QuadMesh()));
    PoseAt(0.0f);
    // A copy is needed, since skinning overwrites the mesh's own vertex array in place.
    const std::vector<Q_MeshVertex> posed(mesh.GetVertices(), mesh.GetVertices() + 4);
    mesh.Skin(&animator, &skin);
    const std::vector<Q_MeshVertex> skinned(mesh.GetVertices(), mesh.GetVertices() + 4);
    // If the skin moved nothing, the comparisons below would pass even for a mesh that is never
    // skinned.
    ASSERT_NE(std::memcmp(posed.data(), skinned.data(), sizeof(Q_MeshVertex) * 4), 0)
        << "the skin moves the quad";
    for (int again = 0; again < 3; ++again) {
        PoseAt(0.0f);
        mesh.Skin(&animator, &skin);
        // Comparing bytes covers every vertex field and leaves no tolerance in which a slow drift
        // from pose to pose could hide.
        EXPECT_EQ(std::memcmp(mesh.GetVertices(), skinned.data(), sizeof(Q_MeshVertex) * 4), 0)
            << "pose " << again << " skinned the key again, not the last skin";
    }
    // Posed without the skin, the vertices are the key's again.
    PoseAt(0.0f);
    // A one-key mesh has the same pose at every tick, but the vertices still have to be written
    // again once a skin has changed them.
    EXPECT_EQ(std::memcmp(mesh.GetVertices(), posed.data(), sizeof(Q_MeshVertex) * 4), 0);
}

TEST_F(Q_AnimatedMeshSkinning, ASkinThatDoesNotFitLeavesTheMorphedPositions)
{
    // A skin is applied only if it has a position for each of the mesh's and no more bones than
    // the animator. In either case here the whole skin is left out, not just the part that does
    // not fit.
    struct Case {
        const char* what;
        uint32_t positions;
        uint32_t bones;
    } cases[] = {
        {"one position too few", 3, 2},
        {"more bones than the skeleton has", 4, 3},
    };
    ASSERT_TRUE(LoadMesh(models::QuadMesh()));
    for (const Case& c : cases) {
        models::SkinFile file = models::FourPositionSkin();
        file.positions.resize(c.positions);
        file.bonePoints.resize(c.bones);
        // Makes an influence really use the extra bone: index 2, where the animator has matrices
        // only for 0 and 1.
        if (c.bones > 2)
            file.influences[1].bone = c.bones - 1;
        LoadSkin(file);
        PoseAt(0.0f);
        mesh.Skin(&animator, &skin);
        // These are the quad's own corners; a skin that was applied would have moved vertex 1 to
        // (0, 1, 0) and vertex 3 to the origin.
        ExpectNear(Vertex(1).position, 1, 0, 0, c.what);
        ExpectNear(Vertex(3).position, 0, 1, 0, c.what);
    }
    // Without an animator or a skin nothing moves either.
    mesh.Skin(nullptr, &skin);
    mesh.Skin(&animator, nullptr);
    ExpectNear(Vertex(1).position, 1, 0, 0, "nothing to skin with");
}

TEST_F(Q_AnimatedMeshSkinning, APositionNoVertexUsesIsSkippedEvenAsTheLastElement)
{
    // A fifth position that no vertex uses: its group would start past the
    // vertices.
    models::MeshFile file = models::QuadMesh();
    file.positions.push_back(V3(9, 9, 9));
    // The groups must be made again after a position is added, so that the new one gets its use
    // count of 0.
    models::MakeGroups(file);
    ASSERT_EQ(file.useCounts[0].back(), 0u);
    models::SkinFile skinFile = models::FourPositionSkin();
    // The skin needs a fifth position as well, or it would not fit the mesh and nothing would be
    // skinned at all.
    skinFile.positions.push_back({0, 1});
    LoadSkin(skinFile);
    ASSERT_TRUE(LoadMesh(file));
    PoseAt(0.0f);
    mesh.Skin(&animator, &skin);
    ExpectNear(Vertex(1).position, 0, 1, 0, "skinned");
    ExpectNear(Vertex(3).position, 0, 0, 0, "skinned");
}

TEST_F(Q_AnimatedMeshSkinning, PlayingPosingAndSkinningAllocateNothing)
{
    models::MeshFile file = models::QuadMesh();
    file.keyedCounts[0] = 4;
    file.animations = {TwoKeys(models::MeshKeyedBit(0) | models::MeshMorphBit(0), 4, 0.0f, 1.0f)};
    LoadSkin(models::FourPositionSkin());
    // The file is written before anything is measured, so the allocations of the writer are not
    // counted as the mesh's.
    const Q_String path = WriteFixture(dir, "quad.msh", models::WriteMesh(file));
    // The watch sees the vertex array of a load, unless a memory checker has
    // replaced the allocation operators.
    if (Measure([&] { mesh.Load(path, &manager); }).count == 0)
        GTEST_SKIP() << "the allocation watch is not in effect";
    ASSERT_NE(mesh.GetMesh(), nullptr);
    mesh.GetFirstClock().Play(0, 1);
    mesh.GetSecondClock().Play(0, 1);
    // Steps of 70 ms up to 2940 take the one-second clip over its end twice, so wrapping is
    // measured together with the plain steps.
    const AllocationStats stats = Measure([this] {
        for (uint32_t tick = 0; tick < 3000; tick += 70) {
            mesh.Advance(tick);
            mesh.Pose(tick);
            mesh.Skin(&animator, &skin);
        }
        // The file holds a single animation, so 1 is past the last one; the call is measured like
        // the others and must not allocate either.
        mesh.SetAnimation(1);
        mesh.SetAnimation(0);
    });
    EXPECT_EQ(stats.count, 0u);
}

namespace {

// The recorder, with the mesh draws and default-material entries recorded as
// mesh vertices.
class Q_AnimatedMeshDrawing : public RUTRecorder {
  protected:
    void SetUp() override
    {
        // The base is set up first, so that nothing it does can replace the two entries installed
        // below.
        RUTRecorder::SetUp();
        manager.Init();
        // The lambdas below capture nothing and reach the running test through this static
        // pointer, so it must be set before the first draw.
        self = this;
        Rast_SetDefaultMaterial = []() -> HRESULT {
            self->Add("SetDefaultMaterial");
            return 0;
        };
        Rast_DrawIndexedTriangleList = [](const void* v, uint32_t count, uint32_t fvf,
                                          const uint16_t* indices, uint32_t indexCount) -> HRESULT {
            RUTCall& call = self->Add("DrawIndexedTriangleList");
            call.value = static_cast<int32_t>(indexCount);
            call.fvf = fvf;
            call.vertexCount = count;
            const uint8_t* bytes = static_cast<const uint8_t*>(v);
            // The vertex bytes are copied, because the mesh's array changes with its next pose
            // while the record has to keep what was drawn.
            call.vertices.assign(bytes, bytes + size_t(count) * sizeof(Q_MeshVertex));
            call.indices.assign(indices, indices + indexCount);
            return 0;
        };
    }

    RUTCall& Add(const char* name)
    {
        // The reference returned points into the vector and holds only until the next call is
        // added, so callers fill it in at once.
        calls.emplace_back();
        calls.back().name = name;
        return calls.back();
    }

    bool LoadMesh(Q_AnimatedMesh& mesh, const models::MeshFile& file, const std::string& name)
    {
        return mesh.Load(WriteFixture(dir, name, models::WriteMesh(file)), &manager);
    }

    // Gives just the names in call order, so a test can compare a whole sequence in one line.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const RUTCall& call : calls)
            names.push_back(call.name);
        return names;
    }

    static inline Q_AnimatedMeshDrawing* self = nullptr;
    TempDir dir;
    Q_MeshManager manager;
};

} // namespace

TEST_F(Q_AnimatedMeshDrawing, DrawsThePosedVerticesAsOneIndexedTriangleList)
{
    Q_AnimatedMesh mesh;
    ASSERT_TRUE(LoadMesh(mesh, models::QuadMesh(), "quad.msh"));
    mesh.Pose(0);
    mesh.Draw();
    // No device at load time: the mesh has no material of its own.
    ASSERT_EQ(Names(), (std::vector<std::string>{"SetDefaultMaterial", "DrawIndexedTriangleList"}));
    const RUTCall& draw = calls[1];
    EXPECT_EQ(draw.fvf, Q_MESH_FVF);
    EXPECT_EQ(draw.vertexCount, 4u);
    // The quad's four vertices are drawn as two triangles that share the edge from 0 to 2.
    EXPECT_EQ(draw.indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    std::vector<Q_MeshVertex> vertices = draw.As<Q_MeshVertex>();
    ExpectNear(vertices[2].position, 1, 1, 0, "posed position");
    EXPECT_EQ(vertices[1].diffuse, 0x8000FF00u);
    EXPECT_EQ(vertices[2].u, 1.0f);
}

TEST_F(Q_AnimatedMeshDrawing, ATexcoordMorphSwitchesTheSharedMaterialToWrapForLaterUsersToo)
{
    models::MeshFile scrolling = models::QuadMesh();
    scrolling.keyedCounts[3] = 4;
    scrolling.animations = {TwoKeys(models::MeshKeyedBit(3) | models::MeshMorphBit(3), 4, 0.0f, 2.0f)};
    Q_AnimatedMesh first, second;
    ASSERT_TRUE(LoadMesh(first, scrolling, "scroll.msh"));
    ASSERT_TRUE(LoadMesh(second, models::QuadMesh(), "quad.msh"));

    Q_Material material;
    material.stages[0].word1 = Q_STAGE_WORD1_DEFAULT | Q_STAGE_ADDRESS_BITS; // address field 7
    // Both fields are cleared so that the draws below show whether they touch them.
    material.changed = 0;
    material.stageMask = 0;
    second.SetMaterial(&material);
    second.Draw();
    EXPECT_EQ(material.stages[0].word1 >> Q_STAGE_ADDRESS_SHIFT & 7u, 7u) << "no texcoord morph: untouched";
    EXPECT_EQ(material.changed, 0);

    first.SetMaterial(&material);
    first.Draw();
    // Only the address field changes: its bits are cleared and 1, the value for wrap, goes in at
    // bit 28. The other bits of the word stay.
    EXPECT_EQ(material.stages[0].word1, (Q_STAGE_WORD1_DEFAULT & ~Q_STAGE_ADDRESS_BITS) | (1u << 28));
    EXPECT_EQ(material.changed, 1);
    // Stage 0 is bit 0 of the mask, set here along with the changed mark.
    EXPECT_EQ(material.stageMask, 1u);
    second.Draw();
    std::vector<RUTCall> set = Calls("SetMaterial");
    // One call for each Draw: second, first, then second again.
    ASSERT_EQ(set.size(), 3u);
    EXPECT_EQ(set[2].material, &material);
    // The record holds the pointer and not a copy, so this reads the shared material as it is now.
    // The second mesh has no texcoord morph and still gets the first one's wrap.
    EXPECT_EQ(set[2].material->stages[0].word1 >> Q_STAGE_ADDRESS_SHIFT & 7u, 1u);
}

TEST_F(Q_AnimatedMeshDrawing, AMeshWhoseIndicesLeaveItsVerticesIsRefusedAtLoadAndDrawsNothing)
{
    // Each case spoils one value of a sound quad, whose four vertices are 0 to 3: a corner of 4, a
    // grouped vertex of 7, and a group of 5 vertices.
    struct Case {
        const char* what;
        void (*damage)(models::MeshFile&);
    } cases[] = {
        {"a triangle corner past the vertices", [](models::MeshFile& m) { m.triangles[5] = 4; }},
        {"a grouped vertex past the vertices", [](models::MeshFile& m) { m.byElement[0][3] = 7; }},
        {"groups longer than the vertices", [](models::MeshFile& m) { m.useCounts[1][0] = 5; }},
    };
    int n = 0;
    for (const Case& c : cases) {
        models::MeshFile file = models::QuadMesh();
        c.damage(file);
        Q_AnimatedMesh mesh;
        // Every case gets a file name of its own, so no earlier case can stand in for it in the
        // shared manager.
        EXPECT_FALSE(LoadMesh(mesh, file, "damaged" + std::to_string(++n) + ".msh")) << c.what;
        EXPECT_EQ(mesh.GetMesh(), nullptr) << c.what;
        // Posing and drawing must be harmless on an empty mesh, since a caller may go on after a
        // failed load.
        mesh.Pose(0);
        mesh.Draw();
        EXPECT_TRUE(calls.empty()) << c.what;
    }
}

// The mask has one bit per stage, so stage 2 is the value 4. The words are stored and the material
// is marked as changed even when the stage is off and the mask stays as it was.
TEST(Q_Material, SetStageWordsAddsTheStageToTheMaskUnlessItsColourOperationIsOff)
{
    Q_Material material;
    Q_MaterialStage words;
    words.word1 = 0x36810001u; // colour operation 1: the stage is off
    material.changed = 0;
    material.SetStageWords(2, words);
    EXPECT_EQ(material.stages[2].word1, 0x36810001u);
    EXPECT_EQ(material.stageMask, 0u);
    EXPECT_EQ(material.changed, 1);
    words.word1 = Q_STAGE_WORD1_DEFAULT;
    material.SetStageWords(2, words);
    EXPECT_EQ(material.stageMask, 4u);
    // The stages run from 0 to 7; storing at 8 would write past the array.
    material.SetStageWords(8, words); // past the last stage: ignored
    EXPECT_EQ(material.stageMask, 4u);
}

namespace {

// An empty class that only gives the scene test a suite name of its own.
class Q_AnimatedMeshScene : public RUTScene {};

} // namespace

TEST_F(Q_AnimatedMeshScene, AMorphedQuadLandsWhereItsKeysPutIt)
{
    REQUIRE_FRAME();
    // A red quad 4 wide from x = -10 to -6 at key 0 and from 6 to 10 at key 1;
    // at 0.75 it covers x = 2 .. 6, the pixels 38.4 .. 51.2.
    models::MeshFile file = models::QuadMesh();
    file.positions = {V3(-10, -2, 0), V3(-6, -2, 0), V3(-6, 2, 0), V3(-10, 2, 0)};
    file.colors = {models::ColorFromArgb(0xFFFF0000u), models::ColorFromArgb(0xFFFF0000u)};
    file.keyedCounts[0] = 4;
    // A slide of 16 at 0.75 moves the quad by 12, so its left edge goes from -10 to 2 and its
    // right edge from -6 to 6.
    file.animations = {SlideAlongX(file.positions, 16.0f)};
    TempDir dir;
    Q_MeshManager manager;
    manager.Init();
    Q_AnimatedMesh mesh;
    ASSERT_TRUE(mesh.Load(WriteFixture(dir, "slide.msh", models::WriteMesh(file)), &manager));
    mesh.GetSecondClock().SetPosition(0.75f, 1);
    mesh.Pose(0);
    Rast_SetLighting(0, 1);
    Rast_SetCullMode(1);
    mesh.Draw();
    EndFrame();
    const uint32_t red = 0xFF0000u;
    // A unit is 3.2 pixels around the centre at 32, so the quad also spans the rows 25.6 to 38.4.
    // The red samples lie inside, and the black ones just left, right and above.
    EXPECT_EQ(At(45, 32), red);
    EXPECT_EQ(At(40, 30), red);
    EXPECT_EQ(At(50, 34), red);
    EXPECT_EQ(At(36, 32), 0u);
    EXPECT_EQ(At(53, 32), 0u);
    EXPECT_EQ(At(45, 20), 0u);
    EXPECT_EQ(At(8, 32), 0u) << "nothing left at key 0";
    EXPECT_EQ(mesh.GetVertexBuffer(), nullptr) << "four vertices are drawn from memory";
    mesh.Release();
}

namespace {

// A mesh drawn on a running rasterizer, with what its device buffer holds.
class Q_AnimatedMeshBuffer : public RUTScene {
  protected:
    void SetUp() override
    {
        RUTScene::SetUp();
        manager.Init();
    }
    void TearDown() override
    {
        // The mesh goes first, while the manager that owns its data and the rasterizer that holds
        // its buffer are both still running.
        mesh.Release();
        manager.Shutdown();
        RUTScene::TearDown();
    }

    bool LoadMesh(const models::MeshFile& file, const std::string& name)
    {
        return mesh.Load(WriteFixture(dir, name, models::WriteMesh(file)), &manager);
    }

    // The vertices the mesh's device buffer holds; empty without one.
    std::vector<Q_MeshVertex> Buffered() const
    {
        // A handle whose buffer has been given back turns into null, so an old handle counts as no
        // buffer.
        Q_VertexBuffer* buffer = Q_HandleToObject(mesh.GetVertexBuffer());
        void* data = nullptr;
        uint32_t size = 0;
        // A negative result is a failed lock, as with a lost device. Nothing is locked then, so
        // the early return needs no Unlock.
        if (!buffer || buffer->Lock(DDLOCK_READONLY, &data, &size) < 0)
            return {};
        const auto* first = static_cast<const Q_MeshVertex*>(data);
        // The locked size is in bytes, and the vertices are copied out because the pointer is good
        // only until Unlock.
        std::vector<Q_MeshVertex> vertices(first, first + size / sizeof(Q_MeshVertex));
        buffer->Unlock();
        return vertices;
    }

    // Whether the buffer holds exactly the posed vertices.
    ::testing::AssertionResult BufferHoldsThePose() const
    {
        const std::vector<Q_MeshVertex> buffered = Buffered();
        // The counts are compared first, since the byte comparison below reads that many vertices
        // from both arrays.
        if (buffered.size() != mesh.GetVertexCount())
            return ::testing::AssertionFailure()
                   << buffered.size() << " vertices buffered, " << mesh.GetVertexCount() << " posed";
        if (std::memcmp(buffered.data(), mesh.GetVertices(), buffered.size() * sizeof(Q_MeshVertex)) != 0)
            return ::testing::AssertionFailure() << "the buffer holds another pose";
        return ::testing::AssertionSuccess();
    }

    // A red square from (-10, -2) to (-6, 2) of cells x cells cells, every
    // corner a vertex of its own position: large enough to be drawn from a
    // buffer.  Its animation slides it along x by 16 from key 0 to key 1.
    static models::MeshFile SlidingGrid(uint32_t cells = 32)
    {
        models::MeshFile file;
        // 32 cells give 33 vertices a side, 1089 in all. Indices are 16 bits wide, so more than
        // 255 cells a side would not fit.
        const uint32_t side = cells + 1;
        file.vertexCount = side * side;
        for (uint32_t row = 0; row < side; ++row)
            for (uint32_t column = 0; column < side; ++column)
                file.positions.push_back(V3(-10.0f + 4.0f * float(column) / float(cells),
                                            -2.0f + 4.0f * float(row) / float(cells), 0));
        file.normals = {V3(0, 0, 1)};
        file.colors = {models::ColorFromArgb(0xFFFF0000u)};
        // Each vertex has its own position, while all of them share the single normal and the
        // single colour. The texcoord stream is left empty.
        for (uint32_t v = 0; v < file.vertexCount; ++v) {
            file.indices[0].push_back(v);
            file.indices[1].push_back(0);
            file.indices[2].push_back(0);
        }
        for (uint32_t row = 0; row < cells; ++row)
            for (uint32_t column = 0; column < cells; ++column) {
                // The cell's corners in order around it, cut into the triangles a, b, c and a, c,
                // d. With 33 vertices a side, the first cell has a = 0, b = 1, c = 34 and d = 33.
                const uint16_t a = static_cast<uint16_t>(row * side + column);
                const uint16_t b = static_cast<uint16_t>(a + 1), c = static_cast<uint16_t>(a + side + 1),
                               d = static_cast<uint16_t>(a + side);
                for (uint16_t corner : {a, b, c, a, c, d})
                    file.triangles.push_back(corner);
            }
        models::MakeGroups(file);
        // Every position is keyed, so the whole square slides and no vertex stays at its base
        // place.
        file.keyedCounts[0] = file.vertexCount;
        file.animations = {SlideAlongX(file.positions, 16.0f)};
        return file;
    }

    void PoseAt(float position)
    {
        mesh.GetSecondClock().SetPosition(position, 1);
        mesh.Pose(0);
    }

    TempDir dir;
    Q_MeshManager manager;
    Q_AnimatedMesh mesh;
};

} // namespace

TEST_F(Q_AnimatedMeshBuffer, EveryDrawShowsTheLatestPoseFromTheMeshsOwnBuffer)
{
    REQUIRE_FRAME();
    ASSERT_TRUE(LoadMesh(SlidingGrid(), "slide.msh"));
    Rast_SetLighting(0, 1);
    Rast_SetCullMode(1);
    EXPECT_EQ(mesh.GetVertexBuffer(), nullptr) << "no buffer before the first draw";
    // Key 0 covers x = -10 .. -6 (pixels 0 .. 12.8), 0.75 covers x = 2 .. 6
    // (pixels 38.4 .. 51.2).
    struct Step {
        float position;
        int32_t redAt;
        int32_t blackAt;
    } steps[] = {{0.0f, 6, 45}, {0.75f, 45, 6}, {0.75f, 45, 6}, {0.0f, 6, 45}};
    for (const Step& step : steps) {
        PoseAt(step.position);
        // Without this the square of the step before could still be red where this step expects
        // black.
        Rast_Clear(3, Q_Color(0xFF000000u));
        mesh.Draw();
        EndFrame();
        ASSERT_NE(mesh.GetVertexBuffer(), nullptr);
        EXPECT_TRUE(BufferHoldsThePose()) << "at " << step.position;
        EXPECT_EQ(At(step.redAt, 32), 0xFF0000u) << "at " << step.position;
        EXPECT_EQ(At(step.blackAt, 32), 0u) << "at " << step.position;
        // EndFrame closed the scene, so a new one is opened for the next step's drawing.
        Rast_BeginScene();
    }
}

TEST_F(Q_AnimatedMeshBuffer, AReloadedMeshDrawsFromAFreshBufferOfItsOwnVertices)
{
    REQUIRE_FRAME();
    // 33 cells make 34 x 34 = 1156 vertices against the 1089 of the next mesh, so a buffer kept
    // from this one would have the wrong size.
    ASSERT_TRUE(LoadMesh(SlidingGrid(33), "larger.msh"));
    mesh.Pose(0);
    mesh.Draw();
    const Q_VertexBufferHandle first = mesh.GetVertexBuffer();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(BufferHoldsThePose());

    ASSERT_TRUE(LoadMesh(SlidingGrid(), "slide.msh"));
    // The handle was saved before the reload, and that it now leads to nothing shows that the old
    // buffer did not leak.
    EXPECT_EQ(Q_HandleToObject(first), nullptr) << "the first mesh's buffer was given back";
    PoseAt(0.75f);
    mesh.Draw();
    EXPECT_TRUE(BufferHoldsThePose());

    // The same file changed on disk and loaded again through a new cache.
    models::MeshFile moved = SlidingGrid();
    // Only key 1 moves, by 1 in y; key 0 still comes from the unchanged base positions.
    for (models::Vec3& p : moved.animations[0].keys[1].positions)
        p.y += 1.0f;
    mesh.Release();
    manager.Init();
    ASSERT_TRUE(LoadMesh(moved, "slide.msh"));
    PoseAt(0.75f);
    mesh.Draw();
    EXPECT_TRUE(BufferHoldsThePose());
    // The first vertex goes from y = -2 at key 0 to -1 at key 1, so 0.75 of the way is -1.25. The
    // mesh cached from the old file would give -2.
    EXPECT_NEAR(Buffered().at(0).position.y, -2.0f + 0.75f, kNear) << "a quarter below the moved key";
    EndFrame();
}

TEST_F(Q_AnimatedMeshBuffer, ABufferIsRefilledAfterTheDeviceIsMadeAgainAndRemadeAfterAShutDown)
{
    REQUIRE_FRAME();
    ASSERT_TRUE(LoadMesh(SlidingGrid(), "slide.msh"));
    PoseAt(0.5f);
    mesh.Draw();
    EndFrame();
    ASSERT_TRUE(BufferHoldsThePose());

    // A lost device takes the buffer's contents; its creation gives the pose back.
    D3D7_ReleaseVertexBufferObjects();
    EXPECT_TRUE(Buffered().empty());
    D3D7_RestoreVertexBuffers();
    // No Pose or Draw runs between the loss and this check, so restoring the buffers has to refill
    // them by itself.
    EXPECT_TRUE(BufferHoldsThePose());

    // A shut-down releases every buffer; the next draw on a new start makes one.
    const Q_VertexBufferHandle before = mesh.GetVertexBuffer();
    Rasterizer_Shutdown();
    EXPECT_EQ(Q_HandleToObject(before), nullptr);
    mesh.Draw(); // no device: nothing to draw on, and nothing breaks
    ASSERT_TRUE(BeginFrame());
    Rast_SetLighting(0, 1);
    Rast_SetCullMode(1);
    mesh.Draw();
    EndFrame();
    EXPECT_NE(mesh.GetVertexBuffer(), before);
    EXPECT_TRUE(BufferHoldsThePose());
    EXPECT_EQ(At(32, 32), 0xFF0000u) << "the quad at 0.5 covers x = -2 .. 2";
}
