// CTileSet: the family of ground textures a map is painted with.  The
// tile-set file ("Terrain\<name>.tts") names the terrain types with a letter
// code each; every combination of up to three types on the four corners of a
// 2 x 2-cell block has a texture tile, with optional weighted variants.
#pragma once

#include "Q_Color.h"
#include "Q_List.h"
#include "Q_String.h"
#include "Q_Texture.h"
#include "Q_TextureMgr.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class Q_Terrain;

// A terrain type of the set.
struct CTileSetTerrain {
    Q_String strName;
    uint8_t nCode = 0;
    Q_String strSecondName;
    int32_t nIndex = -1;
    Q_Color color;
};

// One texture of a four-corner combination, with its variants.
class CTerrainTile {
  public:
    CTerrainTile() = default;
    CTerrainTile(const CTerrainTile&) = delete;
    CTerrainTile& operator=(const CTerrainTile&) = delete;

    // The four corner codes, first corner in the top byte.
    uint32_t m_nKey = 0;
    Q_String m_strTexturePath; // "<COMBINATION>\<FILE>", upper case
    Q_TextureHandle m_hTexture = nullptr;
    std::vector<CTerrainTile*> m_Variants; // owned
    int32_t m_nWeight = 100;               // per cent

    ~CTerrainTile();
    bool IsUniform() const;
    // The texture a weighted draw r (0..99) picks: the base or a variant,
    // the first whose running sum of weights reaches r; null when none does.
    Q_TextureHandle PickTexture(int32_t r) const;
};

class CTileSet {
  public:
    static constexpr uint32_t kMaxTerrainTypes = 64;
    static constexpr uint32_t kMaxExcluded = 1024;
    // Variants a uniform tile's weight row covers (columns 1 to 13).
    static constexpr uint32_t kWeightColumns = 14;

    explicit CTileSet(Q_Terrain* terrain);
    ~CTileSet();
    CTileSet(const CTileSet&) = delete;
    CTileSet& operator=(const CTileSet&) = delete;

    // Loads the set ("Meadow.tts" or "Meadow") and builds the tiles it
    // needs at once, with their textures: the uniform tile of every terrain
    // type and the tiles the terrain's blocks show.  Every other tile is
    // built when it is first asked for (FindTile), so a set of many types
    // costs no more to open than the map needs.  False when the file can't
    // be read.
    bool Open(const Q_String& name);
    // Open for another map of `terrain` (the set's textures given back
    // already, as a level's open does): when the file reads as it did and
    // the terrain has the same archive mounted, the tiles built for the map
    // before are taken again as the new map asks for them (their variants as
    // they were found, their textures and weights made anew), instead of
    // being searched for in the archive's names; otherwise as Open.
    bool Reopen(Q_Terrain* terrain, const Q_String& name);
    // Reopen's part that needs none of the terrain's vertices (the file's
    // comparison, the archive's, the textures given back and every type's
    // uniform tile made again), done beside the read of a level of
    // `terrain` (its tile set's name and archive read already): the Reopen
    // that follows for that terrain and name makes only the tiles of its
    // blocks.  Nothing is kept when the set does not read as before (Reopen
    // then opens it as it would have).
    void ReopenAhead(Q_Terrain* terrain, const Q_String& name);
    // Reads this set's file for a Reopen to come (beside the read of the
    // level, which may name the set again): that Reopen takes what was
    // read instead of reading the file once more, and any other use of the
    // set drops it.
    void ReadFileAhead();
    // Reads the file and works out the combination names.
    bool Load(const Q_String& name);
    // Only the terrain types of a set (for the New Level dialog), sorted by
    // code; false when the file can't be read.
    static bool ReadTerrainTypes(const Q_String& name, std::vector<CTileSetTerrain>& out);
    // Gives back every texture this set loaded, and only those.
    void ReleaseTextures();
    // Holds every texture of the set (Q_HeldTextures), so that they outlive
    // the set and the terrain painted with it.
    void HoldTextures(Q_HeldTextures& held) const;
    static void AppendDetailSuffix(Q_String& name, int32_t level);

    // The tile of the four corner codes: that of the first combination (in
    // the order of GetCombinations) that has the key, built on first use;
    // null when no combination of the set has it.
    const CTerrainTile* FindTile(uint32_t key) const;
    // The same tile, for editing its variants' weights.
    CTerrainTile* FindTile(uint32_t key)
    {
        return const_cast<CTerrainTile*>(static_cast<const CTileSet*>(this)->FindTile(key));
    }
    const Q_String& GetName() const { return m_strName; }
    const std::vector<CTileSetTerrain>& GetTerrainTypes() const { return m_TerrainTypes; }
    const std::vector<Q_String>& GetCombinations() const { return m_Combinations; }
    // The tiles built so far, sorted by key.
    const std::vector<CTerrainTile*>& GetTiles() const { return m_Tiles; }
    // Whether some combination of the set gives a tile.
    bool HasTiles() const { return !m_FirstCombination.empty(); }
    // The weight a uniform tile of the code gets for column 0..13 (base,
    // then variants); -1 when the set index and code have no row.
    static int32_t UniformWeight(int32_t setIndex, uint8_t code, uint32_t column);

    static constexpr int32_t kDefaultDetailLevel = 2;
    int32_t m_nSetIndex = -1;
    int32_t m_nDetailLevel = kDefaultDetailLevel;
    Q_String m_strSecondName;

  private:
    // The combination of that name as one number: its kind ('P', 'B' or
    // 'T') and up to three codes; 0 for a name that makes no tiles.
    static uint32_t CombinationId(const Q_String& combination);
    // Whether the combination makes a tile of that key.
    bool MakesKey(uint32_t id, uint32_t key) const;
    CTerrainTile* MakeTile(uint32_t key) const;
    // Every type's uniform tile and the tiles of the terrain's blocks.
    void BuildMapTiles();
    void BuildUniformTiles();
    void BuildBlockTiles();
    // Reopen's comparison and what it does when the set and its archive are
    // as before: the textures given back and the tiles put aside for the
    // new map; false (the set to be opened anew) otherwise.
    bool ReopenAsBefore(Q_Terrain* terrain, const Q_String& name);
    void LoadTileTextures(CTerrainTile& tile) const;
    // The tile's variants from their paths (sorted), with their weights and
    // textures, and the tile's own weight.
    void MakeVariants(CTerrainTile& tile, const std::vector<Q_String>& paths) const;
    void DeleteReusableTiles();
    Q_TextureHandle LoadTileTexture(const Q_String& path) const;

    Q_Terrain* m_pTerrain;
    Q_String m_strName;
    std::vector<CTileSetTerrain> m_TerrainTypes;
    std::vector<Q_String> m_Combinations;
    std::vector<Q_String> m_Excluded;
    // The first index in m_Combinations of each combination id.
    std::unordered_map<uint32_t, uint32_t> m_FirstCombination;
    bool m_HasCode[256] = {};
    // Built on demand by the const lookups, hence mutable.
    mutable std::vector<CTerrainTile*> m_Tiles;                   // owned, sorted by key
    mutable std::unordered_map<uint32_t, CTerrainTile*> m_Looked; // every key asked for; null: none
    // Tiles Reopen kept from the map before, without textures, by key (owned).
    mutable std::unordered_map<uint32_t, CTerrainTile*> m_Reusable;
    // The archive the tiles' variants were found in (Load's).
    const void* m_pTileArchive = nullptr;
    // What Load read, to tell a file that reads as before.
    uint32_t m_nFileVersion = 0;
    // ReadFileAhead's reading, null when none waits (or the file did not read).
    struct FileRead;
    std::unique_ptr<FileRead> m_pFileAhead;
    // The terrain and name ReopenAhead did its part for (null: none).
    Q_Terrain* m_pReopenedAheadFor = nullptr;
    Q_String m_strReopenedAheadName;
};
