/*
 * Reads particle atlas files and shares each loaded entry between its users by counting them. Load
 * searches the list by path first; only on a miss does it open the file and let ReadEntry fill a
 * local entry, which joins the list once the whole read has succeeded. A handle is the address of
 * a list node, so Get searches the list for it, and Release goes through Get before it lowers a
 * count.
 */
#include "Q_ParticleAtlasCache.h"

#include "Q_File.h"
#include "Q_ParticleFileIO.h"
#include "Q_TextureMgr.h"

namespace {

// Items 2 to 10 of the atlas file, byte for byte.
struct StoredAtlasBlock {
    uint32_t frameCount;
    uint32_t columns;
    float insetU;
    float insetV;
    uint8_t playMode;
    // These bytes fill up the one-byte play mode, so that triangle begins at byte 20 and the block
    // has no hidden padding.
    uint8_t unused[3];
    uint32_t triangle;
    float frameTime;
    float uOffset;
    float vOffset;
    float cellWidth;
    float cellHeight;
    uint32_t startMode;
};
static_assert(sizeof(StoredAtlasBlock) == 48);

// Texture load flags of particle textures.
constexpr uint32_t kTextureFlags = 1024;

} // namespace

Q_ParticleAtlasCache::Q_ParticleAtlasCache() : m_entries(128, 128) {}

Q_ParticleAtlasCache::~Q_ParticleAtlasCache()
{
    Clear();
}

Q_ParticleAtlasCache& Q_ParticleAtlasCache::Module()
{
    static Q_ParticleAtlasCache cache;
    return cache;
}

Q_ParticleAtlasHandle Q_ParticleAtlasCache::Load(const Q_String& path)
{
    for (auto* node = m_entries.head; node; node = node->next) {
        if (node->item.name == path) {
            ++node->item.useCount;
            return node;
        }
    }

    Q_File file;
    if (!file.OpenInMemory(path, nullptr, 0))
        return nullptr;
    Q_ParticleAtlas entry;
    const int read = ReadEntry(file, path, entry);
    file.Close();
    if (!read)
        return nullptr;
    // ReadEntry set the use count to 1, so this first load already counts as one user.
    return m_entries.AddTail(entry);
}

int Q_ParticleAtlasCache::ReadEntry(Q_File& file, const Q_String& path, Q_ParticleAtlas& entry)
{
    uint32_t version = 0;
    StoredAtlasBlock block;
    if (!Q_ParticleFileIO::ReadU32(file, version) || !file.Read(&block, sizeof(block), 1))
        return 0;
    // Cells are found by dividing by the column count, and a particle picks
    // one of frame count cells: an atlas without either cannot be drawn.
    if (block.frameCount == 0 || block.columns == 0)
        return 0;

    Q_String textureName;
    // Version 1 files end after the block: the texture name then stays empty and the rotation 0.
    if (version >= 2 && !textureName.Read(file))
        return 0;
    uint32_t rotation = 0;
    if (version >= 3 && !Q_ParticleFileIO::ReadU32(file, rotation))
        return 0;

    entry.name = path;
    entry.useCount = 1;
    entry.frameCount = block.frameCount;
    entry.columns = block.columns;
    entry.insetU = block.insetU;
    entry.insetV = block.insetV;
    entry.playMode = block.playMode;
    entry.triangle = block.triangle;
    entry.frameTime = block.frameTime;
    entry.uOffset = block.uOffset;
    entry.vOffset = block.vOffset;
    entry.cellWidth = block.cellWidth;
    entry.cellHeight = block.cellHeight;
    entry.startMode = block.startMode;
    entry.rotation = rotation;

    // The texture is named relative to the atlas file's folder; that path is
    // loaded from the current directory.
    if (!textureName.IsEmpty()) {
        Q_String texturePath;
        path.GetDirectory(texturePath, true);
        texturePath += textureName;
        Q_String current;
        current.SetToCurrentDirectory(false);
        Q_TextureMgr::SetTextureFolder(current);
        entry.texture = Q_TextureMgr::LoadTexture(texturePath, kTextureFlags);
    }
    return 1;
}

Q_ParticleAtlas* Q_ParticleAtlasCache::Get(Q_ParticleAtlasHandle handle) const
{
    if (!handle)
        return nullptr;
    // The handle is only compared with the nodes, not dereferenced, so one whose node is gone is
    // not read.
    for (auto* node = m_entries.head; node; node = node->next)
        if (node == handle)
            return &node->item;
    return nullptr;
}

void Q_ParticleAtlasCache::Release(Q_ParticleAtlasHandle handle)
{
    Q_ParticleAtlas* entry = Get(handle);
    if (!entry)
        return;
    // The count is unsigned; lowering it at 0 would wrap it to a huge value and keep the entry.
    if (entry->useCount > 0)
        --entry->useCount;
    if (entry->useCount == 0)
        m_entries.Remove(handle);
}

void Q_ParticleAtlasCache::Clear()
{
    // Each pass takes one user from the head entry, so an entry with a count of 3 needs three
    // passes before it leaves the list.
    while (m_entries.head)
        Release(m_entries.head);
    m_entries.Clear();
}
