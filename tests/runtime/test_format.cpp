// The type-safe formatter and the texts built on it (spr, l2as, prf).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "host/output.h"
#include "tests/runtime/rt_fixture.h"

namespace {

template <class... A>
std::string fmt(const char* f, const A&... a) {
  char out[256];
  nv_args<A...> p(a...);
  nv_format(out, sizeof out, f, p.v, p.count());
  return out;
}

struct Case {
  std::string got;
  const char* want;
};

TEST(Format, ConversionsFlagsWidthsAndPrecisions) {
  const char* text = "abc";
  short sh = -5;
  unsigned char byte = 200;
  long big = 1234567890123L;
  const Case cases[] = {
      {fmt("plain %% text"), "plain % text"},
      {fmt("%d|%i|%5d|%-5d|%05d|%+d|% d", 42, -7, 42, 42, 42, 42, 42), "42|-7|   42|42   |00042|+42| 42"},
      {fmt("%ld %lld %hd %hhu", big, -big, sh, byte), "1234567890123 -1234567890123 -5 200"},
      {fmt("%u %x %X %#x %o %#o", 7u, 255, 255, 255, 8, 8), "7 ff FF 0xff 10 010"},
      {fmt("%c%c", 'N', 86), "NV"},
      {fmt("[%s] [%6s] [%-6s] [%.2s] [%6.2s]", text, text, text, text, text),
       "[abc] [   abc] [abc   ] [ab] [    ab]"},
      {fmt("%s", static_cast<const char*>(nullptr)), "(null)"},
      {fmt("%.2f %e %g %G", 3.14159, 1500.0, 0.5, 1e20), "3.14 1.500000e+03 0.5 1E+20"},
      {fmt("%*d|%-*d|%.*s", 4, 7, 3, 7, 2, text), "   7|7  |ab"},
      {fmt("%*d", -4, 7), "7   "},
      // Flags that do not apply to texts are dropped, as for a width built
      // with "%2d" from a number below 10.
      {fmt("% 5s|%05s|%+s", text, text, text), "  abc|  abc|abc"},
      {fmt("%zu %jd %td", 3u, 4, 5), "3 4 5"},
      {fmt("100%"), "100%"},
      {fmt("%5%|%-%|%d", 7), "%|%|7"},  // flags or a width before "%" take no parameter
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, FormatBuiltWithSprServesAgain) {
  // The version screen builds its format from "%c%2ds%cs" at run time.
  char* built = spr("%c%2ds%cs", '%', 32, '%');
  EXPECT_STREQ(built, "%32s%s");
  EXPECT_EQ(fmt(built, " ", "x"), std::string(32, ' ') + "x");
  char* narrow = spr("%c%2ds%cs", '%', 3, '%');
  EXPECT_STREQ(narrow, "% 3s%s");
  EXPECT_EQ(fmt(narrow, " ", "x"), "   x");
}

TEST(Format, MismatchedAndMissingParametersShowAMarker) {
  const char* text = "abc";
  const Case cases[] = {
      {fmt("%s", 42), "<?>"},
      {fmt("%d", text), "<?>"},
      {fmt("%d %d", 1), "1 <?>"},
      {fmt("%f", 3), "<?>"},
      {fmt("%d", 2.5), "<?>"},
      {fmt("%c", text), "<?>"},
      {fmt("%*d", text, 5), "<?>"},
      // a mismatch uses up its parameter: the next conversion gets the next one
      {fmt("%s and %d", 1, 2), "<?> and 2"},
      {fmt("%y %d", 1, 2), "<?> 1"},  // an unknown conversion takes no parameter
      {fmt("%p", 5), "<?>"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Format, PercentNIsNeverHonoured) {
  int written = 12345;
  EXPECT_EQ(fmt("ab%ncd", &written), "ab<?>cd");
  EXPECT_EQ(written, 12345);
  EXPECT_EQ(fmt("%n%s", "x"), "<?><?>");  // the text was the parameter of %n
}

TEST(Format, OutputIsCutAtTheBufferSize) {
  char out[8];
  nv_args<const char*, int> p("abcdef", 12345);
  EXPECT_EQ(nv_format(out, sizeof out, "%s%d", p.v, p.count()), 7);
  EXPECT_STREQ(out, "abcdef1");
  char one[1] = {'x'};
  EXPECT_EQ(nv_format(one, sizeof one, "%s", p.v, p.count()), 0);
  EXPECT_EQ(one[0], '\0');
  EXPECT_EQ(nv_format(out, 0, "%s", p.v, p.count()), 0);
  // A huge width cannot run past the buffer either.
  char wide[16];
  nv_args<int> w(1);
  EXPECT_EQ(nv_format(wide, sizeof wide, "%999999999d", w.v, w.count()), 15);
}

TEST(Format, SprResultsStayValidTogether) {
  char* a = spr("a%d", 1);
  char* b = spr("b%d", 2);
  char* c = spr("c%d", 3);
  char* d = spr("d%d", 4);
  EXPECT_STREQ(a, "a1");
  EXPECT_STREQ(b, "b2");
  EXPECT_STREQ(c, "c3");
  EXPECT_STREQ(d, "d4");
  // A long text comes out whole, and the earlier results stay as they were.
  std::string long_text(5000, 'x');
  EXPECT_EQ(std::string(spr("%s|%d", long_text.c_str(), 7)), long_text + "|7");
  EXPECT_STREQ(c, "c3");
  EXPECT_STREQ(d, "d4");
}

TEST(Format, L2asResultsStayValidTogether) {
  char* a = l2as(-12);
  char* b = l2as(LONG_MAX);
  char* c = l2as(0);
  char* d = l2as(7);
  EXPECT_STREQ(a, "-12");
  EXPECT_STREQ(b, "9223372036854775807");
  EXPECT_STREQ(c, "0");
  EXPECT_STREQ(d, "7");
}

class OutputTest : public RuntimeTest {};

TEST_F(OutputTest, PrfCollectsUntilClearedAndOutprfSendsACopy) {
  account acc{};
  int ch = nvrt::connect(acc);
  ASSERT_GE(ch, 0);
  std::string long_text(3000, 'y');
  prf("%s|%d", long_text.c_str(), 5);
  outprf(ch);
  EXPECT_EQ(front.take(ch), long_text + "|5");
  outprf(ch);  // the buffer keeps its content
  EXPECT_EQ(front.take(ch), long_text + "|5");
  clrprf();
  outprf(ch);
  EXPECT_EQ(front.take(ch), "");
  prf("%s", 3);
  EXPECT_TRUE(front.heard("format \"%s\": conversion %s (parameter 1)"));
  outprf(3);  // a channel that is not connected gets nothing
  EXPECT_EQ(front.out.count(3), 0u);
  clrprf();
}

TEST_F(OutputTest, AFormatFullOfFaultsIsLoggedOnceAndShort) {
  // A message text of 20000 bad conversions: each shows its marker, but the
  // log gets one line, not 20000 lines that each quote the whole text.
  std::string text;
  for (int i = 0; i < 20000; ++i) text += "%y";
  prf(text.c_str());
  const size_t before = front.logged.size();
  clrprf();
  prf(text.c_str(), 1);
  ASSERT_EQ(front.logged.size(), before + 1);
  const std::string& line = front.logged.back();
  EXPECT_LT(line.size(), 300u);
  EXPECT_THAT(line, ::testing::HasSubstr("conversion %y (parameter 1): unknown conversion (and 19999 more)"));
  EXPECT_THAT(line, ::testing::HasSubstr("%y%y...\""));
  clrprf();
}

}  // namespace
