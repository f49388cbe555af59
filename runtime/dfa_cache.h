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

// Bulk writes, from now on, in this process: inside a transaction bracket
// (dfaBegin) the entries of keys with duplicates are kept aside in
// arrival order and put into their key in one sorted pass when the bracket
// commits, or earlier, just before anything reads or rewrites that key in
// the bracket. Every call gives the same results as without; only the
// bracket's own cost changes (an ordered pass instead of one search of the
// key per record). An abort drops them with the rest of the bracket.
void dfa_set_bulk_writes(bool bulk);

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_CACHE_H_
