// The forest types and the rice type from the game database, and the forest
// and rice tools' whole-map commands.
#include "WedVegetation.h"

#include "WedTableQuery.h"
#include "WedDoc.h"
#include "WedStrings.h"

#include "Q_Terrain.h"

#include <algorithm>
#include <string>

namespace {

// A forest type's row can name at most this many tree kinds; a table with
// more columns is not one we read.
constexpr uint32_t kMaxTreeKinds = 64;
// The object type the rice tool plants.
constexpr int32_t kRiceTypeValue = 56;
// Wed_ChooseRiceType searches for this name, whereas Wed_RegisterRiceType stores whatever name the
// enum table gives the value 56. The choice works only if a registered type carries this name.
constexpr const char* kRiceTypeName = "OBJECT_STATIC_RICEWILD";

// One forest row as text, used as the target of the query's bindings and then copied into a list.
// treeTypes[i] holds the column TreeType(i + 1).
struct CForestTypeRow {
    Q_String strName;
    Q_String strTotalTrees;
    std::vector<Q_String> treeTypes;
};

// Can be called repeatedly for one kind, since several forest rows may name the same tree; that is
// why the type goes through Wed_AddUnique.
void RegisterObjectType(CWedDoc& doc, const char* category, const Q_String& typeName,
                        const Q_String& objectName, int32_t typeValue, int32_t modelType)
{
    CObjectType type;
    type.m_strTypeName = typeName;
    type.m_strCategoryName = category;
    type.m_strObjectName = objectName;
    type.m_nTypeValue = typeValue;
    type.m_nModelType = modelType;
    Wed_AddUnique(doc.m_ObjectTypes, type);
}

} // namespace

// Scans in order and returns the first match. Callers must test for -1 before using the result as
// an unsigned index.
int32_t Wed_FindObjectType(const CWedDoc& doc, const Q_String& typeName)
{
    for (uint32_t i = 0; i < doc.m_ObjectTypes.GetCount(); ++i)
        if (Wed_SameKey(doc.m_ObjectTypes[i].m_strTypeName, typeName))
            return int32_t(i);
    return -1;
}

// Works in two passes: it first reads all forest rows into memory, then looks up each row's tree
// kinds among the static objects. A failure before the second pass returns an empty list; one
// during it returns the rows finished so far, and what was already added to the document stays
// there.
std::vector<CForestTypeItem> Wed_LoadForestTypes(CWedDoc& doc)
{
    std::vector<CForestTypeItem> items;
    WedTableLookup look{doc.m_EnumTables, doc.m_DataTables};
    int32_t forestTable, nameColumn, totalColumn;
    if (!look.Table("MapEditor_ForestTypes", forestTable))
        return items;
    const uint32_t columns = doc.m_DataTables.GetColumnCount(uint32_t(forestTable));
    // The test for fewer than 2 comes first because the unsigned subtraction would wrap. At most
    // 66 columns pass: the name, the total and 64 kinds.
    if (columns < 2 || columns - 2 > kMaxTreeKinds)
        return items;
    const uint32_t kinds = columns - 2;
    std::vector<int32_t> treeColumns(kinds, -1);
    if (!look.Columns(forestTable, {{"ForestType Name", &nameColumn}, {"Total Trees", &totalColumn}}))
        return items;
    // The column count decides which names are expected: a table of 7 columns must have TreeType1
    // to TreeType5, and one missing name gives up the load.
    for (uint32_t i = 0; i < kinds; ++i) {
        const std::string name = "TreeType" + std::to_string(i + 1);
        if (!look.Columns(forestTable, {{name.c_str(), &treeColumns[i]}}))
            return items;
    }

    std::vector<CForestTypeRow> rows;
    {
        WedRowQuery query(doc.m_DataTables, forestTable);
        CForestTypeRow row;
        // Must be sized before the bindings below, which take the addresses of its elements;
        // resizing it afterwards could leave them dangling.
        row.treeTypes.resize(kinds);
        if (!query.Started() || !query.Bind({{nameColumn, &row.strName}, {totalColumn, &row.strTotalTrees}}))
            return items;
        for (uint32_t i = 0; i < kinds; ++i)
            if (!query.Bind({{treeColumns[i], &row.treeTypes[i]}}))
                return items;
        int32_t modelEnum;
        if (!look.Enum("Enum_ModelType", modelEnum))
            return items;
        // Each step refills the same bound row, so push_back has to store a copy.
        while (query.Next())
            rows.push_back(row);
    }

    int32_t staticTable, staticEnum, typeColumn, objectColumn, modelColumn;
    if (!look.Table("Data_StaticObjects", staticTable) || !look.Enum("Enum_StaticObjectType", staticEnum) ||
        !look.Columns(staticTable,
                      {{"Type", &typeColumn}, {"Name", &objectColumn}, {"ModelType", &modelColumn}}))
        return items;
    WedRowQuery statics(doc.m_DataTables, staticTable);
    Q_String typeText, objectText, modelText;
    if (!statics.Started() ||
        !statics.Bind({{typeColumn, &typeText}, {objectColumn, &objectText}, {modelColumn, &modelText}}))
        return items;

    for (const CForestTypeRow& row : rows) {
        CForestType type;
        type.strName = row.strName;
        // A row cannot use more kinds than it has columns for.
        const uint32_t total = std::min(row.strTotalTrees.ToUInt(), kinds);
        // Only the first `total` columns count: a total of 3 reads TreeType1 to TreeType3, and a
        // total of 9 in a table with 5 kinds is cut to 5.
        for (uint32_t i = 0; i < total; ++i) {
            // One query serves every search. The previous one stopped at its match, so without
            // going back to the start any kind listed earlier in the table would be missed.
            statics.Rewind();
            while (statics.Next()) {
                Q_String enumName;
                const uint32_t value = typeText.ToUInt();
                // A static object whose type has no name ends the whole list.
                if (!doc.m_EnumTables.GetNameOfValue(uint32_t(staticEnum), value, enumName))
                    return items;
                if (!Wed_SameKey(enumName, row.treeTypes[i]))
                    continue;
                const int32_t modelType = int32_t(modelText.ToUInt());
                type.AddTree(modelType, int32_t(value), objectText, enumName);
                RegisterObjectType(doc, "Static Objects", enumName, objectText, int32_t(value), modelType);
                // The first static object with the name wins. A kind that matches none is skipped,
                // so a type can end up with fewer trees than its total.
                break;
            }
        }
        const uint32_t index = Wed_AddUnique(doc.m_ForestTypes, type);
        // Added for the row even if none of its kinds matched, so that the position in the list
        // stays the row's number.
        items.push_back({row.strName, index});
    }
    return items;
}

bool Wed_RegisterRiceType(CWedDoc& doc)
{
    WedTableLookup look{doc.m_EnumTables, doc.m_DataTables};
    int32_t table, objectEnum, typeColumn, nameColumn, modelColumn;
    if (!look.Table("Data_Objects", table) || !look.Enum("Enum_ObjectType", objectEnum) ||
        !look.Columns(table, {{"Type", &typeColumn}, {"Name", &nameColumn}, {"ModelType", &modelColumn}}))
        return false;
    WedRowQuery rows(doc.m_DataTables, table);
    Q_String typeText, nameText, modelText;
    if (!rows.Started() ||
        !rows.Bind({{typeColumn, &typeText}, {nameColumn, &nameText}, {modelColumn, &modelText}}))
        return false;
    while (rows.Next()) {
        if (typeText.ToInt() != kRiceTypeValue)
            continue;
        Q_String enumName;
        // A value the enum table cannot name ends the search with false, and nothing is
        // registered.
        if (!doc.m_EnumTables.GetNameOfValue(uint32_t(objectEnum), uint32_t(kRiceTypeValue), enumName))
            return false;
        RegisterObjectType(doc, "Objects", enumName, nameText, kRiceTypeValue, modelText.ToInt());
        return true;
    }
    return false;
}

// Needs the object types registered first. On failure both the document's rice type and the
// field's stay as they were.
bool Wed_ChooseRiceType(CWedDoc& doc)
{
    const int32_t index = Wed_FindObjectType(doc, Q_String(kRiceTypeName));
    if (index < 0)
        return false;
    doc.m_RiceType = doc.m_ObjectTypes[uint32_t(index)];
    doc.m_Rice.SetRiceType(doc.m_RiceType);
    return true;
}

// Both results are dropped, so a failed forest load does not keep rice from being registered. Rice
// is only registered here; making it the current type is left to Wed_ChooseRiceType.
void Wed_LoadVegetationTypes(CWedDoc& doc)
{
    Wed_LoadForestTypes(doc);
    Wed_RegisterRiceType(doc);
}
