// Runtime settings of the keyed data files that no module sees: for tools,
// benchmarks and tests.
#ifndef NV_RUNTIME_DFA_CONTROL_H_
#define NV_RUNTIME_DFA_CONTROL_H_

#include <string>

namespace nvrt {

// Durability of data files opened or created from now on. By default every
// write is on disk when its call returns (WAL journal, synchronous FULL);
// off, writes may be lost on power failure but never leave a damaged file
// after a crash of the process. For benchmarks only.
void dfa_set_durable(bool durable);

// Test hook for interrupted operations: the process ends with _exit(99)
// right after the n-th record write (insert, update or delete) from now on,
// counting 1 for the next one. 0 disarms.
void dfa_exit_after_writes(int n);

// The last complaint of the data files (the line also written to the host
// log), for tools that explain a refusal; empty when none yet.
std::string dfa_last_error();

}  // namespace nvrt

#endif  // NV_RUNTIME_DFA_CONTROL_H_
