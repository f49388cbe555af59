// The host log (NVHOST.LOG in the host directory, and the front end's log)
// and operator notices.
#include "host/notices.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "runtime/rt_state.h"

namespace nvrt {

namespace {

std::string stamp() {
  std::time_t t = static_cast<std::time_t>(rt().clock_ms / 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
  return text;
}

// One line: line ends inside the text become blanks, trailing ones go.
std::string one_line(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  std::string line(text);
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';
  return line;
}

}  // namespace

void host_log(std::string_view text) {
  State& s = rt();
  std::string line = stamp() + " " + one_line(text);
  if (!s.settings.dir.empty()) {
    std::string path = s.settings.dir + "/NVHOST.LOG";
    if (FILE* f = std::fopen(path.c_str(), "ab")) {
      std::fprintf(f, "%s\n", line.c_str());
      std::fclose(f);
    }
  }
  if (s.front_end) s.front_end->log(line);
}

std::vector<std::string> notices() { return rt().notices; }

}  // namespace nvrt

extern "C" {

void shocst(const char* title, const char* text) {
  std::string notice = std::string(title ? title : "") + ": " + (text ? text : "");
  nvrt::rt().notices.push_back(notice);
  nvrt::host_log("notice " + notice);
}

void nv_debug_output(const char* text) { nvrt::host_log(std::string("debug ") + (text ? text : "")); }

}  // extern "C"
