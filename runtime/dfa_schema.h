// The schema of a data file in SQL: the statements dfaCreate runs and that
// opening compares byte for byte, for the format of today (version 3) and
// the two before it, which opening converts (or, for version 2 opened for
// reading, reads as it is).
//
// Versions 2 and 3: the records table holds each record's position and its
// packed bytes (runtime/dfa_pack.h); every key has a table of its own of
// (key value, position) pairs, so a key value is stored once, in its key's
// table. In version 2 every key value is a BLOB of its stored form
// (runtime/dfa_keys.h). Version 3 holds the value of a key of one integer
// segment as an SQLite integer (DfaKeyLayout), and the key of one number
// without duplicates as a table whose rowid is the number, with the
// position kept as its distance from the number; a file whose key 0 is
// such a number keeps its records in that way, the records table being
// key 0's too (dfa_numbered). Version 1 kept every key value in a column
// of the records table and again in an index on it.
#ifndef NV_RUNTIME_DFA_SCHEMA_H_
#define NV_RUNTIME_DFA_SCHEMA_H_

#include <map>
#include <string>
#include <vector>

#include "host/dfa.h"

namespace nvrt {

constexpr int kDfaVersion = 3;
constexpr int kDfaFormerVersion = 2;
constexpr int kDfaOldVersion = 1;

// How a key's table holds its values (versions 2 and 3).
enum class DfaKeyLayout {
  // value BLOB: the stored form (runtime/dfa_keys.h). Every key of
  // version 2; keys of texts or of several segments in version 3.
  kBytes,
  // value INTEGER: a key of one integer segment, the number itself; an
  // unsigned number of 8 bytes from 2^63 on stays a BLOB of its stored
  // form, which SQLite sorts after every integer, so the order holds.
  kInteger,
  // A rowid table: value INTEGER PRIMARY KEY, the number, and shift, the
  // position minus the number (0 bytes on disk when it is 0 or 1). A key
  // of one integer segment of up to 4 bytes without duplicates.
  kNumber,
};

DfaKeyLayout dfa_key_layout(int version, const dfa_keydef& key);

extern const char* const kDfaMetaSql;
extern const char* const kDfaKeysSql;

// One object of sqlite_master.
struct DfaSchemaEntry {
  std::string type, table, sql;
  bool operator==(const DfaSchemaEntry&) const = default;
};
using DfaSchema = std::map<std::string, DfaSchemaEntry>;  // by object name

// Whether a file of version with these keys keeps its records by number:
// key 0 of one unsigned integer segment of up to 4 bytes without
// duplicates, in version 3. Its records table is then also key 0's
// (value INTEGER PRIMARY KEY: the number, shift: the position minus the
// number, data), it has no table dfa_k0, and the records whose shift is
// not 1 are listed by position in dfa_moved (position, number); the
// highest position ever handed out is the meta row "positions".
bool dfa_numbered(int version, const std::vector<dfa_keydef>& keys);

// The records table of a version.
std::string dfa_records_sql(int version, const std::vector<dfa_keydef>& keys);
extern const char* const kDfaMovedSql;
// The record at the position pos (an SQL expression) of a file kept by
// number: the one that dfa_moved names for it, else the one numbered
// pos - 1 if its shift is 1. dfa_record_at is the condition, in SQL, that
// the row of dfa_records AS r is it. dfa_record_join is the join after a
// key's table that finds the record as r where it usually is, at its
// number + 1 (one seek, as by position); where r is NULL the record has
// moved (or is missing), and the caller reads it by position.
std::string dfa_record_at(const std::string& pos);
std::string dfa_record_join(const std::string& pos);
// "dfa_kN": the table of key k (version 2) or the index on its column
// (version 1).
std::string dfa_key_object(int k);
// The table of key k (versions 2 and 3).
std::string dfa_key_table_sql(int k, const dfa_keydef& key, DfaKeyLayout layout);
// The position of an entry of a key's table in SQL: "alias.pos", or for
// kNumber "(alias.value + alias.shift)"; alias may be empty.
std::string dfa_key_pos(DfaKeyLayout layout, const std::string& alias);
// The insert of an entry into key k's table: the value as ?1, the
// position as ?2.
std::string dfa_key_insert_sql(int k, DfaKeyLayout layout);
// The column of key k in the records table and its index (version 1).
std::string dfa_old_key_column(int k);
std::string dfa_old_index_sql(int k, bool dups);

// Every object a file of the version with these keys holds.
DfaSchema dfa_schema(int version, const std::vector<dfa_keydef>& keys);
// Whether found is exactly that; a file kept by number may also hold
// SQLite's own sqlite_sequence, which a file converted from a former
// version keeps (SQLite never drops it).
bool dfa_schema_matches(const DfaSchema& found, int version, const std::vector<dfa_keydef>& keys);

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_SCHEMA_H_
