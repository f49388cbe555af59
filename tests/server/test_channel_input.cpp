// Typed input on its way to the runtime: every line and key is activity.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "host/host.h"
#include "runtime/nvrt.h"
#include "server/channel_input.h"
#include "server/session_timeouts.h"

namespace {

constexpr int64_t kMinute = 60'000;

struct Quiet : nvrt::FrontEnd {
  void send(int, std::string_view) override {}
};

struct Told : nvhost::SessionTimeouts::Host {
  void tell(int, const std::string&) override {}
  void hang_up(int channel) override { hung_up = channel; }
  int hung_up = -1;
};

class ChannelInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/nvhost_input_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    nvrt::Settings settings;
    settings.dir = dir;
    std::string error;
    ASSERT_TRUE(nvrt::start(settings, &front_end, &error)) << error;
    nvrt::set_clock(0);
    channel = nvrt::connect(account{});
    ASSERT_GE(channel, 0);
    timeouts.logged_in(channel, nvrt::clock_ms());
  }
  void TearDown() override {
    nvrt::shutdown();
    std::filesystem::remove_all(dir);
  }

  std::string dir;
  Quiet front_end;
  Told told;
  nvhost::SessionTimeouts timeouts{nvhost::TimeoutSettings{}, &told};
  nvhost::ChannelInput input{&timeouts};
  int channel = -1;
};

// Keys in character mode (a full-screen editor's) count as much as lines.
TEST_F(ChannelInputTest, KeysAndLinesBothMoveTheIdleTimeOn) {
  const int64_t idle = nvhost::TimeoutSettings{}.idle_ms, warn = nvhost::TimeoutSettings{}.warn_ms;
  nvrt::advance_ms(20 * kMinute);
  input.key(channel, 'x');
  EXPECT_EQ(timeouts.next_due(), 20 * kMinute + idle - warn);
  nvrt::advance_ms(5 * kMinute);
  input.line(channel, "menu");
  EXPECT_EQ(timeouts.next_due(), 25 * kMinute + idle - warn);
  // Input for a channel that is gone changes nothing.
  input.key(channel + 1, 'x');
  EXPECT_EQ(timeouts.next_due(), 25 * kMinute + idle - warn);
}

}  // namespace
