// Streaming a whole data file, for the bulk tools (nvqdb's export, list
// and check). Not for modules: they read through host/dfa.h.
//
// Every scan is one statement inside one read transaction, so it sees one
// state of the file however long it takes; inside a read bracket
// (dfaReadBegin) it joins it, and what the bracket reads before and after
// belongs to the same state. f must not call the file. The current record,
// current key and walk of the file stay as they were. A scan returns false
// when file is null or dead, keynum names no key of it, or reading failed
// (logged, see dfa_last_error(); a damaged file becomes dead); f may have
// been handed records before the fault. True when the scan came to the end
// or f stopped it.
#ifndef NV_RUNTIME_DFA_SCAN_H_
#define NV_RUNTIME_DFA_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "host/dfa.h"

namespace nvrt {

// One record of a scan: its bytes as written (length of them, valid only
// during the call) and its absolute position. Returns false to stop.
using DfaScanFn = std::function<bool(const unsigned char* data, size_t length, uint32_t pos)>;

// Hands every record of file to f in the order of key keynum (equal key
// values in the order of position), as a walk with dfaQuery and
// DFA_QUERY_NEXT from the first record would meet them: the key's table in
// its order, each record found by its position.
bool dfa_scan(DFAFILE file, int keynum, const DfaScanFn& f);

// One entry of a key as dfa_scan_entries meets it: the record it points
// to (null and 0 when no record stands at pos), the entry's position, and
// whether the entry agrees with the record (the record's bytes give the
// entry's stored key value). Returns false to stop.
using DfaEntryFn = std::function<bool(const unsigned char* data, size_t length, uint32_t pos, bool agrees)>;

// For checking tools: every entry of key keynum in the key's order, as
// dfa_scan walks it, with its record and the verdict above; an entry
// whose record is missing is handed over too.
bool dfa_scan_entries(DFAFILE file, int keynum, const DfaEntryFn& f);

// A digest of a set of key entries (stored key value, position): the same
// whatever the order the entries are added in, so that a checking tool can
// compare the entries a key holds with those its records call for in two
// sequential reads, keeping neither. Two sets that differ give different
// digests but for a chance of about 2^-64.
struct DfaDigest {
  uint64_t count = 0;
  uint64_t sum = 0;
  void add(std::string_view value, uint32_t pos);
  bool operator==(const DfaDigest&) const = default;
};

// Every record in the order of the records table (the table alone, read
// from start to end: by position, or by number in a file kept by number;
// in such a file key 0's entries, dfa_scan_key, are the records with the
// position a read by position finds each at, 0 where it finds none); (*digests)[k] receives, for each key k,
// the entry each record calls for. digests is resized to the number of keys.
bool dfa_scan_records(DFAFILE file, const DfaScanFn& f, std::vector<DfaDigest>* digests);

// One entry of a key: its stored value (the form of docs/DATAFILES.md;
// length bytes, valid only during the call) and its position. Returns
// false to stop.
using DfaKeyFn = std::function<bool(const unsigned char* value, size_t length, uint32_t pos)>;

// Every entry of key keynum in its order, from the key's table alone,
// without reading the records; digest receives them.
bool dfa_scan_key(DFAFILE file, int keynum, const DfaKeyFn& f, DfaDigest* digest);

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_SCAN_H_
