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

void put(std::string line) {
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

RepeatCounter g_repeats;

// stamp is the line's time stamp ("" under journald); the repeats of a
// line are counted on its text alone.
void write_line(const std::string& stamp, std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  for (const std::string& line : g_repeats.take(log_text(text))) put(stamp + line);
}

std::string stamp_now() {
  if (logging_to_journal()) return "";
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S ", &tm);
  return stamp;
}

}  // namespace

std::string log_text(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); i++) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c < 32 || c == 127) {
      out[i] = ' ';
    } else if (c == 0xc2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(out[i + 1]) <= 0x9f) {
      out[i] = out[i + 1] = ' ';
      i++;
    }
  }
  return out;
}

std::vector<std::string> RepeatCounter::take(std::string_view line) {
  if (line == last_ && !last_.empty()) {
    repeats_++;
    return {};
  }
  std::vector<std::string> out;
  if (std::string count = flush(); !count.empty()) out.push_back(std::move(count));
  last_.assign(line);
  out.push_back(last_);
  return out;
}

std::string RepeatCounter::flush() {
  if (repeats_ == 0) return "";
  std::string line = "... repeated " + std::to_string(repeats_) + (repeats_ == 1 ? " time" : " times");
  repeats_ = 0;
  return line;
}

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

void oplog(std::string_view text) { write_line(stamp_now(), text); }

void oplog_stamped(std::string_view line) {
  std::string stamp;
  if (line.size() >= kStampSize && line[kStampSize - 1] == ' ') {
    if (!logging_to_journal()) stamp.assign(line.substr(0, kStampSize));
    line.remove_prefix(kStampSize);
  }
  write_line(stamp, line);
}

}  // namespace nvhost
