/*
 * Answers value-by-key questions about database tables, either with a single scan that stops at
 * the match or from a map filled by one full scan per column pair.
 */
#include "WedColumnLookups.h"

namespace {

int64_t KeyOf(const Q_String& text, bool unsignedKey)
{
    return unsignedKey ? int64_t{text.ToUInt()} : int64_t{text.ToInt()};
}

int64_t KeyOf(int32_t key, bool unsignedKey)
{
    // Key -1 becomes 4294967295 when unsigned and stays -1 otherwise; the text side is widened
    // with the same flag, or large keys would not meet.
    return unsignedKey ? int64_t{uint32_t(key)} : int64_t{key};
}

} // namespace

Q_String Wed_LookUpColumn(CDataTables& tables, const char* tableName, const char* keyColumn,
                          const char* valueColumn, int32_t key, bool unsignedKey)
{
    Q_String found;
    Wed_ScanColumns(tables, tableName, keyColumn, valueColumn,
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
    // The flag belongs to the cache key because one column read signed and unsigned gives
    // different numbers.
    const Column column{tableName, keyColumn, valueColumn, unsignedKey};
    auto at = m_columns.find(column);
    if (at == m_columns.end()) {
        // The map is entered before the scan, so a missing table leaves it empty and is not
        // scanned again.
        at = m_columns.emplace(column, std::unordered_map<int64_t, Q_String>()).first;
        auto& values = at->second;
        Wed_ScanColumns(m_tables, tableName, keyColumn, valueColumn,
                        [&](const Q_String& keyText, const Q_String& value) {
                            values.emplace(KeyOf(keyText, unsignedKey), value); // the first row of a key wins
                            return true;
                        });
    }
    const auto value = at->second.find(KeyOf(key, unsignedKey));
    return value == at->second.end() ? Q_String() : value->second;
}
