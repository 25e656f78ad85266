/*
 * Turns the game's data tables into the list of object types the editor can register. The work has
 * two stages: one function reads the category rows, and the other takes such a row, which names a
 * data table, its columns and an enum, and reads the types from that table. Both look up tables
 * and columns first, bind strings to the columns, and then step through the rows. A failed lookup
 * or binding gives an empty list, not an error.
 */
#include "WedObjectTypes.h"

#include "WedTableQuery.h"

#include "CDataTables.h"
#include "CEnumTables.h"

std::vector<CMapEditorObjectsRow> Wed_ReadObjectCategories(CDataTables& tables)
{
    std::vector<CMapEditorObjectsRow> rows;
    const int32_t table = tables.FindTable("MapEditorObjects");
    if (table < 0)
        return rows;
    static const char* const kColumns[] = {"ObjectType",      "ObjectDataTable",  "ObjectNameColumn", "ClanNameColumn",
                                           "ModelTypeColumn", "ObjectTypeColumn", "ObjectEnumTable"};
    int32_t columns[7];
    for (uint32_t c = 0; c < 7; ++c) {
        // The column names and the targets below are paired by index, so both lists must keep the
        // same order. One missing column gives up the whole table.
        columns[c] = tables.FindColumn(uint32_t(table), kColumns[c]);
        if (columns[c] < 0)
            return rows;
    }
    CMapEditorObjectsRow row;
    Q_String* targets[7] = {&row.strObjectType,      &row.strDataTable,  &row.strNameColumn, &row.strClanColumn,
                            &row.strModelTypeColumn, &row.strTypeColumn, &row.strEnumTable};
    WedRowQuery query(tables, table);
    if (!query.Started())
        return rows;
    for (uint32_t c = 0; c < 7; ++c)
        if (!query.Bind({{columns[c], targets[c]}}))
            return rows;
    // Next refills the strings bound inside row, and push_back copies them, so one row object
    // serves for the whole table.
    while (query.Next())
        rows.push_back(row);
    return rows;
}

std::vector<CObjectTypeRow> Wed_ReadCategoryTypes(CDataTables& tables, CEnumTables& enums,
                                                  const CMapEditorObjectsRow& category)
{
    std::vector<CObjectTypeRow> result;
    const int32_t table = tables.FindTable(category.strDataTable);
    if (table < 0)
        return result;
    const int32_t nameColumn = tables.FindColumn(uint32_t(table), category.strNameColumn);
    const int32_t typeColumn = tables.FindColumn(uint32_t(table), category.strTypeColumn);
    if (nameColumn < 0 || typeColumn < 0)
        return result;
    // This column is optional: a table without it still yields its types, each marked as not
    // placeable.
    const int32_t placeableColumn = tables.FindColumn(uint32_t(table), "EditorPlaceable");
    int32_t modelColumn = -1;
    // A category may name no model column, and its types then get model type -1. Naming one that
    // the table lacks is a failure and yields no types.
    if (!category.strModelTypeColumn.IsEmpty()) {
        modelColumn = tables.FindColumn(uint32_t(table), category.strModelTypeColumn);
        if (modelColumn < 0)
            return result;
    }
    int32_t clanColumn = -1, clanEnum = -1;
    const bool grouped = !category.strClanColumn.IsEmpty();
    if (grouped) {
        clanColumn = tables.FindColumn(uint32_t(table), category.strClanColumn);
        clanEnum = enums.FindEnum("Enum_ClanType");
        if (clanColumn < 0 || clanEnum < 0)
            return result;
    }
    const int32_t typeEnum = enums.FindEnum(category.strEnumTable);
    if (typeEnum < 0)
        return result;

    WedRowQuery rows(tables, table);
    // The query writes into these strings on each Next, so they have to live as long as the loop
    // does.
    Q_String nameText, typeText, placeableText, modelText, clanText;
    if (!rows.Started() || !rows.Bind({{nameColumn, &nameText}, {typeColumn, &typeText}}))
        return result;
    if (placeableColumn >= 0 && !rows.Bind({{placeableColumn, &placeableText}}))
        return result;
    if (modelColumn >= 0 && !rows.Bind({{modelColumn, &modelText}}))
        return result;
    if (clanColumn >= 0 && !rows.Bind({{clanColumn, &clanText}}))
        return result;
    while (rows.Next()) {
        CObjectTypeRow row;
        const int32_t value = typeText.ToInt();
        // The enum name is the key of a type, so a row cannot be used without one. Such a row ends
        // the reading, and the rows gathered before it are still returned.
        if (!enums.GetNameOfValue(uint32_t(typeEnum), uint32_t(value), row.type.m_strTypeName))
            break;
        if (grouped) {
            row.nClan = clanText.ToInt();
            if (!enums.GetNameOfValue(uint32_t(clanEnum), uint32_t(row.nClan), row.strClanName))
                break;
        }
        row.bPlaceable = placeableColumn >= 0 && placeableText.ToUInt() != 0;
        row.type.m_strCategoryName = category.strObjectType;
        row.type.m_strObjectName = nameText;
        // UnbakeObjectRecord relies on this -1 to tell a missing model from a missing effect.
        row.type.m_nModelType = modelColumn >= 0 ? modelText.ToInt() : -1;
        row.type.m_nTypeValue = value;
        result.push_back(row);
    }
    return result;
}
