// The level file's name table as the trees and rice hand their names over:
// a record keeps each name as its index in one table of every name of the
// level (kNoName for none).
#pragma once

#include "Q_Array.h"
#include "Q_String.h"
#include "Q_StringArray.h"
#include "Q_WorldRecords.h"

#include <cstdint>
#include <initializer_list>

// The name's index in the table, kNoName when it is not there.
inline int32_t Wed_NameIndex(const Q_StringArray& names, const Q_String& name)
{
    int index = -1;
    return names.Find(name, &index) ? index : kNoName;
}

// The name at the index, empty for kNoName or an index past the table.
inline Q_String Wed_NameAt(const Q_StringArray& names, int32_t index)
{
    const Q_String* name = index >= 0 ? names.GetAt(uint32_t(index)) : nullptr;
    return name ? *name : Q_String();
}

// The names that are not empty join the table being gathered, once each.
inline void Wed_AddNames(Q_Array<Q_String>& names, std::initializer_list<const Q_String*> add)
{
    for (const Q_String* name : add)
        if (!name->IsEmpty())
            names.AddUnique(*name);
}

// The three names a tree or a rice plant keeps (its type's, its object's and
// its script's, strTypeName, strObjectName and strSecondName): they join the
// table ...
template <class Item> void Wed_AddItemNames(Q_Array<Q_String>& names, const Item& item)
{
    Wed_AddNames(names, {&item.strTypeName, &item.strSecondName, &item.strObjectName});
}

// ... go into its record as indices ...
template <class Record, class Item>
void Wed_BakeItemNames(Record& record, const Item& item, const Q_StringArray& names)
{
    record.typeName = Wed_NameIndex(names, item.strTypeName);
    record.objectName = Wed_NameIndex(names, item.strObjectName);
    record.scriptName = Wed_NameIndex(names, item.strSecondName);
}

// ... and come back from it.
template <class Item, class Record>
void Wed_LoadItemNames(Item& item, const Record& record, const Q_StringArray& names)
{
    item.strTypeName = Wed_NameAt(names, record.typeName);
    item.strObjectName = Wed_NameAt(names, record.objectName);
    item.strSecondName = Wed_NameAt(names, record.scriptName);
}
