// CMapObject: a thing placed on the map (building, unit, effect, static object
// or object) with its type, position, player and model.
#pragma once

#include "Q_String.h"
#include "Q_Vec3.h"

#include <cstdint>

class CObjectType;

class CMapObject {
  public:
    CMapObject() = default;
    virtual ~CMapObject() = default;
    CMapObject(const CMapObject&) = delete;
    CMapObject& operator=(const CMapObject&) = delete;

    int32_t m_nId = 0;
    Q_String m_strName;
    Q_Vec3 m_vPosition;
    int32_t m_nPlayer = 0;
};
