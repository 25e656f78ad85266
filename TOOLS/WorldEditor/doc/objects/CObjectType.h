// CObjectType: one placeable kind of thing (a unit, a building, a static
// object, an effect, a tree or rice kind) as the game database names it.  The
// document keeps one growing array of them (m_ObjectTypes), keyed by the type's
// enum name; entries are never removed while the document lives, so an index
// into the array stays valid (an address does not: the array reallocates as it
// grows, which is why placed objects hold the index).
#pragma once

#include "Q_OBBox.h"
#include "Q_String.h"
#include "Q_Vec3.h"

#include <cstdint>

class CObjectType {
  public:
    // The category row's "ObjectType" in "MapEditorObjects": "Buildings",
    // "Units", "Effects", "Static Objects" or "Objects".
    Q_String m_strCategoryName;
    Q_String m_strObjectName;
    // Type value in "Data_Models"; -1 for a thing without a model (effects,
    // forest alerts).
    int32_t m_nModelType = -1;
    // The enum name of the type value ("STATIC_OBJECT_SPAWNPOINT"): the key.
    Q_String m_strTypeName;
    // The numeric type in the thing's own data table.
    int32_t m_nTypeValue = 0;
    // The Objects view's tree item; null when the type has none.
    void* m_hTreeItem = nullptr;
    // The model's definition box and root height, refreshed by the Objects
    // view through CModelCatalog::GetModelBounds.
    Q_OBBox m_Box;
    float m_fRootHeight = 0.0f;
    // Set and cleared by the object tool's placement preview; read by the
    // preview drawing and the Place Object step.
    int32_t m_bPlacementReady = 0;
    // The preview's candidate position.
    Q_Vec3 m_vPreviewPosition;

    const Q_String& Key() const { return m_strTypeName; }
    // Records compare by their type enum name under the global case switch
    // (which ignores case), so Q_Array's Find and AddUnique key on it.
    bool operator==(const CObjectType& other) const { return m_strTypeName == other.m_strTypeName; }
    bool operator==(const Q_String& typeName) const { return m_strTypeName == typeName; }
};
