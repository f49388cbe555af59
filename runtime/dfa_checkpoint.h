// Checkpoints of the data files' write-ahead logs off the host's thread.
//
// SQLite copies a file's log back into the file (a checkpoint: two flushes
// to disk and up to a few megabytes of writes) on the connection whose
// commit made the log pass 1000 pages, which for the host is its one
// thread, in the middle of every caller's typing. With background
// checkpoints switched on, the connections of data files opened from then
// on checkpoint nothing themselves. Once a commit leaves a file's log at
// kCheckpointPages pages or more, and it has grown by as many since the
// last checkpoint of the file began (a log that was started again counts
// from its start), a background job (host/background.h) checkpoints the
// file on a connection of its own, PASSIVE: it waits for no reader or
// writer, copies what no reader still needs, and leaves the rest to the
// next one; the next commit after a complete one starts the log again
// from its start. One checkpoint of a file runs at a time; a failed one
// is logged and the next commit that passes the mark tries again.
//
// nvhost switches it on (dfa_set_background_checkpoints,
// runtime/dfa_control.h); tools leave SQLite's own checkpoints, which run
// in the tool's own time.
#ifndef NV_RUNTIME_DFA_CHECKPOINT_H_
#define NV_RUNTIME_DFA_CHECKPOINT_H_

#include <string>

struct sqlite3;

namespace nvrt {

constexpr int kCheckpointPages = 1000;

// The data file at path opened as db, which may write: when background
// checkpoints are on, its own checkpoints stop and its commits start the
// background ones. Called as the file's connection is configured.
void dfa_checkpoint_watch(sqlite3* db, const std::string& path);

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_CHECKPOINT_H_
