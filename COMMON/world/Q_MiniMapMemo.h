// The mini-map last drawn for a level's save, kept with what it was drawn from: the base
// image (one lit pixel per tile), its sizes and the map key.  A save whose
// base image comes out the same takes the stored 5-6-5 picture instead of
// drawing, reading back and converting it again; the drawing is a function of
// exactly these, so the bytes are those a fresh drawing gives.
#pragma once

#include "Q_String.h"

#include <cstdint>
#include <vector>

class Q_Terrain;
class Q_World;

class Q_MiniMapMemo {
  public:
    // The world's mini-map block for the terrain as it is now.  False when no
    // picture could be made (the block then stays as it was).
    bool StoreInWorld(Q_World& world, Q_Terrain& terrain);
    // The next save draws again.
    void Forget();

    // How many pictures were drawn (not taken from the memo) so far.
    uint32_t GetDrawCount() const { return m_nDraws; }

  private:
    bool m_bValid = false;
    Q_String m_mapKey;
    uint32_t m_nWidth = 0, m_nHeight = 0;
    std::vector<uint32_t> m_base;
    std::vector<uint16_t> m_picture;
    uint32_t m_nDraws = 0;
};
