// The checker of the crash trials: what a question file and a category
// list hold after a trial, against what the finished work should leave.
#ifndef NV_TESTS_CRASH_CRASH_CHECK_H_
#define NV_TESTS_CRASH_CRASH_CHECK_H_

#include <map>
#include <string>
#include <vector>

namespace crash {

// Runs a program to its end; its exit code (minus the signal that ended
// it), standard output in *out (may be null). env entries ("NAME=value")
// are added to its environment.
int run(const std::vector<std::string>& argv, std::string* out, const std::vector<std::string>& env = {});

// Questions by what identifies them: "category|answer|text", where the
// category is its name in the category list, or "#catno" without one.
using Census = std::map<std::string, int>;

struct Findings {
  bool damaged = false;  // nvqdb check refused the file, or a category is not consistent
  std::string why;       // the first fault
  int lost = 0;          // expected questions missing
  int duplicated = 0;    // questions more often than expected (or not expected at all)
};

// Reads the question file (nvqdb check and list) and, when categories is
// not empty, the category list; a question whose category number the list
// lacks, or a category that is neither in `known` nor holds a question, is
// damage.
Census census(const std::string& nvqdb, const std::string& file, const std::string& categories,
              const std::vector<std::string>& known, Findings* findings);

// Compares a census with the expected one.
void compare(const Census& expected, const Census& got, Findings* findings);

// The category names of a list file, by number.
std::map<int, std::string> category_names(const std::string& path);

}  // namespace crash

#endif  // NV_TESTS_CRASH_CRASH_CHECK_H_
