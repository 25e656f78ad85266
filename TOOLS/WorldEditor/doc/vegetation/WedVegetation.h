// The forest and rice tools' share of the document, without a window: the
// forest types and the rice type read from the game database, and the
// fill and clear commands of the two tool forms.
#pragma once

#include "Q_String.h"

#include <cstdint>
#include <vector>

class CWedDoc;

// One forest type of "MapEditor_ForestTypes", in table order: its name and
// the index of its record in the document's forest types.  The position in
// the list is the forest-type number the terrain's tile set names.
struct CForestTypeItem {
    Q_String strName;
    uint32_t nTypeIndex = 0;
};

// The document's object type with that enum name (ignoring case), or -1.
int32_t Wed_FindObjectType(const CWedDoc& doc, const Q_String& typeName);

// Builds the document's forest types from "MapEditor_ForestTypes" and the
// static objects they name (each tree kind is registered as an object type
// too, so that trees of a level find their kind).  A missing table or column
// leaves the list empty.
std::vector<CForestTypeItem> Wed_LoadForestTypes(CWedDoc& doc);
// Registers the first wild-rice row (type 56) of "Data_Objects" as an object
// type; false when there is none.
bool Wed_RegisterRiceType(CWedDoc& doc);
// The registered "OBJECT_STATIC_RICEWILD" becomes the document's rice type
// and the rice field's; false when it is not registered.
bool Wed_ChooseRiceType(CWedDoc& doc);
// Both, before a level's trees and rice are read.
void Wed_LoadVegetationTypes(CWedDoc& doc);
