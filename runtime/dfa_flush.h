// Commits that wait for no disk, and the flush that brings them to it on a
// background job (dfaSetFlushed, dfaFlush of host/dfa.h).
//
// In the write-ahead log a commit that is not synced is still whole for
// every reader and survives a crash of the process; a power failure may
// lose it with every commit after it (the log is read back only up to its
// first frame that did not reach the disk), never the file's soundness.
// A flush is a sync of the file's log (of the file itself when no log is
// left beside it: the last connection copied it back and removed it), from
// a worker thread, which brings to the disk every commit the host made
// before it began.
#ifndef NV_RUNTIME_DFA_FLUSH_H_
#define NV_RUNTIME_DFA_FLUSH_H_

#include <string>

namespace nvrt {

// Starts the flush of the data file at path (empty: none, done hears 0)
// and calls done(arg, flushed) on the host's thread when it is over:
// flushed 1 when everything committed before the call is on the disk, 0
// when the disk refused (logged).
void dfa_flush(const std::string& path, void (*done)(void* arg, int flushed), void* arg);

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_FLUSH_H_
