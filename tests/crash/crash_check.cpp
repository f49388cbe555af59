// Reading what a trial left, through nvqdb and the category file's format.
#include "tests/crash/crash_check.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace crash {

// Starts programs and judges question files by what nvqdb prints about them. run() forks, collects
// the child's standard output through a pipe and returns its exit code, or for example -9 after
// SIGKILL. census() uses it to check and list a file and turns the list into counts per question,
// which compare() sets against the expected counts; both add their faults to the caller's Findings
// and never clear it.
int run(const std::vector<std::string>& argv, std::string* out, const std::vector<std::string>& env) {
  int pipefd[2];
  if (pipe(pipefd) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipefd[1], 1);
    const int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 2);
    close(pipefd[0]);
    // putenv() keeps the pointer it is given, hence the copy; running in the child, it leaves the
    // caller's environment alone.
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  // While the parent holds this end open, read() would never report the end of the output.
  close(pipefd[1]);
  std::string text;
  char buf[65536];
  ssize_t n;
  while ((n = read(pipefd[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<size_t>(n));
  close(pipefd[0]);
  int status = 0;
  // Only after reading to the end: a child with more output than the pipe holds would otherwise
  // block, and the wait with it.
  waitpid(pid, &status, 0);
  if (out) *out = std::move(text);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::map<int, std::string> category_names(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<int, std::string> names;
  size_t at = bytes.find("\n~\n");
  if (at == std::string::npos) return names;
  // Records of 48 bytes follow the marker: the name in the first 24, with no NUL if it fills them,
  // and the number at offset 40. With the marker at 100 they start at 103, 151 and so on; an
  // incomplete last one is skipped.
  for (at += 3; at + 48 <= bytes.size(); at += 48) {
    int32_t catno;
    std::memcpy(&catno, bytes.data() + at + 40, 4);
    names[catno] = std::string(bytes.c_str() + at, strnlen(bytes.c_str() + at, 24));
  }
  return names;
}

Census census(const std::string& nvqdb, const std::string& file, const std::string& categories,
              const std::vector<std::string>& known, Findings* f) {
  Census out;
  std::string text;
  if (run({nvqdb, "check", file}, &text) != 0) {
    f->damaged = true;
    f->why = file + ": nvqdb check refuses it";
    return out;
  }
  run({nvqdb, "list", file}, &text);
  std::map<int, std::string> names;
  if (!categories.empty()) names = category_names(categories);
  std::set<int> used;
  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    std::vector<std::string> field;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t')) field.push_back(cell);
    if (field.size() < 7) continue;
    const int catno = std::atoi(field[1].c_str());
    used.insert(catno);
    std::string category = "#" + field[1];
    if (!categories.empty()) {
      if (!names.count(catno)) {
        f->damaged = true;
        f->why = "question " + field[0] + ": category " + field[1] + " is not in the list";
      } else {
        category = names[catno];
      }
    }
    // Counting instead of storing once is what lets compare() see a question that is there twice.
    ++out[category + "|" + field[5] + "|" + field[6]];
  }
  for (const auto& [catno, name] : names)
    if (!used.count(catno) && std::find(known.begin(), known.end(), name) == known.end()) {
      f->damaged = true;
      f->why = "category " + name + " holds no question";
    }
  return out;
}

// Two passes, since each map may hold questions the other lacks. Expecting A twice and finding A
// once and B once gives one lost and one duplicated. A reason already set by census() is kept.
void compare(const Census& expected, const Census& got, Findings* f) {
  for (const auto& [question, n] : expected) {
    auto it = got.find(question);
    const int have = it == got.end() ? 0 : it->second;
    if (have < n) f->lost += n - have;
    if (have < n && f->why.empty()) f->why = "lost: " + question;
  }
  for (const auto& [question, n] : got) {
    auto it = expected.find(question);
    const int want = it == expected.end() ? 0 : it->second;
    if (n > want) f->duplicated += n - want;
    if (n > want && f->why.empty()) f->why = "more than expected: " + question;
  }
}

}  // namespace crash
