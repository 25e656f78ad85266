/*
 * Reads a tile-set file into terrain types and combination names, and makes textured tiles for
 * four-corner keys as they are asked for. Load fills the tables; FindTile answers from m_Looked or
 * has MakeTile build the tile from the earliest combination that makes the key, then files it in
 * m_Tiles. Reopen moves the built tiles to m_Reusable when file and archive are unchanged, and
 * MakeTile takes them from there. Textures have to be given back before their tiles are deleted,
 * because a tile's destructor frees its variants but releases no texture. The const lookups change
 * mutable members, so they are not plain reads.
 */
#include "CTileSet.h"

#include "Q_Archive.h"
#include "Q_File.h"
#include "Q_StartPaths.h"
#include "Q_Terrain.h"
#include "Q_TextureMgr.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>
#include <iterator>

namespace {

// Weights of uniform tiles with variants: base, then variants 1 to 13.
struct UniformWeights {
    int32_t setIndex;
    char code;
    int32_t weights[CTileSet::kWeightColumns];
};
// Each row adds up to 100, so a tile with a file for every non-zero column covers all draws. A
// zero keeps a file that exists from being picked by its own weight.
constexpr UniformWeights kUniformWeights[] = {
    {0, 'D', {12, 12, 12, 4, 4, 11, 11, 11, 11, 11, 1, 0, 0, 0}},
    {0, 'F', {100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {0, 'G', {10, 10, 9, 9, 9, 1, 3, 3, 1, 9, 9, 9, 9, 9}},
    {0, 'R', {100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {0, 'S', {0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {1, 'D', {13, 13, 13, 13, 8, 8, 8, 12, 12, 0, 0, 0, 0, 0}},
    {1, 'F', {100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {1, 'R', {100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {1, 'S', {13, 13, 13, 13, 13, 5, 5, 12, 12, 1, 0, 0, 0, 0}},
    {1, 'W', {11, 11, 11, 11, 11, 10, 5, 10, 10, 10, 0, 0, 0, 0}},
    {2, 'F', {15, 15, 14, 14, 14, 14, 14, 0, 0, 0, 0, 0, 0, 0}},
    {2, 'G', {15, 15, 14, 14, 14, 14, 14, 0, 0, 0, 0, 0, 0, 0}},
    {2, 'R', {100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {2, 'S', {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 0, 0, 0, 0}},
    {2, 'W', {12, 11, 11, 11, 11, 11, 11, 11, 11, 0, 0, 0, 0, 0}},
};

// A whole file as parsed. Callers compare or copy it after the read succeeds, so a file that
// breaks off halfway leaves the set's own members alone.
struct TileSetFile {
    uint32_t version = 0;
    int32_t setIndex = -1;
    Q_String secondName;
    std::vector<CTileSetTerrain> types;
    std::vector<Q_String> excluded;
};

Q_String TileSetPath(const Q_String& name)
{
    Q_String path(Q_StartPaths.m_szStartDir);
    path += "\\Terrain\\";
    path += name;
    return path;
}

// Reads a tile-set file of version 1 to 4; every count is bounded by what
// the file still holds before anything is kept.
bool ReadTileSetFile(const Q_String& name, TileSetFile& out)
{
    if (!Q_Terrain::IsPlainTileSetName(name))
        return false;
    Q_File file;
    if (!file.OpenRead(TileSetPath(name)))
        return false;
    if (!file.Read(&out.version, 4, 1) || out.version < 1 || out.version > 4)
        return false;
    // Older versions hold neither field, so setIndex stays -1 and secondName stays empty.
    if (out.version == 4 && (!file.Read(&out.setIndex, 4, 1) || !out.secondName.Read(file)))
        return false;
    uint32_t count = 0;
    // A type takes at least a string (5 bytes) and its code.
    if (!file.Read(&count, 4, 1) || count > CTileSet::kMaxTerrainTypes ||
        uint64_t(count) * 6 > file.GetRemaining())
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        CTileSetTerrain type;
        if (!type.strName.Read(file) || !file.Read(&type.nCode, 1, 1))
            return false;
        // Fields grow with the version: 1 has name and code, 2 adds the second name and index, 3
        // adds the colour. Reading one too many would shift everything after it.
        if (out.version >= 2 && (!type.strSecondName.Read(file) || !file.Read(&type.nIndex, 4, 1)))
            return false;
        if (out.version >= 3 && !type.color.Read(file))
            return false;
        out.types.push_back(type);
    }
    // With 100 bytes left, 20 names of at least 5 bytes pass and 21 do not. The 64-bit product
    // can't wrap for a huge count.
    if (!file.Read(&count, 4, 1) || count > CTileSet::kMaxExcluded ||
        uint64_t(count) * 5 > file.GetRemaining())
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        Q_String combination;
        if (!combination.Read(file))
            return false;
        out.excluded.push_back(combination);
    }
    // This order decides the letters in the combination names: D sorts before G, which gives
    // "Binary_DG". Codes compare as signed, so those from 128 up come first, and types with equal
    // codes keep their file order.
    std::stable_sort(
        out.types.begin(), out.types.end(),
        [](const CTileSetTerrain& a, const CTileSetTerrain& b) { return int8_t(a.nCode) < int8_t(b.nCode); });
    return true;
}

Q_String WithExtension(const Q_String& name)
{
    // Stripping first keeps a name that already has an extension from getting a second one.
    Q_String withExtension = name;
    withExtension.StripExtension();
    withExtension.AddExtension(Q_String("TTS"));
    return withExtension;
}

// What the two enumeration callbacks share through their user pointer. ownPath keeps the base tile
// from being listed as its own variant.
struct VariantList {
    Q_String folder; // the tile's own combination folder, upper case
    Q_String ownPath;
    std::vector<Q_String> paths;
};

void CollectArchiveVariant(const Q_String& path, void* user)
{
    auto& list = *static_cast<VariantList*>(user);
    Q_String upper = path;
    upper.MakeUpper();
    Q_String folder;
    upper.GetDirectory(folder, false);
    // The search pattern holds no folder, so a file of the same stem in another combination's
    // folder has to be turned away here.
    if (folder == list.folder && !(upper == list.ownPath))
        list.paths.push_back(upper);
}

// A loose file found beside the tile: it stands in the tile's folder as
// "COMBINATION\FILE", upper case, as the archive's names do.
void CollectLooseVariant(const char16_t* path, void* user, int isFolder)
{
    if (isFolder || !path)
        return;
    auto& list = *static_cast<VariantList*>(user);
    Q_String full;
    full.AssignWide(path);
    Q_String file;
    full.GetFileName(file, true);
    // The full disk path is dropped for folder and file name, the form LoadTileTexture expects
    // once it has set the texture folder.
    Q_String variant = list.folder;
    variant += "\\";
    variant += file;
    variant.MakeUpper();
    if (!(variant == list.ownPath))
        list.paths.push_back(variant);
}

} // namespace

// Wraps TileSetFile so the header can declare the type without seeing this file's unnamed
// namespace.
struct CTileSet::FileRead {
    TileSetFile file;
};

CTerrainTile::~CTerrainTile()
{
    for (CTerrainTile* variant : m_Variants)
        delete variant;
}

bool CTerrainTile::IsUniform() const
{
    // The top byte is the reference: 0x44444444 is uniform, 0x44444744 is not.
    const uint8_t c = uint8_t(m_nKey >> 24);
    return uint8_t(m_nKey >> 16) == c && uint8_t(m_nKey >> 8) == c && uint8_t(m_nKey) == c;
}

Q_TextureHandle CTerrainTile::PickTexture(int32_t r) const
{
    // With weights 12, 12 and 4, draws 0 to 12 take the base, 13 to 24 the first variant and 25 to
    // 28 the second.
    int32_t sum = m_nWeight;
    if (sum >= r)
        return m_hTexture;
    for (const CTerrainTile* variant : m_Variants) {
        sum += variant->m_nWeight;
        if (sum >= r)
            return variant->m_hTexture;
    }
    // Reached when the weights present add up to less than the draw, as when a uniform tile has
    // fewer files than its row has weights.
    return nullptr;
}

CTileSet::CTileSet(Q_Terrain* terrain) : m_pTerrain(terrain) {}

CTileSet::~CTileSet()
{
    // Goes first, while the tiles still exist to name their handles.
    ReleaseTextures();
    for (CTerrainTile* tile : m_Tiles)
        delete tile;
    DeleteReusableTiles();
}

void CTileSet::DeleteReusableTiles()
{
    // These tiles gave their textures back in ReopenAsBefore before they were put aside, so only
    // the memory is left to free.
    for (auto& [key, tile] : m_Reusable)
        delete tile;
    m_Reusable.clear();
}

void CTileSet::AppendDetailSuffix(Q_String& name, int32_t level)
{
    Q_Terrain::AppendDetailSuffix(name, level);
}

int32_t CTileSet::UniformWeight(int32_t setIndex, uint8_t code, uint32_t column)
{
    if (column >= kWeightColumns)
        return 0; // variants past the table weigh nothing
    for (const UniformWeights& row : kUniformWeights)
        if (row.setIndex == setIndex && uint8_t(row.code) == code)
            return row.weights[column];
    // Distinct from 0, which is a real weight in the table; MakeVariants tests for a negative
    // value to fall back on equal shares.
    return -1;
}

bool CTileSet::ReadTerrainTypes(const Q_String& name, std::vector<CTileSetTerrain>& out)
{
    // Read into a local, so out keeps its contents when the file fails.
    TileSetFile file;
    if (!ReadTileSetFile(WithExtension(name), file))
        return false;
    out = file.types;
    return true;
}

bool CTileSet::Load(const Q_String& name)
{
    // Anything done ahead belongs to the former state of the set and is dropped even if the read
    // below fails.
    m_pFileAhead.reset();
    m_pReopenedAheadFor = nullptr;
    m_strReopenedAheadName.Clear();
    TileSetFile file;
    if (!ReadTileSetFile(WithExtension(name), file))
        return false;
    m_strName = name;
    m_strName.StripExtension();
    m_nFileVersion = file.version;
    // At -1 no weight row matches, so uniform tiles of older files share their weight evenly among
    // the variants.
    m_nSetIndex = file.version == 4 ? file.setIndex : -1;
    m_strSecondName = file.secondName;
    m_TerrainTypes = file.types;
    m_Excluded = file.excluded;

    // The order here is a priority, since the lowest index wins a key. Types D, G and R give
    // Primary, Binary_DG, Binary_DR, Binary_GR and Ternary_DGR.
    m_Combinations.clear();
    m_Combinations.emplace_back("Primary");
    const size_t n = m_TerrainTypes.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j) {
            Q_String binary("Binary_");
            binary += char(m_TerrainTypes[i].nCode);
            binary += char(m_TerrainTypes[j].nCode);
            m_Combinations.push_back(binary);
        }
    // Grows with the cube of the count: 64 types make 41664 ternary names besides 2016 binary
    // ones. Only names are made here, no tiles or textures.
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 1; j < n; ++j)
            for (size_t k = j + 1; k < n; ++k) {
                Q_String ternary("Ternary_");
                ternary += char(m_TerrainTypes[i].nCode);
                ternary += char(m_TerrainTypes[j].nCode);
                ternary += char(m_TerrainTypes[k].nCode);
                m_Combinations.push_back(ternary);
            }
    std::erase_if(m_Combinations, [&](const Q_String& c) {
        return std::any_of(m_Excluded.begin(), m_Excluded.end(), [&](const Q_String& e) { return e == c; });
    });

    // What the tiles are made from when they are asked for.
    ReleaseTextures();
    for (CTerrainTile* tile : m_Tiles)
        delete tile;
    m_Tiles.clear();
    // Its pointers lead to the tiles just deleted, and its null answers hold for the old
    // combinations, so it must be emptied together with m_Tiles.
    m_Looked.clear();
    DeleteReusableTiles();
    m_FirstCombination.clear();
    std::fill(std::begin(m_HasCode), std::end(m_HasCode), false);
    for (const CTileSetTerrain& t : m_TerrainTypes)
        m_HasCode[t.nCode] = true;
    // Runs after the exclusions, so the stored indices fit the final list. try_emplace keeps the
    // first index when an id comes twice.
    for (uint32_t i = 0; i < uint32_t(m_Combinations.size()); ++i) {
        const uint32_t id = CombinationId(m_Combinations[i]);
        // Without types "Primary" can make no tile; leaving it out lets HasTiles answer false.
        if (id && !(id >> 24 == 'P' && m_TerrainTypes.empty()))
            m_FirstCombination.try_emplace(id, i);
    }

    if (m_pTerrain) {
        m_pTerrain->m_tileSetName = m_strName;
        m_pTerrain->m_nDetailLevel = m_nDetailLevel;
        m_pTerrain->m_nTerrainClass = m_nSetIndex;
        m_pTerrain->MountTileSetArchive();
    }
    // Kept to be compared in ReopenAsBefore, not to be read from. When it is null, the next Reopen
    // goes through Open.
    m_pTileArchive = m_pTerrain ? Q_File::GetMountedArchive(m_pTerrain->m_hTileSetArchive) : nullptr;
    return true;
}

bool CTileSet::Open(const Q_String& name)
{
    // A failed read leaves the name, types and tiles of the set loaded before.
    if (!Load(name))
        return false;
    BuildMapTiles();
    return true;
}

void CTileSet::ReadFileAhead()
{
    m_pFileAhead.reset();
    auto ahead = std::make_unique<FileRead>();
    // A failed read leaves m_pFileAhead null, and the next comparison then tries the file itself.
    if (!m_strName.IsEmpty() && ReadTileSetFile(WithExtension(m_strName), ahead->file))
        m_pFileAhead = std::move(ahead);
}

bool CTileSet::Reopen(Q_Terrain* terrain, const Q_String& name)
{
    // What ReopenAhead did for this terrain and set leaves only the blocks.
    const bool ahead = std::exchange(m_pReopenedAheadFor, nullptr) == terrain && terrain &&
                       std::exchange(m_strReopenedAheadName, Q_String()) == name;
    // The exchange above uses up the claim, so it serves one Reopen. Running ReopenAsBefore again
    // here would put the uniform tiles just made aside once more.
    if (ahead) {
        BuildBlockTiles();
        return true;
    }
    // Open takes no terrain; it works on the new one because ReopenAsBefore sets m_pTerrain before
    // anything can fail.
    if (!ReopenAsBefore(terrain, name))
        return Open(name);
    BuildMapTiles();
    return true;
}

void CTileSet::ReopenAhead(Q_Terrain* terrain, const Q_String& name)
{
    m_pReopenedAheadFor = nullptr;
    m_strReopenedAheadName.Clear();
    if (!terrain || !ReopenAsBefore(terrain, name))
        return;
    // The claim is recorded after this, so a Reopen that finds it can count on the uniform tiles
    // being there.
    BuildUniformTiles();
    m_pReopenedAheadFor = terrain;
    m_strReopenedAheadName = name;
}

bool CTileSet::ReopenAsBefore(Q_Terrain* terrain, const Q_String& name)
{
    m_pTerrain = terrain;
    // Moved out at once, so what was read ahead serves one comparison at most, whether or not it
    // succeeds.
    const std::unique_ptr<FileRead> ahead = std::move(m_pFileAhead);
    TileSetFile file;
    Q_String stripped = name;
    stripped.StripExtension();
    // Alike to the last bit: the names letter for letter whatever the
    // comparisons' case switch, the colours bit for bit.
    const auto sameText = [](const Q_String& a, const Q_String& b) {
        const uint32_t length = a.GetLength();
        return length == b.GetLength() &&
               (length == 0 || std::memcmp(a.GetWide(), b.GetWide(), length * sizeof(char16_t)) == 0);
    };
    const auto sameType = [&](const CTileSetTerrain& a, const CTileSetTerrain& b) {
        // Copied out so the four floats can be compared as bytes: 0.0 and -0.0 then differ, while
        // a NaN equals its own copy.
        const float colorA[4] = {a.color.r, a.color.g, a.color.b, a.color.a};
        const float colorB[4] = {b.color.r, b.color.g, b.color.b, b.color.a};
        return sameText(a.strName, b.strName) && a.nCode == b.nCode &&
               sameText(a.strSecondName, b.strSecondName) && a.nIndex == b.nIndex &&
               std::memcmp(colorA, colorB, sizeof colorA) == 0 && a.color.packed == b.color.packed;
    };
    // The file as read beside the level's read, or read now.
    const auto readFile = [&] {
        if (!ahead)
            return ReadTileSetFile(WithExtension(name), file);
        file = std::move(ahead->file);
        return true;
    };
    // The order matters: the name is compared before readFile runs, because a file read ahead is
    // that of m_strName. It also spares the disk when an earlier test fails. The four-iterator
    // std::equal calls compare the lengths as well.
    const bool same = m_pTileArchive && m_pTerrain && m_nDetailLevel == kDefaultDetailLevel &&
                      sameText(stripped, m_strName) && readFile() && file.version == m_nFileVersion &&
                      (file.version == 4 ? file.setIndex : -1) == m_nSetIndex &&
                      sameText(file.secondName, m_strSecondName) &&
                      std::equal(file.types.begin(), file.types.end(), m_TerrainTypes.begin(),
                                 m_TerrainTypes.end(), sameType) &&
                      std::equal(file.excluded.begin(), file.excluded.end(), m_Excluded.begin(),
                                 m_Excluded.end(), sameText);
    if (!same)
        return false;
    // What Load leaves in the terrain; its archive must be the one the
    // tiles' variants were found in.
    m_pTerrain->m_tileSetName = m_strName;
    m_pTerrain->m_nDetailLevel = m_nDetailLevel;
    m_pTerrain->m_nTerrainClass = m_nSetIndex;
    m_pTerrain->MountTileSetArchive();
    // The terrain has already been changed at this point. That does no harm, since the Open that
    // follows in Reopen sets the same fields again through Load.
    if (Q_File::GetMountedArchive(m_pTerrain->m_hTileSetArchive) != m_pTileArchive)
        return false;
    ReleaseTextures();
    // A key is never in both containers, because MakeTile removes a tile from m_Reusable when it
    // hands it out. So emplace can't refuse a tile and lose it. Tiles the last map did not ask for
    // simply stay here for a later one.
    for (CTerrainTile* tile : m_Tiles)
        m_Reusable.emplace(tile->m_nKey, tile);
    m_Tiles.clear();
    // Left filled, it would answer with tiles that have no texture and MakeTile would not be
    // reached.
    m_Looked.clear();
    return true;
}

void CTileSet::BuildMapTiles()
{
    // What New and the map need at once: every type's uniform tile and the
    // tiles of the terrain's blocks.  The rest come when painting asks.
    BuildUniformTiles();
    BuildBlockTiles();
}

void CTileSet::BuildUniformTiles()
{
    // The multiplication repeats the code in all four bytes: 'D' (0x44) becomes 0x44444444. The
    // call is made for its side effect of building the tile.
    for (const CTileSetTerrain& t : m_TerrainTypes)
        FindTile(uint32_t(t.nCode) * 0x01010101u);
}

void CTileSet::BuildBlockTiles()
{
    // Neighbouring blocks mostly share their codes (a new map's all do): a
    // key is looked up once per run of blocks.
    if (m_pTerrain && m_pTerrain->m_pTileCodes) {
        // A separate flag, because 0 could be the first block's key and would otherwise look
        // already handled.
        bool looked = false;
        uint32_t last = 0;
        // Adding on the left makes a height of 0 or 1 give no blocks. An odd last row or column is
        // left out: a width of 5 gives columns 0 and 2.
        for (uint32_t row = 0; row + 2 <= m_pTerrain->m_nHeight; row += 2)
            for (uint32_t column = 0; column + 2 <= m_pTerrain->m_nWidth; column += 2) {
                const uint32_t key = m_pTerrain->GetBlockTileCodes(column, row);
                if (looked && key == last)
                    continue;
                FindTile(key);
                looked = true;
                last = key;
            }
    }
}

// Packs the kind into the top byte and the codes below it, read from behind the prefix:
// "Binary_DG" becomes 0x42004447 and "Ternary_DGR" becomes 0x54444752. The length tests keep the
// reads inside the name.
uint32_t CTileSet::CombinationId(const Q_String& combination)
{
    const char16_t* text = combination.GetWide();
    if (!text)
        return 0;
    const auto code = [&](size_t at) { return uint32_t(uint8_t(char(text[at]))); };
    if (text[0] == u'P')
        return uint32_t('P') << 24;
    if (text[0] == u'B' && combination.GetLength() >= 9)
        return uint32_t('B') << 24 | code(7) << 8 | code(8);
    if (text[0] == u'T' && combination.GetLength() >= 11)
        return uint32_t('T') << 24 | code(8) << 16 | code(9) << 8 | code(10);
    return 0;
}

bool CTileSet::MakesKey(uint32_t id, uint32_t key) const
{
    const uint8_t first = uint8_t(key >> 24);
    switch (id >> 24) {
    case 'P':
        // Every type's code four times.
        return key == uint32_t(first) * 0x01010101u && m_HasCode[first];
    case 'B': {
        // Corner i is b when bit (3 - i) of the mask is set, for masks 1 to 14.
        const uint8_t a = uint8_t(id >> 8), b = uint8_t(id);
        // Masks 0 and 15 would give uniform tiles, which belong to Primary. For D and G, mask 5
        // (0101) makes DGDG.
        for (uint32_t m = 1; m <= 14; ++m) {
            uint32_t made = 0;
            for (int i = 0; i < 4; ++i)
                made = made << 8 | ((m >> (3 - i) & 1) ? b : a);
            if (made == key)
                return true;
        }
        return false;
    }
    case 'T': {
        // Every word over the three letters that holds each of them.
        const uint8_t letters[3] = {uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)};
        for (int w = 0; w < 81; ++w) {
            // The four base-3 digits of w, one per corner. For D, G and R, w = 5 has digits 0, 0,
            // 1, 2 and makes DDGR.
            const int digits[4] = {w / 27, w / 9 % 3, w / 3 % 3, w % 3};
            bool has[3] = {};
            uint32_t made = 0;
            for (int d : digits) {
                has[d] = true;
                made = made << 8 | letters[d];
            }
            // Without the three flags a ternary would also claim keys such as DDDG, which lack one
            // of its letters.
            if (has[0] && has[1] && has[2] && made == key)
                return true;
        }
        return false;
    }
    default:
        return false;
    }
}

// The caller becomes the owner of the returned tile; FindTile files it in m_Tiles. Null means that
// no combination makes the key.
CTerrainTile* CTileSet::MakeTile(uint32_t key) const
{
    // A tile of the map before: its textures and weights made anew.
    if (const auto kept = m_Reusable.find(key); kept != m_Reusable.end()) {
        CTerrainTile* tile = kept->second;
        m_Reusable.erase(kept);
        // The old variants were in sorted order, so the same files get the same weight columns
        // again.
        std::vector<Q_String> paths;
        for (CTerrainTile* variant : tile->m_Variants) {
            paths.push_back(variant->m_strTexturePath);
            delete variant;
        }
        tile->m_Variants.clear();
        // MakeVariants leaves the weight alone when there are no variants, so it has to be reset
        // here. Weights edited for the map before are lost.
        tile->m_nWeight = 100;
        tile->m_hTexture = LoadTileTexture(tile->m_strTexturePath);
        MakeVariants(*tile, paths);
        return tile;
    }
    // The distinct codes of the corners; only combinations of exactly those
    // codes can make the key.
    std::vector<uint8_t> codes;
    // DDGR gives D, G and R. Four different codes can't come from any combination, as a name holds
    // three at most.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint8_t c = uint8_t(key >> shift);
        if (std::find(codes.begin(), codes.end(), c) == codes.end())
            codes.push_back(c);
    }
    if (codes.size() > 3)
        return nullptr;
    uint32_t best = UINT32_MAX;
    const auto consider = [&](uint32_t id) {
        const auto at = m_FirstCombination.find(id);
        if (at != m_FirstCombination.end() && at->second < best && MakesKey(id, key))
            best = at->second;
    };
    consider(uint32_t('P') << 24);
    // Every order is tried because names follow the order of the types, not of the corners: GDDD
    // is made by Binary_DG. Three codes cost 37 lookups at most, instead of a walk through all the
    // names.
    for (uint8_t a : codes)
        for (uint8_t b : codes) {
            consider(uint32_t('B') << 24 | uint32_t(a) << 8 | b);
            for (uint8_t c : codes)
                consider(uint32_t('T') << 24 | uint32_t(a) << 16 | uint32_t(b) << 8 | c);
        }
    if (best == UINT32_MAX)
        return nullptr;

    auto* tile = new CTerrainTile;
    // The key keeps the codes as they are, while the path is put in upper case. DGDG in Binary_DG
    // gets "BINARY_DG\DGDG00.TGA".
    tile->m_nKey = key;
    tile->m_strTexturePath = m_Combinations[best];
    tile->m_strTexturePath += "\\";
    // Four codes, "00.tga" and the terminator take 11 of the 16 bytes.
    char file[16];
    for (int i = 0; i < 4; ++i)
        file[i] = char(key >> (24 - 8 * i));
    std::strcpy(file + 4, "00.tga");
    tile->m_strTexturePath += file;
    tile->m_strTexturePath.MakeUpper();
    LoadTileTextures(*tile);
    return tile;
}

Q_TextureHandle CTileSet::LoadTileTexture(const Q_String& path) const
{
    // The set's archive holds the tiles by combination folder and file name;
    // without it they are loose files in the set's own folder.
    if (m_pTerrain && m_pTerrain->m_hTileSetArchive)
        return Q_TextureMgr::LoadTexture(path, 1024);
    // The texture folder is shared by all loads, so it is switched for this one and put back
    // whether or not a texture was found.
    const Q_String previous = Q_TextureMgr::GetTextureFolder();
    Q_String folder(Q_StartPaths.m_szStartDir);
    folder += "\\Terrain\\";
    folder += m_strName;
    AppendDetailSuffix(folder, m_nDetailLevel);
    Q_TextureMgr::SetTextureFolder(folder);
    const Q_TextureHandle texture = Q_TextureMgr::LoadTexture(path, 1024);
    Q_TextureMgr::SetTextureFolder(previous);
    return texture;
}

void CTileSet::LoadTileTextures(CTerrainTile& tile) const
{
    tile.m_hTexture = LoadTileTexture(tile.m_strTexturePath);

    // The variants: the files of the tile's folder with its stem and another number.
    VariantList list;
    tile.m_strTexturePath.GetDirectory(list.folder, false);
    list.ownPath = tile.m_strTexturePath;
    Q_String stem;
    tile.m_strTexturePath.GetFileName(stem, true);
    Q_String pattern;
    // Only the four corner letters are kept from the file name; the number after them is what
    // tells the variants apart.
    for (uint32_t i = 0; i < 4 && i < stem.GetLength(); ++i)
        pattern += char(stem.GetWide()[i]);
    if (m_pTerrain && m_pTerrain->m_hTileSetArchive) {
        pattern += "??.tga";
        // With no archive to search, the list stays empty and the tile stands alone with its
        // weight of 100.
        if (Q_Archive* archive = Q_File::GetMountedArchive(m_pTerrain->m_hTileSetArchive))
            archive->EnumerateFiles(pattern, CollectArchiveVariant, &list);
    } else {
        // Loose files: the tile's combination folder inside the set's folder.
        pattern += "*.tga";
        Q_String search(Q_StartPaths.m_szStartDir);
        search += "\\Terrain\\";
        search += m_strName;
        AppendDetailSuffix(search, m_nDetailLevel);
        search += "\\";
        search += list.folder;
        search += "\\";
        search += pattern;
        Q_File::EnumerateFiles(search, CollectLooseVariant, &list, Q_ENUM_FILES);
    }
    // Weights go by position in this order, not by the number in the name: if file 01 is missing,
    // 02 takes column 1. Sorting makes that independent of the order in which files are found.
    std::sort(list.paths.begin(), list.paths.end(),
              [](const Q_String& a, const Q_String& b) { return a.IsLess(b); });
    MakeVariants(tile, list.paths);
}

void CTileSet::MakeVariants(CTerrainTile& tile, const std::vector<Q_String>& paths) const
{
    const uint32_t n = uint32_t(paths.size());
    if (!n)
        return;
    // Equal shares, with the base taking the remainder: two variants get 33 each and the base 34,
    // six get 14 each and the base 16.
    const int32_t share = int32_t(100 / (n + 1));
    const uint8_t code = uint8_t(tile.m_nKey >> 24);
    // Asking for column 0 tests whether a row exists; mixed tiles don't use the table even if
    // their first corner has one.
    const bool uniform = tile.IsUniform() && UniformWeight(m_nSetIndex, code, 0) >= 0;
    tile.m_nWeight = uniform ? UniformWeight(m_nSetIndex, code, 0) : 100 - int32_t(n) * share;
    for (uint32_t i = 0; i < n; ++i) {
        auto* variant = new CTerrainTile;
        variant->m_strTexturePath = paths[i];
        Q_String file;
        variant->m_strTexturePath.GetFileName(file, true);
        const char16_t* f = file.GetWide();
        // The key comes from the variant's own file name; a name too short for four codes takes
        // the tile's.
        variant->m_nKey = file.GetLength() >= 4
                              ? uint32_t(uint8_t(f[0])) << 24 | uint32_t(uint8_t(f[1])) << 16 |
                                    uint32_t(uint8_t(f[2])) << 8 | uint32_t(uint8_t(f[3]))
                              : tile.m_nKey;
        variant->m_hTexture = LoadTileTexture(variant->m_strTexturePath);
        // Column 0 is the base, so variant i reads column i + 1. From the fourteenth variant on
        // the weight is 0.
        variant->m_nWeight = uniform ? UniformWeight(m_nSetIndex, code, i + 1) : share;
        tile.m_Variants.push_back(variant);
    }
}

void CTileSet::ReleaseTextures()
{
    // Each texture this set loaded was one reference; give back exactly those.
    const auto release = [](CTerrainTile& tile) {
        if (tile.m_hTexture)
            Q_TextureMgr::ReleaseTexture(tile.m_hTexture);
        // Clearing the handle makes a second call harmless, such as the destructor's after an
        // earlier release.
        tile.m_hTexture = nullptr;
    };
    for (CTerrainTile* tile : m_Tiles) {
        release(*tile);
        for (CTerrainTile* variant : tile->m_Variants)
            release(*variant);
    }
}

void CTileSet::HoldTextures(Q_HeldTextures& held) const
{
    // Covers the tiles built up to now; one built after this call is not held. Tiles in m_Reusable
    // have no textures to hold.
    for (const CTerrainTile* tile : m_Tiles) {
        held.Add(tile->m_hTexture);
        for (const CTerrainTile* variant : tile->m_Variants)
            held.Add(variant->m_hTexture);
    }
}

const CTerrainTile* CTileSet::FindTile(uint32_t key) const
{
    // The entry goes in before the tile is made, so a key that nothing makes is searched for once
    // and then answered with null. The iterator stays good because MakeTile doesn't touch
    // m_Looked.
    const auto [looked, first] = m_Looked.try_emplace(key, nullptr);
    if (!first)
        return looked->second;
    CTerrainTile* tile = MakeTile(key);
    looked->second = tile;
    // Inserting in place keeps m_Tiles sorted without a separate sort. The vector may move its
    // pointers but not the tiles, so a pointer returned earlier remains valid until Load deletes
    // the tile or the set goes.
    if (tile)
        m_Tiles.insert(std::upper_bound(m_Tiles.begin(), m_Tiles.end(), key,
                                        [](uint32_t k, const CTerrainTile* t) { return k < t->m_nKey; }),
                       tile);
    return tile;
}
