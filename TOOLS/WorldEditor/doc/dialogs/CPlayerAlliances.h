// CPlayerAlliances: the values of the Player Alliances dialog - one player's
// stance ("A" allied, "E" enemy, "N" neutral) toward each of the ten players -
// and how switching the shown player and OK store them into the document's
// player slots.
#pragma once

#include "CPlayerSlot.h"

#include <cstdint>

class CWedDoc;

class CPlayerAlliances {
  public:
    static constexpr uint32_t IDD = 201;
    static constexpr uint32_t IDC_PLAYER = 1149;
    static const uint32_t kStanceIds[CPlayerSlot::kAllianceCount];
    static const char* const kStanceNames[3];

    // OnInitDialog: player 1 (index 0) shown with its slot's values.
    void Load(const CWedDoc& doc);
    // The "Player" combo changed: the shown values go into the previously
    // chosen player's slot, then the new player's are shown.
    void SelectPlayer(CWedDoc& doc, int32_t player);
    // OK: the shown values into the chosen player's slot.  (Cancel stores
    // nothing; rows stored by earlier switches stay stored.)
    void Apply(CWedDoc& doc) const;

    int32_t m_nValues[CPlayerSlot::kAllianceCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int32_t m_nPlayer = 0;

  private:
    void Store(CWedDoc& doc) const;
};
