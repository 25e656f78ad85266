// Value-by-key lookups in the game database's tables ("the AlphaBlend column
// of the Data_Models row whose Type is 7"), each answered by a scan of the
// table's rows: the first row whose key column, read as a decimal number,
// equals the key gives the value column.  A WedColumnLookups keeps what its
// scans read, so that many lookups in one table (the objects of a level
// being unbaked) read the table once; it is made for one such run and
// dropped after, since the database it read may be loaded again.
#pragma once

#include "Q_String.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <unordered_map>

#include "CDataTables.h"
#include "WedTableQuery.h"

// One scan, without keeping anything: empty when the table, a column or the
// row is missing.  With unsignedKey the key column is read as unsigned.
Q_String Wed_LookUpColumn(CDataTables& tables, const char* tableName, const char* keyColumn,
                          const char* valueColumn, int32_t key, bool unsignedKey = false);

class WedColumnLookups {
  public:
    explicit WedColumnLookups(CDataTables& tables) : m_tables(tables) {}
    WedColumnLookups(const WedColumnLookups&) = delete;
    WedColumnLookups& operator=(const WedColumnLookups&) = delete;

    // What Wed_LookUpColumn answers for the same arguments.
    Q_String LookUp(const char* tableName, const char* keyColumn, const char* valueColumn, int32_t key,
                    bool unsignedKey = false);

  private:
    using Column = std::tuple<std::string, std::string, std::string, bool>;
    CDataTables& m_tables;
    // By table, key and value column: the value of each key's first row.
    std::map<Column, std::unordered_map<int64_t, Q_String>> m_columns;
};
