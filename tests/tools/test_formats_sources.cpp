// The source readers on real-looking sample files, good and malformed.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "formats/prepare.h"
#include "formats/source.h"
#include "tests/harness/test_util.h"

using namespace nvqdb;
using ::testing::HasSubstr;

namespace {

// NV_SOURCE_DIR has to expand to a string literal, because it is joined to the path by standing
// next to it; the file name is then added at run time.
std::string sample(const std::string& name) {
  return nvtest::read_bytes(NV_SOURCE_DIR "/tests/tools/data/" + name);
}

// Everything one read_source call gave, kept together so that a test of a refused file can also
// look at the source the call left behind.
struct Read {
  bool ok;
  Source source;
  std::vector<std::string> errors;
};

// Reads a sample in the format the caller names; nothing is detected here, so a test may hand a
// file to the wrong reader on purpose. An empty sample fails the test at once by name, which tells
// a missing data file from one that the reader refused.
Read read(const std::string& name, Format format, OpenTdbEncoding encoding = OpenTdbEncoding::kAuto) {
  Read r;
  const std::string data = sample(name);
  EXPECT_FALSE(data.empty()) << name;
  r.ok = read_source(data, format, encoding, &r.source, &r.errors);
  return r;
}

TEST(Sources, CsvSampleWithBomCrLfQuotesAndEmbeddedLineEnd) {
  Read r = read("quiz.csv", Format::kCsv);
  ASSERT_TRUE(r.ok) << ::testing::PrintToString(r.errors);
  // ASSERT and not EXPECT: the lines below index up to question 5, which would run past the end of
  // a shorter vector.
  ASSERT_EQ(r.source.questions.size(), 9u);
  const SourceQuestion& caesar = r.source.questions[3];
  EXPECT_EQ(caesar.where, "line 5");
  EXPECT_EQ(caesar.category, "History");
  EXPECT_EQ(caesar.question, "Who said \"I came, I saw, I conquered\"?");
  EXPECT_EQ(caesar.answer, "Julius Caesar");
  EXPECT_EQ(caesar.points, 3);
  EXPECT_EQ(r.source.questions[2].points, 1);  // empty points column
  // The reader keeps the CR LF of a quoted field as it is. Turning it into a blank is the work of
  // the later conversion, not of the reader.
  EXPECT_EQ(r.source.questions[4].question, "What is the capital of Australia?\r\n(Not Sydney.)");
  EXPECT_EQ(r.source.questions[5].where, "line 8");  // after the two-line record
  // A category number that is not given stays without a value, so that it can't be mistaken for
  // category 0, which is a number a question may have.
  EXPECT_FALSE(r.source.questions[0].catno.has_value());
}

TEST(Sources, OpenTdbEveryEncodingGivesTheSameQuestions) {
  // The kAuto rows check that the encoding is found from the content; the others name it and must
  // come to the same texts. One set of expectations serves for all of them.
  struct Case {
    const char* file;
    OpenTdbEncoding encoding;
  } cases[] = {
      {"opentdb_html.json", OpenTdbEncoding::kAuto},      {"opentdb_html.json", OpenTdbEncoding::kHtml},
      {"opentdb_base64.json", OpenTdbEncoding::kAuto},    {"opentdb_base64.json", OpenTdbEncoding::kBase64},
      {"opentdb_url3986.json", OpenTdbEncoding::kAuto},   {"opentdb_url3986.json", OpenTdbEncoding::kUrl},
      {"opentdb_urllegacy.json", OpenTdbEncoding::kAuto},
  };
  for (const Case& c : cases) {
    Read r = read(c.file, Format::kOpenTdb, c.encoding);
    ASSERT_TRUE(r.ok) << c.file << ::testing::PrintToString(r.errors);
    ASSERT_EQ(r.source.questions.size(), 3u) << c.file;
    const auto& q = r.source.questions;
    // The reader hands on UTF-8, here C3 A9 for the accented e. The single byte 0x82 of code page
    // 437 appears only after prepare_questions, as the next test shows.
    EXPECT_EQ(q[0].question, "In \"Pok\xC3\xA9mon\", which type is Pikachu?") << c.file;
    EXPECT_EQ(q[0].answer, "Electric") << c.file;
    EXPECT_EQ(q[0].category, "Entertainment: Video Games") << c.file;
    EXPECT_EQ(q[1].question, "The chemical symbol for sodium is 'Na'.") << c.file;
    EXPECT_EQ(q[1].answer, "True") << c.file;
    EXPECT_EQ(q[1].category, "Science & Nature") << c.file;
    // The curly apostrophe and the ellipsis are still single characters at this stage; conversion
    // writes them as ' and three dots later.
    EXPECT_EQ(q[2].question, "Which treaty ended the Thirty Years\xE2\x80\x99 War in 1648\xE2\x80\xA6?")
        << c.file;
    EXPECT_EQ(q[2].where, "entry 3 (line 1)") << c.file;
    EXPECT_FALSE(q[0].true_false) << c.file;
    EXPECT_TRUE(q[1].true_false) << c.file;
    // The wrong choices keep the order of the source and leave the right answer out; mixing the
    // two is left to prepare_questions.
    EXPECT_THAT(q[0].wrong_choices, ::testing::ElementsAre("Fire", "Water", "Grass")) << c.file;
  }
}

// What becomes of Open Trivia questions once type and choices are gone:
// a true/false statement asks so; with choices, a "which of these"
// question lists them (shuffled, the same way each time).
TEST(Sources, OpenTdbTrueFalseAndChoicesStayAnswerable) {
  Read r = read("opentdb_html.json", Format::kOpenTdb);
  ASSERT_TRUE(r.ok);
  // The true/false entry comes out the same with and without choices: no list is added to it, and
  // its answer "True" is stored as "TRUE". Question 0 without choices keeps its bare text.
  struct Case {
    bool choices;
    size_t index;
    const char* text;
    const char* answer;
  } cases[] = {
      {false, 1, "True or false: The chemical symbol for sodium is 'Na'.", "TRUE"},
      {true, 1, "True or false: The chemical symbol for sodium is 'Na'.", "TRUE"},
      {false, 0, "In \"Pok\x82mon\", which type is Pikachu?", "Electric"},
  };
  for (const Case& c : cases) {
    ConvertOptions options;
    options.choices = c.choices;
    std::vector<StoredQuestion> out;
    Diagnostics d;
    ASSERT_TRUE(prepare_questions(r.source, options, true, &out, &d));
    EXPECT_EQ(out[c.index].text, c.text);
    EXPECT_EQ(out[c.index].answer, c.answer);
  }
  ConvertOptions options;
  options.choices = true;
  // Two runs over the same source with the same options, to be compared below: a shuffle that
  // differed from run to run would give one question two texts.
  std::vector<StoredQuestion> first, again;
  Diagnostics d;
  ASSERT_TRUE(prepare_questions(r.source, options, true, &first, &d));
  ASSERT_TRUE(prepare_questions(r.source, options, true, &again, &d));
  const std::string& text = first[0].text;
  const std::string lead = "In \"Pok\x82mon\", which type is Pikachu? Choices: ";
  // rfind with position 0 looks at the start alone, so this tests for a prefix. It must hold
  // before the loop, which starts cutting at lead.size().
  ASSERT_EQ(text.rfind(lead, 0), 0u) << text;
  std::vector<std::string> listed;
  // Cuts the list at each ", ". In "Electric, Fire" the comma is 8 past the start, so the next
  // piece begins at 10. After the last piece "at" is set past text.size(), which ends the loop;
  // "<=" lets an empty piece after a trailing comma show up as well.
  for (size_t at = lead.size(); at <= text.size();) {
    size_t comma = text.find(", ", at);
    listed.push_back(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    at = comma == std::string::npos ? text.size() + 1 : comma + 2;
  }
  // Unordered, because the place of the right answer in the list is the shuffle's affair; what
  // counts is that all four stand there once.
  EXPECT_THAT(listed, ::testing::UnorderedElementsAre("Electric", "Fire", "Water", "Grass"));
  EXPECT_EQ(again[0].text, text);
  EXPECT_EQ(first[0].answer, "Electric");

  // A true/false entry whose answer is "False" asks the same way.
  Source s;
  // The entry is filled by position up to the 0; the two members that make it a true/false entry
  // are set by name below.
  s.questions = {{"entry 1 (line 1)", "Science", "Rabbits are rodents.", "False", 1, {}, 0}};
  s.questions[0].true_false = true;
  s.questions[0].wrong_choices = {"True"};
  ASSERT_TRUE(prepare_questions(s, options, true, &first, &d));
  // The vector still held the questions of the earlier run, so finding the new one at index 0
  // shows that its old content does not stay in front.
  EXPECT_EQ(first[0].text, "True or false: Rabbits are rodents.");
  EXPECT_EQ(first[0].answer, "FALSE");
}

// Long category names lose whole words, not letters, and the warning names
// both forms once per name.
TEST(Sources, LongCategoryNamesAreShortenedAtAWordBoundary) {
  // The limit is 23. "Entertainment: Video Games" would be cut inside "Games", so that word goes
  // whole; "Science: Gadgets & Computers" loses the "&" left hanging too. A single long word has
  // no boundary and is cut at 23 letters, while a name of exactly 23 stays.
  struct Case {
    const char* name;
    const char* stored;
  } cases[] = {
      {"Entertainment: Video Games", "Entertainment: Video"},
      {"Entertainment: Japanese Anime & Manga", "Entertainment: Japanese"},
      {"Entertainment: Musicals & Theatres", "Entertainment: Musicals"},
      {"Science: Gadgets & Computers", "Science: Gadgets"},
      {"Supercalifragilisticexpialidocious", "Supercalifragilisticexp"},
      {"Science & Nature", "Science & Nature"},
      {"Exactly twenty-three ch", "Exactly twenty-three ch"},
  };
  for (const Case& c : cases) {
    Source s;
    // Two questions under one name, so that the single warning expected below, with the first
    // question's line, proves that the second one doesn't repeat it.
    s.questions = {{"line 2", c.name, "Q1?", "A", 1, {}, 0}, {"line 3", c.name, "Q2?", "B", 1, {}, 0}};
    std::vector<StoredQuestion> out;
    Diagnostics d;
    ASSERT_TRUE(prepare_questions(s, {}, true, &out, &d)) << c.name;
    EXPECT_EQ(out[0].category, c.stored);
    EXPECT_EQ(out[1].category, c.stored);
    if (std::string(c.name) == c.stored) {
      // The message after << is evaluated only when the check fails, that is when a warning
      // exists, so warnings[0] is not read from an empty vector.
      EXPECT_TRUE(d.warnings.empty()) << d.warnings[0];
      continue;
    }
    ASSERT_EQ(d.warnings.size(), 1u) << c.name;
    EXPECT_EQ(d.warnings[0], std::string("line 2: the category \"") + c.name +
                                 "\" is longer than 23 characters; shortened to \"" + c.stored + "\"");
  }
  // Two long names that come out the same share the category: said so.
  Source s;
  // The second name is 24 characters, one too many, and loses "Art"; both end as "Entertainment:
  // Video". Each name has its own warning, and the second also names the one it now shares with.
  s.questions = {{"line 2", "Entertainment: Video Games", "Q1?", "A", 1, {}, 0},
                 {"line 3", "Entertainment: Video Art", "Q2?", "B", 1, {}, 0}};
  std::vector<StoredQuestion> out;
  Diagnostics d;
  ASSERT_TRUE(prepare_questions(s, {}, true, &out, &d));
  ASSERT_EQ(d.warnings.size(), 2u);
  EXPECT_THAT(
      d.warnings[1],
      HasSubstr("line 3: the category \"Entertainment: Video Art\" is shortened to "
                "\"Entertainment: Video\" as well, and shares it with \"Entertainment: Video Games\""));
  // Strict refuses a long name instead.
  ConvertOptions strict;
  strict.strict = true;
  Diagnostics ds;
  EXPECT_FALSE(prepare_questions(s, strict, true, &out, &ds));
  EXPECT_THAT(ds.errors[0], HasSubstr("the category is 26 characters long, more than its 23"));
}

TEST(Sources, MalformedFilesAreRefusedNamingTheLine) {
  // bad_header.csv stands here twice since one read reports both of its faults. The rows that pair
  // a good file with another format check that it is refused with a message, and not read as an
  // empty source.
  struct Case {
    const char* file;
    Format format;
    const char* error;
  } cases[] = {
      {"bad_unclosed.csv", Format::kCsv, "line 3: a quoted field is not closed"},
      {"bad_points.csv", Format::kCsv, "line 3: the points \"many\" are not a whole number"},
      {"bad_header.csv", Format::kCsv, "line 1: unknown column \"anwser\""},
      {"bad_header.csv", Format::kCsv, "line 1: the header row names no column \"answer\""},
      {"bad_fields.csv", Format::kCsv, "line 3: 5 fields, where the header row names 4"},
      {"bad_syntax.json", Format::kOpenTdb, "line 8: not valid JSON"},
      {"bad_base64.json", Format::kOpenTdb, "entry 2 (line 16): \"correct_answer\": it is not base64"},
      {"own_bad.json", Format::kJson, "entry 2 (line 5): \"catno\" is not a category number"},
      {"quiz.csv", Format::kJson, "line 1: not valid JSON"},
      {"opentdb_html.json", Format::kJson, "line 1: no \"questions\" array"},
      {"opentdb_no_results.json", Format::kOpenTdb, "line 1: the service answered with response code 1"},
  };
  for (const Case& c : cases) {
    Read r = read(c.file, c.format);
    EXPECT_FALSE(r.ok) << c.file;
    EXPECT_THAT(r.errors, ::testing::Contains(HasSubstr(c.error))) << c.file;
    // Good rows before the fault are not handed out either: a refused file gives no questions at
    // all, so a caller can't go on with half of one.
    EXPECT_TRUE(r.source.questions.empty()) << c.file;
  }
}

TEST(Sources, FormatFoundFromNameAndContent) {
  Format f;
  // The ending decides for CSV, in capitals too and whatever the content. A .json name is not
  // enough, because two formats share it and the content has to tell them apart.
  ASSERT_TRUE(detect_format("x/QUIZ.CSV", "anything", &f));
  EXPECT_EQ(f, Format::kCsv);
  ASSERT_TRUE(detect_format("a.json", sample("opentdb_base64.json"), &f));
  EXPECT_EQ(f, Format::kOpenTdb);
  // With an ending that says nothing the content decides, and a byte order mark and a blank before
  // the brace don't hide it.
  ASSERT_TRUE(detect_format("a.txt", "\xEF\xBB\xBF {\"title\":\"x\",\"questions\":[]}", &f));
  EXPECT_EQ(f, Format::kJson);
  // CSV is not guessed from content, since nearly any text could pass for it; without its ending
  // the file has no format.
  EXPECT_FALSE(detect_format("a.txt", "question,answer\n", &f));
  EXPECT_FALSE(detect_format("a.json", "{\"other\":[]}", &f));
  ASSERT_TRUE(detect_format("a.json", sample("bad_syntax.json"), &f));  // broken, but plainly a response
  EXPECT_EQ(f, Format::kOpenTdb);
}

TEST(Sources, EveryRefusedTextIsNamedByItsLine) {
  Read r = read("bad_char.csv", Format::kCsv);
  // The reader accepts the file, as the snowman and the sun are valid UTF-8. They are refused only
  // when the texts are converted for storing.
  ASSERT_TRUE(r.ok);
  std::vector<StoredQuestion> out;
  Diagnostics d;
  EXPECT_FALSE(prepare_questions(r.source, {}, true, &out, &d));
  // One unfit question empties the whole result: the output holds all questions or none.
  EXPECT_TRUE(out.empty());
  ASSERT_EQ(d.errors.size(), 2u);
  EXPECT_THAT(d.errors[0], HasSubstr("line 3: the question, character 11: U+2603"));
  EXPECT_THAT(d.errors[1], HasSubstr("line 4: the question, character 4: U+2600"));
  EXPECT_EQ(d.refused, 2u);

  // Several faults of one question refuse one question.
  Source s;
  // Three faults in the first question: a character in the question, one in the answer, and points
  // of 300. That makes three errors but one refused question; the second question has none.
  s.questions = {{"line 2", "Cat", "Snow\xE2\x98\x83?", "Sun\xE2\x98\x80", 300, {}, 0},
                 {"line 3", "Cat", "Fine?", "Yes", 1, {}, 0}};
  Diagnostics one;
  EXPECT_FALSE(prepare_questions(s, {}, true, &out, &one));
  EXPECT_EQ(one.errors.size(), 3u);
  EXPECT_EQ(one.refused, 1u);
}

TEST(Sources, EmptyTextsAndCategoriesAndPointsOutOfRangeAreRefused) {
  Source s;
  s.questions = {{"line 2", "Cat", "  ", "A", 1, {}, 0, false, {}},
                 {"line 3", "Cat", "Q?", "\t", 1, {}, 0, false, {}},
                 {"line 4", "", "Q?", "A", 1, {}, 0, false, {}},
                 {"line 5", "Cat", "Q?", "A", 0, {}, 0, false, {}},
                 {"line 6", "Cat", "Q?", "A", 255, {}, 0, false, {}},
                 {"line 7", "Cat", "Q?", "A", -3, {}, 0, false, {}},
                 {"line 8", "Cat", "Q?", "A", 1, {}, 0, false, {}},
                 {"line 9", "Cat", "Q?", "A", 254, {}, 0, false, {}}};
  std::vector<StoredQuestion> out;
  Diagnostics d;
  EXPECT_FALSE(prepare_questions(s, {}, true, &out, &d));
  EXPECT_THAT(d.errors, ::testing::ElementsAre("line 2: the question is empty", "line 3: the answer is empty",
                                               "line 4: the category is empty",
                                               "line 5: the points 0 are outside 1 to 254",
                                               "line 6: the points 255 are outside 1 to 254",
                                               "line 7: the points -3 are outside 1 to 254"));
  EXPECT_TRUE(out.empty());

  // Texts kept as a question file held them are not trimmed: blanks alone
  // are still empty.
  Source verbatim;
  verbatim.verbatim = true;
  // The third entry has blanks around both texts and must pass. The empty categories draw no error
  // because the third argument of the call is false.
  verbatim.questions = {{"entry 1 (line 2)", "", "   ", "A", 1, {}, 0, false, {}},
                        {"entry 2 (line 3)", "", " Q? ", "  ", 1, {}, 0, false, {}},
                        {"entry 3 (line 4)", "", " Q? ", " A ", 1, {}, 0, false, {}}};
  Diagnostics dv;
  EXPECT_FALSE(prepare_questions(verbatim, {}, false, &out, &dv));
  EXPECT_THAT(dv.errors, ::testing::ElementsAre("entry 1 (line 2): the question is empty",
                                                "entry 2 (line 3): the answer is empty"));
  Diagnostics without_names;
  // Keeps the first question and mends its text, so that the empty category is all that is left to
  // object to; with false as the third argument it is accepted.
  s.questions.resize(1);
  s.questions[0].question = "Q?";
  s.questions[0].category = "";
  EXPECT_TRUE(prepare_questions(s, {}, false, &out, &without_names));
  ASSERT_EQ(out.size(), 1u);
}

}  // namespace
