// CLevelProperties: the values of the Level Properties dialog (map name, game
// types, fog-of-war colour) and what its buttons do with the document.  The
// editor's dialog window shows and edits these values.
#pragma once

#include "Q_Color.h"
#include "Q_String.h"

#include <cstdint>

class CWedDoc;

class CLevelProperties {
  public:
    static constexpr uint32_t IDD = 292;
    static constexpr uint32_t IDC_MAP_NAME = 1378;
    static constexpr uint32_t IDC_SURVIVAL = 1384;
    static constexpr uint32_t IDC_RAZING = 1385;
    static constexpr uint32_t IDC_FOG_COLOR = 1402;
    static constexpr uint32_t IDC_DEFAULT_FOW = 1012;

    // The fog-of-war colour of a new map and of "Default FOW".
    static constexpr Q_Color kDefaultFog{0.25f, 0.5f, 0.5f, 0.3f};

    // OnInitDialog: the values from the document's map.  A game-types word of
    // 0 shows both boxes set.  Without a document nothing is read.
    void Load(const CWedDoc* doc);
    // "Default FOW".
    void SetDefaultFog() { m_FogColor = kDefaultFog; }
    // OK: the values into the document (the game-types word from the two
    // boxes, both cleared meaning all four game types, 15); the document is
    // marked modified when anything changed.  false without a document (the
    // dialog stays open).
    bool Apply(CWedDoc* doc) const;

    // The game-types word the two boxes give, and back.
    static uint16_t GameTypesOf(bool survival, bool razing);
    static void BoxesOf(uint16_t gameTypes, bool& survival, bool& razing);

    Q_String m_strMapName;
    bool m_bSurvival = true;
    bool m_bRazing = true;
    Q_Color m_FogColor = kDefaultFog;
};
