/*
 * Moves the map name, game-types word and fog colour between the document and plain values. Load
 * splits the word into two flags and Apply joins them again, so other bits of a stored word are
 * not carried over. Apply compares before it writes, because the version is bumped only for a
 * difference.
 */
#include "CLevelProperties.h"

#include "WedDoc.h"

#include <string>

uint16_t CLevelProperties::GameTypesOf(bool survival, bool razing)
{
    uint16_t word = 0;
    if (survival)
        word |= Q_World::kGameTypeSurvival;
    if (razing)
        word |= Q_World::kGameTypeRazing;
    return word ? word : Q_World::kDefaultGameTypes;
}

void CLevelProperties::BoxesOf(uint16_t gameTypes, bool& survival, bool& razing)
{
    if (gameTypes == 0) {
        survival = razing = true;
        return;
    }
    survival = (gameTypes & Q_World::kGameTypeSurvival) != 0;
    razing = (gameTypes & Q_World::kGameTypeRazing) != 0;
}

void CLevelProperties::Load(const CWedDoc* doc)
{
    if (!doc)
        return;
    m_strMapName = doc->m_World.m_name;
    BoxesOf(doc->m_World.m_nGameTypes, m_bSurvival, m_bRazing);
    m_FogColor = doc->m_FogOfWarColor;
}

bool CLevelProperties::Apply(CWedDoc* doc) const
{
    if (!doc)
        return false;
    // A stored word of 0 loads as both flags set, so it is written back as a nonzero word and
    // counts as a change.
    uint16_t gameTypes = GameTypesOf(m_bSurvival, m_bRazing);
    const Q_Color& fog = doc->m_FogOfWarColor;
    // A null wide pointer reads as empty text, so a name without a buffer equals an empty one.
    auto text = [](const Q_String& s) { return std::u16string(s.GetWide() ? s.GetWide() : u""); };
    bool changed = text(doc->m_World.m_name) != text(m_strMapName) ||
                   doc->m_World.m_nGameTypes != gameTypes || fog.r != m_FogColor.r || fog.g != m_FogColor.g ||
                   fog.b != m_FogColor.b || fog.a != m_FogColor.a;
    doc->m_World.m_name = m_strMapName;
    doc->m_World.m_nGameTypes = gameTypes;
    doc->m_FogOfWarColor = m_FogColor;
    if (changed)
        doc->BumpVersion();
    return true;
}
