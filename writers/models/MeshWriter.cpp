/*
 * Turns a mesh description into the bytes of a mesh file and derives its grouping tables.
 * StreamCount gives the element count of a vertex stream, an override winning over the real size,
 * and both MakeGroups and WriteMesh decide by it whether the stream is present. MakeGroups has to
 * run after the streams and indices are set, because WriteMesh writes the tables as it finds them.
 * QuadMesh follows that order.
 */
#include "MeshWriter.h"

namespace models {

uint32_t MeshFile::StreamCount(int s) const
{
    // An override of 0 counts too: it makes the stream absent for the index and grouping tables,
    // while WriteMesh still writes the elements held.
    if (streamCounts[s])
        return *streamCounts[s];
    switch (s) {
    case 0:
        return uint32_t(positions.size());
    case 1:
        return uint32_t(normals.size());
    case 2:
        return uint32_t(colors.size());
    default:
        return uint32_t(texcoords.size());
    }
}

void MakeGroups(MeshFile& mesh)
{
    for (int s = 0; s < 4; ++s) {
        const uint32_t elements = mesh.StreamCount(s);
        mesh.useCounts[s].assign(elements, 0);
        mesh.byElement[s].clear();
        if (elements == 0)
            continue;
        // Indices outside the stream are left out of the use counts, and no pass below matches
        // them, so the two tables agree.
        for (uint32_t element : mesh.indices[s])
            if (element < elements)
                ++mesh.useCounts[s][element];
        // One pass over the vertices per element keeps the vertices ascending within each element.
        // The quad's colour indices 0, 1, 1, 0 give use counts 2, 2 and the vertex list 0, 3, 1,
        // 2.
        for (uint32_t e = 0; e < elements; ++e)
            for (uint32_t v = 0; v < mesh.indices[s].size(); ++v)
                if (mesh.indices[s][v] == e)
                    mesh.byElement[s].push_back(v);
    }
}

namespace {

// Only flag bits 0 to 3 matter here, and the number of elements comes from the key's own lists,
// not from the mesh's keyedCounts.
void PutKey(Bytes& out, const MeshKey& key, uint32_t flags)
{
    if (flags & MeshKeyedBit(0))
        for (const Vec3& p : key.positions)
            PutVec3(out, p);
    if (flags & MeshKeyedBit(1))
        for (const Vec3& n : key.normals)
            PutVec3(out, n);
    if (flags & MeshKeyedBit(2))
        for (const Color& c : key.colors)
            PutColor(out, c);
    if (flags & MeshKeyedBit(3))
        for (const Vec2& t : key.texcoords)
            PutVec2(out, t);
}

} // namespace

Bytes WriteMesh(const MeshFile& mesh)
{
    Bytes out;
    PutU32(out, mesh.version);
    PutString(out, mesh.name);
    PutString(out, mesh.material);
    PutU32(out, mesh.animationCount ? *mesh.animationCount : uint32_t(mesh.animations.size()));
    PutU32(out, mesh.triangleCount ? *mesh.triangleCount : uint32_t(mesh.triangles.size() / 3));
    PutU32(out, mesh.vertexCount);
    for (int s = 0; s < 4; ++s)
        PutU32(out, mesh.StreamCount(s));
    for (int s = 0; s < 4; ++s)
        PutU32(out, mesh.keyedCounts[s]);
    for (const Vec3& p : mesh.positions)
        PutVec3(out, p);
    for (const Vec3& n : mesh.normals)
        PutVec3(out, n);
    for (const Color& c : mesh.colors)
        PutColor(out, c);
    for (const Vec2& t : mesh.texcoords)
        PutVec2(out, t);
    for (uint16_t index : mesh.triangles)
        PutU16(out, index);
    for (int s = 0; s < 4; ++s)
        if (mesh.StreamCount(s) != 0)
            for (uint32_t element : mesh.indices[s])
                PutU32(out, element);
    // A stream's two tables stay together; its use counts tell where one element's vertices end
    // and the next one's begin.
    for (int s = 0; s < 4; ++s) {
        if (mesh.StreamCount(s) == 0)
            continue;
        for (uint32_t count : mesh.useCounts[s])
            PutU32(out, count);
        for (uint32_t vertex : mesh.byElement[s])
            PutU32(out, vertex);
    }
    for (const MeshAnimation& animation : mesh.animations) {
        PutString(out, animation.name);
        PutU32(out, animation.keyCount ? *animation.keyCount : uint32_t(animation.keyTimes.size()));
        PutU32(out, animation.flags);
        PutF32(out, animation.length);
        for (float time : animation.keyTimes)
            PutF32(out, time);
        for (const MeshKey& key : animation.keys)
            PutKey(out, key, animation.flags);
    }
    return out;
}

MeshFile QuadMesh()
{
    MeshFile mesh;
    mesh.name = "quad";
    mesh.material = "quad_material";
    mesh.vertexCount = 4;
    mesh.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    mesh.normals = {{0, 0, 1}};
    mesh.colors = {ColorFromArgb(0xFFFF0000), ColorFromArgb(0x8000FF00)};
    mesh.texcoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    mesh.triangles = {0, 1, 2, 0, 2, 3};
    mesh.indices[0] = {0, 1, 2, 3};
    mesh.indices[1] = {0, 0, 0, 0};
    mesh.indices[2] = {0, 1, 1, 0};
    mesh.indices[3] = {0, 1, 2, 3};
    MakeGroups(mesh);
    MeshAnimation idle;
    idle.name = "idle";
    idle.keyTimes = {0.0f};
    idle.keys.resize(1);
    mesh.animations.push_back(idle);
    return mesh;
}

} // namespace models
