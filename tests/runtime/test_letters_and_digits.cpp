// The key of letters and digits by which two questions, or two forms of an
// answer, count as the same.
#include "host/letters_and_digits.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LettersAndDigits, KeepsLettersDigitsAndHighBytesOnlyInSmallLetters) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    std::string key;
  } cases[] = {
      {"", ""},
      {"What is H2O?", "whatish2o"},
      {"AZaz09", "azaz09"},
      // The neighbours of each range are left out.
      {"@[`{/:", ""},
      {" \t\r\n\x1b\x7f-_.,'\"!", ""},
      {"a\0b"s, "ab"},
      // Bytes 128 to 255 stay as they are: never folded, never dropped.
      {"\x80\xff", "\x80\xff"},
      {"\xc9t\xc9", "\xc9t\xc9"},
      {"Caf\xc3\xa9 CR\xc3\x88ME",
       "caf\xc3\xa9"
       "cr\xc3\x88me"},
  };
  for (const auto& c : cases) EXPECT_EQ(letters_and_digits(c.text), c.key) << c.text;
}

}  // namespace
