// The UTF-8 codec: each length of form at its edges, and the byte runs that
// are no character.
#include "runtime/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8, EncodesAndDecodesEachLengthAtItsEdges) {
  const struct {
    uint32_t cp;
    const char* bytes;
  } cases[] = {
      {0x7F, "\x7f"},
      {0x80, "\xc2\x80"},
      {0x7FF, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},
      {0xFFFF, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"},
      {0x10FFFF, "\xf4\x8f\xbf\xbf"},
  };
  // The values are the first and last of each length, from one byte to four. utf8_decode returns
  // the bytes it used, so 0x800 gives 3.
  for (const auto& c : cases) {
    std::string out;
    nvrt::utf8_append(c.cp, &out);
    EXPECT_EQ(out, c.bytes) << std::hex << c.cp;
    uint32_t back = 0;
    EXPECT_EQ(nvrt::utf8_decode(out, 0, &back), out.size()) << std::hex << c.cp;
    EXPECT_EQ(back, c.cp);
  }
}

TEST(Utf8, RefusesWhatIsNoCharacter) {
  // In order: a lone continuation byte, a five-byte form, two sequences cut short, a lead byte
  // followed by a plain character, three overlong forms (C1 BF would be 0x7F), a surrogate, and
  // 0x110000, one past the last code point.
  for (std::string bad :
       {std::string("\x80"), std::string("\xf8\x80\x80\x80\x80"), std::string("\xc3"),
        std::string("\xe2\x82"), std::string("\xc3(x"), std::string("\xc1\xbf"), std::string("\xe0\x9f\xbf"),
        std::string("\xf0\x8f\xbf\xbf"), std::string("\xed\xbf\xbf"), std::string("\xf4\x90\x80\x80")}) {
    uint32_t cp = 0;
    EXPECT_EQ(nvrt::utf8_decode(bad, 0, &cp), 0u) << testing::PrintToString(bad);
    EXPECT_FALSE(nvrt::utf8_valid("ok " + bad)) << testing::PrintToString(bad);
  }
  EXPECT_TRUE(nvrt::utf8_valid("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"));
}

TEST(Utf8, ReaderHandsBackTheByteThatCutASequence) {
  nvrt::Utf8Reader r;
  uint32_t cp = 0;
  EXPECT_EQ(r.feed(0xE2, &cp), nvrt::Utf8Reader::kMore);
  // kCut ends the broken sequence without using up the byte, so the caller must feed the same 'x'
  // again to get it as a character.
  EXPECT_EQ(r.feed('x', &cp), nvrt::Utf8Reader::kCut);
  EXPECT_EQ(r.feed('x', &cp), nvrt::Utf8Reader::kChar);
  EXPECT_EQ(cp, uint32_t{'x'});
}

}  // namespace
