// The CSV reader, the web encodings and the conversion of one text.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/convert.h"
#include "formats/csv.h"
#include "formats/encodings.h"

using namespace nvqdb;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Leaves the line numbers out, so that records compare as plain nested vectors and the tests can
// check the lines on their own.
std::vector<std::vector<std::string>> fields_of(const CsvResult& r) {
  std::vector<std::vector<std::string>> out;
  for (const CsvRecord& rec : r.records) out.push_back(rec.fields);
  return out;
}

TEST(Csv, QuotedFieldsDoubledQuotesLineEndsAndBom) {
  // The byte order mark is a literal of its own because a hex escape takes in every hex digit
  // after it: joined to "a,b,c", the "a" would become part of \xBF.
  const std::string data =
      "\xEF\xBB\xBF"
      "a,b,c\r\n"
      "\"x, y\",\"say \"\"hi\"\"\",plain\r\n"
      "\r\n"
      "\"two\nlines\",,\"\"\n"
      "last,row,no-end";
  CsvResult r = read_csv(data);
  ASSERT_TRUE(r.ok) << r.error;
  // The blank line gives no record. A field with nothing in it and a quoted empty one read alike,
  // and the last row counts although no line end follows it.
  EXPECT_EQ(fields_of(r), (std::vector<std::vector<std::string>>{{"a", "b", "c"},
                                                                 {"x, y", "say \"hi\"", "plain"},
                                                                 {"two\nlines", "", ""},
                                                                 {"last", "row", "no-end"}}));
  std::vector<int> lines;
  for (const CsvRecord& rec : r.records) lines.push_back(rec.line);
  EXPECT_THAT(lines, ElementsAre(1, 2, 4, 6));  // the embedded line end counts

  // CR alone ends a line too (old Mac files, some spreadsheets), also
  // inside a quoted field, and mixed with the others.
  CsvResult cr = read_csv("category,question\r\"a\rb\",x\r\rlast,y\r\nend,z\n");
  ASSERT_TRUE(cr.ok) << cr.error;
  EXPECT_EQ(fields_of(cr), (std::vector<std::vector<std::string>>{
                               {"category", "question"}, {"a\rb", "x"}, {"last", "y"}, {"end", "z"}}));
  lines.clear();
  for (const CsvRecord& rec : cr.records) lines.push_back(rec.line);
  EXPECT_THAT(lines, ElementsAre(1, 2, 5, 6));
}

TEST(Csv, MalformedFilesNameTheLineOfTheFault) {
  struct Case {
    const char* data;
    int line;
    const char* what;
  } cases[] = {
      {"a,b\nx,\"open\ny,z\n", 2, "not closed"},
      {"a,b\nc,d\ne\"f,g\n", 3, "a quote inside"},
      {"a,b\n\"c\"d,e\n", 2, "after the closing quote"},
      {"a\n\"x\ny\"z\n", 3, "after the closing quote"},
  };
  for (const Case& c : cases) {
    CsvResult r = read_csv(c.data);
    EXPECT_FALSE(r.ok) << c.data;
    EXPECT_EQ(r.error_line, c.line) << c.data;
    EXPECT_THAT(r.error, HasSubstr(c.what)) << c.data;
    // The rows read before the fault are given up too, so a failed result can't be taken for a
    // short file.
    EXPECT_TRUE(r.records.empty());
  }
}

// The reader takes its source in chunks of 64 KiB: fields that run over
// the end of one keep their bytes and the count of lines.
TEST(Csv, FieldsAcrossTheReadBufferKeepTheirBytesAndLines) {
  // The quoted field starts at byte 4 and runs over the first end at 65536. The plain one starts
  // at byte 70009 and runs over two more, 131072 and 196608, so both kinds of field are carried on
  // from one chunk to the next.
  const std::string quoted(70000, 'q'), plain(140000, 'p');
  const std::string data = "a,b\n\"" + quoted + "\",x\n" + plain + ",\"two\nlines\"\r\nlast,row\n";
  CsvResult r = read_csv(data);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(fields_of(r), (std::vector<std::vector<std::string>>{
                              {"a", "b"}, {quoted, "x"}, {plain, "two\nlines"}, {"last", "row"}}));
  std::vector<int> lines;
  for (const CsvRecord& rec : r.records) lines.push_back(rec.line);
  EXPECT_THAT(lines, ElementsAre(1, 2, 3, 5));

  CsvResult bad = read_csv(data + "e\"f,g\n");
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.error_line, 6);
  EXPECT_THAT(bad.error, HasSubstr("a quote inside"));
}

// A doubled quote whose two quotes fall on both sides of the end of a
// chunk is one quote of the text, and a closing quote there is no doubled
// one: for each place of the first quote about the chunk's end (byte
// 65536 of the source).
TEST(Csv, ADoubledQuoteAcrossTheReadBufferIsOneQuote) {
  // The opening quote is byte 0 and the filler takes first - 1 bytes, so the quote under test is
  // byte "first". At 65535 the pair is split between the chunks; the values around it put both
  // quotes in the one or the other.
  for (size_t first = 65533; first <= 65537; ++first) {
    SCOPED_TRACE(first);
    const std::string filler(first - 1, 'q');  // after the opening quote
    CsvResult doubled = read_csv("\"" + filler + "\"\"tail\",x\n");
    ASSERT_TRUE(doubled.ok) << doubled.error;
    EXPECT_EQ(fields_of(doubled), (std::vector<std::vector<std::string>>{{filler + "\"tail", "x"}}));
    // The same place with a comma after the quote: the reader has to see the first byte of the
    // next chunk before it can tell a closing quote from a doubled one.
    CsvResult closed = read_csv("\"" + filler + "\",\"\"\n");
    ASSERT_TRUE(closed.ok) << closed.error;
    EXPECT_EQ(fields_of(closed), (std::vector<std::vector<std::string>>{{filler, ""}}));
  }
}

TEST(Csv, WriterQuotesWhatNeedsItAndReadsBack) {
  const std::vector<std::string> fields = {"plain", "a,b", "say \"x\"", "two\r\nlines", " pad", ""};
  const std::string line = csv_record(fields);
  // The leading blank of " pad" is reason enough for quotes, while an empty field is written as
  // nothing. It still reads back as a field because the comma before it stands.
  EXPECT_EQ(line, "plain,\"a,b\",\"say \"\"x\"\"\",\"two\r\nlines\",\" pad\",\r\n");
  CsvResult r = read_csv(line);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.records.size(), 1u);
  EXPECT_EQ(r.records[0].fields, fields);
}

TEST(Encodings, HtmlReferencesNamedAndNumeric) {
  // Names that are not known and a "&" that starts no reference stay as written, so ordinary text
  // such as "AT&T;" passes through. "clair" has a literal of its own because its "c" would be read
  // as part of \x89.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"Who wrote &quot;Hamlet&quot;?", "Who wrote \"Hamlet\"?"},
      {"Rock &amp; Roll", "Rock & Roll"},
      {"It&#039;s &lt;b&gt;", "It's <b>"},
      {"Pok&eacute;mon &Eacute;clair",
       "Pok\xC3\xA9mon \xC3\x89"
       "clair"},
      {"&ldquo;Hi&rdquo; &hellip; &ndash; &rsquo;",
       "\xE2\x80\x9CHi\xE2\x80\x9D \xE2\x80\xA6 \xE2\x80\x93 \xE2\x80\x99"},
      {"&#x263A; &#X41;&#65;", "\xE2\x98\xBA AA"},
      {"AT&T; 5 & 6 &nosuch; &#; &#x;", "AT&T; 5 & 6 &nosuch; &#; &#x;"},
      {"&pi;r&sup2;", "\xCF\x80r\xC2\xB2"},
      // A reference needs its ";": unterminated, at the end of the text or
      // before it, it stays as it stands.
      {"Ends in &#65", "Ends in &#65"},
      {"&#x41", "&#x41"},
      {"&#65 is A", "&#65 is A"},
  };
  for (const Case& c : cases) {
    Decoded d = decode_html(c.in);
    ASSERT_TRUE(d.ok) << c.in << ": " << d.error;
    EXPECT_EQ(d.text, c.out) << c.in;
  }
  // These are complete references, so they fail where an unfinished one is left alone: zero, a
  // surrogate half, the first number past U+10FFFF, and one far beyond it.
  for (const char* bad : {"&#0;", "&#xD800;", "&#x110000;", "&#99999999;"}) {
    Decoded d = decode_html(bad);
    EXPECT_FALSE(d.ok) << bad;
    EXPECT_THAT(d.error, HasSubstr("names no character")) << bad;
  }
}

TEST(Encodings, Base64AndUrl) {
  EXPECT_EQ(decode_base64("V2hvIHdyb3RlICJIYW1sZXQiPw==").text, "Who wrote \"Hamlet\"?");
  EXPECT_EQ(decode_base64("UG9rw6ltb24=").text, "Pok\xC3\xA9mon");
  EXPECT_EQ(decode_base64("").text, "");
  // A length that is no multiple of four, data after padding, a foreign character and too much
  // padding. "//8=" is sound base64, but it decodes to the bytes FF FF, which are not UTF-8.
  for (const char* bad : {"abc", "ab=c", "a$==", "//8=", "ab==="}) EXPECT_FALSE(decode_base64(bad).ok) << bad;

  EXPECT_EQ(decode_url("Who%20wrote%20%22Hamlet%22%3F").text, "Who wrote \"Hamlet\"?");
  // A "+" is a blank here, so a real plus has to come as %2B.
  EXPECT_EQ(decode_url("Rock+%26+Roll+1%2B1").text, "Rock & Roll 1+1");
  EXPECT_EQ(decode_url("Pok%C3%A9mon").text, "Pok\xC3\xA9mon");
  // An escape cut short after none or one of its digits, a digit that is not hex, and %FF, which
  // decodes to a byte that UTF-8 never has.
  for (const char* bad : {"50%", "%2", "%G1", "%FF"}) EXPECT_FALSE(decode_url(bad).ok) << bad;
}

struct Converted {
  bool ok;
  std::string text;
  Diagnostics diag;
};

Converted convert(std::string_view in, size_t limit, ConvertOptions options = {},
                  FieldKind kind = FieldKind::kText) {
  Converted c;
  c.ok = convert_field(in, limit, "the question", "line 7", options, &c.diag, &c.text, kind);
  return c;
}

TEST(Convert, TypographicFormsAndTrimming) {
  Converted c = convert(
      "  \xE2\x80\x9C"
      "Caf\xC3\xA9\xE2\x80\x9D \xE2\x80\x93 it\xE2\x80\x99s\xE2\x80\xA6\xC2\xA0x\xC2\xAD \t\r\n",
      399);
  ASSERT_TRUE(c.ok);
  // Curly quotes, dash and apostrophe take their plain forms, the ellipsis becomes three dots, the
  // accented e 0x82 and the no-break space 0xFF; the soft hyphen vanishes. None of this is a loss
  // worth a warning.
  EXPECT_EQ(c.text, "\"Caf\x82\" - it's...\xFFx");
  EXPECT_TRUE(c.diag.warnings.empty());
  EXPECT_TRUE(c.diag.errors.empty());
}

TEST(Convert, CharactersThatCannotBeStoredAreRefusedOrReplacedEachReported) {
  // Places count characters from 1, not bytes: the snowman is 5 though it takes three bytes, ESC
  // is 9, and after "[2J" and a blank the broken byte is 14.
  const std::string text = "Snow\xE2\x98\x83man\x1b[2J \xFF end";  // U+2603, ESC, a broken byte
  Converted refused = convert(text, 399);
  EXPECT_FALSE(refused.ok);
  // Without replace the first fault settles the matter for this text and is the one reported; with
  // it each of the three gets a warning.
  ASSERT_EQ(refused.diag.errors.size(), 1u);
  EXPECT_EQ(refused.diag.errors[0],
            "line 7: the question, character 5: U+2603, which has no code page 437 form "
            "(--replace stores a stand-in)");

  ConvertOptions replace;
  replace.replace = true;
  Converted replaced = convert(text, 399, replace);
  ASSERT_TRUE(replaced.ok);
  EXPECT_EQ(replaced.text, "Snow?man?[2J ? end");
  ASSERT_EQ(replaced.diag.warnings.size(), 3u);
  EXPECT_THAT(replaced.diag.warnings[0], HasSubstr("character 5: U+2603"));
  EXPECT_THAT(replaced.diag.warnings[1], HasSubstr("character 9: the control character 0x1B"));
  EXPECT_THAT(replaced.diag.warnings[2], HasSubstr("character 14: the byte 0xFF, which is not valid UTF-8"));
  for (const std::string& w : replaced.diag.warnings) EXPECT_THAT(w, HasSubstr("replaced by \"?\""));

  // A character with a transliteration is written as it; one without, as ?.
  struct Case {
    // A letter that code page 437 has, like the accented o (0xA2), needs no replacement. One
    // character may become several, as the euro sign does, and two Cyrillic letters give two
    // question marks.
    const char* text;
    const char* stored;
    const char* reported;
  } cases[] = {
      {"Chi\xC5\x9Fin\xC4\x83u", "Chisinau",
       "character 4: U+015F, which has no code page 437 form, written as \"s\""},
      {"\xC5\x81\xC3\xB3"
       "d\xC5\xBA",
       "L\xA2"
       "dz",
       "character 1: U+0141, which has no code page 437 form, written as \"L\""},
      {"5 \xE2\x82\xAC", "5 EUR", "character 3: U+20AC, which has no code page 437 form, written as \"EUR\""},
      {"\xD0\x94\xD0\xB0", "??", "character 1: U+0414, which has no code page 437 form, replaced by \"?\""},
  };
  for (const Case& c : cases) {
    Converted t = convert(c.text, 399, replace);
    ASSERT_TRUE(t.ok) << c.text;
    EXPECT_EQ(t.text, c.stored);
    ASSERT_FALSE(t.diag.warnings.empty());
    EXPECT_THAT(t.diag.warnings[0], HasSubstr(c.reported));
  }
}

TEST(Convert, LongTextIsCutWithAWarningOrRefusedWhenStrict) {
  const std::string long_text(400, 'x');
  Converted cut = convert(long_text, 399);
  ASSERT_TRUE(cut.ok);
  EXPECT_EQ(cut.text, std::string(399, 'x'));
  ASSERT_EQ(cut.diag.warnings.size(), 1u);
  EXPECT_EQ(cut.diag.warnings[0],
            "line 7: the question is 400 characters long, more than its 399; cut to 399");

  ConvertOptions strict;
  strict.strict = true;
  Converted refused = convert(long_text, 399, strict);
  EXPECT_FALSE(refused.ok);
  ASSERT_EQ(refused.diag.errors.size(), 1u);
  EXPECT_THAT(refused.diag.errors[0], HasSubstr("400 characters long"));

  // The length counts stored characters: an ellipsis takes three.
  EXPECT_TRUE(convert(std::string(396, 'x') + "\xE2\x80\xA6", 399, strict).ok);
  EXPECT_FALSE(convert(std::string(397, 'x') + "\xE2\x80\xA6", 399, strict).ok);
}

TEST(Convert, TabsAndLineEndsInsideATextBecomeBlanks) {
  Converted c = convert("Two\r\nlines\tand\na tab", 399);
  ASSERT_TRUE(c.ok);
  // The CR LF pair gives one blank, not two.
  EXPECT_EQ(c.text, "Two lines and a tab");
}

TEST(Convert, HeaderFieldsNeverHoldTheSeparatorByte) {
  // In an ordinary text the same no-break space is stored as 0xFF, as the first Convert test
  // shows; the kind kHeader has to turn it into a plain blank instead.
  Converted c = convert("Quiz\xC2\xA0Night", 59, {}, FieldKind::kHeader);
  ASSERT_TRUE(c.ok);
  EXPECT_EQ(c.text, "Quiz Night");
}

}  // namespace
