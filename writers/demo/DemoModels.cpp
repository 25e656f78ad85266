// Models.ZPK: every demo model is a textured box on a one-bone skeleton with
// one looping "idle" clip, and the building decals the database names under
// "Models\decals\".  The archive is mounted with flat names.
#include "DemoArchives.h"

#include "DemoImages.h"
#include "DemoNames.h"
#include "MeshWriter.h"
#include "ModelWriter.h"
#include "SkeletonWriter.h"
#include "ZpkWriter.h"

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

models::SkeletonFile OneBoneSkeleton()
{
    models::SkeletonFile skeleton;
    skeleton.vectorsA = {Vec3{}};
    skeleton.vectorsB = {Vec3{}};
    skeleton.rotations = {models::Quat{}};
    skeleton.bones = {{"root", 0, -1, 0, 0}};
    models::SkeletonTrack track;
    track.times = {0.0f, 1.0f};
    track.hasPositions = 1;
    track.hasRotations = 1;
    track.positions = {Vec3{}, Vec3{}};
    track.rotations = {models::Quat{}, models::Quat{}};
    skeleton.clips = {{"idle", 1.0f, {track}}};
    return skeleton;
}

models::ModelFile BoxModel(const DemoModel& m)
{
    const std::string name = m.name;
    models::ModelFile model;
    model.headerName = name;
    model.names = {name + ".skl"};
    model.meshes = {{name + ".msh", ""}};
    models::ModelAnimation idle;
    idle.variants = {models::AnimVariant{}};
    model.animations = {idle};
    models::BoneBoxRecord box;
    box.bone = 0;
    box.halfExtents = {0.5f * m.width, 0.5f * m.depth, 0.5f * m.height};
    box.centre = {0.0f, 0.0f, 0.5f * m.height};
    model.boneBoxes.groups = {{box}};
    model.variantMeshes = {0};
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
        add(folder + m.name + ".skl", models::WriteSkeleton(OneBoneSkeleton()));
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
