// Streaming a whole data file in key order, for the bulk tools (nvqdb's
// export and list). Not for modules: they read through host/dfa.h.
#ifndef NV_RUNTIME_DFA_SCAN_H_
#define NV_RUNTIME_DFA_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <functional>

#include "host/dfa.h"

namespace nvrt {

// One record of a scan: its bytes as written (length of them, valid only
// during the call) and its absolute position. Returns false to stop.
using DfaScanFn = std::function<bool(const unsigned char* data, size_t length, uint32_t pos)>;

// Hands every record of file to f in the order of key keynum (equal key
// values in the order of position), as a walk with dfaQuery and
// DFA_QUERY_NEXT from the first record would meet them. The records come
// from one statement inside one read transaction, so f sees one state of
// the file however long it takes; inside a read bracket (dfaReadBegin) the
// scan joins it, and what was read before in the bracket belongs to the
// same state. f must not call the file. The current record, current key
// and walk of the file stay as they were.
//
// False when file is null or dead, keynum names no key of it, or reading
// failed (logged, see dfa_last_error(); a damaged file becomes dead); f
// may have been handed records before the fault. True when the scan came
// to the end or f stopped it.
bool dfa_scan(DFAFILE file, int keynum, const DfaScanFn& f);

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_SCAN_H_
