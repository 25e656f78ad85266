/*
 * Lays out a tile set as bytes for the version it names and saves the result. Build makes the
 * whole buffer in memory, and WriteFile hands it on to disk. Text widens plain literals for the
 * name fields.
 */
#include "TileSetWriter.h"

#include "ByteWriter.h"
#include "FileBytes.h"

#include <system_error>

namespace tileset {

std::vector<uint8_t> Build(const TileSet& tileSet)
{
    const uint32_t version = tileSet.version;
    const bool full = version != 1 && version != 2 && version != 3;
    toolscommon::ByteWriter out;
    out.U32(version);
    if (full) {
        out.U32(static_cast<uint32_t>(tileSet.terrainClass));
        out.String(tileSet.setName, false);
    }
    out.U32(tileSet.entryCount ? *tileSet.entryCount : static_cast<uint32_t>(tileSet.entries.size()));
    for (const Entry& entry : tileSet.entries) {
        out.String(entry.name, false);
        out.U8(entry.code);
        if (version == 1)
            continue;
        out.String(entry.secondName, false);
        out.U32(entry.kind);
        // Kind is the last field of a version 2 entry, while version 1 stopped after the code.
        if (version != 2)
            out.U32(entry.color);
    }
    out.U32(static_cast<uint32_t>(tileSet.tiles.size()));
    for (const std::u16string& tile : tileSet.tiles)
        out.String(tile, false);
    return out.bytes;
}

bool WriteFile(const TileSet& tileSet, const std::filesystem::path& path)
{
    // With an error_code, folder trouble does not throw; the result comes from WriteFileBytes
    // alone.
    std::error_code error;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), error);
    return toolscommon::WriteFileBytes(path, Build(tileSet));
}

std::u16string Text(const char* ascii)
{
    std::u16string text;
    // Going through unsigned char keeps 0xE9 as 0x00E9 where char is signed. A null pointer gives
    // empty text.
    for (const char* at = ascii; at && *at; ++at)
        text.push_back(static_cast<char16_t>(static_cast<unsigned char>(*at)));
    return text;
}

} // namespace tileset
