/*
 * Keeps one player's stances as an edit buffer over the document's player slots. Load fills it
 * from the first slot, SelectPlayer writes it back before refilling it from another, and Apply
 * writes the one shown last. m_nPlayer says whose values these are, so the two must change
 * together.
 */
#include "CPlayerAlliances.h"

#include "WedDoc.h"

const uint32_t CPlayerAlliances::kStanceIds[CPlayerSlot::kAllianceCount] = {1138, 1140, 1141, 1142, 1143,
                                                                            1144, 1145, 1146, 1147, 1148};
const char* const CPlayerAlliances::kStanceNames[3] = {"A", "E", "N"};

void CPlayerAlliances::Load(const CWedDoc& doc)
{
    m_nPlayer = 0;
    for (uint32_t i = 0; i < CPlayerSlot::kAllianceCount; ++i)
        m_nValues[i] = doc.m_Players[0].m_nAlliances[i];
}

void CPlayerAlliances::Store(CWedDoc& doc) const
{
    if (m_nPlayer < 0 || m_nPlayer >= int32_t(CWedDoc::kPlayerCount))
        return;
    CPlayerSlot& slot = doc.m_Players[m_nPlayer];
    bool changed = false;
    for (uint32_t i = 0; i < CPlayerSlot::kAllianceCount; ++i) {
        if (slot.m_nAlliances[i] != m_nValues[i]) {
            slot.m_nAlliances[i] = m_nValues[i];
            changed = true;
        }
    }
    if (changed)
        doc.BumpVersion();
}

void CPlayerAlliances::SelectPlayer(CWedDoc& doc, int32_t player)
{
    if (player < 0 || player >= int32_t(CWedDoc::kPlayerCount))
        return;
    // This has to run while m_nPlayer is still the old index; otherwise the old player's values
    // would land in the new player's slot.
    Store(doc);
    m_nPlayer = player;
    for (uint32_t i = 0; i < CPlayerSlot::kAllianceCount; ++i)
        m_nValues[i] = doc.m_Players[player].m_nAlliances[i];
}

void CPlayerAlliances::Apply(CWedDoc& doc) const
{
    Store(doc);
}
