// The terrain's section of the level file and the tile-set file it names.
//
// The section: the texture names in use (a packed Q_StringArray), the tile
// set, the three lights, the water bodies, wind and clouds, the lighting
// parameters, the grid size, the water texture's index and then every vertex,
// packed as one block (Q_Pack) of Q_TerrainVertexRecord.  It grew over the
// level versions 0.33 to 0.67; the reader takes the version of the level file
// and every test against it uses the 32-bit float constant.
//
// Everything read is checked against what the file still holds before it is
// used or allocated: a damaged section fails to load and never makes the
// terrain allocate more than its data could stand for.
#include "Q_Terrain.h"

#include "Q_Array.h"
#include "Q_Pack.h"
#include "Q_StartPaths.h"
#include "Q_StringArray.h"
#include "Q_TerrainVertexRecord.h"
#include "Q_TextureMgr.h"
#include "Q_VertexBlockPack.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Load flags of the ground textures: opaque, 16-bit.
constexpr uint32_t kGroundTextureFlags = 0x440;
// A packed block stands for at most this many bytes per stored byte (the best
// implode match: 518 bytes in 22 bits).
constexpr uint64_t kMostUnpackedPerStored = 190;

// Memory kept on the reading thread for the next level's vertex block (its
// stored bytes, its records): the largest map's block is most of a level
// file, and fresh pages for it cost more than reading it does.  A block
// larger than any map's gets memory of its own for the one read.
class KeptBlockMemory {
  public:
    uint8_t* Get(size_t size)
    {
        if (size > kMostKeptBytes) {
            m_once.reset(new uint8_t[size]);
            return m_once.get();
        }
        m_once.reset();
        if (size > m_nCapacity) {
            m_kept.reset(new uint8_t[size]);
            m_nCapacity = size;
        }
        return m_kept.get();
    }

  private:
    static constexpr size_t kMostKeptBytes =
        size_t{Q_Terrain::kMaxSize + 1} * (Q_Terrain::kMaxSize + 1) * Q_TerrainVertexRecord::kOldSize;
    std::unique_ptr<uint8_t[]> m_kept;
    size_t m_nCapacity = 0;
    std::unique_ptr<uint8_t[]> m_once;
};

KeptBlockMemory& KeptStoredBlock()
{
    thread_local KeptBlockMemory memory;
    return memory;
}

KeptBlockMemory& KeptBlockRecords()
{
    thread_local KeptBlockMemory memory;
    return memory;
}

int ReadU32(Q_File& file, uint32_t& value)
{
    return file.Read(&value, 4, 1);
}

int ReadS32(Q_File& file, int32_t& value)
{
    return file.Read(&value, 4, 1);
}

int ReadF32(Q_File& file, float& value)
{
    return file.Read(&value, 4, 1);
}

int ReadVec3(Q_File& file, Q_Vec3& value)
{
    float xyz[3];
    if (!file.Read(xyz, 4, 3))
        return 0;
    value = Q_Vec3(xyz[0], xyz[1], xyz[2]);
    return 1;
}

void WriteU32(Q_File& file, uint32_t value)
{
    file.Write(&value, 4, 1, 0);
}

void WriteF32(Q_File& file, float value)
{
    file.Write(&value, 4, 1, 0);
}

void WriteVec3(Q_File& file, const Q_Vec3& value)
{
    const float xyz[3] = {value.x, value.y, value.z};
    file.Write(xyz, 4, 3, 0);
}

// The name of the texture behind a handle; empty for none.
Q_String TextureName(Q_TextureHandle handle)
{
    Q_String name;
    if (Q_Texture* texture = handle ? Q_TextureMgr::GetTexture(handle) : nullptr)
        texture->GetName(name);
    return name;
}

// Puts the working directory back when the tile-set file has been read.
class SavedWorkingDirectory {
  public:
    SavedWorkingDirectory() : m_saved(Q_File::GetWorkingDirectory(m_path, Q_StartPathsRecord::MaxPath)) {}
    ~SavedWorkingDirectory()
    {
        if (m_saved)
            Q_File::SetWorkingDirectory(Q_String(m_path));
    }
    SavedWorkingDirectory(const SavedWorkingDirectory&) = delete;
    SavedWorkingDirectory& operator=(const SavedWorkingDirectory&) = delete;

  private:
    char16_t m_path[Q_StartPathsRecord::MaxPath] = {};
    int m_saved;
};

} // namespace

namespace {

// The handles of the vertices' textures, each once, in the order the vertices
// first name them, and the place of each in that list (an open-addressed
// table: a painted map changes texture every few vertices).
class VertexTextureHandles {
  public:
    const std::vector<Q_TextureHandle>& Handles() const { return m_handles; }

    // The handle's place, the handle added at the end when it is new.
    uint32_t Add(Q_TextureHandle handle)
    {
        if ((m_handles.size() + 1) * 2 > m_slots.size())
            Grow();
        size_t slot = SlotOf(handle);
        if (m_slots[slot] == kEmpty) {
            m_slots[slot] = static_cast<uint32_t>(m_handles.size());
            m_handles.push_back(handle);
        }
        return m_slots[slot];
    }

    // The place of a handle in the list (one that was added).
    uint32_t Find(Q_TextureHandle handle) const { return m_slots[SlotOf(handle)]; }

  private:
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;

    size_t SlotOf(Q_TextureHandle handle) const
    {
        const size_t mask = m_slots.size() - 1;
        size_t slot = (reinterpret_cast<uintptr_t>(handle) * 0x9E3779B97F4A7C15ull >> 32) & mask;
        while (m_slots[slot] != kEmpty && m_handles[m_slots[slot]] != handle)
            slot = (slot + 1) & mask;
        return slot;
    }

    void Grow()
    {
        m_slots.assign(m_slots.empty() ? 64 : 2 * m_slots.size(), kEmpty);
        for (uint32_t i = 0; i < m_handles.size(); ++i) {
            const size_t mask = m_slots.size() - 1;
            size_t slot = (reinterpret_cast<uintptr_t>(m_handles[i]) * 0x9E3779B97F4A7C15ull >> 32) & mask;
            while (m_slots[slot] != kEmpty)
                slot = (slot + 1) & mask;
            m_slots[slot] = i;
        }
    }

    std::vector<Q_TextureHandle> m_handles;
    std::vector<uint32_t> m_slots;
};

} // namespace

// The texture names of the section: every distinct name of the vertices'
// textures (vertex order) and the water texture's, sorted; and for each
// vertex texture handle the index of its name there.
struct Q_Terrain::SectionTextures {
    VertexTextureHandles handles;
    std::vector<int32_t> handleIndices;
    Q_StringArray sorted;
    Q_String waterName;
};

void Q_Terrain::GatherSectionTextures(SectionTextures& textures) const
{
    const uint32_t vertexCount = m_pVertices ? VertexCount() : 0;
    // Vertices share handles: each handle's name is asked for once.
    Q_Array<Q_String> names;
    Q_TextureHandle previous = nullptr;
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const Q_TextureHandle texture = m_pVertices[i].texture;
        if (!texture || texture == previous)
            continue;
        previous = texture;
        const size_t known = textures.handles.Handles().size();
        if (textures.handles.Add(texture) < known)
            continue;
        const Q_String name = TextureName(texture);
        if (!name.IsEmpty())
            names.AddUnique(name);
    }
    textures.waterName = TextureName(m_hWaterTexture);
    if (!textures.waterName.IsEmpty())
        names.AddUnique(textures.waterName);
    textures.sorted.SetSorted(names);

    const std::vector<Q_TextureHandle>& handles = textures.handles.Handles();
    textures.handleIndices.assign(handles.size(), -1);
    for (size_t h = 0; h < handles.size(); ++h) {
        int index = -1;
        const Q_String name = TextureName(handles[h]);
        if (!name.IsEmpty() && textures.sorted.Find(name, &index))
            textures.handleIndices[h] = index;
    }
}

void Q_Terrain::EncodeVertexBlock(const SectionTextures& textures, std::vector<uint8_t>& records) const
{
    const uint32_t vertexCount = m_pVertices ? VertexCount() : 0;
    records.resize(size_t{vertexCount} * Q_TerrainVertexRecord::kSize);
    if (!vertexCount)
        return;
    Q_TextureHandle previous = nullptr;
    int32_t previousIndex = -1;
    for (uint32_t i = 0; i < vertexCount; ++i) {
        const Q_TerrainVertex& v = m_pVertices[i];
        Q_TerrainVertexRecord::Fields fields;
        fields.height = v.height;
        fields.color = v.color;
        fields.shades = v.GetShades();
        fields.tileCode = m_pTileCodes ? m_pTileCodes[i] : 0;
        if (v.texture && v.texture != previous) {
            previous = v.texture;
            previousIndex = textures.handleIndices[textures.handles.Find(v.texture)];
        }
        if (v.texture)
            fields.texture = previousIndex;
        fields.waterBody = v.waterBody;
        fields.flags = v.flags;
        Q_TerrainVertexRecord::Encode(fields, &records[size_t{i} * Q_TerrainVertexRecord::kSize]);
    }
}

void Q_Terrain::EncodeVertexBlock(std::vector<uint8_t>& records) const
{
    SectionTextures textures;
    GatherSectionTextures(textures);
    EncodeVertexBlock(textures, records);
}

int32_t Q_Terrain::WriteSection(Q_File& file, Q_VertexBlockPack* pack)
{
    // Every distinct texture name in vertex order, then the water texture's.
    SectionTextures textures;
    GatherSectionTextures(textures);
    const Q_StringArray& sorted = textures.sorted;
    const uint32_t blobSize = sorted.GetPackedSize();
    std::vector<uint8_t> blob(blobSize);
    sorted.Pack(blob.data(), blobSize);
    WriteU32(file, blobSize);
    file.Write(blob.data(), 1, blobSize, 0);

    const uint32_t hasTileSet = m_tileSetName.IsEmpty() ? 0u : 1u;
    WriteU32(file, hasTileSet);
    if (hasTileSet) {
        m_tileSetName.Write(file);
        WriteU32(file, static_cast<uint32_t>(m_nDetailLevel));
    }
    for (const Q_TerrainLight& light : m_lights)
        WriteVec3(file, light.direction);
    for (const Q_TerrainLight& light : m_lights)
        light.color.Write(file);

    const uint32_t hasWater = m_waterBodies.head ? 1u : 0u;
    WriteU32(file, hasWater);
    if (hasWater) {
        uint32_t count = 0;
        for (const Q_ListNode<Q_WaterBody>* node = m_waterBodies.head; node; node = node->next)
            ++count;
        WriteU32(file, count);
        for (const Q_ListNode<Q_WaterBody>* node = m_waterBodies.head; node; node = node->next) {
            WriteU32(file, static_cast<uint32_t>(node->item.id));
            WriteF32(file, node->item.level);
        }
    }

    WriteF32(file, m_fWindSpeed);
    WriteF32(file, m_fMaxWindSpeed);
    WriteF32(file, m_fInitialHumidity);
    WriteF32(file, m_fMinHumidity);
    WriteF32(file, m_fMaxHumidity);
    WriteVec3(file, m_windDirection);
    WriteF32(file, m_fShadowBrightness);
    WriteF32(file, m_fLightOffset);
    WriteU32(file, m_nVertexColumns);
    WriteU32(file, m_nVertexRows);

    int waterIndex = -1;
    if (textures.waterName.IsEmpty() || !sorted.Find(textures.waterName, &waterIndex))
        waterIndex = -1;
    WriteU32(file, static_cast<uint32_t>(waterIndex));

    // The vertex block, row by row, packed.
    std::vector<uint8_t> records;
    EncodeVertexBlock(textures, records);
    Q_PackHeader header{};
    if (pack) {
        const uint8_t* stored = pack->Pack(records, header);
        file.Write(&header, sizeof header, 1, 0);
        if (header.storedSize)
            file.Write(stored, 1, header.storedSize, 0);
        return 1;
    }
    const uint32_t blockSize = static_cast<uint32_t>(records.size());
    std::vector<uint8_t> stored(blockSize);
    const uint32_t storedSize =
        blockSize ? Q_Pack(records.data(), blockSize, stored.data(), blockSize, header) : 0;
    if (!storedSize)
        header = Q_PackHeader{};
    file.Write(&header, sizeof header, 1, 0);
    if (storedSize)
        file.Write(stored.data(), 1, storedSize, 0);
    return 1;
}

int32_t Q_Terrain::ReadSection(Q_File& file, float v, const std::function<void()>& alongside,
                               std::vector<Q_Plane>* planes, std::unique_ptr<Q_Terrain> replaced)
{
    m_bWaterVerticesOfRead = false;
    // The texture names.
    uint32_t blobSize = 0;
    if (!ReadU32(file, blobSize) || blobSize > file.GetRemaining())
        return 0;
    Q_StringArray names;
    if (blobSize) {
        std::vector<uint8_t> blob(blobSize);
        if (!file.Read(blob.data(), 1, blobSize))
            return 0;
        // A list that does not unpack leaves the vertices without textures.
        names.Unpack(blob.data(), blobSize);
    }

    // The tile set; its file and archive are read with the grid, below.
    uint32_t hasTileSet = 0;
    if (!ReadU32(file, hasTileSet))
        return 0;
    bool tileSet = false;
    if (hasTileSet) {
        if (!m_tileSetName.Read(file))
            return 0;
        // A name that could reach outside the "Terrain" folder ("..\x",
        // "C:\x") leaves the terrain without a tile set.
        tileSet = IsPlainTileSetName(m_tileSetName);
        if (!tileSet)
            m_tileSetName = Q_String();
        uint32_t detail = 0;
        if (!ReadU32(file, detail))
            return 0;
        m_nDetailLevel = static_cast<int32_t>(detail);
    }

    // The lights: one direction (lights 0 and 2) before 0.56.
    Q_Vec3 directions[3];
    Q_Color colors[3];
    for (uint32_t i = 0; i < 3; ++i) {
        directions[i] = m_lights[i].direction;
        colors[i] = m_lights[i].color;
    }
    if (v >= 0.56f) {
        for (Q_Vec3& direction : directions)
            if (!ReadVec3(file, direction))
                return 0;
        for (Q_Color& color : colors)
            if (!color.Read(file))
                return 0;
    } else {
        if (!ReadVec3(file, directions[0]))
            return 0;
        directions[2] = directions[0];
    }

    // A word of the oldest files that nothing uses.
    uint32_t dropped = 0;
    if (v < 0.38f && !ReadU32(file, dropped))
        return 0;

    // The water bodies.
    m_waterBodies.Clear();
    uint32_t hasWater = 0;
    if (!ReadU32(file, hasWater))
        return 0;
    if (hasWater) {
        uint32_t count = 0;
        if (!ReadU32(file, count) || !file.HasRemaining(8, count))
            return 0;
        for (uint32_t i = 0; i < count; ++i) {
            Q_WaterBody body;
            if (!ReadS32(file, body.id) || !ReadF32(file, body.level))
                return 0;
            m_waterBodies.AddTail(body);
        }
    }

    // Wind and clouds; settings a version lacks keep their defaults, and a
    // terrain whose clouds were never set gets the clouds tool's start values.
    if (v >= 0.46f) {
        if (!ReadF32(file, m_fWindSpeed))
            return 0;
        if (v >= 0.66f) {
            if (!ReadF32(file, m_fMaxWindSpeed) || !ReadF32(file, m_fInitialHumidity) ||
                !ReadF32(file, m_fMinHumidity) || !ReadF32(file, m_fMaxHumidity))
                return 0;
        }
    } else {
        uint32_t speed = 0;
        if (!ReadU32(file, speed))
            return 0;
        m_fWindSpeed = static_cast<float>(speed);
    }
    if (m_fMaxHumidity == 0.0f) {
        m_fWindSpeed = 10.0f;
        m_fMaxWindSpeed = 100.0f;
        m_fInitialHumidity = 10.0f;
        m_fMinHumidity = 0.0f;
        m_fMaxHumidity = 100.0f;
    }
    // A speed that is not a number would stop the cloud shadows' drift for good.
    if (!(m_fWindSpeed >= 0.0f))
        m_fWindSpeed = 0.0f;
    else if (m_fWindSpeed > 100.0f)
        m_fWindSpeed = 100.0f;

    // The wind direction.
    if (v >= 0.33f) {
        if (!ReadVec3(file, m_windDirection))
            return 0;
    } else {
        m_windDirection = Q_Vec3(1.0f, 1.0f, 0.0f);
    }
    // A direction stored of unit length already stays as it was, bit for bit:
    // normalising it again moves its last bits, and a level opened and saved
    // would not give back its own bytes.
    if (std::fabs(m_windDirection.LengthSquared() - 1.0f) > 1e-6f)
        m_windDirection.Normalize();

    // The lighting parameters.
    if (v >= 0.40f && (!ReadF32(file, m_fShadowBrightness) || !ReadF32(file, m_fLightOffset)))
        return 0;

    // The grid.
    uint32_t columns = 0;
    uint32_t rows = 0;
    if (!ReadU32(file, columns) || !ReadU32(file, rows))
        return 0;
    const uint32_t width = columns - 1;
    const uint32_t height = rows - 1;

    // The water texture: the default one unless a version after 0.47 names it.
    const Q_String* waterName = nullptr;
    if (v >= 0.35f) {
        int32_t waterIndex = -1;
        if (!ReadS32(file, waterIndex))
            return 0;
        if (v <= 0.46f && !ReadU32(file, dropped))
            return 0;
        if (waterIndex != -1 && v > 0.47f && waterIndex >= 0)
            waterName = names.GetAt(static_cast<uint32_t>(waterIndex));
    }

    // The vertex block's header and stored bytes.  The header's sizes are
    // checked against the grid and the stored bytes before the terrain is
    // made, so that a damaged block costs no terrain-sized allocation.
    if (width < kMinSize || height < kMinSize || width > kMaxSize || height > kMaxSize)
        return 0;
    const uint32_t recordSize = v > 0.66f ? Q_TerrainVertexRecord::kSize : Q_TerrainVertexRecord::kOldSize;
    const uint32_t vertexCount = columns * rows;
    const uint32_t expected = vertexCount * recordSize;
    Q_PackHeader header{};
    if (!file.Read(&header, sizeof header, 1))
        return 0;
    if (header.unpackedSize != expected || header.storedSize == 0 || header.storedSize > file.GetRemaining())
        return 0;
    if (header.storedSize != header.unpackedSize &&
        uint64_t{header.unpackedSize} > uint64_t{header.storedSize} * kMostUnpackedPerStored)
        return 0;
    uint8_t* const stored = KeptStoredBlock().Get(header.storedSize);
    if (!file.Read(stored, 1, header.storedSize))
        return 0;

    // The tile set's file and archive, the terrain, then the lights read
    // (Create sets the defaults), and the ground textures, from the start
    // folder, made while the vertex block is being unpacked.  Its patches
    // are refreshed once, below, as the vertices are read.
    const uint32_t nameCount = names.GetCount();
    std::vector<Q_TextureHandle> textures(nameCount, nullptr);
    std::vector<uint8_t> used(nameCount, 0);
    // A read that fails gives back what it took, no more and no less, also
    // when it throws: one reference for each name it loaded and the water
    // texture's that the grid took, and no vertex keeps a handle.  The
    // vertices' own release would instead give up each texture they name
    // until it is gone, with the references others hold (the terrain's water
    // texture, which a damaged row may name, or the textures of a terrain
    // still open), and the grid may be a cleared terrain's vertices that
    // still carry its handles (Clear).
    struct FailedReadScope {
        Q_Terrain& terrain;
        const std::vector<Q_TextureHandle>& textures;
        bool gridOfThisRead = false;
        bool read = false;
        ~FailedReadScope()
        {
            if (read || !gridOfThisRead)
                return;
            if (terrain.m_pVertices) {
                const uint32_t count = terrain.VertexCount();
                for (uint32_t i = 0; i < count; ++i)
                    terrain.m_pVertices[i].texture = nullptr;
            }
            for (Q_TextureHandle texture : textures)
                if (texture)
                    Q_TextureMgr::ReleaseTexture(texture);
            if (Q_TextureHandle water = std::exchange(terrain.m_hWaterTexture, nullptr))
                Q_TextureMgr::ReleaseTexture(water);
        }
    } failedScope{*this, textures};
    const auto makeGrid = [&] {
        // The terrain this one replaces gives back its textures, its tile
        // set's archive and its arrays (this grid takes them) first.
        replaced.reset();
        // What is held of another tile set goes before this one's files are read.
        DropHeldTexturesOfOtherTileSets(GetTileSetArchivePath());
        if (tileSet) {
            LoadTileSet();
            MountTileSetArchive();
        }
        // A terrain made already is not this read's to give back.
        if (m_pVertices)
            return false;
        failedScope.gridOfThisRead = true;
        if (!CreateGrid(width, height, waterName, 1))
            return false;
        // The planes' record, filled by the refresh's pieces (the memory of a
        // record of the same size is kept, so no fresh pages for it).
        if (planes) {
            planes->resize(2 * size_t{vertexCount});
            m_pPlanesOfRead = planes->data();
        }
        if (v >= 0.56f) {
            for (uint32_t i = 0; i < 3; ++i) {
                m_lights[i].direction = directions[i];
                m_lights[i].color = colors[i];
            }
        } else {
            m_lights[0].direction = directions[0];
            m_lights[2].direction = directions[0];
        }
        DropHeldTexturesOfOtherTileSets(GetTileSetArchivePath());
        const Q_String previousFolder = Q_TextureMgr::GetTextureFolder();
        Q_String start;
        start.SetToStartDir();
        Q_TextureMgr::SetTextureFolder(start);
        for (uint32_t i = 0; i < nameCount; ++i)
            textures[i] = Q_TextureMgr::LoadTexture(*names.GetAt(i), kGroundTextureFlags);
        Q_TextureMgr::SetTextureFolder(previousFolder);
        return true;
    };

    // The vertices, unpacked on a helper while the other threads decode the
    // rows that have come and refresh the patches whose rows are done
    // (planes, normals, lit colours, the lakes' surfaces).
    uint8_t* const records = KeptBlockRecords().Get(expected);
    const uint32_t rowBytes = columns * recordSize;
    // The checksum is not run on the unpacking's thread, which all the rest
    // waits for, but by each band of rows over its own bytes as it decodes
    // them; the bands' checksums are joined at the end.
    const RowProducer unpack = [&](const std::function<bool(uint32_t)>& arrived) {
        return Q_UnpackInOrderUnchecked(stored, header.storedSize, records, expected, header,
                                        [&](uint32_t bytes) { return arrived(bytes / rowBytes); }) == expected;
    };
    std::vector<uint32_t> bandCrc(rows, 0);
    std::vector<uint32_t> bandEnd(rows, 0); // the row after a band, by its first row; 0 for none
    // Each band's vertices with a water body id or a lake or shore bit, by
    // its first row (most bands have none).
    std::vector<std::vector<uint32_t>> bandWater(rows);
    // Each band of rows notes the names it uses.
    std::mutex usedLock;
    const RowDecoder decode = [&](uint32_t firstRow, uint32_t endRow) {
        bandCrc[firstRow] = Q_Crc32(&records[size_t{firstRow} * rowBytes], (endRow - firstRow) * rowBytes);
        std::vector<uint8_t> usedHere(nameCount, 0);
        // The arrays in locals: the vertices' byte-sized fields could
        // otherwise be taken to overwrite the pointers to them.
        Q_TerrainVertex* const vertices = m_pVertices;
        uint8_t* const tileCodes = m_pTileCodes;
        const Q_TextureHandle* const textureOf = textures.data();
        uint8_t* const usedOf = usedHere.data();
        std::vector<uint32_t>& water = bandWater[firstRow];
        const auto decodeAll = [&](auto decodeRecord) {
            const uint32_t end = endRow * columns;
            const uint8_t* record = &records[size_t{firstRow} * columns * recordSize];
            for (uint32_t i = firstRow * columns; i < end; ++i, record += recordSize) {
                const Q_TerrainVertexRecord::Fields fields = decodeRecord(record);
                Q_TerrainVertex& vertex = vertices[i];
                vertex.height = fields.height;
                vertex.color = fields.color;
                vertex.SetShades(fields.shades);
                tileCodes[i] = fields.tileCode;
                Q_TextureHandle texture = nullptr;
                if (fields.texture >= 0 && static_cast<uint32_t>(fields.texture) < nameCount) {
                    texture = textureOf[static_cast<uint32_t>(fields.texture)];
                    usedOf[static_cast<uint32_t>(fields.texture)] = 1;
                }
                vertex.texture = texture;
                vertex.waterBody = fields.waterBody;
                vertex.flags = fields.flags;
                if (fields.waterBody != 0 ||
                    (fields.flags & (Q_TerrainVertexFlags::kLake | Q_TerrainVertexFlags::kShore)))
                    water.push_back(i);
            }
        };
        if (recordSize == Q_TerrainVertexRecord::kSize)
            decodeAll([](const uint8_t* record) { return Q_TerrainVertexRecord::Decode(record); });
        else
            decodeAll([](const uint8_t* record) { return Q_TerrainVertexRecord::DecodeOld(record); });
        bandEnd[firstRow] = endRow;
        if (nameCount == 0)
            return;
        const std::lock_guard<std::mutex> hold(usedLock);
        for (uint32_t k = 0; k < nameCount; ++k)
            used[k] |= usedHere[k];
    };
    // The planes are copied only by this read's refresh, also when it throws.
    struct PlanesOfReadScope {
        Q_Plane*& planes;
        ~PlanesOfReadScope() { planes = nullptr; }
    } planesScope{m_pPlanesOfRead};
    int32_t read = RefreshAllPatchesAsRowsArrive(1, makeGrid, unpack, decode, alongside);
    if (read) {
        Q_Crc32Joiner crc;
        for (uint32_t row = 0; row < rows && read; row = bandEnd[row]) {
            if (bandEnd[row] <= row)
                read = 0;
            else
                crc.Append(bandCrc[row], uint64_t{bandEnd[row] - row} * rowBytes);
        }
        read = read && Q_PackChecksumMatches(crc.Crc(), header);
    }
    m_waterVerticesOfRead.clear();
    m_bWaterVerticesOfRead = read != 0;
    if (!read)
        return 0;
    failedScope.read = true;
    for (uint32_t row = 0; row < rows; row = bandEnd[row])
        m_waterVerticesOfRead.insert(m_waterVerticesOfRead.end(), bandWater[row].begin(),
                                     bandWater[row].end());
    // A name no vertex uses (the water texture's, for one) would otherwise
    // keep its texture for the life of the program (the vertices give back
    // theirs when the terrain goes).
    for (uint32_t i = 0; i < nameCount; ++i)
        if (!used[i] && textures[i])
            Q_TextureMgr::ReleaseTexture(textures[i]);
    return 1;
}

bool Q_Terrain::TakeWaterVerticesOfRead(std::vector<uint32_t>& out)
{
    if (!std::exchange(m_bWaterVerticesOfRead, false))
        return false;
    out.swap(m_waterVerticesOfRead);
    m_waterVerticesOfRead.clear();
    return true;
}

void Q_Terrain::LoadTileSet()
{
    SavedWorkingDirectory savedDirectory;
    Q_String folder;
    folder.SetToStartDir();
    folder.AddTrailingBackslash();
    folder += "Terrain";
    Q_File::SetWorkingDirectory(folder);

    Q_String name(m_tileSetName);
    if (!name.HasExtension())
        name.AddExtension(Q_String("tts"));

    for (Q_ListNode<Q_TileSetEntry*>* node = m_tileSetEntries.head; node; node = node->next)
        delete node->item;
    m_tileSetEntries.Clear();
    std::memset(m_pTileSetByCode, 0, sizeof(m_pTileSetByCode));
    if (!IsPlainTileSetName(m_tileSetName))
        return;

    Q_File file;
    if (!file.OpenRead(name))
        return;
    // The version is not checked: the version-4 layout is taken.
    uint32_t version = 0;
    int32_t terrainClass = 0;
    Q_String text;
    uint32_t count = 0;
    if (!ReadU32(file, version) || !ReadS32(file, terrainClass))
        return;
    m_nTerrainClass = terrainClass;
    if (!text.Read(file) || !ReadU32(file, count))
        return;
    // Each entry is read whole before it is kept, so a count larger than the
    // file ends at its last complete entry.
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t code = 0;
        uint32_t kind = 0;
        Q_Color color;
        if (!text.Read(file) || !file.Read(&code, 1, 1) || !text.Read(file) || !ReadU32(file, kind) ||
            !color.Read(file))
            break;
        auto* entry = new Q_TileSetEntry;
        entry->code = code;
        entry->kind = kind;
        entry->color = color;
        m_tileSetEntries.AddTail(entry);
        m_pTileSetByCode[code] = entry;
    }
    file.Close();
}
