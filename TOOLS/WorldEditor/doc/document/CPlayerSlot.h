// CPlayerSlot: the document's record of one player.  The document holds ten;
// players 1..9 are edited in the player dialogs, the tenth is fixed.
#pragma once

#include "Q_String.h"

#include <cstdint>

class CPlayerSlot {
  public:
    static constexpr uint32_t kAllianceCount = 10;
    // Alliance values.
    static constexpr int32_t kAllied = 0;  // "A"
    static constexpr int32_t kEnemy = 1;   // "E"
    static constexpr int32_t kNeutral = 2; // "N"
    // Control values.
    static constexpr int32_t kHuman = 0;
    static constexpr int32_t kAI = 1;

    CPlayerSlot() { Reset(); }

    // The defaults: words 0, player number -1, clan -1, colour 0, control
    // human, all neutral, disabled.
    void Reset();

    int32_t m_nWords[3];        // carried through the level file unchanged
    int32_t m_nPlayerNumber;    // the slot index once read from a level
    int32_t m_nClan;            // 0 Ember, 3 Tide, 2 Thorn, 5 Frost
    Q_String m_strName;         // not saved
    int32_t m_nTeamColor;       // 0..7
    int32_t m_nSpare;           // not saved
    int32_t m_nControl;         // kHuman, kAI
    int32_t m_nAlliances[kAllianceCount]; // towards players 1..10
    int32_t m_bEnabled;         // only enabled slots are saved
};
