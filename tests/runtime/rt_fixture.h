// A running runtime on a throw-away host directory, for the runtime's own
// tests: no module is loaded; tests register what they need.
#ifndef NV_TESTS_RUNTIME_RT_FIXTURE_H_
#define NV_TESTS_RUNTIME_RT_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/nvrt.h"

// Collects in memory what the runtime hands its front end, and gives a test a runtime started on a
// fresh temporary directory. Setup fixes the clock and channel count and passes the recorder to
// the runtime as its front end; a test then drives the runtime and reads back bytes, mode changes
// and log lines. Teardown stops the runtime before it deletes the directory.
class Recorder : public nvrt::FrontEnd {
 public:
  void send(int channel, std::string_view bytes) override { out[channel].append(bytes); }
  void mode_changed(int channel, int mode) override { modes.push_back({channel, mode}); }
  void log(std::string_view line) override { logged.emplace_back(line); }

  // Returns the bytes sent since the last take and empties the store. Looking up a channel adds an
  // entry for it, so out.count(channel) is 1 afterwards even if nothing was sent.
  std::string take(int channel) {
    std::string s = out[channel];
    out[channel].clear();
    return s;
  }
  // True when some log line holds text.
  bool heard(std::string_view text) const {
    for (const std::string& l : logged)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  std::map<int, std::string> out;
  std::vector<std::pair<int, int>> modes;
  std::vector<std::string> logged;
};

class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "nvrt-XXXXXX").string();
    // mkdtemp overwrites the six X in place, so dir must be copied from pattern after this call.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    setenv("TZ", "UTC", 1);
    tzset();
    settings.dir = dir;
    settings.drives['C'] = dir;
    settings.max_channels = 4;
    std::string error;
    nvrt::set_clock(kStartMs);
    ASSERT_TRUE(nvrt::start(settings, &front, &error)) << error;
  }
  void TearDown() override {
    nvrt::shutdown();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void write(const std::string& rel, const std::string& content) {
    std::filesystem::path p = dir + "/" + rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
  }
  // A file that cannot be opened reads as an empty string, just like an empty file.
  std::string read(const std::string& rel) {
    std::ifstream in(dir + "/" + rel, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // 2026-12-22 12:00:00 UTC.
  static constexpr int64_t kStartMs = 1797940800000;

  std::string dir;
  nvrt::Settings settings;
  Recorder front;
};

#endif  // NV_TESTS_RUNTIME_RT_FIXTURE_H_
