/*
 * Builds the items of the object tree from the data tables and handles the choice of one of them.
 * The rows of "MapEditorObjects" give the top-level categories, then each category's own table
 * gives its objects, with a clan level between when the row names a clan column. The items lie in
 * one flat vector and name their parent by index, so a parent is added before its children.
 * Reading also fills the document's object types, and an object's item carries its type index plus
 * one, which the choice turns back into the index.
 */
#include "WedObjectTree.h"

#include "CMapObject.h"
#include "CObjectType.h"
#include "WedDoc.h"
#include "WedStrings.h"

#include "win32/Win32Text.h"

#include <charconv>
#include <memory>

namespace {

// A text without a wide buffer becomes an empty string, so the conversion never gets a null
// pointer.
std::string Utf8(const Q_String& text)
{
    return text.GetWide() ? Win32_WideToUtf8String(text.GetWide()) : std::string();
}

// The seven columns of a "MapEditorObjects" row.
struct CMapEditorObjectsRow {
    Q_String objectType;
    Q_String dataTable;
    Q_String nameColumn;
    Q_String clanColumn;
    Q_String modelTypeColumn;
    Q_String typeColumn;
    Q_String enumTable;
};

// A row query that ends when it goes out of scope, whichever way the reading
// stops.
class CRowQuery {
  public:
    CRowQuery(CDataTables& tables, int32_t table) : m_tables(tables)
    {
        // The sign is tested first, because the cast would turn -1 into table 4294967295.
        m_bOpen = table >= 0 && tables.BeginRows(uint32_t(table)) != 0;
    }
    ~CRowQuery()
    {
        // EndRows is paired with a BeginRows that succeeded; a query that did not open has nothing
        // to end.
        if (m_bOpen)
            m_tables.EndRows();
    }
    CRowQuery(const CRowQuery&) = delete;
    CRowQuery& operator=(const CRowQuery&) = delete;
    bool IsOpen() const { return m_bOpen; }

  private:
    CDataTables& m_tables;
    bool m_bOpen = false;
};

// A table's text as a signed decimal; false for anything else (an empty
// text, trailing characters, a number out of range).
bool ParseSigned(const Q_String& text, int32_t& value)
{
    const std::string s = Utf8(text);
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // from_chars accepts a minus sign but no plus sign, so a leading plus is stepped over: "+12"
    // gives 12.
    if (first != last && *first == '+')
        ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars stops at the first character it cannot use, so the end must be reached as well:
    // "12a" is refused, though value already holds 12 by then.
    return error == std::errc() && end == last && first != last;
}

// Takes digits alone; from_chars knows no sign for an unsigned type, so "-1" fails.
bool ParseUnsigned(const Q_String& text, uint32_t& value)
{
    const std::string s = Utf8(text);
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    return error == std::errc() && end == s.data() + s.size() && !s.empty();
}

// Objects of these names get no tree item in a category without clans, but ReadCategory still
// registers their types.
bool IsHiddenObject(const Q_String& name)
{
    return name == Q_String("DefensePoint") || name == Q_String("SpawnPoint") || name == Q_String("WaterPoint");
}

// Returns the new item's index. Callers keep that and not a reference, since push_back may move
// the items.
int32_t AddItem(std::vector<CObjectTreeItem>& items, const Q_String& text, int32_t parent, int32_t image,
                int32_t selectedImage)
{
    CObjectTreeItem item;
    item.text = Utf8(text);
    item.parent = parent;
    item.image = image;
    item.selectedImage = selectedImage;
    items.push_back(std::move(item));
    return int32_t(items.size()) - 1;
}

// Adds one category's objects to the tree and registers their types. A missing table, enum or
// needed column leaves the category empty. A row whose type or clan cannot be resolved ends the
// reading there, and the items of the rows before it stay.
void ReadCategory(CWedDoc& doc, const CMapEditorObjectsRow& row, int32_t categoryItem,
                  std::vector<CObjectTreeItem>& items)
{
    CDataTables& tables = doc.m_DataTables;
    CEnumTables& enums = doc.m_EnumTables;
    const int32_t table = tables.FindTable(row.dataTable);
    if (table < 0)
        return;
    const int32_t nameColumn = tables.FindColumn(uint32_t(table), row.nameColumn);
    const int32_t typeColumn = tables.FindColumn(uint32_t(table), row.typeColumn);
    if (nameColumn < 0 || typeColumn < 0)
        return;
    // This column may be missing without ending the read, but then a category without clans shows
    // none of its objects.
    const int32_t placeableColumn = tables.FindColumn(uint32_t(table), Q_String("EditorPlaceable"));
    int32_t modelColumn = -1;
    // An empty column name means the types have no model type and get -1; a name that is given but
    // not found gives up the category.
    if (!row.modelTypeColumn.IsEmpty()) {
        modelColumn = tables.FindColumn(uint32_t(table), row.modelTypeColumn);
        if (modelColumn < 0)
            return;
    }
    const bool grouped = !row.clanColumn.IsEmpty();
    int32_t clanColumn = -1, clanEnum = -1;
    if (grouped) {
        clanColumn = tables.FindColumn(uint32_t(table), row.clanColumn);
        clanEnum = enums.FindEnum(Q_String("Enum_ClanType"));
        if (clanColumn < 0 || clanEnum < 0)
            return;
    }
    const int32_t typeEnum = enums.FindEnum(row.enumTable);
    if (typeEnum < 0)
        return;

    CRowQuery query(tables, table);
    if (!query.IsOpen())
        return;
    // ReadNextRow fills these through the bound pointers, so they have to outlive the loop, and
    // each row overwrites the one before.
    Q_String name, typeText, placeableText, modelText, clanText;
    tables.BindColumn(uint32_t(nameColumn), &name);
    tables.BindColumn(uint32_t(typeColumn), &typeText);
    if (placeableColumn >= 0)
        tables.BindColumn(uint32_t(placeableColumn), &placeableText);
    if (modelColumn >= 0)
        tables.BindColumn(uint32_t(modelColumn), &modelText);
    if (clanColumn >= 0)
        tables.BindColumn(uint32_t(clanColumn), &clanText);

    // The clan items of this category, in the order their clans first occur.
    std::vector<std::pair<int32_t, int32_t>> clans; // clan value, item
    while (tables.ReadNextRow()) {
        int32_t typeValue = 0;
        Q_String typeName;
        if (!ParseSigned(typeText, typeValue) ||
            !enums.GetNameOfValue(uint32_t(typeEnum), uint32_t(typeValue), typeName))
            return;
        int32_t objectItem = -1;
        if (!grouped) {
            uint32_t placeable = 0;
            const bool shown = placeableColumn >= 0 && ParseUnsigned(placeableText, placeable) && placeable != 0;
            if (shown && !IsHiddenObject(name))
                objectItem = AddItem(items, name, categoryItem, WED_OBJECT_IMAGE_OBJECT, WED_OBJECT_IMAGE_OBJECT);
        } else {
            // With clans, each row read gets an item; neither the placeable column nor the hidden
            // names are looked at.
            int32_t clanValue = 0;
            Q_String clanName;
            if (!ParseSigned(clanText, clanValue) ||
                !enums.GetNameOfValue(uint32_t(clanEnum), uint32_t(clanValue), clanName))
                return;
            int32_t clanItem = -1;
            for (const auto& [value, item] : clans)
                if (value == clanValue)
                    clanItem = item;
            // A clan's item is made at its first row. Clan values 2, 0, 2 give two clan items, 2
            // before 0, and the third object goes under the first of them.
            if (clanItem < 0) {
                clanItem = AddItem(items, clanName, categoryItem, WED_OBJECT_IMAGE_GROUP, WED_OBJECT_IMAGE_GROUP_OPEN);
                clans.emplace_back(clanValue, clanItem);
            }
            objectItem = AddItem(items, name, clanItem, WED_OBJECT_IMAGE_OBJECT, WED_OBJECT_IMAGE_OBJECT);
        }

        CObjectType type;
        type.m_strCategoryName = row.objectType;
        type.m_strObjectName = name;
        int32_t modelType = -1;
        // A failed parse can leave a number behind, so the value is put back to -1.
        if (modelColumn < 0 || !ParseSigned(modelText, modelType))
            modelType = -1;
        type.m_nModelType = modelType;
        type.m_strTypeName = typeName;
        type.m_nTypeValue = typeValue;
        // Runs for hidden objects too, so types without a tree item are also registered.
        const int index = doc.m_ObjectTypes.AddUnique(type);
        // Shifted up by one because Wed_ChooseObjectTreeItem takes 0 and below as no object: type
        // index 0 is stored as 1.
        if (objectItem >= 0 && index >= 0)
            items[size_t(objectItem)].data = index + 1;
    }
}

} // namespace

// Returns an empty vector when the table or one of its seven columns is missing.
std::vector<CObjectTreeItem> Wed_ReadObjectTree(CWedDoc& doc)
{
    std::vector<CObjectTreeItem> items;
    CDataTables& tables = doc.m_DataTables;
    const int32_t table = tables.FindTable(Q_String("MapEditorObjects"));
    if (table < 0)
        return items;
    static const char* const kColumns[] = {"ObjectType",       "ObjectDataTable",  "ObjectNameColumn",
                                           "ClanNameColumn",   "ModelTypeColumn", "ObjectTypeColumn",
                                           "ObjectEnumTable"};
    int32_t columns[7];
    for (int i = 0; i < 7; ++i) {
        columns[i] = tables.FindColumn(uint32_t(table), Q_String(kColumns[i]));
        if (columns[i] < 0)
            return items;
    }

    // The category rows are read whole first: reading a category starts a
    // query of its own table.
    std::vector<std::pair<CMapEditorObjectsRow, int32_t>> categories;
    {
        CRowQuery query(tables, table);
        if (!query.IsOpen())
            return items;
        CMapEditorObjectsRow row;
        // The order must match kColumns, since names and targets are paired by position alone.
        Q_String* targets[7] = {&row.objectType, &row.dataTable,       &row.nameColumn, &row.clanColumn,
                                &row.modelTypeColumn, &row.typeColumn, &row.enumTable};
        for (int i = 0; i < 7; ++i)
            tables.BindColumn(uint32_t(columns[i]), targets[i]);
        while (tables.ReadNextRow()) {
            // Compared in a lower-case copy, so the spelling of these two skipped categories does
            // not matter while the item text keeps the table's own.
            Q_String lower = row.objectType;
            lower.MakeLower();
            if (lower == Q_String("buildings") || lower == Q_String("units"))
                continue;
            const int32_t item =
                AddItem(items, row.objectType, -1, WED_OBJECT_IMAGE_GROUP, WED_OBJECT_IMAGE_GROUP_OPEN);
            // Stores a copy of the row, as the next read overwrites the bound strings.
            categories.emplace_back(row, item);
        }
    }
    for (const auto& [row, item] : categories)
        ReadCategory(doc, row, item, items);
    return items;
}

// Selects the object type behind an item; false means that the type's trial object could not be
// created. The selection is set before the trial and stays set when it fails.
bool Wed_ChooseObjectTreeItem(CWedDoc& doc, int32_t itemData)
{
    // With 5 types, 1 to 5 select one; 0 or 6 clears the selection, which counts as success.
    if (itemData <= 0 || uint32_t(itemData) > doc.m_ObjectTypes.GetCount()) {
        doc.m_nSelectedObjectType = -1;
        return true;
    }
    const int32_t index = itemData - 1;
    doc.m_nSelectedObjectType = index;
    bool created = false;
    {
        // A trial object: does the type's model load?
        auto trial = std::make_unique<CMapObject>();
        trial->SetType(doc, index);
        trial->SetCategoryFromType();
        created = trial->Create(doc);
    }
    if (!created) {
        doc.ShowMessage(IDS_MODEL_NOT_LOADED);
        return false;
    }
    // The bounds are written into the registered type itself, and only after the trial has
    // succeeded.
    CObjectType& type = doc.m_ObjectTypes[uint32_t(index)];
    doc.m_ModelCatalog.GetModelBounds(type.m_nModelType, type.m_Box, type.m_fRootHeight);
    return true;
}
