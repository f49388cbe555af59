// The process-wide switches of the keyed data files, which no module sees:
// for tools, benchmarks and tests. Each applies to this process only and
// changes nothing in the files themselves.
#ifndef NV_RUNTIME_DFA_CONTROL_H_
#define NV_RUNTIME_DFA_CONTROL_H_

#include <string>

namespace nvrt {

// Durability of data files opened or created from now on. By default every
// write is on disk when its call returns (WAL journal, synchronous FULL);
// off, writes may be lost on power failure but never leave a damaged file
// after a crash of the process. For benchmarks only.
void dfa_set_durable(bool durable);

// Checkpoints of the logs of data files opened or created from now on:
// off (the default), SQLite's own, on the connection whose commit fills
// the log; on, on background jobs (runtime/dfa_checkpoint.h). For nvhost,
// whose one thread serves every caller.
void dfa_set_background_checkpoints(bool on);

// The page cache of data files opened or created from now on: up to kib
// KiB; 0 goes back to SQLite's default. For a tool that writes a large
// number of records in one go, so that SQLite keeps the pages of the
// growing indexes in memory instead of spilling them to the log and
// reading them back. (Set on every SQLite connection as it opens.)
void dfa_set_cache_kib(int kib);

// Bulk writes, from now on: inside a transaction bracket (dfaBegin) the
// entries of keys with duplicates are kept aside in arrival order and put
// into their key in one sorted pass when the bracket commits, or earlier,
// just before anything reads or rewrites that key in the bracket; so are
// those of a key without duplicates while its values come in ascending
// order above every value it holds (none of them can be taken then; see
// runtime/dfa_deferred.h). Every
// call gives the same results as without; only the bracket's own cost
// changes (an ordered pass instead of one search of the key per record).
// An abort drops them with the rest of the bracket.
void dfa_set_bulk_writes(bool bulk);

// Called right after every record write (insert, update or delete) that a
// call has completed, inside a bracket or not; null (the default) calls
// nothing. The seam for tests that end the process in the middle of an
// operation.
using DfaWriteObserver = void (*)();
void dfa_set_write_observer(DfaWriteObserver observer);

// The last complaint of the data files (the line also written to the host
// log), for tools that explain a refusal; empty when none yet.
std::string dfa_last_error();

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_CONTROL_H_
