// The tile set's archive of ground textures: one per tile set and detail level,
// "Terrain\" + name + "_LOW", "_MEDIUM" or "_HIGH" + ".ZPK" under the start
// folder, with the folder of the same name overriding its entries.
#include "Q_Terrain.h"

#include "Q_Archive.h"
#include "Q_StartPaths.h"
#include "Q_TextureMgr.h"

#include <utility>

namespace {

Q_HeldTextures* g_heldTileTextures = nullptr;
Q_String g_heldTileSetPath;
Q_ArchiveMount* g_heldTileSetArchive = nullptr;

} // namespace

void Q_Terrain::SetHeldTileSetTextures(Q_HeldTextures* held, const Q_String& archivePath, Q_MountHandle archive)
{
    Q_File::GiveUpKeptArchive(std::exchange(g_heldTileSetArchive, nullptr));
    g_heldTileTextures = held;
    g_heldTileSetPath = held ? archivePath : Q_String();
    g_heldTileSetArchive = held ? Q_File::KeepArchive(archive) : nullptr;
}

void Q_Terrain::DropHeldTexturesOfOtherTileSets(const Q_String& archivePath)
{
    if (!g_heldTileTextures || (!archivePath.IsEmpty() && archivePath == g_heldTileSetPath))
        return;
    g_heldTileTextures->Drop();
    SetHeldTileSetTextures(nullptr, Q_String());
}

Q_String Q_Terrain::GetTileSetArchivePath() const
{
    // A name from a level file may not reach outside the "Terrain" folder.
    if (!IsPlainTileSetName(m_tileSetName))
        return Q_String();
    Q_String path(Q_StartPaths.m_szStartDir);
    path += "\\";
    path += "Terrain";
    path += "\\";
    path += m_tileSetName;
    AppendDetailSuffix(path, m_nDetailLevel);
    path.AddExtension(Q_String("ZPK"));
    return path;
}

void Q_Terrain::AppendDetailSuffix(Q_String& name, int32_t level)
{
    switch (level) {
    case 1:
        name += "_LOW";
        break;
    case 2:
        name += "_MEDIUM";
        break;
    case 3:
        name += "_HIGH";
        break;
    default:
        break;
    }
}

bool Q_Terrain::IsPlainTileSetName(const Q_String& name)
{
    const char16_t* text = name.GetWide();
    const uint32_t length = name.GetLength();
    if (!text || length == 0)
        return false;
    for (uint32_t i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c == u'\\' || c == u'/' || c == u':' || (c == u'.' && i + 1 < length && text[i + 1] == u'.'))
            return false;
    }
    return true;
}

int32_t Q_Terrain::GetTerrainClassIndex(uint32_t count) const
{
    if (m_nTerrainClass < 0 || static_cast<uint32_t>(m_nTerrainClass) >= count)
        return -1;
    return m_nTerrainClass;
}

void Q_Terrain::MountTileSetArchive()
{
    const Q_String path = GetTileSetArchivePath();
    if (path.IsEmpty())
        return;

    if (m_hTileSetArchive) {
        Q_String mounted;
        Q_Archive* archive = Q_File::GetMountedArchive(m_hTileSetArchive);
        if (archive && archive->GetPath(mounted) && mounted == path)
            return;
        // Textures of the old set came from the old archive.
        ReleaseTextures();
        Q_File::UnmountArchive(m_hTileSetArchive);
        m_hTileSetArchive = nullptr;
    }
    DropHeldTexturesOfOtherTileSets(path);
    m_hTileSetArchive = Q_File::MountArchive(path, 0, 0);
    if (!m_hTileSetArchive)
        return;
    if (Q_Archive* archive = Q_File::GetMountedArchive(m_hTileSetArchive)) {
        Q_String folder = path;
        folder.StripExtension();
        archive->SetOverrideFolder(folder);
    }
}
