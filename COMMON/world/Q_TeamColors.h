// Q_TeamColors: the eight player colours of the game (one per team), read from
// the game database table "Data_TeamColors", and team-tinted copies of
// textures. For a mask texture and a team it makes, once, a texture named after
// both in which every black pixel has taken that team's colour.
//
// The colour table is one for the whole process: Load creates it, Clear frees
// it, and GetColor reads it without an object.
#pragma once

#include "CDataTables.h"
#include "Q_Color.h"
#include "Q_Image.h"
#include "Q_List.h"
#include "Q_String.h"
#include "Q_TextureDriver.h"

#include <cstdint>

// One cached tinted texture.
struct Q_TeamTexture {
    Q_String strName;                   // mask texture name + "_%03d" of the team
    int32_t nTeam = -1;                 // -1: none
    Q_TextureHandle hTexture = nullptr; // handle of the texture manager

    bool operator==(const Q_TeamTexture& other) const
    {
        return strName == other.strName && nTeam == other.nTeam;
    }
};

class Q_TeamColors {
  public:
    static constexpr uint32_t kTeamCount = 8;
    // Texture creation flags of a tinted texture.
    static constexpr uint32_t kTextureFlags = 1024;

    Q_TeamColors();
    ~Q_TeamColors();
    Q_TeamColors(const Q_TeamColors&) = delete;
    Q_TeamColors& operator=(const Q_TeamColors&) = delete;

    // The game database reader; set before Load, not owned.
    void SetDatabase(CDataTables* database) { m_pDatabase = database; }
    CDataTables* GetDatabase() const { return m_pDatabase; }

    // Deletes the colour table and every cache entry; the textures stay with
    // the texture manager.
    void Clear();
    // A fresh colour table of transparent black, then ReadColors.
    void Load();
    // Fills the colour table from the rows of "Data_TeamColors", in order.
    void ReadColors();

    // The team's colour; opaque black for team -1, for a team outside 0 to 7
    // and while no table exists.
    static Q_Color GetColor(int32_t team);

    // The texture of the mask tinted for the team; null for an empty name or
    // team -1.
    Q_TextureHandle GetTeamTexture(const Q_String& maskName, int32_t team);
    // The cached texture of an equal entry, or a new texture for it (cached
    // even when it could not be made, so it is not tried again).
    Q_TextureHandle FindOrCreateTexture(const Q_TeamTexture& entry);

    // The texture manager's fill callback: loads the mask named by the entry
    // (its name without the team suffix) and gives its black pixels the team's
    // colour. 1 on success, 0 when the mask cannot be loaded or the entry is
    // no longer held by any cache.
    static int32_t FillTeamTexture(Q_Image* image, void* entry);

    const Q_List<Q_TeamTexture*>& GetTextures() const { return m_Textures; }

  private:
    void DeleteEntries();

    CDataTables* m_pDatabase;
    Q_List<Q_TeamTexture*> m_Textures;
};
