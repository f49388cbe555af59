// Power cuts replayed from a trace of the recorder
// (tests/crash/powercut_record.cpp, preloaded into the program that does
// the work).
//
// A power cut at position `cut` of the trace leaves what the disk had of
// the records before it:
// - a write or cut of a file that a flush of that file follows (before the
//   power cut) is on the disk; any other is there whole, not at all, or
//   torn (some of its 512-byte sectors written, the others not);
// - a file made, renamed or removed is so on the disk once a flush of its
//   directory follows; such changes reach the disk in their order (as a
//   journal keeps them), so of those not yet flushed some first ones may be
//   there and the rest not;
// - writes go to a file, not to a name: a write kept into a file whose
//   making or renaming is lost is kept under the name the file has.
// The files are then every name under the root with its file's bytes.
#ifndef NV_TESTS_CRASH_POWERCUT_H_
#define NV_TESTS_CRASH_POWERCUT_H_

#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/crash/powercut_trace.h"

namespace powercut {

struct Record {
  Kind kind;
  uint64_t ino = 0, off = 0;
  std::string path, path2, data;
};

// Reads a trace; false when it cannot be read or ends inside a record.
bool read_trace(const std::string& file, std::vector<Record>* records);

// The position of the first change: the records before it are the files
// as they were when the program started, which every power cut keeps.
size_t start_of(const std::vector<Record>& records);

// The position of the trace's first mark, else of its end record (the work
// reported done after it), else records.size().
size_t end_of(const std::vector<Record>& records);

// Appends a mark to a trace that a program is recording into: what the
// program did before it was reported done.
bool mark(const std::string& trace);

// How the disk chooses among what is not certain.
enum class Disk {
  kRandom,        // each choice drawn at random
  kFlushedOnly,   // nothing that was not flushed
  kNamesNotData,  // every change of a name, but of the data only what was flushed
};

// The files (path under the root -> bytes) after a power cut before
// record `cut` (at least start_of), the choices of the disk made as disk
// says (drawn from rng when random).
std::map<std::string, std::string> crash_state(const std::vector<Record>& records, size_t cut,
                                               std::mt19937* rng, Disk disk = Disk::kRandom);

// Makes dir hold exactly these files (dir is emptied first; directories
// of the trace are made).
bool materialise(const std::string& dir, const std::vector<Record>& records,
                 const std::map<std::string, std::string>& files);

// The environment that records a program's work under root into trace
// (which should not exist yet: it is appended to).
std::vector<std::string> recording_env(const std::string& library, const std::string& root,
                                       const std::string& trace);

// Runs the calling test program again as a child, with only the test
// `filter` (a --gtest_filter) and under the recorder `library`: its work
// under root goes into trace, env (NAME=VALUE) is added to its
// environment, its standard output is dropped. Then reads the trace into
// *records. Empty when the child ended with status 0 and the trace was
// read; otherwise what went wrong.
std::string record_test_child(const std::string& library, const std::string& root, const std::string& trace,
                              const std::vector<std::string>& env, const std::string& filter,
                              std::vector<Record>* records);

}  // namespace powercut

#endif  // NV_TESTS_CRASH_POWERCUT_H_
