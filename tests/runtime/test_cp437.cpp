// Tests of the code page 437 conversions.
#include "runtime/cp437.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp437, EveryByteRoundTripsThroughUtf8) {
  for (int b = 1; b < 256; ++b) {
    const std::string one(1, static_cast<char>(b));
    const nvrt::Cp437Conversion back = nvrt::utf8_to_cp437(nvrt::cp437_to_utf8(one));
    ASSERT_TRUE(back.ok) << "byte " << b;
    EXPECT_EQ(back.text, one) << "byte " << b;
  }
}

TEST(Cp437, KnownForms) {
  EXPECT_EQ(nvrt::cp437_to_utf8("\x82t\xe9"), "\xc3\xa9t\xce\x98");  // é t Θ
  EXPECT_EQ(nvrt::cp437_to_utf8("A\xff"
                                "B"),
            "A\xc2\xa0"
            "B");                             // no-break space
  EXPECT_EQ(nvrt::cp437_byte(0x2500), 0xC4);  // box horizontal
  EXPECT_EQ(nvrt::cp437_byte(0x20AC), -1);    // euro sign: none
}

TEST(Cp437, AppendingConvertsRunsOfAsciiAndHighBytesAlike) {
  // Each case against the conversion one byte at a time, appended after
  // text already there.
  const std::string cases[] = {"",
                               "plain ascii only",
                               "\x82",
                               "\x82\xe9\xff",
                               "ab\x82",
                               "\x82"
                               "ab",
                               "a\x82"
                               "b\xc4\xc4"
                               "cd\xff",
                               std::string(1, '\x7f') + "\x80\x01"};
  for (const std::string& c : cases) {
    std::string one_by_one = "before:";
    for (char b : c) one_by_one += nvrt::cp437_to_utf8(std::string(1, b));
    std::string out = "before:";
    nvrt::cp437_append_utf8(c, &out);
    EXPECT_EQ(out, one_by_one) << c;
    EXPECT_EQ(nvrt::cp437_to_utf8(c), one_by_one.substr(7)) << c;
  }
}

TEST(Cp437, TypographicCharactersTakeTheirPlainForm) {
  const nvrt::Cp437Conversion r = nvrt::utf8_to_cp437("\u201cIt\u2019s\u201d \u2013 wait\u2026\u00a0end");
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.text,
            "\"It's\" - wait...\xff"
            "end");
}

TEST(Cp437, CharacterWithoutAFormIsReportedOrReplaced) {
  const std::string text = "price: 5\u20ac, \xe4\xb8\xad";
  nvrt::Cp437Conversion strict = nvrt::utf8_to_cp437(text);
  EXPECT_FALSE(strict.ok);
  EXPECT_EQ(strict.bad_offset, 8u);
  EXPECT_EQ(strict.bad_codepoint, 0x20ACu);
  nvrt::Cp437Conversion lenient = nvrt::utf8_to_cp437(text, true);
  EXPECT_TRUE(lenient.ok);
  EXPECT_EQ(lenient.text, "price: 5?, ?");
  EXPECT_EQ(lenient.replaced, 2);
}

TEST(Cp437, InvalidUtf8IsRefused) {
  for (std::string bad : {std::string("\xc3"),
                          std::string("a\x80"
                                      "b"),
                          std::string("\xe0\x80\xaf"), std::string("\xed\xa0\x80")}) {
    nvrt::Cp437Conversion r = nvrt::utf8_to_cp437(bad);
    EXPECT_FALSE(r.ok) << testing::PrintToString(bad);
    EXPECT_EQ(r.bad_codepoint, 0xFFFDu);
  }
}

TEST(Cp437, StreamDecoderTakesTypedBytes) {
  nvrt::Utf8Decoder d;
  std::string out;
  for (unsigned char c : std::string("a\xc3\xa9\xe2\x82\xac\xc3"
                                     "b"))
    d.feed(c, &out);
  EXPECT_EQ(out, "a\x82??b");  // é, a euro sign without a form, a cut sequence
}

TEST(Cp437, StreamDecoderRefusesOverlongAndSurrogateForms) {
  // Overlong forms of NUL, ESC and "/" and an encoded surrogate are not
  // characters: they must not reach a module as those bytes.
  for (std::string bad : {std::string("\xc0\x80"), std::string("\xc0\x9b"), std::string("\xe0\x80\xaf"),
                          std::string("\xf0\x80\x80\xaf"), std::string("\xed\xa0\x80")}) {
    nvrt::Utf8Decoder d;
    std::string out;
    for (unsigned char c : bad) d.feed(c, &out);
    EXPECT_EQ(out, "?") << testing::PrintToString(bad);
  }
}

}  // namespace
