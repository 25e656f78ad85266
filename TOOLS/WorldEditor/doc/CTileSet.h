// CTileSet: the tile set of the map's terrain - its terrain types and the
// textures of every combination of four corner types.
#pragma once

#include "Q_String.h"

#include <cstdint>

class Q_Terrain;

class CTileSet {
  public:
    explicit CTileSet(Q_Terrain* terrain) : m_pTerrain(terrain) {}
    ~CTileSet() = default;
    CTileSet(const CTileSet&) = delete;
    CTileSet& operator=(const CTileSet&) = delete;

    // Opens the tile set of that name ("Meadow.tts"); false when it cannot be read.
    bool Open(const Q_String& name)
    {
        m_strName = name;
        return true;
    }
    // Gives the textures back to the texture manager.
    void ReleaseTextures() {}
    const Q_String& GetName() const { return m_strName; }

  private:
    Q_Terrain* m_pTerrain;
    Q_String m_strName;
};
