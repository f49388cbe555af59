// A host with the question module and the trivia game for the room's
// tests: a question library of its own, callers in the room, restarts.
//
// The library: ICELAND (in GENERAL, the only category there, so every
// GENERAL draw gives its one question "What is the capital of Iceland?",
// "Reykjavík", 10 points), NUMBERS (ten questions "Number question N: what
// is N times one?", answer N, 5 points), EMPTY, twelve empty categories
// C01 to C12 (for the pages of the category list), and BROKEN, whose one
// question has the answer "?stanbul" that an import left, and TRUTH (one
// true-or-false question, "TRUE").
#ifndef NV_TESTS_TRIVIA_ROOM_FIXTURE_H_
#define NV_TESTS_TRIVIA_ROOM_FIXTURE_H_

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/harness/scripted_host.h"

namespace roomtest {

constexpr const char* kIcelandQuestion = "What is the capital of Iceland?";

class RoomTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Starts the host on the library (again, after stop(), on the same
  // directory) and lets the module make its delayed open.
  void start();
  // Shuts the host down; the directory stays.
  void stop();
  // A caller (or the sysop) in the room, its output read so far dropped.
  int enter(bool sysop = false, int rows = 24);
  std::string out(int channel) { return host->output(channel); }

  HostOptions options;
  bool with_questions = true;  // false: the categories only
  int c01_questions = 0;       // questions in C01 ("Filler question N?", answer N)
  std::unique_ptr<ScriptedHost> host;
};

}  // namespace roomtest

#endif  // NV_TESTS_TRIVIA_ROOM_FIXTURE_H_
