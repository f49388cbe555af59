// A key value in its key's table: the stored form of runtime/dfa_keys.h
// bound to a statement, and read back from a row, in the layout of the
// key's table (runtime/dfa_schema.h).
//
// In the layouts of integers a key of one integer segment holds the number
// itself: an unsigned number as it is, a signed one with its sign, and an
// unsigned number of 8 bytes from 2^63 on as a BLOB of its stored form
// (after every integer in SQLite's order, as after every smaller number in
// the key's). What a damaged file holds in such a table that no record can
// give (another type, a number too large for the segment) reads back as a
// value that no record's bytes give, so it never matches one.
#ifndef NV_RUNTIME_DFA_COLUMN_H_
#define NV_RUNTIME_DFA_COLUMN_H_

#include <cstddef>
#include <string>

#include "host/dfa.h"
#include "runtime/dfa_schema.h"

struct sqlite3_stmt;
struct sqlite3_context;
struct sqlite3_value;

namespace nvrt {

// Binds the stored form value of key as parameter index of st, as its
// table holds it. A BLOB is bound without a copy: value must stay until
// the statement is reset.
void dfa_bind_key(sqlite3_stmt* st, int index, DfaKeyLayout layout, const dfa_keydef& key,
                  const std::string& value);

// The stored form of the value in column of st's row (empty for NULL).
void dfa_column_key(sqlite3_stmt* st, int column, DfaKeyLayout layout, const dfa_keydef& key,
                    std::string* out);

// The stored form of the integer number of a key of one integer segment
// (as dfa_column_key reads one from an integer column).
void dfa_key_from_integer(const dfa_keydef& key, long long number, std::string* out);

// The same for a value SQLite hands to a function.
void dfa_value_key(sqlite3_value* v, DfaKeyLayout layout, const dfa_keydef& key, std::string* out);

// value as the result of an SQL function, as the key's table holds it.
void dfa_result_key(sqlite3_context* ctx, DfaKeyLayout layout, const dfa_keydef& key,
                    const std::string& value);

// A file kept by number (runtime/dfa_schema.h) stores a record with the
// bytes of key 0's segment zero, since the records table's rowid holds the
// number: dfa_blank_number zeroes them in the n bytes of record, and
// dfa_restore_number writes number back (little-endian, as far as the
// record reaches; the bytes beyond a shorter record count as zeros).
void dfa_blank_number(const dfa_keydef& key0, unsigned char* record, size_t n);
void dfa_restore_number(const dfa_keydef& key0, long long number, unsigned char* record, size_t n);

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_COLUMN_H_
