// Q_MeshData: one mesh file loaded and shared by every model that shows it.
// A mesh is a set of indexed streams (positions, normals, colours, texture
// coordinates), a triangle list over its vertices, per vertex the element of
// each stream it uses, tables that group the vertices by the element they
// share, and morph animations that key copies of the leading elements of the
// streams.  Each model builds its own vertices from these shared streams.
//
// The file is untrusted input: every count is checked against the bytes left
// before anything is allocated, and indices the drawing and morphing code
// follow (triangle corners, grouping tables, keyed counts) must stay inside
// their arrays, or the load fails.
#pragma once

#include <cstdint>

#include "Q_Color.h"
#include "Q_File.h"
#include "Q_MaterialMgr.h"
#include "Q_String.h"
#include "Q_Vec2.h"
#include "Q_Vec3.h"

class Q_Material;

// The vertex every model builds from a mesh (flexible vertex format 0x1D2:
// position, normal, diffuse, specular, one texture coordinate set).
constexpr uint32_t Q_MESH_FVF = 0x1D2;

struct Q_MeshVertex {
    Q_Vec3 position;
    Q_Vec3 normal;
    uint32_t diffuse;  // packed ARGB
    uint32_t specular; // packed ARGB
    float u;
    float v;
};
static_assert(sizeof(Q_MeshVertex) == 40);

// The streams of a mesh, in their file order.
enum Q_MeshStream : uint32_t {
    Q_MESH_POSITIONS = 0,
    Q_MESH_NORMALS = 1,
    Q_MESH_COLORS = 2,
    Q_MESH_TEXCOORDS = 3,
    Q_MESH_STREAMS = 4,
};

// Flag bits of a mesh animation for stream s: the animation stores keyed
// copies of the stream; the morph interpolates the stream between keys; key 0
// comes from the animation's own key-0 stream instead of the base stream.
constexpr uint32_t Q_MeshKeyedFlag(uint32_t s)
{
    return 1u << s;
}
constexpr uint32_t Q_MeshMorphFlag(uint32_t s)
{
    return 1u << (8 + s);
}
constexpr uint32_t Q_MeshOwnKey0Flag(uint32_t s)
{
    return 1u << (16 + s);
}

// Stream records are read and kept exactly as stored.
static_assert(sizeof(Q_Vec3) == 12);
static_assert(sizeof(Q_Color) == 20);
static_assert(sizeof(Q_Vec2) == 8);

// The keyed streams of one key after key 0; null for streams the animation
// does not store.
struct Q_MeshKey {
    Q_Vec3* positions = nullptr;
    Q_Vec3* normals = nullptr;
    Q_Color* colors = nullptr;
    Q_Vec2* texcoords = nullptr;

    void Free();
};

struct Q_MeshAnimation {
    Q_String name;
    uint32_t keyCount = 0; // at least 1 once loaded
    uint32_t flags = 0;
    float length = 0.0f; // seconds
    float* keyTimes = nullptr;
    Q_Vec3* key0Positions = nullptr;
    Q_Vec3* key0Normals = nullptr;
    Q_Color* key0Colors = nullptr;
    Q_Vec2* key0Texcoords = nullptr;
    Q_MeshKey* keys = nullptr; // keyCount - 1 keys after key 0

    Q_MeshAnimation() = default;
    ~Q_MeshAnimation() { Reset(); }
    Q_MeshAnimation(const Q_MeshAnimation&) = delete;
    Q_MeshAnimation& operator=(const Q_MeshAnimation&) = delete;

    void Reset();
};

class Q_MeshData {
  public:
    Q_MeshData() = default;
    ~Q_MeshData() { Reset(); }
    Q_MeshData(const Q_MeshData&) = delete;
    Q_MeshData& operator=(const Q_MeshData&) = delete;

    // Resets, then reads the file: whole into the scratch buffer when it fits
    // (Q_File::OpenInMemory; a null buffer lets the file take its own), else
    // as a stream.  LoadFrom reads the whole-file copy from one mounted
    // archive.  On failure the mesh is reset; false is returned and nothing
    // is shown.
    bool Load(const Q_String& path, void* scratch, uint32_t scratchCapacity);
    bool LoadFrom(const Q_String& path, Q_MountHandle mount, void* scratch, uint32_t scratchCapacity);
    // Frees every array and animation, empties both names, zeroes the counts.
    void Reset();

    uint32_t GetVersion() const { return m_nVersion; }
    const Q_String& GetName() const { return m_Name; }
    const Q_String& GetMaterialName() const { return m_MaterialName; }
    uint32_t GetAnimationCount() const { return m_nAnimationCount; }
    uint32_t GetTriangleCount() const { return m_nTriangleCount; }
    uint32_t GetVertexCount() const { return m_nVertexCount; }
    // Elements of a base stream (0 = absent) and how many leading elements
    // the animations key.
    uint32_t GetStreamCount(uint32_t stream) const
    {
        return stream < Q_MESH_STREAMS ? m_nStreamCount[stream] : 0;
    }
    uint32_t GetKeyedCount(uint32_t stream) const
    {
        return stream < Q_MESH_STREAMS ? m_nKeyedCount[stream] : 0;
    }

    const Q_Vec3* GetBasePositions() const { return m_pPositions; }
    const Q_Vec3* GetBaseNormals() const { return m_pNormals; }
    const Q_Color* GetBaseColors() const { return m_pColors; }
    const Q_Vec2* GetBaseTexcoords() const { return m_pTexcoords; }
    // Three vertex numbers per triangle.
    const uint16_t* GetTriangles() const { return m_pTriangles; }
    // Per vertex: the element of the stream it uses; null for absent streams.
    const uint32_t* GetElementIndices(uint32_t stream) const
    {
        return stream < Q_MESH_STREAMS ? m_pElementIndex[stream] : nullptr;
    }
    // Per element: how many vertices use it.
    const uint32_t* GetUseCounts(uint32_t stream) const
    {
        return stream < Q_MESH_STREAMS ? m_pUseCounts[stream] : nullptr;
    }
    // Vertex numbers grouped by element in element order, each group as long
    // as its element's use count.
    const uint32_t* GetVerticesByElement(uint32_t stream) const
    {
        return stream < Q_MESH_STREAMS ? m_pVerticesByElement[stream] : nullptr;
    }
    const Q_MeshAnimation* GetAnimation(uint32_t animation) const
    {
        return animation < m_nAnimationCount ? &m_pAnimations[animation] : nullptr;
    }
    // The mesh's material, or null (no device was installed at load time).
    Q_Material* GetMaterial() const;
    Q_MaterialHandle GetMaterialHandle() const { return m_hMaterial; }

    // Per animation; 0 for an animation that does not exist.
    uint32_t GetKeyCount(uint32_t animation) const;
    float GetLength(uint32_t animation) const;
    const float* GetKeyTimes(uint32_t animation) const;
    // Flag bits 0-3 (the animation keys the stream) and 8-11 (it morphs it).
    bool IsKeyed(uint32_t animation, uint32_t stream) const;
    bool IsMorphed(uint32_t animation, uint32_t stream) const;

    // The stream an animation's key reads: for key > 0 of an animation that
    // keys the stream, that key's copy; else the animation's own key-0 copy
    // when it asks for one and stores it; else the base stream.  A key past
    // the last reads the last key.
    const Q_Vec3* GetPositions(uint32_t animation, uint32_t key) const;
    const Q_Vec3* GetNormals(uint32_t animation, uint32_t key) const;
    const Q_Color* GetColors(uint32_t animation, uint32_t key) const;
    const Q_Vec2* GetTexcoords(uint32_t animation, uint32_t key) const;

  private:
    bool ReadFile(Q_File& file);
    bool ReadAnimation(Q_File& file, Q_MeshAnimation& animation);
    bool Validate() const;
    // The stored stream of key (key 0 = the key-0 copy), or null when the
    // base stream is to be read.
    const void* KeyStream(uint32_t animation, uint32_t key, uint32_t stream) const;

    uint32_t m_nVersion = 0;
    Q_String m_Name;
    Q_String m_MaterialName;
    uint32_t m_nAnimationCount = 0;
    uint32_t m_nTriangleCount = 0;
    uint32_t m_nVertexCount = 0;
    uint32_t m_nStreamCount[Q_MESH_STREAMS] = {0, 0, 0, 0};
    uint32_t m_nKeyedCount[Q_MESH_STREAMS] = {0, 0, 0, 0};
    Q_Vec3* m_pPositions = nullptr;
    Q_Vec3* m_pNormals = nullptr;
    Q_Color* m_pColors = nullptr;
    Q_Vec2* m_pTexcoords = nullptr;
    uint16_t* m_pTriangles = nullptr;
    uint32_t* m_pElementIndex[Q_MESH_STREAMS] = {nullptr, nullptr, nullptr, nullptr};
    uint32_t* m_pUseCounts[Q_MESH_STREAMS] = {nullptr, nullptr, nullptr, nullptr};
    uint32_t* m_pVerticesByElement[Q_MESH_STREAMS] = {nullptr, nullptr, nullptr, nullptr};
    Q_MeshAnimation* m_pAnimations = nullptr;
    Q_MaterialHandle m_hMaterial = nullptr;
};
