/*
 * Moves nine player slots into editable rows and back, translating between stored clan values and
 * combo indexes. Apply sends every slot write through one compare-and-set helper, so a single flag
 * decides whether the version is bumped, and then reloads the team masks of placed buildings and
 * units. The tenth slot has no row and is forced to fixed values on both paths.
 */
#include "CPlayerProperties.h"

#include "CMapObject.h"
#include "WedDoc.h"

#include <cstring>

const uint32_t CPlayerProperties::kEnabledIds[kRows] = {1222, 1223, 1224, 1225, 1226, 1227, 1228, 1229, 1230};
const uint32_t CPlayerProperties::kClanIds[kRows] = {1106, 1108, 1110, 1111, 1112, 1113, 1114, 1115, 1116};
const uint32_t CPlayerProperties::kColorIds[kRows] = {1107, 1127, 1128, 1129, 1130, 1131, 1132, 1133, 1134};
const uint32_t CPlayerProperties::kControlIds[kRows] = {1109, 1118, 1119, 1120, 1121, 1122, 1123, 1124, 1125};

const char* const CPlayerProperties::kClanNames[kClanCount] = {"Ember", "Tide", "Thorn", "Frost"};
// Runs parallel to kClanNames: index 1, Tide, is stored as 3. ClanIndexOfValue spells out the
// reverse mapping, so the two must be changed together.
const int32_t CPlayerProperties::kClanValues[kClanCount] = {0, 3, 2, 5};
const char* const CPlayerProperties::kControlNames[2] = {"Human", "AI"};

const CPlayerProperties::TeamColor CPlayerProperties::kTeamColors[8] = {
    {"TEAM_COLOR_BLUE", 0}, {"TEAM_COLOR_GREEN", 1},  {"TEAM_COLOR_ORANGE", 2}, {"TEAM_COLOR_PURPLE", 3},
    {"TEAM_COLOR_RED", 4},  {"TEAM_COLOR_SALMON", 5}, {"TEAM_COLOR_TEAL", 6},   {"TEAM_COLOR_YELLOW", 7},
};

int32_t CPlayerProperties::ClanValueOfIndex(int32_t index)
{
    return index >= 0 && index < int32_t(kClanCount) ? kClanValues[index] : -1;
}

int32_t CPlayerProperties::ClanIndexOfValue(int32_t value)
{
    switch (value) {
    case 0:
        return 0;
    case 3:
        return 1;
    case 2:
        return 2;
    case 5:
        return 3;
    // Values 1 and 4 get indexes past the four items. A stored 1 loads as index 5,
    // ClanValueOfIndex turns that into -1, and Apply leaves the clan at 1.
    case 1:
        return 5;
    case 4:
        return 4;
    default:
        return -1;
    }
}

void CPlayerProperties::FixLastSlot(CPlayerSlot& slot)
{
    slot.m_bEnabled = 1;
    slot.m_nClan = 4;
    slot.m_nControl = CPlayerSlot::kAI;
}

void CPlayerProperties::Load(CWedDoc& doc)
{
    // This writes to the document without bumping its version, so opening the dialog does not
    // count as an edit.
    FixLastSlot(doc.m_Players[9]);
    for (uint32_t i = 0; i < kRows; ++i) {
        const CPlayerSlot& slot = doc.m_Players[i];
        m_Rows[i] =
            Row{slot.m_bEnabled != 0, ClanIndexOfValue(slot.m_nClan), slot.m_nControl, slot.m_nTeamColor};
    }
}

void CPlayerProperties::Apply(CWedDoc& doc) const
{
    bool changed = false;
    auto set = [&changed](int32_t& field, int32_t value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    for (uint32_t i = 0; i < kRows; ++i) {
        CPlayerSlot& slot = doc.m_Players[i];
        const Row& row = m_Rows[i];
        set(slot.m_bEnabled, row.enabled ? 1 : 0);
        // No item chosen (a stored value the combo does not offer): the
        // stored clan stays.
        if (int32_t clan = ClanValueOfIndex(row.clanIndex); clan >= 0)
            set(slot.m_nClan, clan);
        set(slot.m_nControl, row.control);
        set(slot.m_nTeamColor, row.teamColor);
    }
    // Goes further than FixLastSlot: the player number and the extra words are reset as well, and
    // any difference counts as a change.
    CPlayerSlot& last = doc.m_Players[9];
    set(last.m_bEnabled, 1);
    set(last.m_nClan, 4);
    set(last.m_nControl, CPlayerSlot::kAI);
    set(last.m_nPlayerNumber, 9);
    for (int32_t& word : last.m_nWords)
        set(word, 0);
    if (changed)
        doc.BumpVersion();
    // Placed buildings and units wear their player's colour as it is now.
    for (Q_ListNode<CMapObject*>* node = doc.m_Objects.head; node; node = node->next) {
        // Runs even when no slot changed, and only after the slots are written, since LoadTeamMask
        // is handed the document. Null entries and other categories are skipped.
        CMapObject* object = node->item;
        if (object &&
            (object->m_nCategory == CMapObject::kBuilding || object->m_nCategory == CMapObject::kUnit))
            object->LoadTeamMask(doc);
    }
}
