// The page cache of the data files, for bulk work: a tool that writes a
// large number of records in one go gives the files it opens from then on
// a larger cache than the host's default, so that SQLite keeps the pages
// of the growing indexes in memory instead of spilling them to the log and
// reading them back. Not for modules.
#ifndef NV_RUNTIME_DFA_CACHE_H_
#define NV_RUNTIME_DFA_CACHE_H_

namespace nvrt {

// Data files opened or created from now on, in this process, keep a page
// cache of up to kib KiB; 0 goes back to SQLite's default. The files
// themselves do not change: the size is a setting of the connection.
void dfa_set_cache_kib(int kib);

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_CACHE_H_
