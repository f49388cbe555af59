// Background jobs: work off the host's thread, done back on it; queued for
// the tests, at once without a loop, on libuv's pool with one, and every
// job finished before the modules shut down.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <uv.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/background.h"
#include "host/host.h"
#include "tests/runtime/rt_fixture.h"

namespace {

using ::testing::ElementsAre;

// What the jobs and the module saw, in order; work may write it from a
// worker thread.
std::mutex seen_mutex;
std::vector<std::string> seen;
std::thread::id host_thread;

void note(const std::string& what) {
  std::lock_guard<std::mutex> hold(seen_mutex);
  seen.push_back(what);
}

const char* name_of(void* arg) { return static_cast<const char*>(arg); }

void work(void* arg) {
  note(std::string("work:") + name_of(arg) +
       (std::this_thread::get_id() == host_thread ? "@host" : "@worker"));
}

void done(void* arg) {
  note(std::string("done:") + name_of(arg) + "@" + std::to_string(usrnum) +
       (std::this_thread::get_id() == host_thread ? "@host" : "@worker"));
}

// done that starts another job: that one waits for the next run.
void done_then_more(void* arg) {
  done(arg);
  nv_rtbackground(work, done, const_cast<char*>("later"));
}

void module_shutdown() {
  note("shutdown");
  nv_rtbackground(work, done, const_cast<char*>("last"));
  note("shutdown returns");
}

module_record probe = {"Probe", nullptr, nullptr, nullptr, nullptr,
                       nullptr, nullptr, nullptr, nullptr, module_shutdown};

struct FrontEndCount : Recorder {
  int background_done_calls = 0;
  void background_done() override { ++background_done_calls; }
};

enum class Way { kAtOnce, kQueued, kPool };

class BackgroundTest : public RuntimeTest, public ::testing::WithParamInterface<Way> {
 protected:
  void SetUp() override {
    seen.clear();
    host_thread = std::this_thread::get_id();
    ASSERT_EQ(uv_loop_init(&loop), 0);
    if (GetParam() == Way::kQueued) nvrt::queue_background();
    if (GetParam() == Way::kPool) nvrt::run_background_on(&loop);
    RuntimeTest::SetUp();
    register_module(&probe);
    channel = nvrt::connect(account{});
    curusr(channel);  // a current user on the host's thread: done must not see it
  }
  void TearDown() override {
    RuntimeTest::TearDown();
    uv_run(&loop, UV_RUN_DEFAULT);  // hands back what shutdown finished
    EXPECT_EQ(uv_loop_close(&loop), 0);
  }
  uv_loop_t loop;
  int channel = -1;
};

TEST_P(BackgroundTest, EachJobsDoneFollowsItsWorkOnTheHostsThreadWithNoCurrentUser) {
  nv_rtbackground(work, done, const_cast<char*>("a"));
  nv_rtbackground(work, nullptr, const_cast<char*>("b"));
  nv_rtbackground(nullptr, done, const_cast<char*>("c"));
  switch (GetParam()) {
    case Way::kAtOnce: EXPECT_EQ(usrnum, channel) << "the caller's current user comes back"; break;
    case Way::kQueued:
      EXPECT_TRUE(seen.empty()) << "a queued job runs only when the test lets it";
      nvrt::advance_ms(60000);
      EXPECT_TRUE(seen.empty()) << "nor by the clock";
      EXPECT_EQ(nvrt::run_background(), 3u);
      break;
    case Way::kPool: uv_run(&loop, UV_RUN_DEFAULT); break;
  }
  // On the pool the jobs may finish in any order: each one's own order holds.
  std::vector<std::string> a, b, c;
  for (const std::string& s : seen) {
    if (s.find(":a@") != std::string::npos) a.push_back(s);
    if (s.find(":b@") != std::string::npos) b.push_back(s);
    if (s.find(":c@") != std::string::npos) c.push_back(s);
  }
  const std::string where = GetParam() == Way::kPool ? "@worker" : "@host";
  EXPECT_THAT(a, ElementsAre("work:a" + where, "done:a@-1@host"));
  EXPECT_THAT(b, ElementsAre("work:b" + where));
  EXPECT_THAT(c, ElementsAre("done:c@-1@host"));
  EXPECT_EQ(seen.size(), 4u);
}

TEST_P(BackgroundTest, EveryJobFinishesBeforeTheModulesShutDownAndLaterOnesRunAtOnce) {
  nv_rtbackground(work, done, const_cast<char*>("a"));
  nvrt::shutdown();               // the loop never ran: shutdown waits for the work itself
  uv_run(&loop, UV_RUN_DEFAULT);  // libuv hands the job back: its done ran already
  EXPECT_THAT(seen, ElementsAre(GetParam() == Way::kPool ? "work:a@worker" : "work:a@host", "done:a@-1@host",
                                "shutdown", "work:last@host", "done:last@-1@host", "shutdown returns"));
}

TEST_P(BackgroundTest, AJobStartedByADoneRunsLater) {
  nv_rtbackground(work, done_then_more, const_cast<char*>("a"));
  if (GetParam() == Way::kQueued) {
    EXPECT_EQ(nvrt::run_background(), 1u);
    EXPECT_THAT(seen, ElementsAre("work:a@host", "done:a@-1@host"));
    EXPECT_EQ(nvrt::run_background(), 1u);
  }
  if (GetParam() == Way::kPool) uv_run(&loop, UV_RUN_DEFAULT);
  const std::string where = GetParam() == Way::kPool ? "@worker" : "@host";
  EXPECT_THAT(seen,
              ElementsAre("work:a" + where, "done:a@-1@host", "work:later" + where, "done:later@-1@host"));
}

// The tests' host can stop between a job's work and its done, as the pool
// stands while the host's thread is busy.
TEST_P(BackgroundTest, QueuedWorkRunsApartFromItsDone) {
  if (GetParam() != Way::kQueued) GTEST_SKIP() << "the tests' host only";
  nv_rtbackground(work, done, const_cast<char*>("a"));
  EXPECT_EQ(nvrt::run_background_work(), 1u);
  EXPECT_EQ(nvrt::run_background_work(), 0u);
  EXPECT_THAT(seen, ElementsAre("work:a@host"));
  EXPECT_EQ(nvrt::run_background(), 1u);
  EXPECT_THAT(seen, ElementsAre("work:a@host", "done:a@-1@host"));
}

INSTANTIATE_TEST_SUITE_P(Ways, BackgroundTest, ::testing::Values(Way::kAtOnce, Way::kQueued, Way::kPool));

// The front end hears of each done that ran from the loop, so that it can
// arm the timers that done armed.
TEST(BackgroundOnLoop, TheFrontEndHearsOfEachDone) {
  seen.clear();
  host_thread = std::this_thread::get_id();
  uv_loop_t loop;
  ASSERT_EQ(uv_loop_init(&loop), 0);
  std::string pattern = (std::filesystem::temp_directory_path() / "nvrt-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  nvrt::Settings settings;
  settings.dir = pattern;
  FrontEndCount front;
  std::string error;
  nvrt::run_background_on(&loop);
  ASSERT_TRUE(nvrt::start(settings, &front, &error)) << error;
  nv_rtbackground(work, done, const_cast<char*>("a"));
  nv_rtbackground(work, nullptr, const_cast<char*>("b"));
  EXPECT_EQ(front.background_done_calls, 0);
  uv_run(&loop, UV_RUN_DEFAULT);
  EXPECT_EQ(front.background_done_calls, 2);
  nvrt::shutdown();
  EXPECT_EQ(uv_loop_close(&loop), 0);
  std::error_code ec;
  std::filesystem::remove_all(pattern, ec);
}

// A start that fails leaves no loop behind: jobs run at once again.
TEST(BackgroundOnLoop, AFailedStartGoesBackToRunningAtOnce) {
  seen.clear();
  host_thread = std::this_thread::get_id();
  uv_loop_t loop;
  ASSERT_EQ(uv_loop_init(&loop), 0);
  nvrt::run_background_on(&loop);
  nvrt::Settings settings;
  settings.dir = "/nonexistent/host";
  FrontEndCount front;
  std::string error;
  ASSERT_FALSE(nvrt::start(settings, &front, &error));
  EXPECT_EQ(uv_loop_close(&loop), 0);
  nv_rtbackground(work, nullptr, const_cast<char*>("a"));
  EXPECT_THAT(seen, ElementsAre("work:a@host"));
}

}  // namespace
