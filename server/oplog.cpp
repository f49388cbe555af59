// Operator lines on standard error, time-stamped unless journald stamps them.
#include "server/oplog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace nvhost {

namespace {

constexpr size_t kStampSize = 20;  // "2026-12-22 12:00:00 "

void write_line(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

bool logging_to_journal() {
  static const bool journal = [] {
    const char* stream = std::getenv("JOURNAL_STREAM");
    struct stat st {};
    if (stream == nullptr || fstat(STDERR_FILENO, &st) != 0) return false;
    unsigned long long dev = 0, ino = 0;
    if (std::sscanf(stream, "%llu:%llu", &dev, &ino) != 2) return false;
    return dev == static_cast<unsigned long long>(st.st_dev) &&
           ino == static_cast<unsigned long long>(st.st_ino);
  }();
  return journal;
}

void oplog(std::string_view text) {
  if (logging_to_journal()) {
    write_line(std::string(text));
    return;
  }
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &tm);
  write_line(std::string(stamp) + " " + std::string(text));
}

void oplog_stamped(std::string_view line) {
  if (logging_to_journal() && line.size() >= kStampSize && line[kStampSize - 1] == ' ') {
    line.remove_prefix(kStampSize);
  }
  write_line(std::string(line));
}

}  // namespace nvhost
