// nvqdb run as a program for the import and export tests, and what the
// tests read back: a file's questions as JSON, a category file's entries.
#ifndef NV_TESTS_TOOLS_TEST_IMPORT_UTIL_H_
#define NV_TESTS_TOOLS_TEST_IMPORT_UTIL_H_

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/harness/test_util.h"

namespace nvtest {

struct Run {
  int code;  // the exit code; minus the signal that ended it
  std::string out, err;
};

// Runs the built nvqdb in the directory dir with args, and with env
// ("NAME=value") added to its environment.
inline Run nvqdb(const std::string& dir, std::vector<std::string> args,
                 const std::vector<std::string>& env = {}) {
  const std::string out = dir + "/.stdout", err = dir + "/.stderr";
  pid_t pid = fork();
  if (pid == 0) {
    int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(o, 1);
    dup2(e, 2);
    if (chdir(dir.c_str()) != 0) _exit(126);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv{const_cast<char*>("nvqdb")};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(NV_BUILD_DIR "/bin/nvqdb", argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return Run{WIFEXITED(status) ? WEXITSTATUS(status) : (WIFSIGNALED(status) ? -WTERMSIG(status) : -1),
             read_bytes(out), read_bytes(err)};
}

inline Run nvqdb(const TempDir& dir, std::vector<std::string> args,
                 const std::vector<std::string>& env = {}) {
  return nvqdb(dir.path(), std::move(args), env);
}

// A sample file of tests/tools/data.
inline std::string sample(const std::string& name) { return NV_SOURCE_DIR "/tests/tools/data/" + name; }

// One entry of a category file.
struct Category {
  std::string name;  // as stored: upper case, blanks as byte 255
  int32_t catno;
  int16_t ingen;
};

// The entries behind the "~" line of a category file.
inline std::vector<Category> categories(const std::string& path) {
  const std::string bytes = read_bytes(path);
  std::vector<Category> out;
  size_t at = bytes.find("\n~\n");
  if (at == std::string::npos) return out;
  for (at += 3; at + 48 <= bytes.size(); at += 48) {
    Category c;
    c.name = std::string(bytes.c_str() + at, strnlen(bytes.c_str() + at, 24));
    std::memcpy(&c.catno, bytes.data() + at + 40, 4);
    std::memcpy(&c.ingen, bytes.data() + at + 44, 2);
    out.push_back(c);
  }
  return out;
}

}  // namespace nvtest

#endif  // NV_TESTS_TOOLS_TEST_IMPORT_UTIL_H_
