#include "Q_MeshData.h"

#include "Q_ModelFile.h"
#include "Q_Rasterizer.h"

namespace {

// Bytes of one element of each stream in the file (and in memory).
constexpr uint32_t kElementSize[Q_MESH_STREAMS] = {sizeof(Q_Vec3), sizeof(Q_Vec3), sizeof(Q_Color),
                                                   sizeof(Q_Vec2)};

// The least an animation takes in the file: an empty name (5 bytes), key
// count, flags, length and one key time.
constexpr uint64_t kMinAnimationBytes = 5 + 4 + 4 + 4 + 4;

bool ReadF32(Q_File& file, float& value)
{
    return file.Read(&value, 4, 1) != 0;
}

// One key's copy of the streams the flags store.
bool ReadKeyStreams(Q_File& file, uint32_t flags, const uint32_t* keyedCount, Q_Vec3*& positions,
                    Q_Vec3*& normals, Q_Color*& colors, Q_Vec2*& texcoords)
{
    if ((flags & Q_MeshKeyedFlag(Q_MESH_POSITIONS)) && !Q_ReadModelArray(file, positions, keyedCount[0]))
        return false;
    if ((flags & Q_MeshKeyedFlag(Q_MESH_NORMALS)) && !Q_ReadModelArray(file, normals, keyedCount[1]))
        return false;
    if ((flags & Q_MeshKeyedFlag(Q_MESH_COLORS)) && !Q_ReadModelArray(file, colors, keyedCount[2]))
        return false;
    if ((flags & Q_MeshKeyedFlag(Q_MESH_TEXCOORDS)) && !Q_ReadModelArray(file, texcoords, keyedCount[3]))
        return false;
    return true;
}

} // namespace

void Q_MeshKey::Free()
{
    delete[] positions;
    delete[] normals;
    delete[] colors;
    delete[] texcoords;
    positions = nullptr;
    normals = nullptr;
    colors = nullptr;
    texcoords = nullptr;
}

void Q_MeshAnimation::Reset()
{
    if (keys)
        for (uint32_t k = 0; k + 1 < keyCount; ++k)
            keys[k].Free();
    delete[] keys;
    keys = nullptr;
    delete[] keyTimes;
    keyTimes = nullptr;
    delete[] key0Positions;
    delete[] key0Normals;
    delete[] key0Colors;
    delete[] key0Texcoords;
    key0Positions = nullptr;
    key0Normals = nullptr;
    key0Colors = nullptr;
    key0Texcoords = nullptr;
    name.Clear();
    keyCount = 0;
    flags = 0;
    length = 0.0f;
}

bool Q_MeshData::Load(const Q_String& path, void* scratch, uint32_t scratchCapacity)
{
    return LoadFrom(path, nullptr, scratch, scratchCapacity);
}

bool Q_MeshData::LoadFrom(const Q_String& path, Q_MountHandle mount, void* scratch, uint32_t scratchCapacity)
{
    Reset();
    Q_File file;
    // Too large for the scratch buffer (or not readable whole): read it as a
    // stream, from the disk or any mounted archive, whatever the mount.
    const bool opened =
        Q_OpenModelInMemory(file, path, mount, scratch, scratchCapacity) || file.OpenRead(path);
    bool loaded = opened && ReadFile(file);
    file.Close();
    if (!loaded)
        Reset();
    return loaded;
}

bool Q_MeshData::ReadFile(Q_File& file)
{
    uint32_t version = 0;
    if (!Q_ReadModelU32(file, version) || version != 1)
        return false;
    m_nVersion = version;
    if (!m_Name.Read(file) || !m_MaterialName.Read(file))
        return false;
    if (!Q_ReadModelU32(file, m_nAnimationCount) || !Q_ReadModelU32(file, m_nTriangleCount) ||
        !Q_ReadModelU32(file, m_nVertexCount))
        return false;
    if (m_nAnimationCount == 0 || m_nTriangleCount == 0 || m_nVertexCount == 0)
        return false;
    for (uint32_t s = 0; s < Q_MESH_STREAMS; ++s)
        if (!Q_ReadModelU32(file, m_nStreamCount[s]))
            return false;
    for (uint32_t s = 0; s < Q_MESH_STREAMS; ++s)
        if (!Q_ReadModelU32(file, m_nKeyedCount[s]))
            return false;
    // Every present stream stores an element index per vertex, which bounds
    // the vertex count by the file; a mesh without any stream stores nothing
    // per vertex, and its count (which sizes every model's vertex array)
    // would be bounded by nothing.
    if (!m_nStreamCount[Q_MESH_POSITIONS] && !m_nStreamCount[Q_MESH_NORMALS] && !m_nStreamCount[Q_MESH_COLORS] &&
        !m_nStreamCount[Q_MESH_TEXCOORDS])
        return false;

    if (!Q_ReadModelArray(file, m_pPositions, m_nStreamCount[Q_MESH_POSITIONS]) ||
        !Q_ReadModelArray(file, m_pNormals, m_nStreamCount[Q_MESH_NORMALS]) ||
        !Q_ReadModelArray(file, m_pColors, m_nStreamCount[Q_MESH_COLORS]) ||
        !Q_ReadModelArray(file, m_pTexcoords, m_nStreamCount[Q_MESH_TEXCOORDS]))
        return false;
    if (m_nTriangleCount > 0xFFFFFFFFu / 3 || !file.HasRemaining(6, m_nTriangleCount) ||
        !Q_ReadModelArray(file, m_pTriangles, m_nTriangleCount * 3))
        return false;
    for (uint32_t s = 0; s < Q_MESH_STREAMS; ++s)
        if (m_nStreamCount[s] && !Q_ReadModelArray(file, m_pElementIndex[s], m_nVertexCount))
            return false;
    for (uint32_t s = 0; s < Q_MESH_STREAMS; ++s) {
        if (!m_nStreamCount[s])
            continue;
        if (!Q_ReadModelArray(file, m_pUseCounts[s], m_nStreamCount[s]) ||
            !Q_ReadModelArray(file, m_pVerticesByElement[s], m_nVertexCount))
            return false;
    }

    if (!file.HasRemaining(kMinAnimationBytes, m_nAnimationCount))
        return false;
    m_pAnimations = new Q_MeshAnimation[m_nAnimationCount];
    for (uint32_t a = 0; a < m_nAnimationCount; ++a)
        if (!ReadAnimation(file, m_pAnimations[a]))
            return false;
    if (!Validate())
        return false;

    // The material only exists while a device is installed; a mesh loaded
    // without one (a tool, a test) simply has none.
    if (Rasterizer_IsInstalled()) {
        m_hMaterial = Q_MaterialMgr::GetMaterial(m_MaterialName, nullptr, 0);
        if (!Q_HandleToObject(m_hMaterial))
            return false;
    }
    return true;
}

bool Q_MeshData::ReadAnimation(Q_File& file, Q_MeshAnimation& animation)
{
    if (!animation.name.Read(file))
        return false;
    uint32_t keyCount = 0;
    if (!Q_ReadModelU32(file, keyCount) || keyCount == 0)
        return false;
    if (!Q_ReadModelU32(file, animation.flags) || !ReadF32(file, animation.length))
        return false;

    // Every key holds its time and the flagged streams: bound the key count
    // by what is left before the arrays are made.
    uint64_t keyBytes = 4;
    for (uint32_t s = 0; s < Q_MESH_STREAMS; ++s)
        if (animation.flags & Q_MeshKeyedFlag(s))
            keyBytes += uint64_t(m_nKeyedCount[s]) * kElementSize[s];
    if (!file.HasRemaining(keyBytes, keyCount))
        return false;
    if (!Q_ReadModelArray(file, animation.keyTimes, keyCount))
        return false;
    if (!ReadKeyStreams(file, animation.flags, m_nKeyedCount, animation.key0Positions, animation.key0Normals,
                        animation.key0Colors, animation.key0Texcoords))
        return false;
    if (keyCount > 1) {
        animation.keys = new Q_MeshKey[keyCount - 1];
        // From here Reset frees the keys read so far.
        animation.keyCount = keyCount;
        for (uint32_t k = 0; k + 1 < keyCount; ++k) {
            Q_MeshKey& key = animation.keys[k];
            if (!ReadKeyStreams(file, animation.flags, m_nKeyedCount, key.positions, key.normals, key.colors,
                                key.texcoords))
                return false;
        }
    }
    animation.keyCount = keyCount;
    return true;
}

// The indices that drawing and morphing follow must stay inside their arrays.
bool Q_MeshData::Validate() const
{
    for (uint32_t t = 0; t < m_nTriangleCount * 3; ++t)
        if (m_pTriangles[t] >= m_nVertexCount)
            return false;
    for (uint32_t s = 0; s < Q_MESH_STREAMS; ++s) {
        if (!m_nStreamCount[s])
            continue;
        // A key replaces the leading elements of the base stream: never more
        // than the stream has.
        if (m_nKeyedCount[s] > m_nStreamCount[s])
            return false;
        uint64_t grouped = 0;
        for (uint32_t e = 0; e < m_nStreamCount[s]; ++e)
            grouped += m_pUseCounts[s][e];
        if (grouped > m_nVertexCount)
            return false;
        for (uint64_t g = 0; g < grouped; ++g)
            if (m_pVerticesByElement[s][g] >= m_nVertexCount)
                return false;
    }
    return true;
}

void Q_MeshData::Reset()
{
    delete[] m_pAnimations;
    m_pAnimations = nullptr;
    delete[] m_pPositions;
    delete[] m_pNormals;
    delete[] m_pColors;
    delete[] m_pTexcoords;
    delete[] m_pTriangles;
    m_pPositions = nullptr;
    m_pNormals = nullptr;
    m_pColors = nullptr;
    m_pTexcoords = nullptr;
    m_pTriangles = nullptr;
    for (uint32_t s = 0; s < Q_MESH_STREAMS; ++s) {
        delete[] m_pElementIndex[s];
        delete[] m_pUseCounts[s];
        delete[] m_pVerticesByElement[s];
        m_pElementIndex[s] = nullptr;
        m_pUseCounts[s] = nullptr;
        m_pVerticesByElement[s] = nullptr;
        m_nStreamCount[s] = 0;
        m_nKeyedCount[s] = 0;
    }
    m_Name.Clear();
    m_MaterialName.Clear();
    m_nVersion = 0;
    m_nAnimationCount = 0;
    m_nTriangleCount = 0;
    m_nVertexCount = 0;
    m_hMaterial = nullptr;
}

Q_Material* Q_MeshData::GetMaterial() const
{
    return Q_HandleToObject(m_hMaterial);
}

uint32_t Q_MeshData::GetKeyCount(uint32_t animation) const
{
    const Q_MeshAnimation* a = GetAnimation(animation);
    return a ? a->keyCount : 0;
}

float Q_MeshData::GetLength(uint32_t animation) const
{
    const Q_MeshAnimation* a = GetAnimation(animation);
    return a ? a->length : 0.0f;
}

const float* Q_MeshData::GetKeyTimes(uint32_t animation) const
{
    const Q_MeshAnimation* a = GetAnimation(animation);
    return a ? a->keyTimes : nullptr;
}

bool Q_MeshData::IsKeyed(uint32_t animation, uint32_t stream) const
{
    const Q_MeshAnimation* a = GetAnimation(animation);
    return a && stream < Q_MESH_STREAMS && (a->flags & Q_MeshKeyedFlag(stream));
}

bool Q_MeshData::IsMorphed(uint32_t animation, uint32_t stream) const
{
    const Q_MeshAnimation* a = GetAnimation(animation);
    return a && stream < Q_MESH_STREAMS && (a->flags & Q_MeshMorphFlag(stream));
}

const void* Q_MeshData::KeyStream(uint32_t animation, uint32_t key, uint32_t stream) const
{
    const Q_MeshAnimation* a = GetAnimation(animation);
    if (!a || a->keyCount == 0)
        return nullptr;
    if (key >= a->keyCount)
        key = a->keyCount - 1;
    if (key > 0 && (a->flags & Q_MeshKeyedFlag(stream))) {
        const Q_MeshKey& k = a->keys[key - 1];
        const void* streams[Q_MESH_STREAMS] = {k.positions, k.normals, k.colors, k.texcoords};
        return streams[stream];
    }
    // The own key-0 copy exists only when the animation stores the stream; a
    // request for one that was never stored reads the base stream.
    if (a->flags & Q_MeshOwnKey0Flag(stream)) {
        const void* key0[Q_MESH_STREAMS] = {a->key0Positions, a->key0Normals, a->key0Colors,
                                            a->key0Texcoords};
        return key0[stream];
    }
    return nullptr;
}

const Q_Vec3* Q_MeshData::GetPositions(uint32_t animation, uint32_t key) const
{
    const void* stream = KeyStream(animation, key, Q_MESH_POSITIONS);
    return stream ? static_cast<const Q_Vec3*>(stream) : m_pPositions;
}

const Q_Vec3* Q_MeshData::GetNormals(uint32_t animation, uint32_t key) const
{
    const void* stream = KeyStream(animation, key, Q_MESH_NORMALS);
    return stream ? static_cast<const Q_Vec3*>(stream) : m_pNormals;
}

const Q_Color* Q_MeshData::GetColors(uint32_t animation, uint32_t key) const
{
    const void* stream = KeyStream(animation, key, Q_MESH_COLORS);
    return stream ? static_cast<const Q_Color*>(stream) : m_pColors;
}

const Q_Vec2* Q_MeshData::GetTexcoords(uint32_t animation, uint32_t key) const
{
    const void* stream = KeyStream(animation, key, Q_MESH_TEXCOORDS);
    return stream ? static_cast<const Q_Vec2*>(stream) : m_pTexcoords;
}
