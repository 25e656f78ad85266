/*
 * Checks how a model is loaded, animated, drawn and freed, using small asset files written to a
 * temporary folder for each test. A model system started on that folder supplies the caches,
 * random sources and effect pool, and a model reaches them through the system pointer in its
 * reference. The usual order is Load, then PlayAnimation, then Advance or UpdatePose with an
 * explicit tick, then Draw; ticks are passed in, so results do not depend on the clock. Use counts
 * in the caches and free counts in the pool show whether a model gives back what it took. Separate
 * fixtures record the draw calls, collect dispatched events, or render into a real frame.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "RUTRecorder.h"
#include "RUTScene.h"
#include "MeshWriter.h"
#include "ModelTestSupport.h"
#include "ModelWriter.h"
#include "Q_AnimatedMesh.h"
#include "Q_MaterialMgr.h"
#include "Q_MeshManager.h"
#include "Q_Model.h"
#include "Q_ModelDefinition.h"
#include "Q_ModelFileCache.h"
#include "Q_ModelSystem.h"
#include "Q_Random.h"
#include "Q_SkeletonAnimator.h"
#include "Q_SkeletonManager.h"
#include "Q_SkinCache.h"
#include "SkeletonWriter.h"
#include "SkinWriter.h"
#include "EffectWriter.h"
#include "WorkingDirectory.h"
#include "Q_ParticleSystem.h"

namespace {

// A model of one skeleton, the quad mesh with its skin for variant 0 (variant
// 1 maps to no mesh), one looping animation over both skeleton clips and one
// child shown in variant 0.  Skeleton and child files are named as the
// model files name them, by full path; meshes and skins by name in the model
// folder.
models::ModelFile ParentModel(const TempDir& dir)
{
    models::ModelFile m;
    // The same group as in ChildModel. Playing an animation on the parent reaches the child only
    // while the two numbers agree.
    m.groupId = 7;
    m.names = {EnginePath(dir / "three.skl").GetAnsi()};
    m.meshes = {{"quad.msh", "four.skn"}};
    // Indexed by model variant, giving an entry of the mesh list. Variant 0 takes mesh 0, variant
    // 1 has none, and variant 2 lies past the end; loading either of the last two fails at the
    // mesh step.
    m.variantMeshes = {0, -1};
    models::ModelAnimation idle;
    idle.totalWeight = 2;
    idle.flags = 1;
    models::AnimVariant first;
    first.clipIndex = 0;
    // Bit 0 stands for child 0. The second variant leaves its set empty, so switching from variant
    // 0 to variant 1 hides the child.
    first.childSet = models::MakeBitSet(1, {0});
    models::AnimVariant second;
    second.clipIndex = 1;
    idle.variants = {first, second};
    m.animations = {idle};
    models::ChildModelRef child;
    child.modelName = EnginePath(dir / "child.mdl").GetAnsi();
    // These bits count model variants, not animation variants: two are declared and only variant 0
    // has the child.
    child.variantSet = models::MakeBitSet(2, {0});
    child.randomSource = 1;
    m.children = {child};
    return m;
}

// A child with its own copy of the mesh and no skeleton.
models::ModelFile ChildModel()
{
    models::ModelFile m;
    m.groupId = 7;
    m.meshes = {{"quad.msh", ""}};
    // Both variants map to the one mesh, so the child itself loads for variant 0 or 1.
    m.variantMeshes = {0, 0};
    models::ModelAnimation idle;
    idle.variants = {models::AnimVariant{}};
    m.animations = {idle};
    return m;
}

// Supplies a started model system and the asset files that ParentModel refers to. Members are
// destroyed in reverse order, so the system goes before the random generator it was given a
// pointer to, and the folder goes last.
class Q_ModelTest : public ::testing::Test {
  protected:
    void SetUp() override
    {
        models::WriteFile(dir / "three.skl", models::WriteSkeleton(models::ThreeBoneSkeleton()));
        models::WriteFile(dir / "quad.msh", models::WriteMesh(models::QuadMesh()));
        models::WriteFile(dir / "four.skn", models::WriteSkin(models::FourPositionSkin()));
        // Only written here, not loaded, so a test can still replace child.mdl before its first
        // Load puts the definition into the cache.
        WriteModel("child.mdl", ChildModel());
        // One generator serves as both random sources, since Init refuses a null for either use
        // shown here. A fatal failure at this point keeps the test body from running.
        ASSERT_TRUE(system.Init(&random, &random, EnginePath(dir.Path()), 0));
    }

    Q_String WriteModel(const std::string& name, const models::ModelFile& file)
    {
        // The qualifier is needed because this method hides the writer function of the same name.
        // The returned path is in the form that Ref expects.
        return WriteFixture(dir, name, models::WriteModel(file));
    }

    Q_ModelRef Ref(const Q_String& path, int32_t variant = 0) { return Q_ModelRef{&system, path, variant}; }

    TempDir dir;
    Q_Random random;
    Q_ModelSystem system;
};

} // namespace

TEST(Q_ModelSystem, InitNeedsBothRandomSourcesAndShutdownDropsTheCaches)
{
    Q_Random random;
    Q_ModelSystem system;
    EXPECT_EQ(system.Init(&random, nullptr, Q_String("C:\\Models"), 0), 0);
    EXPECT_EQ(system.GetModelFileCache(), nullptr);
    // Starts at a value the call could not leave by accident: a refused request must return 0 and
    // also overwrite the output with -1.
    int32_t value = 5;
    EXPECT_EQ(system.RandomBelowFirst(10, value), 0);
    EXPECT_EQ(value, -1);

    // The last argument is the purge setting, which Init hands on to the mesh manager and Shutdown
    // sets back to 0.
    ASSERT_EQ(system.Init(&random, &random, Q_String("C:\\Models"), 1), 1);
    EXPECT_NE(system.GetModelFileCache(), nullptr);
    EXPECT_NE(system.GetSkeletonManager(), nullptr);
    EXPECT_NE(system.GetMeshManager(), nullptr);
    EXPECT_NE(system.GetSkinCache(), nullptr);
    EXPECT_EQ(system.GetMeshManager()->GetPurge(), 1);
    EXPECT_EQ(system.GetEffectPool().GetFreeCount(), Q_ModelSystem::kEffectInstances);
    EXPECT_EQ(system.RandomBelowSecond(10, value), 1);
    EXPECT_GE(value, 0);
    EXPECT_LT(value, 10);

    system.Shutdown();
    EXPECT_EQ(system.GetModelFileCache(), nullptr);
    EXPECT_EQ(system.GetSkinCache(), nullptr);
    EXPECT_EQ(system.GetPurge(), 0);
    // Shutdown removes the instances altogether. Had they merely been returned to the pool, the
    // free count would be kEffectInstances again.
    EXPECT_EQ(system.GetEffectPool().GetFreeCount(), 0u);
}

TEST_F(Q_ModelTest, LoadBuildsSkeletonMeshSkinAndChildThroughTheCaches)
{
    Q_Model model;
    ASSERT_TRUE(model.Load(Ref(WriteModel("parent.mdl", ParentModel(dir))))) << model.GetStatus();
    EXPECT_EQ(model.GetStatus(), Q_MODEL_STATUS_IDLE);
    EXPECT_EQ(model.IsLoaded(), 1u);
    ASSERT_NE(model.GetSkeletonAnimator(), nullptr);
    EXPECT_EQ(model.GetSkeletonAnimator()->GetCrossFadeDuration(), 0.3f);
    EXPECT_EQ(model.GetBoneCount(), 3u);
    EXPECT_EQ(model.GetBoneFlags(2), 2u);
    // The skeleton has bones 0 to 2, so index 3 is one past the end and yields 0 instead of
    // reading beyond the flags.
    EXPECT_EQ(model.GetBoneFlags(3), 0u);
    ASSERT_NE(model.GetAnimatedMesh(), nullptr);
    EXPECT_EQ(model.GetAnimatedMesh()->GetVertexCount(), 4u);
    EXPECT_NE(model.GetSkin(), nullptr);
    ASSERT_EQ(model.GetChildCount(), 1u);
    Q_Model* child = model.GetChild(0);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetRandomSource(), 1u);
    EXPECT_EQ(child->GetSkeletonAnimator(), nullptr);
    EXPECT_EQ(child->GetModelVariant(), 0);
    EXPECT_EQ(model.GetChild(1), nullptr);

    // Parent and child share one mesh entry, and one definition per file.
    const Q_MeshData* mesh = model.GetAnimatedMesh()->GetMesh();
    // One use comes from the parent and one from the child, whose file names the same quad.msh.
    EXPECT_EQ(system.GetMeshManager()->GetUseCount(mesh), 2);
    EXPECT_EQ(system.GetModelFileCache()->GetEntryCount(), 2u);
    Q_String name;
    model.GetDefinitionName(name);
    EXPECT_EQ(name, EnginePath(dir / "parent.mdl"));
}

TEST_F(Q_ModelTest, RefusedReferencesAndFailedStepsLeaveTheirStatus)
{
    const Q_String parent = WriteModel("parent.mdl", ParentModel(dir));
    struct Case {
        const char* what;
        Q_ModelRef reference;
        int32_t status;
    };
    // The first four references stop before a definition is available and keep the status set at
    // the start of the load. The last two have a valid definition and fail on the mesh table {0,
    // -1}: variant 1 finds -1, variant 2 finds no entry.
    const Case cases[] = {
        {"no model system", Q_ModelRef{nullptr, parent, 0}, Q_MODEL_STATUS_LOADING},
        {"variant -1", Ref(parent, -1), Q_MODEL_STATUS_LOADING},
        {"empty name", Ref(Q_String(), 0), Q_MODEL_STATUS_LOADING},
        {"missing file", Ref(EnginePath(dir / "none.mdl")), Q_MODEL_STATUS_LOADING},
        {"variant without a mesh", Ref(parent, 1), Q_MODEL_STATUS_MESH_FAILED},
        {"variant beyond the table", Ref(parent, 2), Q_MODEL_STATUS_MESH_FAILED},
    };
    for (const Case& c : cases) {
        // A new model per case, so that no status, mesh or child from an earlier case can satisfy
        // the checks.
        Q_Model model;
        EXPECT_FALSE(model.Load(c.reference)) << c.what;
        EXPECT_EQ(model.GetStatus(), c.status) << c.what;
        EXPECT_EQ(model.GetAnimatedMesh(), nullptr) << c.what;
        EXPECT_EQ(model.GetChildCount(), 0u) << c.what;
    }

    models::ModelFile orphan = ParentModel(dir);
    // A child that cannot be loaded fails the whole model, unlike a missing skeleton or skin file,
    // which the next test shows to be tolerated.
    orphan.children[0].modelName = EnginePath(dir / "lost.mdl").GetAnsi();
    Q_Model model;
    EXPECT_FALSE(model.Load(Ref(WriteModel("orphan.mdl", orphan))));
    EXPECT_EQ(model.GetStatus(), Q_MODEL_STATUS_CHILD_FAILED);
    EXPECT_EQ(model.GetChild(0), nullptr);
}

TEST_F(Q_ModelTest, MissingSkeletonAndSkinFilesDoNotFailTheLoad)
{
    models::ModelFile file = ParentModel(dir);
    file.names = {EnginePath(dir / "gone.skl").GetAnsi()};
    file.meshes[0].skinFile = "gone.skn";
    Q_Model model;
    ASSERT_TRUE(model.Load(Ref(WriteModel("bare.mdl", file))));
    EXPECT_EQ(model.GetSkeletonAnimator(), nullptr);
    EXPECT_EQ(model.HasSkeleton(), 0u);
    EXPECT_EQ(model.GetSkin(), nullptr);
    EXPECT_EQ(model.GetBoneCount(), 0u);
    EXPECT_EQ(model.GetRootHeight(), 0.0f);
    // Filled with non-zero values first, so the zero read back proves that the call clears its
    // output when there is no bone, and does not simply leave it alone.
    Q_Vec3 position(1, 2, 3);
    model.GetBonePosition(0, position);
    EXPECT_EQ(position.x, 0.0f);
}

TEST_F(Q_ModelTest, FreeGivesSkeletonMeshAndSkinBackToTheirCaches)
{
    Q_Model model;
    ASSERT_TRUE(model.Load(Ref(WriteModel("parent.mdl", ParentModel(dir)))));
    // These pointers outlive the model's hold on the data. After Free they serve only as keys for
    // asking the caches about use counts and are not dereferenced by the test.
    const Q_MeshData* mesh = model.GetAnimatedMesh()->GetMesh();
    const Q_SkeletonData* skeleton = model.GetSkeletonAnimator()->GetSkeleton();
    const Q_Skin* skin = model.GetSkin();
    EXPECT_EQ(system.GetSkeletonManager()->GetUseCount(skeleton), 1);
    EXPECT_EQ(system.GetSkinCache()->GetUseCount(skin), 1);

    // A second load of the same model holds no more than the first.
    ASSERT_TRUE(model.Load(Ref(EnginePath(dir / "parent.mdl"))));
    // The count stays at 2, one for the parent and one for the child. If Load did not release the
    // earlier contents first, it would have risen to 4.
    EXPECT_EQ(system.GetMeshManager()->GetUseCount(mesh), 2);
    EXPECT_EQ(system.GetSkeletonManager()->GetUseCount(skeleton), 1);
    EXPECT_EQ(system.GetSkinCache()->GetUseCount(skin), 1);

    model.Free();
    EXPECT_EQ(model.IsLoaded(), 0u);
    EXPECT_EQ(model.GetStatus(), Q_MODEL_STATUS_IDLE);
    // Dropping from 2 to 0 shows that freeing the parent frees the child as well, because one of
    // the two uses was the child's.
    EXPECT_EQ(system.GetMeshManager()->GetUseCount(mesh), 0);
    EXPECT_EQ(system.GetSkeletonManager()->GetUseCount(skeleton), 0);
    EXPECT_EQ(system.GetSkinCache()->GetUseCount(skin), 0);
}

TEST_F(Q_ModelTest, AModelOutlivingTheCachesFreesWithoutTouchingThem)
{
    Q_Model model;
    ASSERT_TRUE(model.Load(Ref(WriteModel("parent.mdl", ParentModel(dir)))));
    // The system's cache getters return null from here on, so Free has nowhere to return its mesh,
    // skeleton and skin and must still clear the model's own pointers.
    system.Shutdown();
    model.Free();
    EXPECT_EQ(model.GetAnimatedMesh(), nullptr);
}

TEST_F(Q_ModelTest, WithoutTextureResourcesTheDefaultMaterialIsUsedAndVariantsAreIgnored)
{
    Q_Model model;
    ASSERT_TRUE(model.Load(Ref(WriteModel("parent.mdl", ParentModel(dir)))));
    EXPECT_EQ(model.GetTextureResourceCount(), 0u);
    model.SetMaterialVariant(0);
    // Variant 5 is beyond anything the file describes. With no texture resources, both calls leave
    // the resource index at -1.
    model.SetMaterialVariant(5);
    EXPECT_EQ(model.GetTextureResourceIndex(), -1);
    EXPECT_EQ(model.GetTexture(), nullptr);
}

TEST_F(Q_ModelTest, PlayingSelectsTheVariantAndShowsItsChildren)
{
    Q_Model model;
    ASSERT_TRUE(model.Load(Ref(WriteModel("parent.mdl", ParentModel(dir)))));
    EXPECT_EQ(model.FindDefaultAnimation(), 0);
    EXPECT_EQ(model.GetAnimationVariantCount(0), 2u);
    // The file has one animation, so index 4 is out of range and counts as having no variants.
    EXPECT_EQ(model.GetAnimationVariantCount(4), 0u);
    EXPECT_EQ(model.PlayAnimation(0, 0, 0, 0), 0);
    EXPECT_EQ(model.GetCurrentAnimation(), 0);
    EXPECT_EQ(model.GetCurrentVariant(), 0);
    EXPECT_EQ(model.GetLooping(), 1u);
    EXPECT_EQ(model.GetSkeletonAnimator()->GetPrimaryClip(), 0);
    EXPECT_EQ(model.GetChildrenOfVariant().TestBit(0), 1);
    // Propagated to the child of the same group.
    EXPECT_EQ(model.GetChild(0)->GetCurrentAnimation(), 0);

    // The second argument picks variant 1 and the sixth sets the hold. Variant 1 uses clip 1 and
    // lists no children, which is why both the primary clip and the child bit change below.
    model.SelectAnimation(0, 1, 0, 0, 0, 1, 0, 0);
    EXPECT_EQ(model.GetSkeletonAnimator()->GetPrimaryClip(), 1);
    EXPECT_EQ(model.GetHold(), 1u);
    EXPECT_EQ(model.GetChildrenOfVariant().TestBit(0), 0);
    // Playing the current animation only clears the hold.
    EXPECT_EQ(model.PlayAnimation(0, 0, 0, 0), 0);
    EXPECT_EQ(model.GetHold(), 0u);
    // The variant selected earlier survives: replaying the current animation does not start again
    // from variant 0.
    EXPECT_EQ(model.GetCurrentVariant(), 1);
}

TEST_F(Q_ModelTest, UpdatePoseAtExplicitTicksPosesTheSkeletonAndTheMesh)
{
    Q_Model model;
    ASSERT_TRUE(model.Load(Ref(WriteModel("parent.mdl", ParentModel(dir)))));
    model.PlayAnimation(0, 0, 0, 0);
    Q_Matrix4 world;
    model.UpdatePose(0, world);
    // Kept as the reference for the pose 250 ms later. The two ticks are given explicitly, so the
    // position has to move however fast the test runs.
    const float start = model.GetSkeletonAnimator()->GetSecondaryPosition();
    model.UpdatePose(250, world);
    EXPECT_NE(model.GetSkeletonAnimator()->GetSecondaryPosition(), start);
    EXPECT_NE(model.GetAnimatedMesh()->GetVertices(), nullptr);
}

TEST_F(Q_ModelTest, ABoxWithoutABoneIsReturnedUntransformed)
{
    Q_Model model;
    Q_BoneBox box;
    // The model is not loaded here and so has no bone matrix to apply. The copy keeps the bone
    // number for comparison after the call.
    const Q_BoneBox before = box;
    model.GetBoundingBox(0, 0, box);
    EXPECT_EQ(box.GetBone(), before.GetBone());
}

namespace {

// Runs models against recorded rasterizer calls instead of a real device, so tests can check which
// calls Draw makes and in what order.
class Q_ModelDrawing : public RUTRecorder {
  protected:
    void SetUp() override
    {
        RUTRecorder::SetUp();
        // Mesh vertices are not a format the recorder reads: only the call.
        self = this;
        // The lambda captures nothing and reaches the running fixture through the static pointer
        // set just before. It is installed after the base set-up, so nothing done there can
        // replace it. Returning 0 reports success to the drawing code.
        Rast_DrawIndexedTriangleList = [](const void*, uint32_t, uint32_t, const uint16_t*,
                                          uint32_t) -> HRESULT {
            self->calls.emplace_back();
            self->calls.back().name = "DrawIndexedTriangleList";
            return 0;
        };
        models::WriteFile(dir / "three.skl", models::WriteSkeleton(models::ThreeBoneSkeleton()));
        models::WriteFile(dir / "quad.msh", models::WriteMesh(models::QuadMesh()));
        models::WriteFile(dir / "four.skn", models::WriteSkin(models::FourPositionSkin()));
        models::WriteFile(dir / "child.mdl", models::WriteModel(ChildModel()));
        ASSERT_TRUE(system.Init(&random, &random, EnginePath(dir.Path()), 0));
    }

    // Counts calls since the list was last cleared, so a test that draws twice has to clear it in
    // between.
    size_t Count(const std::string& name) const
    {
        size_t n = 0;
        for (const RUTCall& call : calls)
            n += call.name == name;
        return n;
    }

    // Static because the hook has no fixture argument; SetUp points it at the object of the test
    // about to run.
    static inline Q_ModelDrawing* self = nullptr;
    TempDir dir;
    Q_Random random;
    Q_ModelSystem system;
};

} // namespace

TEST_F(Q_ModelDrawing, DrawsTheMeshAndTheShownChildThenRestoresTheWorldMatrix)
{
    Q_Model model;
    ASSERT_TRUE(model.Load(
        Q_ModelRef{&system, WriteFixture(dir, "parent.mdl", models::WriteModel(ParentModel(dir))), 0}));
    Q_Matrix4 world;
    world.SetTranslationXYZ(5, 0, 0);

    model.Draw(world);
    // No animation yet: the child is not part of any variant.
    EXPECT_EQ(Count("DrawIndexedTriangleList"), 1u);

    // Drops the first draw from the record. The next count is then exactly 2: the parent's mesh
    // and the child that animation variant 0 shows.
    calls.clear();
    model.PlayAnimation(0, 0, 0, 0);
    model.UpdatePose(0, world);
    model.Draw(world);
    EXPECT_EQ(Count("DrawIndexedTriangleList"), 2u);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().name, "SetWorldTransform");
    // Elements 12 to 14 hold the translation, so 5 here is the x offset of the world matrix given
    // to Draw. Without the restore, the matrix left behind would be the child's.
    EXPECT_EQ(calls.back().world.m[12], 5.0f);
}

TEST_F(Q_ModelDrawing, AChildAttachedByItsOwnBoneIsDrawnWithThatBoneAtTheParentsPlace)
{
    // The child has the three-bone skeleton itself and hangs by its hand.
    models::ModelFile boned = ParentModel(dir);
    // The attached model must have no children itself, or it would set further world matrices and
    // break the count of three below. Its child set is emptied to match.
    boned.children.clear();
    boned.animations[0].variants[0].childSet = {};
    models::WriteFile(dir / "boned.mdl", models::WriteModel(boned));
    models::ModelFile parent = ParentModel(dir);
    parent.children[0].modelName = EnginePath(dir / "boned.mdl").GetAnsi();
    parent.children[0].words[4] = 1; // attached by a bone of the child
    parent.children[0].words[5] = 2; // "hand"
    Q_Model model;
    ASSERT_TRUE(model.Load(
        Q_ModelRef{&system, WriteFixture(dir, "parent.mdl", models::WriteModel(parent)), 0}));
    Q_Matrix4 world;
    world.SetTranslationXYZ(5, 0, 0);
    model.PlayAnimation(0, 0, 0, 0);
    // Posing has to come before drawing, because the attachment is worked out from the bone
    // matrices that this call fills.
    model.UpdatePose(0, world);
    calls.clear();
    model.Draw(world);

    // The child's bone frame as the model computes it: the bone's rotation,
    // then its posed matrix.
    const Q_Model* child = model.GetChild(0);
    ASSERT_NE(child, nullptr);
    const Q_SkeletonAnimator* animator = child->GetSkeletonAnimator();
    ASSERT_NE(animator, nullptr);
    Q_Matrix4 frame;
    frame.SetRotation(animator->GetSkeleton()->GetBoneRotations()[2]);
    frame.Multiply(animator->GetBoneMatrices()[2]);
    Q_Vec3 bone;
    frame.GetTranslation(bone);
    // Guards the test itself: a bone at least a tenth of a unit from the origin makes ignoring the
    // bone give a visibly different result.
    ASSERT_GT(bone.x * bone.x + bone.y * bone.y + bone.z * bone.z, 0.01f); // off the origin
    Q_Matrix4 expected = frame;
    // Invert returns 0 on success. The child's world matrix is the inverse of the bone frame
    // followed by the parent's world matrix, which cancels the bone's offset inside the child.
    ASSERT_EQ(expected.Invert(), 0);
    expected.Multiply(world);

    std::vector<Q_Matrix4> worlds;
    for (const RUTCall& call : calls)
        if (call.name == "SetWorldTransform")
            worlds.push_back(call.world);
    // The parent's, the child's (once: it has no children of its own to put
    // it back after), and the parent's restored.
    ASSERT_EQ(worlds.size(), 3u);
    // The last matrix set is the parent's again, so whatever is drawn next does not inherit the
    // child's placement.
    EXPECT_EQ(worlds[2].m[12], 5.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(worlds[1].m[i], expected.m[i], 1e-5f) << i;
    // The child's hand lands on the parent's place.
    Q_Matrix4 hand = frame;
    // Frame, then inverse frame, then world reduces to world alone, so the hand's translation must
    // come out as (5, 0, 0) within rounding.
    hand.Multiply(worlds[1]);
    EXPECT_NEAR(hand.m[12], 5.0f, 1e-5f);
    EXPECT_NEAR(hand.m[13], 0.0f, 1e-5f);
    EXPECT_NEAR(hand.m[14], 0.0f, 1e-5f);
}

namespace {

// Handlers are plain functions without a pointer to the test, so what they receive is collected in
// globals. These outlive a test, which is why the fixture clears the list in SetUp.
std::vector<uint32_t> g_Dispatched;
uint32_t g_Context = 0;

void RecordEvent(const void* data, uint32_t size, uint32_t context)
{
    uint32_t id = 0;
    // Data shorter than one word is recorded as 0. Copying the bytes avoids assuming that the
    // event data is aligned for a 32-bit read.
    if (size >= 4)
        std::memcpy(&id, data, 4);
    g_Dispatched.push_back(id);
    g_Context = context;
}

// The parent model with events at the given positions on variant 0, each
// with handler 0 and its position in hundredths as data.
models::ModelFile EventModel(const TempDir& dir, const std::vector<float>& positions)
{
    models::ModelFile m = ParentModel(dir);
    for (float t : positions) {
        models::AnimEvent event;
        event.position = t;
        // Taken before the bytes are appended, so it is where this payload starts. With 8 bytes
        // per event, three events get the offsets 0, 8 and 16.
        event.payloadOffset = static_cast<uint32_t>(m.eventData.size());
        event.payloadSize = 8;
        // The first word is the handler number and is used up by the dispatch, so the handler sees
        // data starting at the second word. Adding 0.5 rounds to the nearest whole number: 0.05
        // gives 5, 0.95 gives 95. Plain truncation could lose one when the float product falls
        // just short.
        const uint32_t words[2] = {0, static_cast<uint32_t>(t * 100.0f + 0.5f)};
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(words);
        m.eventData.insert(m.eventData.end(), bytes, bytes + 8);
        // Must come before the event is added: the current size is the index the event is about to
        // get.
        m.animations[0].variants[0].eventIndices.push_back(static_cast<uint32_t>(m.events.size()));
        m.events.push_back(event);
    }
    return m;
}

// Adds a one-entry handler table to the model fixture. The table is reached through globals, so it
// has to be installed before a test fires events and removed afterwards.
class Q_ModelEvents : public Q_ModelTest {
  protected:
    void SetUp() override
    {
        Q_ModelTest::SetUp();
        g_Dispatched.clear();
        Q_ModelEventHandlers = handlers;
        Q_ModelEventHandlerCount = 1;
    }
    void TearDown() override
    {
        // The table is a member of this fixture and disappears with it. Leaving the global set
        // would give later tests a dangling pointer.
        Q_ModelEventHandlers = nullptr;
        Q_ModelEventHandlerCount = 0;
    }

    Q_ModelEventHandler handlers[1] = {RecordEvent};
};

} // namespace

TEST_F(Q_ModelEvents, SetAnimationPositionFiresTheEventsPassedOver)
{
    struct Case {
        const char* what;
        float speed, from, to;
        std::vector<uint32_t> fired;
    };
    // The sign of the speed decides which way the step is taken, so 0.6 to 0.4 at speed -1 crosses
    // only 0.5. The start position is included, as the step from 0.5 shows. From 0.9 to 0.1 the
    // playback meets 0.95 before 0.05, yet they fire as 5, 95, the order in which the variant
    // lists them.
    const Case cases[] = {
        {"forward over 0.5", 1.0f, 0.4f, 0.6f, {50}},
        {"forward across the wrap, in list order", 1.0f, 0.9f, 0.1f, {5, 95}},
        {"backward over 0.5", -1.0f, 0.6f, 0.4f, {50}},
        {"from exactly the event", 1.0f, 0.5f, 0.55f, {50}},
        {"short of the event", 1.0f, 0.1f, 0.4f, {}},
    };
    Q_Model model;
    ASSERT_TRUE(model.Load(Ref(WriteModel("events.mdl", EventModel(dir, {0.05f, 0.5f, 0.95f})))));
    model.PlayAnimation(0, 0, 0, 0);
    model.SetEventContext(77);
    for (const Case& c : cases) {
        model.SetSpeed(c.speed);
        // The last argument is 0, so moving to the start position fires nothing. The next move
        // passes 1 and is the one measured.
        model.SetAnimationPosition(c.from, 0, 0, 0);
        g_Dispatched.clear();
        model.SetAnimationPosition(c.to, 0, 0, 1);
        EXPECT_EQ(g_Dispatched, c.fired) << c.what;
    }
    EXPECT_EQ(g_Context, 77u);

    model.SetEventsEnabled(0);
    model.SetSpeed(1.0f);
    model.SetAnimationPosition(0.0f, 0, 0, 0);
    g_Dispatched.clear();
    // This sweep covers the whole clip and would pass 0.05, 0.5 and 0.95, so an empty list can
    // only come from events being switched off.
    model.SetAnimationPosition(1.0f, 0, 0, 1);
    EXPECT_TRUE(g_Dispatched.empty());
}

TEST_F(Q_ModelEvents, AdvanceFiresAnEventOncePerCycle)
{
    Q_Model model;
    ASSERT_TRUE(model.Load(Ref(WriteModel("events.mdl", EventModel(dir, {0.5f})))));
    model.PlayAnimation(0, 0, 0, 0);
    // The walk clip lasts 1.5 seconds: 600 ms is position 0.4.
    const struct {
        uint32_t tick;
        size_t dispatched;
    } steps[] = {{600, 0}, {900, 1}, {1050, 1}, {1200, 1}, {2250, 2}, {2300, 2}};
    // The list is not cleared between steps, so the expected numbers are running totals. At 900 ms
    // the position is 0.6, past the event; 2250 ms is one and a half cycles, where the second
    // firing is due. The other steps must add nothing.
    for (const auto& step : steps) {
        model.Advance(step.tick, 0, 0, -1);
        EXPECT_EQ(g_Dispatched.size(), step.dispatched) << "tick " << step.tick;
    }
}

TEST_F(Q_ModelEvents, HandlerNumbersBeyondTheTableAndEventsWithoutHandlersAreSkipped)
{
    models::ModelFile file = EventModel(dir, {0.5f});
    // Changes the low byte of the payload's first word, which turns handler number 0 into 3 on a
    // little-endian machine.
    file.eventData[0] = 3; // handler 3 of a table of one
    Q_Model model;
    ASSERT_TRUE(model.Load(Ref(WriteModel("events.mdl", file))));
    model.PlayAnimation(0, 0, 0, 0);
    model.SetAnimationPosition(0.4f, 0, 0, 0);
    model.SetAnimationPosition(0.6f, 0, 0, 1);
    EXPECT_TRUE(g_Dispatched.empty());

    // The count is left at 1, so the null table pointer alone has to prevent the dispatch.
    Q_ModelEventHandlers = nullptr;
    // Uses a new file name as well as a new model. Loading events.mdl again would return the
    // cached definition, whose handler number is already out of range and would hide what is
    // tested here.
    Q_Model plain;
    ASSERT_TRUE(plain.Load(Ref(WriteModel("plain.mdl", EventModel(dir, {0.5f})))));
    plain.PlayAnimation(0, 0, 0, 0);
    plain.SetAnimationPosition(0.4f, 0, 0, 0);
    plain.SetAnimationPosition(0.6f, 0, 0, 1);
    EXPECT_TRUE(g_Dispatched.empty());
}

TEST_F(Q_ModelTest, AChildOfAnotherGroupKeepsItsOwnAnimation)
{
    models::ModelFile child = ChildModel();
    child.groupId = 9;
    // Overwrites the file from SetUp before anything loads it; once cached, the old definition
    // with group 7 would be used instead.
    WriteModel("child.mdl", child);
    Q_Model model;
    ASSERT_TRUE(model.Load(Ref(WriteModel("parent.mdl", ParentModel(dir)))));
    model.PlayAnimation(0, 0, 0, 0);
    // The value -1 means that no animation was ever started on the child.
    EXPECT_EQ(model.GetChild(0)->GetCurrentAnimation(), -1);
}

TEST_F(Q_ModelTest, ARandomVariantAnimationSwitchesToTheRequestedVariantAtTheEndOfACycle)
{
    models::ModelFile file = ParentModel(dir);
    file.animations[0].flags = 3; // loops, picks variants at random
    Q_Model model;
    ASSERT_TRUE(model.Load(Ref(WriteModel("random.mdl", file))));
    model.PlayAnimation(0, 0, 0, 0);
    EXPECT_EQ(model.GetCurrentVariant(), 0);
    // A randomly varying animation prepares its next variant as soon as it starts, and the index
    // must lie within the two variants of the file.
    EXPECT_LT(model.GetNextVariant(), 2u);

    Q_Matrix4 world;
    // Within the first cycle nothing is re-picked, whatever the request.
    model.Advance(700, 0, 0, 1);
    EXPECT_EQ(model.GetCurrentVariant(), 0);
    // The cycle end at 1600 ms (1.5 s clip) prepares the requested variant;
    // the one at 3100 ms switches to it, on its own clip.
    for (uint32_t tick = 800; tick < 3100; tick += 100) {
        model.Advance(tick, 0, 0, 1);
        model.UpdatePose(tick, world);
        // The unseeded generator prepared variant 0 at the start: no switch.
        ASSERT_EQ(model.GetCurrentVariant(), 0) << tick;
    }
    // The request is taken in two stages. The cycle end at 1600 ms only stores variant 1 as the
    // next one, so variant 0 still plays through the second cycle.
    EXPECT_EQ(model.GetNextVariant(), 1u);
    model.Advance(3100, 0, 0, 1);
    model.UpdatePose(3100, world);
    EXPECT_EQ(model.GetCurrentVariant(), 1);
    EXPECT_EQ(model.GetSkeletonAnimator()->GetPrimaryClip(), 1);
}

TEST_F(Q_ModelTest, HoldKeepsTheVariantAcrossCycleEnds)
{
    models::ModelFile file = ParentModel(dir);
    file.animations[0].flags = 3;
    Q_Model model;
    ASSERT_TRUE(model.Load(Ref(WriteModel("random.mdl", file))));
    // Starts on variant 0 with the hold set through the sixth argument, the opposite of the
    // variant requested in the loop.
    model.SelectAnimation(0, 0, 0, 0, 0, 1, 0, 0);
    // At 1.5 seconds per cycle this spans about four cycles, twice as long as an unheld animation
    // needs to reach the requested variant.
    for (uint32_t tick = 100; tick <= 6000; tick += 100)
        model.Advance(tick, 0, 0, 1);
    EXPECT_EQ(model.GetCurrentVariant(), 0);
    EXPECT_EQ(model.GetSkeletonAnimator()->GetPrimaryClip(), 0);
}

namespace {

// A started rasterizer, for the material and texture managers.
class Q_ModelScene : public RUTScene {
  protected:
    void SetUp() override
    {
        RUTScene::SetUp();
        models::WriteFile(dir / "three.skl", models::WriteSkeleton(models::ThreeBoneSkeleton()));
        models::WriteFile(dir / "quad.msh", models::WriteMesh(models::QuadMesh()));
        models::WriteFile(dir / "four.skn", models::WriteSkin(models::FourPositionSkin()));
        models::WriteFile(dir / "child.mdl", models::WriteModel(ChildModel()));
        ASSERT_TRUE(system.Init(&random, &random, EnginePath(dir.Path()), 0));
    }

    TempDir dir;
    Q_Random random;
    Q_ModelSystem system;
};

} // namespace

TEST_F(Q_ModelScene, TextureResourcesNameTheMaterialAndTheVariantPicksItsTexture)
{
    REQUIRE_FRAME();
    models::ModelFile file = ParentModel(dir);
    models::TextureResource skins;
    // Indexed by variant and pointing into the names below: variant 0 takes entry 1, red.tga, and
    // variant 1 has no texture of its own.
    skins.indices = {1, -1};
    skins.names = {"Textures\\base.tga", "Textures\\red.tga"};
    file.textureResources = {skins};
    Q_Model model;
    ASSERT_TRUE(
        model.Load(Q_ModelRef{&system, WriteFixture(dir, "skinned.mdl", models::WriteModel(file)), 0}));
    EXPECT_EQ(model.GetTextureResourceCount(), 1u);
    EXPECT_EQ(Q_MaterialMgr::GetMaterialFolder(), EnginePath(dir.Path()));
    // Loading applied resource 0: variant 0 takes the second name.
    EXPECT_EQ(model.GetTextureResourceIndex(), 0);
    ASSERT_NE(model.GetAnimatedMesh()->GetMaterial(), nullptr);
    // The material name comes from the texture name with its folder removed and the extension
    // replaced, so Textures\red.tga becomes red.mat. The mesh carries the variant's material,
    // while the model itself keeps the one from the first name, base.mat.
    EXPECT_EQ(model.GetAnimatedMesh()->GetMaterial()->name, Q_String("red.mat"));
    ASSERT_NE(model.GetMaterial(), nullptr);
    EXPECT_EQ(model.GetMaterial()->name, Q_String("base.mat"));
    EXPECT_EQ(model.GetChild(0)->GetTextureResourceIndex(), -1); // the child has no resources

    model.SetMaterialVariant(1);
    // The index identifies the texture resource and not the variant, so it stays 0 although
    // variant 1 maps to -1.
    EXPECT_EQ(model.GetTextureResourceIndex(), 0);
    model.Free();
    EndFrame();
}

TEST_F(Q_ModelScene, DrawShowsTheMeshWhereTheWorldMatrixPutsIt)
{
    REQUIRE_FRAME();
    Q_Model model;
    ASSERT_TRUE(model.Load(
        Q_ModelRef{&system, WriteFixture(dir, "parent.mdl", models::WriteModel(ParentModel(dir))), 0}));
    model.SetSkinning(0);
    // The unit quad scaled to 8 x 8 around the origin, in the middle of the view.
    Q_Matrix4 world;
    world.Scale(Q_Vec3(8, 8, 1));
    // The scaled quad runs from 0 to 8 on both axes, and moving it by -4 makes it run from -4 to
    // 4.
    world.SetTranslationXYZ(-4, -4, 0);
    model.UpdatePose(0, world);
    Rast_SetLighting(0, 1);
    Rast_SetCullMode(1);
    model.Draw(world);
    EndFrame();
    // The middle pixel must be covered and two opposite corners must stay empty, which rules out
    // both a missing quad and one that fills the view.
    EXPECT_NE(At(32, 32), 0u);
    EXPECT_EQ(At(2, 2), 0u);
    EXPECT_EQ(At(61, 61), 0u);
}

TEST_F(Q_ModelTest, AnEffectOfTheVariantIsAcquiredPlacedAndStoppedAgain)
{
    // Loaded effect data is shared through static state, so it is cleared before and after to keep
    // other tests from influencing this one.
    Q_ParticleSystem::UnloadAll();
    models::WriteFile(dir / "EFFECT" / "fire.eff", effects::WriteEffect(effects::SampleEffect(14)));
    models::ModelFile file = ParentModel(dir);
    models::EffectRef fire;
    fire.effectFile = "fire.eff";
    fire.variantSet = models::MakeBitSet(2, {0});
    file.effects = {fire};
    // Bit 0 selects effect 0 for animation variant 0. The other set above works on model variants;
    // the effect needs this one to appear when the animation plays.
    file.animations[0].variants[0].effectSet = models::MakeBitSet(1, {0});
    const Q_String path = WriteModel("fire.mdl", file);
    Q_Model model;
    {
        // The effect is named without a folder and is found under EFFECT in the working directory,
        // so the load has to run from the temporary folder.
        WorkingDirectory here(dir.Path());
        ASSERT_TRUE(model.Load(Ref(path)));
    }
    ASSERT_EQ(model.GetEffectCount(), 1u);
    Q_Matrix4 world;
    world.SetTranslationXYZ(3, 4, 5);
    model.UpdatePose(0, world);
    // Not part of any variant yet.
    EXPECT_EQ(model.GetEffectInstance(0), nullptr);

    model.PlayAnimation(0, 0, 0, 0);
    // Playing only selects the variant. The pose update is what takes an instance from the pool
    // and places it at the translation of the world matrix, here (3, 4, 5).
    model.UpdatePose(10, world);
    Q_ParticleSystem* instance = model.GetEffectInstance(0);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(system.GetEffectPool().GetActiveCount(), 1u);
    EXPECT_EQ(instance->position.x, 3.0f);
    EXPECT_EQ(instance->position.z, 5.0f);

    model.Free();
    // The instance belongs to the pool and can still be read after Free. Its link to the model's
    // slot must be gone, because that slot does not outlive the model.
    EXPECT_EQ(instance->ownerSlot, nullptr);
    Q_ParticleSystem::UnloadAll();
}

// A model whose one effect is shown only when forced on.
namespace {
// Writes the effect file as well as building the model. No animation variant lists the effect, so
// a test has to set its bit in the forced-on set to see it.
models::ModelFile EffectModel(const TempDir& dir)
{
    models::WriteFile(dir / "EFFECT" / "fire.eff", effects::WriteEffect(effects::SampleEffect(14)));
    models::ModelFile file = ParentModel(dir);
    models::EffectRef fire;
    fire.effectFile = "fire.eff";
    fire.variantSet = models::MakeBitSet(2, {0});
    file.effects = {fire};
    return file;
}
} // namespace

TEST_F(Q_ModelTest, HiddenAndFreedEffectsGoBackToThePoolEveryTime)
{
    Q_ParticleSystem::UnloadAll();
    const Q_String path = WriteModel("fire.mdl", EffectModel(dir));
    const Q_EffectPool& pool = system.GetEffectPool();
    WorkingDirectory here(dir.Path());
    Q_Matrix4 world;
    // Far more frees than the pool has instances.
    for (uint32_t round = 0; round < 3 * Q_ModelSystem::kEffectInstances; ++round) {
        // A new model each round takes one instance. If any round failed to return it, the pool
        // would run dry before the loop ends and the instance check would fail.
        Q_Model model;
        ASSERT_TRUE(model.Load(Ref(path))) << round;
        model.GetEffectsForcedOn().SetBit(0);
        model.UpdatePose(round, world);
        ASSERT_NE(model.GetEffectInstance(0), nullptr) << round;
        ASSERT_EQ(pool.GetActiveCount(), 1u) << round;
        if (round % 2) {
            // Hidden: given back at once, shown again from the pool.
            model.GetEffectsForcedOn().ClearBit(0);
            // Clearing the bit alone changes nothing; the next pose update notices it and returns
            // the instance, even at an unchanged tick.
            model.UpdatePose(round, world);
            EXPECT_EQ(model.GetEffectInstance(0), nullptr) << round;
            ASSERT_EQ(pool.GetActiveCount(), 0u) << round;
            model.GetEffectsForcedOn().SetBit(0);
            model.UpdatePose(round, world);
            ASSERT_NE(model.GetEffectInstance(0), nullptr) << round;
        }
        model.Free();
        ASSERT_EQ(pool.GetActiveCount(), 0u) << round;
        // Checked together with the active count, so an instance that is neither active nor free
        // again would be noticed at once.
        ASSERT_EQ(pool.GetFreeCount(), Q_ModelSystem::kEffectInstances) << round;
    }
    Q_ParticleSystem::UnloadAll();
}

TEST_F(Q_ModelTest, AModelFreedAfterThePoolShutDownTouchesNoInstance)
{
    Q_ParticleSystem::UnloadAll();
    const Q_String path = WriteModel("fire.mdl", EffectModel(dir));
    WorkingDirectory here(dir.Path());
    Q_Model model;
    ASSERT_TRUE(model.Load(Ref(path)));
    model.GetEffectsForcedOn().SetBit(0);
    model.UpdatePose(0, Q_Matrix4());
    ASSERT_NE(model.GetEffectInstance(0), nullptr);
    system.GetEffectPool().Clear(); // as the model system's shut-down does
    // Clearing the pool also empties the slot inside the model, so the Free that follows finds
    // null and not a pointer to a destroyed instance.
    EXPECT_EQ(model.GetEffectInstance(0), nullptr);
    model.Free(); // the instance is gone: nothing to stop or give back
    EXPECT_EQ(system.GetEffectPool().GetActiveCount(), 0u);
    Q_ParticleSystem::UnloadAll();
}
