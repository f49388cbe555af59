// The SQL of the data files' schema (runtime/dfa_schema.h).
#include "runtime/dfa_schema.h"

#include <cstdio>

namespace nvrt {

const char* const kDfaMetaSql =
    "CREATE TABLE dfa_meta(name TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL) WITHOUT ROWID";
const char* const kDfaKeysSql =
    "CREATE TABLE dfa_keys(keyno INTEGER NOT NULL, segno INTEGER NOT NULL, "
    "seg_offset INTEGER NOT NULL, seg_length INTEGER NOT NULL, kind INTEGER NOT NULL, "
    "dups INTEGER NOT NULL, PRIMARY KEY(keyno, segno)) WITHOUT ROWID";

namespace {

constexpr const char* kSequenceSql = "CREATE TABLE sqlite_sequence(name,seq)";

std::string numbered(const char* prefix, int k) {
  char name[24];  // not prefix + std::to_string(k): g++ 12 warns falsely on that at -O2
  std::snprintf(name, sizeof(name), "%s%d", prefix, k);
  return name;
}

}  // namespace

const char* const kDfaMovedSql =
    "CREATE TABLE dfa_moved(pos INTEGER PRIMARY KEY NOT NULL, value INTEGER NOT NULL)";

bool dfa_numbered(int version, const std::vector<dfa_keydef>& keys) {
  return !keys.empty() && keys[0].segs[0].kind == DFA_SEG_UINT &&
         dfa_key_layout(version, keys[0]) == DfaKeyLayout::kNumber;
}

std::string dfa_records_sql(int version, const std::vector<dfa_keydef>& keys) {
  if (dfa_numbered(version, keys))
    return "CREATE TABLE dfa_records(value INTEGER PRIMARY KEY NOT NULL, shift INTEGER NOT NULL, data BLOB "
           "NOT "
           "NULL)";
  std::string s = "CREATE TABLE dfa_records(pos INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB NOT NULL";
  if (version == kDfaOldVersion)
    for (size_t k = 0; k < keys.size(); ++k)
      s += ", " + dfa_old_key_column(static_cast<int>(k)) + " BLOB NOT NULL";
  return s + ")";
}

std::string dfa_record_join(const std::string& pos) {
  return " LEFT JOIN dfa_records AS r ON r.value = " + pos + " - 1 AND r.shift = 1";
}

std::string dfa_record_at(const std::string& pos) {
  return "r.value = coalesce((SELECT m.value FROM dfa_moved AS m WHERE m.pos = " + pos + "), " + pos +
         " - 1) AND r.value + r.shift = " + pos;
}

std::string dfa_key_object(int k) { return numbered("dfa_k", k); }

DfaKeyLayout dfa_key_layout(int version, const dfa_keydef& key) {
  if (version < kDfaVersion || key.nsegs != 1) return DfaKeyLayout::kBytes;
  const dfa_segment& s = key.segs[0];
  if (s.kind != DFA_SEG_UINT && s.kind != DFA_SEG_INT) return DfaKeyLayout::kBytes;
  // pos - value fits a 64-bit integer for every value of 4 bytes.
  return !key.dups && s.length <= 4 ? DfaKeyLayout::kNumber : DfaKeyLayout::kInteger;
}

std::string dfa_key_table_sql(int k, const dfa_keydef& key, DfaKeyLayout layout) {
  const std::string t = "CREATE TABLE " + dfa_key_object(k);
  if (layout == DfaKeyLayout::kNumber)
    return t + "(value INTEGER PRIMARY KEY NOT NULL, shift INTEGER NOT NULL)";
  const char* type = layout == DfaKeyLayout::kInteger ? "INTEGER" : "BLOB";
  if (!key.dups) return t + "(value " + type + " PRIMARY KEY NOT NULL, pos INTEGER NOT NULL) WITHOUT ROWID";
  return t + "(value " + type + " NOT NULL, pos INTEGER NOT NULL, PRIMARY KEY(value, pos)) WITHOUT ROWID";
}

std::string dfa_key_pos(DfaKeyLayout layout, const std::string& alias) {
  const std::string a = alias.empty() ? "" : alias + ".";
  return layout == DfaKeyLayout::kNumber ? "(" + a + "value + " + a + "shift)" : a + "pos";
}

std::string dfa_key_insert_sql(int k, DfaKeyLayout layout) {
  const std::string t = "INSERT INTO " + dfa_key_object(k);
  return layout == DfaKeyLayout::kNumber ? t + "(value, shift) VALUES (?1, ?2 - ?1)"
                                         : t + "(value, pos) VALUES (?1, ?2)";
}

std::string dfa_old_key_column(int k) { return numbered("k", k); }

std::string dfa_old_index_sql(int k, bool dups) {
  const std::string c = dfa_old_key_column(k);
  if (!dups) return "CREATE UNIQUE INDEX " + dfa_key_object(k) + " ON dfa_records(" + c + ")";
  return "CREATE INDEX " + dfa_key_object(k) + " ON dfa_records(" + c + ", pos)";
}

DfaSchema dfa_schema(int version, const std::vector<dfa_keydef>& keys) {
  DfaSchema s;
  s["dfa_meta"] = DfaSchemaEntry{"table", "dfa_meta", kDfaMetaSql};
  s["dfa_keys"] = DfaSchemaEntry{"table", "dfa_keys", kDfaKeysSql};
  s["dfa_records"] = DfaSchemaEntry{"table", "dfa_records", dfa_records_sql(version, keys)};
  const bool numbered = dfa_numbered(version, keys);
  if (numbered) s["dfa_moved"] = DfaSchemaEntry{"table", "dfa_moved", kDfaMovedSql};
  else s["sqlite_sequence"] = DfaSchemaEntry{"table", "sqlite_sequence", kSequenceSql};
  for (size_t k = numbered ? 1 : 0; k < keys.size(); ++k) {
    const int kk = static_cast<int>(k);
    const std::string name = dfa_key_object(kk);
    if (version == kDfaOldVersion)
      s[name] = DfaSchemaEntry{"index", "dfa_records", dfa_old_index_sql(kk, keys[k].dups != 0)};
    else
      s[name] =
          DfaSchemaEntry{"table", name, dfa_key_table_sql(kk, keys[k], dfa_key_layout(version, keys[k]))};
  }
  return s;
}

bool dfa_schema_matches(const DfaSchema& found, int version, const std::vector<dfa_keydef>& keys) {
  DfaSchema want = dfa_schema(version, keys);
  const auto seq = found.find("sqlite_sequence");
  if (dfa_numbered(version, keys) && seq != found.end() &&
      seq->second == DfaSchemaEntry{"table", "sqlite_sequence", kSequenceSql})
    want["sqlite_sequence"] = seq->second;
  return found == want;
}

}  // namespace nvrt
