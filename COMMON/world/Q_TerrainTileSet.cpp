// The tile set's archive of ground textures: one per tile set and detail level,
// "Terrain\" + name + "_LOW", "_MEDIUM" or "_HIGH" + ".ZPK" under the start
// folder, with the folder of the same name overriding its entries.
#include "Q_Terrain.h"

#include "Q_Archive.h"
#include "Q_StartPaths.h"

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

void Q_Terrain::MountTileSetArchive()
{
    Q_String path(Q_StartPaths.m_szStartDir);
    path += "\\";
    path += "Terrain";
    path += "\\";
    path += m_tileSetName;
    AppendDetailSuffix(path, m_nDetailLevel);
    path.AddExtension(Q_String("ZPK"));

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
    m_hTileSetArchive = Q_File::MountArchive(path, 0, 0);
    if (!m_hTileSetArchive)
        return;
    if (Q_Archive* archive = Q_File::GetMountedArchive(m_hTileSetArchive)) {
        Q_String folder = path;
        folder.StripExtension();
        archive->SetOverrideFolder(folder);
    }
}
