// Interrupted operations for tests: the process ends in the middle of an
// operation, right after one of its record writes, through the write
// observer of the data files (runtime/dfa_control.h).
#ifndef NV_TESTS_HARNESS_DFA_EXIT_H_
#define NV_TESTS_HARNESS_DFA_EXIT_H_

namespace nvtest {

// The process ends with _exit(99) right after the n-th record write
// (insert, update or delete) of any data file from now on, counting 1 for
// the next one. 0 disarms.
void exit_after_dfa_writes(int n);

}  // namespace nvtest

#endif  // NV_TESTS_HARNESS_DFA_EXIT_H_
