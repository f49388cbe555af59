// The operator log's text filter and its count of repeated lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/oplog.h"

namespace {

using nvhost::log_text;
using nvhost::RepeatCounter;

TEST(LogText, ControlBytesFromOutsideBecomeBlanks) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"http://a.example\x1b[2J", "http://a.example [2J"},  // ESC
      {"name\x7f\x7f", "name  "},                           // DEL
      {"bell\x07, nul", "bell , nul"},
      {std::string("nul\0x", 5), "nul x"},
      {"c1 \xc2\x9b"
       "31m",
       "c1   31m"},                                          // CSI as UTF-8
      {"caf\xc3\xa9 \xc2\xa0ok", "caf\xc3\xa9 \xc2\xa0ok"},  // letters and a no-break space stay
      {"127.0.0.1:40000", "127.0.0.1:40000"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(log_text(in), out) << in;
}

TEST(RepeatCounter, ARepeatedLineIsCountedAndTheCountComesBeforeTheNextLine) {
  RepeatCounter r;
  EXPECT_EQ(r.take("web: accept failed"), (std::vector<std::string>{"web: accept failed"}));
  for (int i = 0; i < 8000; i++) EXPECT_TRUE(r.take("web: accept failed").empty());
  EXPECT_EQ(
      r.take("channel 0: connection from 127.0.0.1:4000"),
      (std::vector<std::string>{"... repeated 8000 times", "channel 0: connection from 127.0.0.1:4000"}));
  EXPECT_EQ(r.flush(), "");
  r.take("channel 0: connection from 127.0.0.1:4000");
  EXPECT_EQ(r.flush(), "... repeated 1 time");
  // A line that only looks like the last one is written.
  EXPECT_EQ(r.take("channel 0: connection from 127.0.0.1:4001").size(), 1u);
}

}  // namespace
