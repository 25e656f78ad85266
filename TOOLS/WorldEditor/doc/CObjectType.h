// CObjectType: one kind of placeable thing from the game database (category,
// type value, name, model and effect).
#pragma once

#include "Q_String.h"

#include <cstdint>

class CObjectType {
  public:
    Q_String m_strName;
    int32_t m_nCategory = -1;
    int32_t m_nType = -1;
    Q_String m_strModelFile;
    Q_String m_strEffectFile;

    const Q_String& Key() const { return m_strName; }
};
