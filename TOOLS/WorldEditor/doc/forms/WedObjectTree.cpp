/*
 * Builds the object tree from the data tables and applies the user's choice of an item to the
 * document. Categories become top-level items, with objects directly below them or grouped under
 * clan items; a parent is given as the index of an earlier item in the same vector. The two halves
 * meet in an item's data, the object type's index in m_ObjectTypes plus one, which
 * Wed_ChooseObjectTreeItem turns back into the selected type before it tests that the model loads.
 */
#include "WedObjectTree.h"

#include "CMapObject.h"
#include "CObjectType.h"
#include "WedDoc.h"
#include "WedObjectTypes.h"
#include "WedStrings.h"

#include "win32/Win32Text.h"

#include <memory>

namespace {

std::string Utf8(const Q_String& text)
{
    return text.GetWide() ? Win32_WideToUtf8String(text.GetWide()) : std::string();
}

bool IsHiddenObject(const Q_String& name)
{
    return name == Q_String("DefensePoint") || name == Q_String("SpawnPoint") ||
           name == Q_String("WaterPoint");
}

// Buildings and units are placed through their own tools' records, not this tree.
bool IsSkippedCategory(const Q_String& name)
{
    Q_String lower = name;
    lower.MakeLower();
    return lower == Q_String("buildings") || lower == Q_String("units");
}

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

void AddCategoryItems(CWedDoc& doc, const CMapEditorObjectsRow& category, int32_t categoryItem,
                      std::vector<CObjectTreeItem>& items)
{
    // Only a category that names a clan column gets the clan level. The tests for placeable rows
    // and hidden names apply to the other categories alone.
    const bool grouped = !category.strClanColumn.IsEmpty();
    // The clan items of this category, in the order their clans first occur.
    std::vector<std::pair<int32_t, int32_t>> clans; // clan value, item
    for (const CObjectTypeRow& row : Wed_ReadCategoryTypes(doc.m_DataTables, doc.m_EnumTables, category)) {
        int32_t objectItem = -1;
        if (!grouped) {
            if (row.bPlaceable && !IsHiddenObject(row.type.m_strObjectName))
                objectItem = AddItem(items, row.type.m_strObjectName, categoryItem, WED_OBJECT_IMAGE_OBJECT,
                                     WED_OBJECT_IMAGE_OBJECT);
        } else {
            // Rows of clans 2, 5 and 2 make two clan items, and the third row joins the first of
            // them.
            int32_t clanItem = -1;
            for (const auto& [value, item] : clans)
                if (value == row.nClan)
                    clanItem = item;
            if (clanItem < 0) {
                clanItem = AddItem(items, row.strClanName, categoryItem, WED_OBJECT_IMAGE_GROUP,
                                   WED_OBJECT_IMAGE_GROUP_OPEN);
                clans.emplace_back(row.nClan, clanItem);
            }
            objectItem = AddItem(items, row.type.m_strObjectName, clanItem, WED_OBJECT_IMAGE_OBJECT,
                                 WED_OBJECT_IMAGE_OBJECT);
        }
        // Done for rows without a tree item too, so hidden types are still registered. The plus
        // one keeps 0 free to mean no type: index 0 is stored as 1.
        const int index = Wed_AddUnique(doc.m_ObjectTypes, row.type);
        if (objectItem >= 0 && index >= 0)
            items[size_t(objectItem)].data = index + 1;
    }
}

} // namespace

std::vector<CObjectTreeItem> Wed_ReadObjectTree(CWedDoc& doc)
{
    std::vector<CObjectTreeItem> items;
    // The category items first, then each category's clans and objects.
    std::vector<std::pair<CMapEditorObjectsRow, int32_t>> categories;
    for (CMapEditorObjectsRow& category : Wed_ReadObjectCategories(doc.m_DataTables)) {
        if (IsSkippedCategory(category.strObjectType))
            continue;
        // The name has to be read here, before the row is moved into categories below.
        const int32_t item =
            AddItem(items, category.strObjectType, -1, WED_OBJECT_IMAGE_GROUP, WED_OBJECT_IMAGE_GROUP_OPEN);
        categories.emplace_back(std::move(category), item);
    }
    for (const auto& [category, item] : categories)
        AddCategoryItems(doc, category, item, items);
    return items;
}

bool Wed_ChooseObjectTreeItem(CWedDoc& doc, int32_t itemData)
{
    IWedViewServices* view = doc.GetViewServices();
    if (view)
        view->SetObjectClickPending();
    // Data of 0 or past the list clears the selection and still counts as success. With 3 types, 1
    // to 3 are valid and give the indices 0 to 2.
    if (itemData <= 0 || uint32_t(itemData) > doc.m_ObjectTypes.GetCount()) {
        doc.m_nSelectedObjectType = -1;
        return true;
    }
    const int32_t index = itemData - 1;
    doc.m_nSelectedObjectType = index;
    doc.LoadOwedCatalogues();
    bool created = false;
    {
        // A trial object: does the type's model load?
        auto trial = std::make_unique<CMapObject>();
        // The trial is destroyed at the end of this block, loaded or not; only the result in
        // created outlives it.
        trial->SetType(doc, index);
        trial->SetCategoryFromType();
        created = trial->Create(doc);
    }
    if (!created) {
        doc.ShowMessage(IDS_MODEL_NOT_LOADED);
        if (view)
            view->SetIgnoreButtons();
        return false;
    }
    CObjectType& type = doc.m_ObjectTypes[uint32_t(index)];
    // Reached only once the trial object was created, so the bounds are asked for a model that did
    // load.
    doc.m_ModelCatalog.GetModelBounds(type.m_nModelType, type.m_Box, type.m_fRootHeight);
    return true;
}
