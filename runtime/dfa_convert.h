// Converting a data file of format version 1 or 2 to today's
// (runtime/dfa_schema.h).
//
// The conversion runs in one transaction: a crash or an error leaves the
// file of its version as it was. Positions, the record bytes and the
// highest position ever handed out stay; every key value is stored again
// in today's form and layout (from version 2, only the tables of the keys
// whose layout changes are written again, in key order). Afterwards the file may be rebuilt (VACUUM) to give
// back the room the old layout took; a failure of that step leaves a good file of today's version that is
// only larger.
#ifndef NV_RUNTIME_DFA_CONVERT_H_
#define NV_RUNTIME_DFA_CONVERT_H_

#include <string>
#include <vector>

#include "host/dfa.h"

struct sqlite3;

namespace nvrt {

// db holds a checked file of version (1 or 2) with these keys, outside any
// transaction. rebuild: VACUUM afterwards (a file that stays; not for a
// temporary copy). False, with the reason in *why, when the file is left
// as it was.
bool dfa_convert_old(sqlite3* db, int version, const std::vector<dfa_keydef>& keys, bool rebuild,
                     std::string* why);

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_CONVERT_H_
