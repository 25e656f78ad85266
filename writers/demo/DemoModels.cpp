// Models.ZPK: every demo model is a box in its own texture (a texture
// resource naming "<name>.tga") with a looping "idle" clip; units and
// buildings stand on a two-bone skeleton with a skin, and units sway.  Beside
// them the building decals the database names under "Models\decals\".  The
// archive is mounted with flat names.
#include "DemoArchives.h"

#include "DemoImages.h"
#include "DemoNames.h"
#include "MeshWriter.h"
#include "ModelWriter.h"
#include "SkeletonWriter.h"
#include "SkinWriter.h"
#include "ZpkWriter.h"

#include <cmath>
#include <string>
#include <system_error>

namespace demo {

namespace {

using models::Vec2;
using models::Vec3;

// A box standing on the origin: width along x, depth along y, height along z;
// four vertices a face so each face has its own normal and texture corners.
models::MeshFile BoxMesh(const DemoModel& m)
{
    models::MeshFile mesh;
    mesh.name = m.name;
    mesh.material = m.name;
    const float x = 0.5f * m.width, y = 0.5f * m.depth, z = m.height;
    for (uint32_t c = 0; c < 8; ++c)
        mesh.positions.push_back({c & 1 ? x : -x, c & 2 ? y : -y, c & 4 ? z : 0.0f});
    mesh.normals = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
    mesh.colors = {models::ColorFromArgb(0xFFFFFFFFu)};
    mesh.texcoords = {Vec2{0, 1}, Vec2{1, 1}, Vec2{1, 0}, Vec2{0, 0}};
    const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (uint32_t f = 0; f < 6; ++f) {
        const uint16_t first = static_cast<uint16_t>(4 * f);
        for (uint32_t k = 0; k < 4; ++k) {
            mesh.indices[0].push_back(faces[f][k]);
            mesh.indices[1].push_back(f);
            mesh.indices[2].push_back(0);
            mesh.indices[3].push_back(k);
        }
        for (uint16_t k : {0, 1, 2, 0, 2, 3})
            mesh.triangles.push_back(static_cast<uint16_t>(first + k));
    }
    mesh.vertexCount = 24;
    models::MakeGroups(mesh);
    models::MeshAnimation idle;
    idle.name = "idle";
    idle.keyTimes = {0.0f};
    idle.keys.resize(1);
    mesh.animations.push_back(idle);
    return mesh;
}

// Units and buildings stand on two bones: the root at the feet and the upper
// half hanging from a bone at half the height, which the skin gives the
// box's four upper corners.
bool IsJointed(const DemoModel& m)
{
    return m.kind == ModelKind::Unit || m.kind == ModelKind::Building;
}

float WaistHeight(const DemoModel& m)
{
    return 0.5f * m.height;
}

// A turn of `degrees` about the y axis (across the box's width).
models::Quat Lean(float degrees)
{
    const float half = 0.5f * degrees * 3.14159265f / 180.0f;
    return models::Quat{std::cos(half), 0.0f, std::sin(half), 0.0f};
}

// The skeleton and its one clip, "idle": a unit sways from side to side at
// the waist over two seconds; a building and everything else stand still.
models::SkeletonFile Skeleton(const DemoModel& m)
{
    models::SkeletonFile skeleton;
    models::SkeletonTrack root;
    root.times = {0.0f, 1.0f};
    root.hasPositions = 1;
    root.hasRotations = 1;
    root.positions = {Vec3{}, Vec3{}};
    root.rotations = {models::Quat{}, models::Quat{}};
    models::SkeletonClip idle{"idle", 2.0f, {root}};
    skeleton.vectorsA = {Vec3{}};
    skeleton.vectorsB = {Vec3{}};
    skeleton.rotations = {models::Quat{}};
    skeleton.bones = {{"root", 0, -1, 0, 0}};
    if (IsJointed(m)) {
        const Vec3 waist{0.0f, 0.0f, WaistHeight(m)};
        skeleton.vectorsA.push_back(waist);
        skeleton.vectorsB.push_back(Vec3{});
        skeleton.rotations.push_back(models::Quat{});
        skeleton.bones.push_back({"waist", 0, 0, 0, 0});
        models::SkeletonTrack upper;
        upper.times = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
        upper.hasPositions = 1;
        upper.hasRotations = 1;
        upper.positions.assign(upper.times.size(), waist);
        const float sway = m.kind == ModelKind::Unit ? 4.0f : 0.0f;
        upper.rotations = {Lean(0), Lean(sway), Lean(0), Lean(-sway), Lean(0)};
        idle.tracks.push_back(upper);
    }
    skeleton.clips = {idle};
    return skeleton;
}

// The box's four lower corners follow the root, the four upper ones the waist.
models::SkinFile Skin(const DemoModel& m)
{
    models::SkinFile skin;
    for (uint32_t c = 0; c < 8; ++c)
        skin.positions.push_back({c & 4 ? 1u : 0u, 1});
    skin.influences = {{0, 1.0f}, {1, 1.0f}};
    skin.bonePoints = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, WaistHeight(m)}};
    return skin;
}

std::string SkinFileName(const DemoModel& m)
{
    return std::string(m.name) + ".skn";
}

// How many animations a model has: the editor starts animation 10 of a unit
// and animation 1 of a building; everything plays its first, the default.
uint32_t AnimationCount(const DemoModel& m)
{
    return m.kind == ModelKind::Unit ? 11 : m.kind == ModelKind::Building ? 2 : 1;
}

models::ModelFile BoxModel(const DemoModel& m)
{
    const std::string name = m.name;
    models::ModelFile model;
    model.headerName = name;
    model.names = {name + ".skl"};
    model.meshes = {{name + ".msh", IsJointed(m) ? SkinFileName(m) : ""}};
    // Every animation loops the skeleton's "idle" clip and the mesh's "idle".
    models::ModelAnimation idle;
    idle.variants = {models::AnimVariant{}};
    model.animations.assign(AnimationCount(m), idle);
    models::BoneBoxRecord box;
    box.bone = 0;
    box.halfExtents = {0.5f * m.width, 0.5f * m.depth, 0.5f * m.height};
    box.centre = {0.0f, 0.0f, 0.5f * m.height};
    model.boneBoxes.groups = {{box}};
    // The editor's catalogues load variant 2; every variant shows the box
    // in the model's texture, "<name>.tga" with its material "<name>.mat".
    model.variantMeshes = {0, 0, 0};
    models::TextureResource texture;
    texture.indices = {0, 0, 0};
    texture.names = {name + ".tga"};
    model.textureResources = {texture};
    return model;
}

} // namespace

bool WriteModelArchive(const std::filesystem::path& root)
{
    zpk::ZpkWriter zpk;
    bool ok = true;
    auto add = [&](const std::string& name, std::vector<uint8_t> data) {
        ok = zpk.Add(name, std::move(data)) && ok;
    };

    for (const DemoModel& m : Models()) {
        const std::string folder = std::string(m.name) + "\\";
        add(folder + m.name + ".mdl", models::WriteModel(BoxModel(m)));
        add(folder + m.name + ".msh", models::WriteMesh(BoxMesh(m)));
        add(folder + m.name + ".skl", models::WriteSkeleton(Skeleton(m)));
        if (IsJointed(m))
            add(folder + SkinFileName(m), models::WriteSkin(Skin(m)));
    }

    const std::string decals = std::string(kDecalFolder) + "\\";
    add(decals + kDecalConstruction, Tga(Speckled(64, images::Rgba(150, 120, 80, 200), 16, 300), true));
    add(decals + kDecalHouse, Tga(Speckled(64, images::Rgba(110, 90, 60, 220), 16, 301), true));
    add(decals + kDecalRuins, Tga(Speckled(64, images::Rgba(80, 80, 80, 200), 30, 302), true));

    std::error_code error;
    std::filesystem::create_directories(root / "models", error);
    return ok && zpk.Write(root / "models" / "Models.ZPK");
}

} // namespace demo
