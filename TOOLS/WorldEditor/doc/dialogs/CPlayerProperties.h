// CPlayerProperties: the values of the Player Properties dialog (presence,
// clan, colour and control of players 1..9) and what OK does with the
// document's player slots.  The tenth slot is always an enabled AI player of
// clan value 4.  The editor's dialog window shows and edits these values.
#pragma once

#include "CPlayerSlot.h"

#include <cstdint>

class CWedDoc;

class CPlayerProperties {
  public:
    static constexpr uint32_t IDD = 200;
    static constexpr uint32_t kRows = 9;
    static constexpr uint32_t IDC_ALLIANCES = 1137;
    // Per row (player 1..9): the enabled check, clan, colour and control combos.
    static const uint32_t kEnabledIds[kRows];
    static const uint32_t kClanIds[kRows];
    static const uint32_t kColorIds[kRows];
    static const uint32_t kControlIds[kRows];

    // The clan combo's items and the clan values they stand for.
    static constexpr uint32_t kClanCount = 4;
    static const char* const kClanNames[kClanCount];
    static const int32_t kClanValues[kClanCount];
    static const char* const kControlNames[2];

    // The team colours the colour combos list: name and value 0..7.
    struct TeamColor {
        const char* name;
        int32_t value;
    };
    static const TeamColor kTeamColors[8];

    // The clan value of a combo index; nothing (-1) for no or an unknown item.
    static int32_t ClanValueOfIndex(int32_t index);
    // The combo index of a stored clan value: 0 Ember, 1 Tide, 2 Thorn, 3
    // Frost; values 1 and 4 give 5 and 4 (no item), others -1 (no selection).
    static int32_t ClanIndexOfValue(int32_t value);

    struct Row {
        bool enabled = false;
        int32_t clanIndex = -1;
        int32_t control = CPlayerSlot::kHuman;
        int32_t teamColor = 0;
        bool operator==(const Row&) const = default;
    };

    // OnInitDialog: the tenth slot is fixed, then each row shows slot row.
    void Load(CWedDoc& doc);
    // OK: each row into its slot (a row without a known clan item keeps the
    // slot's clan), the tenth slot fixed again; the document is marked
    // modified when any slot changed.  Every placed building and unit then
    // takes the team colour of its player again.
    void Apply(CWedDoc& doc) const;
    // The tenth slot's fixed values.
    static void FixLastSlot(CPlayerSlot& slot);

    Row m_Rows[kRows];
};
