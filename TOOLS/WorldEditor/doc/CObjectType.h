// CObjectType: one kind of placeable thing from the game database (category,
// type value, names, model and effect).  Copied by value; the document's
// array of them is keyed on the type's enum name.
#pragma once

#include "Q_String.h"

#include <cstdint>

class CObjectType {
  public:
    Q_String m_strName;         // the type value's enum name, the array's key
    Q_String m_strCategoryName; // "Buildings", "Units", "Effects", "Static Objects" or "Objects"
    Q_String m_strObjectName;   // the object's name in its data table
    int32_t m_nCategory = -1;
    int32_t m_nType = -1;      // the type value in its data table
    int32_t m_nModelType = -1; // "Data_Models" type value, -1 without a model
    Q_String m_strModelFile;
    Q_String m_strEffectFile;

    const Q_String& Key() const { return m_strName; }
};
