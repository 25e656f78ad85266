// Writes mesh files (version 1) from a description held in memory, for test
// fixtures and the demo data folder.  Values are written as given, so tests can
// build inconsistent and damaged files too; MakeGroups fills the grouping
// tables of a consistent mesh from its per-vertex indices.
//
// File layout (little-endian):
//   u32 version
//   string name, string material name
//   u32 animation count, u32 triangle count, u32 vertex count
//   u32 position, normal, colour, texcoord counts
//   u32 keyed position, normal, colour, texcoord counts
//   positions (12 bytes each), normals (12), colours (20), texcoords (8)
//   triangles: triangle count x 3 u16
//   per present stream: vertex count x u32 element indices
//   per present stream: element count x u32 use counts, vertex count x u32
//     vertices grouped by element
//   per animation: string name, u32 key count, u32 flags, f32 length,
//     key count x f32 times, then for every key the streams of flag bits 0-3
//     (keyed count elements each)
#pragma once

#include "ModelBytes.h"

#include <optional>

namespace models {

// Flag bits of a mesh animation, per stream s (0 positions, 1 normals,
// 2 colours, 3 texcoords).
constexpr uint32_t MeshKeyedBit(int s)
{
    return 1u << s;
}
constexpr uint32_t MeshMorphBit(int s)
{
    return 1u << (8 + s);
}
constexpr uint32_t MeshOwnKey0Bit(int s)
{
    return 1u << (16 + s);
}

// One key of a mesh animation: the streams its flags store.
struct MeshKey {
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Color> colors;
    std::vector<Vec2> texcoords;
};

struct MeshAnimation {
    std::string name;
    uint32_t flags = 0;
    float length = 1.0f;
    std::vector<float> keyTimes;      // the key count is their number
    std::vector<MeshKey> keys;        // key 0 first; written per the flag bits 0-3
    std::optional<uint32_t> keyCount; // written instead of keyTimes.size()
};

struct MeshFile {
    uint32_t version = 1;
    std::string name = "mesh";
    std::string material = "mesh_material";
    uint32_t vertexCount = 0;
    std::optional<uint32_t> animationCount; // written instead of animations.size()
    std::optional<uint32_t> triangleCount;  // written instead of triangles.size() / 3
    // Element counts written instead of the streams' sizes.
    std::optional<uint32_t> streamCounts[4];
    uint32_t keyedCounts[4] = {0, 0, 0, 0};

    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Color> colors;
    std::vector<Vec2> texcoords;
    std::vector<uint16_t> triangles; // three vertex numbers per triangle

    // Per stream: the element each vertex uses, the use count of each element
    // and the vertices grouped by element.  Written for present streams only.
    std::vector<uint32_t> indices[4];
    std::vector<uint32_t> useCounts[4];
    std::vector<uint32_t> byElement[4];

    std::vector<MeshAnimation> animations;

    uint32_t StreamCount(int s) const;
};

// Fills useCounts and byElement of every present stream from its indices.
void MakeGroups(MeshFile& mesh);

Bytes WriteMesh(const MeshFile& mesh);

// A consistent quad of four vertices and two triangles with all four streams
// (four positions, one shared normal, two colours, four texcoords) and one
// animation "idle" of one key that stores nothing.
MeshFile QuadMesh();

} // namespace models
