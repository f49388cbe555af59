// The schema of a data file in SQL: the statements dfaCreate runs and that
// opening compares byte for byte, for the format of today (version 2) and
// the one before it (version 1), which opening converts.
//
// Version 2: the records table holds each record's position and its packed
// bytes (runtime/dfa_pack.h); every key has a table of its own, without
// rowid, of (stored key value, position) pairs, so a key value is stored
// once, in its key's table. Version 1 kept every key value in a column of
// the records table and again in an index on it.
#ifndef NV_RUNTIME_DFA_SCHEMA_H_
#define NV_RUNTIME_DFA_SCHEMA_H_

#include <map>
#include <string>
#include <vector>

#include "host/dfa.h"

namespace nvrt {

constexpr int kDfaVersion = 2;
constexpr int kDfaOldVersion = 1;

extern const char* const kDfaMetaSql;
extern const char* const kDfaKeysSql;

// One object of sqlite_master.
struct DfaSchemaEntry {
  std::string type, table, sql;
  bool operator==(const DfaSchemaEntry&) const = default;
};
using DfaSchema = std::map<std::string, DfaSchemaEntry>;  // by object name

// The records table of a version.
std::string dfa_records_sql(int version, size_t nkeys);
// "dfa_kN": the table of key k (version 2) or the index on its column
// (version 1).
std::string dfa_key_object(int k);
// The table of key k (version 2).
std::string dfa_key_table_sql(int k, bool dups);
// The column of key k in the records table and its index (version 1).
std::string dfa_old_key_column(int k);
std::string dfa_old_index_sql(int k, bool dups);

// Every object a file of the version with these keys holds.
DfaSchema dfa_schema(int version, const std::vector<dfa_keydef>& keys);

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_SCHEMA_H_
