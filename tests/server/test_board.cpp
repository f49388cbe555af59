// The board's password rule: its length in characters, of UTF-8 from the
// command line and of code page 437 bytes from a terminal.
#include "server/board.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(BoardPassword, CountsCharactersInTheTextsOwnEncoding) {
  const struct {
    const char* password;
    int least;
    bool utf8;
    bool ok;
  } cases[] = {
      {"caf\xc3\xa9", 4, true, true},  // four characters, five bytes
      {"caf\xc3\xa9", 5, true, false},
      {"caf\x82\x82", 5, false, true},  // code page 437: a byte is a character
      {"\x82\x82\x82", 3, false, true},
      {"abc", 4, true, false},
  };
  for (const auto& c : cases) {
    std::string why;
    EXPECT_EQ(nvhost::acceptable_password(c.password, c.least, c.utf8, &why), c.ok)
        << testing::PrintToString(std::string(c.password)) << " " << c.least;
    EXPECT_EQ(why.empty(), c.ok);
  }
}

}  // namespace
