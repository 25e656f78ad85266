// The placeable object types of the game database: the categories of
// "MapEditorObjects" and, for each, the types its data table lists.  The
// document registers every category's types at start-up (so a level's
// records always find their type); the Objects view builds its tree from the
// same rows.
#pragma once

#include "CObjectType.h"

#include "Q_String.h"

#include <cstdint>
#include <vector>

class CDataTables;
class CEnumTables;

// One row of "MapEditorObjects": a category and where its types are listed.
struct CMapEditorObjectsRow {
    Q_String strObjectType;       // the category name
    Q_String strDataTable;        // the table listing the category's objects
    Q_String strNameColumn;
    Q_String strClanColumn;       // empty: not grouped by clan
    Q_String strModelTypeColumn;  // empty: no model column
    Q_String strTypeColumn;
    Q_String strEnumTable;        // names the type values
};

// One type row of a category's data table.
struct CObjectTypeRow {
    CObjectType type;
    // "EditorPlaceable" non-zero (false when the table has no such column).
    bool bPlaceable = false;
    // Grouped categories: the clan value and its name in "Enum_ClanType".
    int32_t nClan = -1;
    Q_String strClanName;
};

// The rows of "MapEditorObjects" in table order; empty when the table or one
// of its seven columns is missing.
std::vector<CMapEditorObjectsRow> Wed_ReadObjectCategories(CDataTables& tables);
// The type rows of one category in table order, up to the first row whose
// type value (or, grouped by clan, clan value) its enum table does not name.
// Empty when the data table, a named column or an enum table is missing.
std::vector<CObjectTypeRow> Wed_ReadCategoryTypes(CDataTables& tables, CEnumTables& enums,
                                                  const CMapEditorObjectsRow& category);
