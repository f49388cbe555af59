// Key values in their tables' layouts (runtime/dfa_column.h).
#include "runtime/dfa_column.h"

#include <sqlite3.h>

#include <cstdint>

namespace nvrt {

namespace {

// The SQLite integer of the stored form of a key of one integer segment;
// false when it is none (an unsigned number from 2^63 on).
bool integer_of(const dfa_keydef& key, const std::string& stored, sqlite3_int64* out) {
  const dfa_segment& s = key.segs[0];
  if (stored.size() != s.length) return false;
  uint64_t x = 0;
  for (unsigned char c : stored) x = x << 8 | c;
  const unsigned bits = 8u * s.length;
  if (s.kind == DFA_SEG_UINT) {
    if (x >> 63) return false;
  } else {
    x ^= uint64_t{1} << (bits - 1);  // the stored form flips the sign bit
    if (bits < 64 && (x >> (bits - 1) & 1)) x |= ~uint64_t{0} << bits;
  }
  *out = static_cast<sqlite3_int64>(x);
  return true;
}

// The stored form of the integer v of such a key; false when the segment
// cannot hold it.
bool stored_of(const dfa_keydef& key, sqlite3_int64 v, std::string* out) {
  const dfa_segment& s = key.segs[0];
  const unsigned bits = 8u * s.length;
  uint64_t x = static_cast<uint64_t>(v);
  if (s.kind == DFA_SEG_UINT) {
    if (v < 0 || (bits < 64 && x >> bits)) return false;
  } else {
    if (bits < 64) {
      const sqlite3_int64 half = sqlite3_int64{1} << (bits - 1);
      if (v < -half || v >= half) return false;
      x &= (uint64_t{1} << bits) - 1;
    }
    x ^= uint64_t{1} << (bits - 1);
  }
  out->resize(s.length);
  for (size_t i = s.length; i-- > 0; x >>= 8) (*out)[i] = static_cast<char>(x & 0xff);
  return true;
}

// A value no record gives: one byte longer than every value of the key.
void unmatched(const dfa_keydef& key, std::string* out) { out->assign(key.segs[0].length + 1u, '\xff'); }

void from_sql(int type, sqlite3_int64 number, const void* blob, int bytes, DfaKeyLayout layout,
              const dfa_keydef& key, std::string* out) {
  if (type == SQLITE_NULL) {
    out->clear();
    return;
  }
  if (layout == DfaKeyLayout::kBytes) {
    out->assign(static_cast<const char*>(blob), blob ? static_cast<size_t>(bytes) : 0);
    return;
  }
  if (type == SQLITE_INTEGER) {
    dfa_key_from_integer(key, number, out);
    return;
  }
  // Only an unsigned number of 8 bytes from 2^63 on is a BLOB.
  const auto* b = static_cast<const unsigned char*>(blob);
  const dfa_segment& s = key.segs[0];
  if (type == SQLITE_BLOB && s.kind == DFA_SEG_UINT && s.length == 8 && bytes == 8 && b && (b[0] & 0x80))
    out->assign(reinterpret_cast<const char*>(b), 8);
  else unmatched(key, out);
}

}  // namespace

void dfa_key_from_integer(const dfa_keydef& key, long long number, std::string* out) {
  if (!stored_of(key, number, out)) unmatched(key, out);
}

void dfa_bind_key(sqlite3_stmt* st, int index, DfaKeyLayout layout, const dfa_keydef& key,
                  const std::string& value) {
  sqlite3_int64 n = 0;
  if (layout != DfaKeyLayout::kBytes && integer_of(key, value, &n)) sqlite3_bind_int64(st, index, n);
  else sqlite3_bind_blob(st, index, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
}

void dfa_column_key(sqlite3_stmt* st, int column, DfaKeyLayout layout, const dfa_keydef& key,
                    std::string* out) {
  const int type = sqlite3_column_type(st, column);
  if (type == SQLITE_INTEGER && layout != DfaKeyLayout::kBytes) {
    from_sql(type, sqlite3_column_int64(st, column), nullptr, 0, layout, key, out);
    return;
  }
  const void* blob = sqlite3_column_blob(st, column);
  from_sql(type, 0, blob, sqlite3_column_bytes(st, column), layout, key, out);
}

void dfa_value_key(sqlite3_value* v, DfaKeyLayout layout, const dfa_keydef& key, std::string* out) {
  const int type = sqlite3_value_type(v);
  if (type == SQLITE_INTEGER && layout != DfaKeyLayout::kBytes) {
    from_sql(type, sqlite3_value_int64(v), nullptr, 0, layout, key, out);
    return;
  }
  const void* blob = sqlite3_value_blob(v);
  from_sql(type, 0, blob, sqlite3_value_bytes(v), layout, key, out);
}

void dfa_result_key(sqlite3_context* ctx, DfaKeyLayout layout, const dfa_keydef& key,
                    const std::string& value) {
  sqlite3_int64 n = 0;
  if (layout != DfaKeyLayout::kBytes && integer_of(key, value, &n)) sqlite3_result_int64(ctx, n);
  else sqlite3_result_blob(ctx, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

void dfa_blank_number(const dfa_keydef& key0, unsigned char* record, size_t n) {
  for (size_t i = key0.segs[0].offset; i < n && i < size_t{key0.segs[0].offset} + key0.segs[0].length; ++i)
    record[i] = 0;
}

void dfa_restore_number(const dfa_keydef& key0, long long number, unsigned char* record, size_t n) {
  auto x = static_cast<uint64_t>(number);
  for (size_t i = key0.segs[0].offset; i < n && i < size_t{key0.segs[0].offset} + key0.segs[0].length; ++i) {
    record[i] = static_cast<unsigned char>(x & 0xff);
    x >>= 8;
  }
}

}  // namespace nvrt
