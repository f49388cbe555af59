// Recording a tool's work and checking what a power cut leaves of it.
#include "tests/crash/powercut_check.h"

#include <signal.h>

#include <cstdlib>
#include <filesystem>

namespace powercut {

namespace {

namespace fs = std::filesystem;

crash::Census state(const Work& work, const std::string& dir, crash::Findings* f) {
  if (!fs::exists(fs::path(dir) / work.file)) return crash::Census();
  return crash::census(work.nvqdb, (fs::path(dir) / work.file).string(),
                       work.categories.empty() ? "" : (fs::path(dir) / work.categories).string(), {"GENERAL"},
                       f);
}

// True when a temporary ".NAME.PID.part" names a process that runs now:
// the tools leave those alone (the PID is the recorded run's, which a
// process of today may have again).
bool of_a_live_process(const std::string& name) {
  const size_t end = name.find(".part");
  const size_t dot = name.rfind('.', end - 1);
  if (end == std::string::npos || dot == std::string::npos) return false;
  const long pid = std::atol(name.substr(dot + 1, end - dot - 1).c_str());
  return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) == 0;
}

// A file that a run of a tool leaves only while it runs.
std::string leftover(const std::string& dir) {
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if ((n.find(".part") != std::string::npos && !of_a_live_process(n)) || n == "NV_TRCAT.JNL" ||
        n == "NV_TRCAT.NEW")
      return n;
  }
  return "";
}

}  // namespace

bool record(const Work& work, const std::string& dir, const std::string& trace, Recorded* out,
            std::string* why) {
  std::error_code ec;
  fs::remove(trace, ec);
  if (crash::run(work.command(dir), nullptr, recording_env(work.recorder, dir, trace)) != 0) {
    *why = "the recorded run failed";
    return false;
  }
  crash::Findings ignored;
  out->after = state(work, dir, &ignored);
  if (!read_trace(trace, &out->records)) {
    *why = "the trace cannot be read";
    return false;
  }
  return true;
}

Outcome cut_and_check(const Work& work, const Recorded& recorded, size_t cut, std::mt19937* rng,
                      const std::string& dir, Disk disk) {
  Outcome out;
  materialise(dir, recorded.records, crash_state(recorded.records, cut, rng, disk));
  crash::Findings& f = out.findings;
  const crash::Census left = state(work, dir, &f);
  out.reported = cut > end_of(recorded.records);
  if (!out.reported && (left != recorded.after || f.damaged || !leftover(dir).empty())) {
    out.dropped = crash::run(work.command(dir), nullptr) != 0;
    f = crash::Findings();
  }
  crash::compare(recorded.after, state(work, dir, &f), &f);
  const std::string left_behind = leftover(dir);
  if (!left_behind.empty() && !f.damaged) {
    f.damaged = true;
    f.why = left_behind + " was left behind";
  }
  return out;
}

}  // namespace powercut
