/*
 * Puts a player record into its disabled, neutral state; the constructor relies on it to
 * initialise every field.
 */
#include "CPlayerSlot.h"

void CPlayerSlot::Reset()
{
    m_nWords[0] = m_nWords[1] = m_nWords[2] = 0;
    m_nPlayerNumber = -1;
    m_nClan = -1;
    m_strName.Clear();
    m_nTeamColor = 0;
    m_nSpare = 0;
    m_nControl = kHuman;
    for (int32_t& alliance : m_nAlliances)
        alliance = kNeutral;
    m_bEnabled = 0;
}
