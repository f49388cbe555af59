// A tool's work under power cuts: recorded once, then each power cut
// replayed into a directory of its own and checked as the kill trials check
// what a kill left (tests/crash/crash_check.h).
#ifndef NV_TESTS_CRASH_POWERCUT_CHECK_H_
#define NV_TESTS_CRASH_POWERCUT_CHECK_H_

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tests/crash/crash_check.h"
#include "tests/crash/powercut.h"

namespace powercut {

struct Work {
  std::string nvqdb;     // the tool
  std::string recorder;  // the recorder library
  // The command that does the work in a directory.
  std::function<std::vector<std::string>(const std::string& dir)> command;
  std::string file;        // the question file it leaves, in the directory
  std::string categories;  // its category list ("" for a plain question file)
};

struct Recorded {
  std::vector<Record> records;
  crash::Census after;  // what the finished work leaves
};

// Runs the work once in dir (prepared by the caller), recorded into trace.
// False with *why when it fails or its trace cannot be read.
bool record(const Work& work, const std::string& dir, const std::string& trace, Recorded* out,
            std::string* why);

struct Outcome {
  crash::Findings findings;
  bool dropped = false;   // the rerun of the work failed
  bool reported = false;  // the cut came after the work said it was done
};

// A power cut before record `cut`, replayed into dir. A cut after the work
// ended must leave all of it as it is; an earlier one lets the sysop run the
// work again (when it is not all there, or a file of a run in progress is
// left). Then the file must hold the whole work once, undamaged, with no
// temporary of the tool left.
Outcome cut_and_check(const Work& work, const Recorded& recorded, size_t cut, std::mt19937* rng,
                      const std::string& dir, Disk disk = Disk::kRandom);

}  // namespace powercut

#endif  // NV_TESTS_CRASH_POWERCUT_CHECK_H_
