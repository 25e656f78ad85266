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

    // The categories of placed things.
    enum Category : int32_t { kBuilding = 1, kEffect = 2, kObject = 3, kStaticObject = 4, kUnit = 5 };

    // The box around the object in the world: until its model gives one, a
    // unit cube standing at its position.
    virtual void GetWorldBox(Q_Vec3& min, Q_Vec3& max) const
    {
        min = Q_Vec3(m_vPosition.x - 0.5f, m_vPosition.y - 0.5f, m_vPosition.z);
        max = Q_Vec3(m_vPosition.x + 0.5f, m_vPosition.y + 0.5f, m_vPosition.z + 1.0f);
    }

    int32_t m_nCategory = 0;
    int32_t m_nTypeId = -1; // the type's value in its enumeration, -1 for none
    int32_t m_nId = 0;
    Q_String m_strName;
    Q_Vec3 m_vPosition;
    int32_t m_nPlayer = 0;
};
