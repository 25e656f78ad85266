// CEditorLight: a light of the map as the editor holds it (type, group,
// colour, position, direction, ranges).
#pragma once

#include "Q_Color.h"
#include "Q_String.h"
#include "Q_Vec3.h"

#include <cstdint>

class CEditorLight {
  public:
    CEditorLight() = default;
    virtual ~CEditorLight() = default;
    CEditorLight(const CEditorLight&) = delete;
    CEditorLight& operator=(const CEditorLight&) = delete;

    int32_t m_nId = 0;
    Q_String m_strName;
    int32_t m_nType = 0;
    int32_t m_nGroup = 1;
    Q_Vec3 m_vPosition;
    Q_Vec3 m_vDirection;
};
