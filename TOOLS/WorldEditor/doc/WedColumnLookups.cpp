/*
 * Finds the text of one column in the row whose key column holds a given number, in two ways. The
 * free function scans the table on each call and stops at the first match; the class reads the
 * whole column once into a hash map and answers later calls from there. Both share the same scan
 * and key conversion, so the first row of a key counts in both, and a missing table, column or key
 * gives an empty string.
 */
#include "WedColumnLookups.h"

#include "CDataTables.h"
#include "WedTableQuery.h"

namespace {

// Both overloads widen to 64 bits, so text and number compare by value: a key of -1 becomes
// 4294967295 when unsigned and stays -1 otherwise.
int64_t KeyOf(const Q_String& text, bool unsignedKey)
{
    return unsignedKey ? int64_t{text.ToUInt()} : int64_t{text.ToInt()};
}

int64_t KeyOf(int32_t key, bool unsignedKey)
{
    return unsignedKey ? int64_t{uint32_t(key)} : int64_t{key};
}

// Calls row(key text, value text) for every row, in order, until it answers
// false; nothing when the table or a column is missing.
template <class Row>
void ScanColumn(CDataTables& tables, const char* tableName, const char* keyColumn, const char* valueColumn,
                Row row)
{
    const int32_t table = tables.FindTable(tableName);
    if (table < 0)
        return;
    const int32_t keyIndex = tables.FindColumn(uint32_t(table), keyColumn);
    const int32_t valueIndex = tables.FindColumn(uint32_t(table), valueColumn);
    if (keyIndex < 0 || valueIndex < 0)
        return;
    WedRowQuery rows(tables, table);
    Q_String keyText, valueText;
    if (!rows.Started() || !rows.Bind({{keyIndex, &keyText}, {valueIndex, &valueText}}))
        return;
    while (rows.Next())
        if (!row(keyText, valueText))
            return;
}

} // namespace

Q_String Wed_LookUpColumn(CDataTables& tables, const char* tableName, const char* keyColumn,
                          const char* valueColumn, int32_t key, bool unsignedKey)
{
    Q_String found;
    ScanColumn(tables, tableName, keyColumn, valueColumn,
               [&](const Q_String& keyText, const Q_String& value) {
                   if (KeyOf(keyText, unsignedKey) != KeyOf(key, unsignedKey))
                       return true;
                   found = value;
                   return false;
               });
    return found;
}

Q_String WedColumnLookups::LookUp(const char* tableName, const char* keyColumn, const char* valueColumn,
                                  int32_t key, bool unsignedKey)
{
    const Column column{tableName, keyColumn, valueColumn, unsignedKey};
    auto at = m_columns.find(column);
    if (at == m_columns.end()) {
        // The entry is stored before the scan, so a missing table or column leaves an empty map
        // and is not searched again. Table changes after the first scan are not seen.
        at = m_columns.emplace(column, std::unordered_map<int64_t, Q_String>()).first;
        auto& values = at->second;
        ScanColumn(m_tables, tableName, keyColumn, valueColumn,
                   [&](const Q_String& keyText, const Q_String& value) {
                       values.emplace(KeyOf(keyText, unsignedKey), value); // the first row of a key wins
                       return true;
                   });
    }
    const auto value = at->second.find(KeyOf(key, unsignedKey));
    return value == at->second.end() ? Q_String() : value->second;
}
