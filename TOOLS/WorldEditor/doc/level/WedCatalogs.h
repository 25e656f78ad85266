// The records of the document's catalogues read from the game database.  Each
// array keys its records on the first string (compared ignoring case).
#pragma once

#include "Q_PathingCategory.h"
#include "Q_String.h"

#include <cstdint>

// One pathing category: the world's description of it and a further name no
// loader fills.
struct CPathingCategoryRecord {
    Q_PathingCategoryDesc desc; // displayName "Name", categoryName the enum name
    Q_String extra;

    const Q_String& Key() const { return desc.displayName; }
};

struct CSoundEventEntry {
    Q_String strEventType; // sound event type name
    Q_String strName;      // event name
    Q_String strSoundType; // sound type name
    Q_String strFileName;  // sound file name, empty when no sound row matches
    int32_t nEventType = -1;
    int32_t nSoundType = -1;

    void Copy(const CSoundEventEntry& other) { *this = other; }
    const Q_String& Key() const { return strEventType; }
};

struct CUnitShadow {
    Q_String strUnitType;
    float fShadowSize = 0.0f;

    const Q_String& Key() const { return strUnitType; }
};

struct CBuildingDecalEntry {
    static constexpr uint32_t kDecalCount = 5;
    Q_String strBuildingType;
    // Construction, normal, mountains, swamp and ruins: the full path of the
    // material's texture after loading, or empty.
    Q_String strDecals[kDecalCount];

    const Q_String& Key() const { return strBuildingType; }
};

struct CForestAlertEntry {
    Q_String strType;
    Q_String strName;
    Q_String strAmbientSound;
    Q_String strParticleEffect;
    int32_t nType = 0;
    int32_t nAmbientSound = -1;
    int32_t nParticleEffect = -1;

    const Q_String& Key() const { return strType; }
};
