// nvqdb import, export and pack as their users run them: the built binary
// on real-looking sample files, good and malformed.
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/tools/test_import_util.h"

using nlohmann::json;
using nvtest::nvqdb;
using nvtest::sample;
using ::testing::HasSubstr;

namespace {

// Gives each test a directory of its own with a question file Q.QDB, empty but for its title, and
// runs the tool in it. A test works through the tool's exit code, its two outputs and the files it
// leaves.
class Import : public ::testing::Test {
 protected:
  // A failed ASSERT here keeps the test's body from running, so no test goes on without its
  // question file.
  void SetUp() override {
    nvtest::Run r = nvqdb(dir, {"create", "Q.QDB", "--title", "Quiz"});
    ASSERT_EQ(r.code, 0) << r.err;
  }
  nvtest::Run run(std::vector<std::string> args) { return nvqdb(dir, std::move(args)); }
  // The file's header and questions as list --json prints them.
  std::string listing(const std::string& file = "Q.QDB") {
    // The text covers header and questions together, which is why tests compare two listings whole
    // to show that a file did not change or that two files agree.
    nvtest::Run r = run({"list", file, "--json"});
    EXPECT_EQ(r.code, 0) << r.err;
    return r.out;
  }
  // Runs the tool anew at each call, so the result is the state of the file now; tests that look
  // at several questions keep it in a variable.
  json questions(const std::string& file = "Q.QDB") { return json::parse(listing(file))["questions"]; }

  nvtest::TempDir dir;
};

TEST_F(Import, CsvSampleIsStoredInCodePage437FormsWithItsPoints) {
  // The option gives a number to questions whose source has category names, and the loop below
  // expects 4 on all of them.
  nvtest::Run r = run({"import", "Q.QDB", sample("quiz.csv"), "--category-number", "4"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "9 questions imported into Q.QDB (numbers 1 to 9)\n");
  EXPECT_THAT(r.err, HasSubstr("go to number 4"));  // names are not kept in a plain file
  json q = questions();
  ASSERT_EQ(q.size(), 9u);
  EXPECT_EQ(q[1]["text"], "Which planet is known as the \"Red Planet\"?");
  EXPECT_EQ(q[1]["points"], 2);
  EXPECT_EQ(q[2]["points"], 1);
  EXPECT_EQ(q[3]["text"], "Who said \"I came, I saw, I conquered\"?");
  // The CR LF inside this quoted field is a single blank by the time it is stored.
  EXPECT_EQ(q[4]["text"], "What is the capital of Australia? (Not Sydney.)");
  EXPECT_EQ(q[6]["text"], "Which band recorded \"Bohemian Rhapsody\" - in 1975?");
  EXPECT_EQ(q[7]["text"], "Which cheese is traditionally used on a pizza Margherita...?");
  // The listing prints UTF-8 whatever the form in the file, so the accented e comes back as the
  // two bytes C3 A9.
  EXPECT_EQ(q[8]["text"], "What does 'caf\xC3\xA9' mean in French?");
  for (const json& e : q) {
    EXPECT_EQ(e["catno"], 4);
    EXPECT_EQ(e["edited"], 0);
  }
  // catqnum counts from 1 within a category. All nine questions are in category 4, so the last one
  // is 9.
  EXPECT_EQ(q[8]["catqnum"], 9);
  r = run({"check", "Q.QDB"});
  EXPECT_EQ(r.code, 0) << r.out << r.err;

  // One question more is counted as one; a short text is taken.
  nvtest::write_bytes(dir.file("one.csv"), "question,answer,points\nPi?,3.14,254\n");
  r = run({"import", "Q.QDB", "one.csv"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "1 question imported into Q.QDB (number 10)\n");
  EXPECT_EQ(questions()[9]["points"], 254);
}

TEST_F(Import, OpenTdbSamplesInEveryEncoding) {
  // Four files of three questions make the 12 expected below. They decode to the same texts, so
  // without --allow-duplicates the last three files would be left out.
  for (const char* file :
       {"opentdb_html.json", "opentdb_base64.json", "opentdb_url3986.json", "opentdb_urllegacy.json"}) {
    // The same questions in each encoding: all of them go in.
    nvtest::Run r = run({"import", "Q.QDB", sample(file), "--allow-duplicates"});
    ASSERT_EQ(r.code, 0) << file << r.err;
  }
  json q = questions();
  ASSERT_EQ(q.size(), 12u);
  // Steps from file to file: i is the first question of each, so every encoding is held to the
  // same three texts.
  for (size_t i = 0; i < 12; i += 3) {
    EXPECT_EQ(q[i]["text"], "In \"Pok\xC3\xA9mon\", which type is Pikachu?");
    // The true/false entry, told by its type in every encoding.
    EXPECT_EQ(q[i + 1]["text"], "True or false: The chemical symbol for sodium is 'Na'.");
    EXPECT_EQ(q[i + 1]["answer"], "TRUE");
    EXPECT_EQ(q[i + 2]["text"], "Which treaty ended the Thirty Years' War in 1648...?");
    EXPECT_EQ(q[i + 2]["answer"], "Peace of Westphalia");
  }
}

TEST_F(Import, MalformedSourcesNameTheLineAndLeaveTheFileAsItWas) {
  // Puts questions into the file first, so that "as it was" means more than still being empty.
  ASSERT_EQ(run({"import", "Q.QDB", sample("opentdb_html.json")}).code, 0);
  const std::string before = listing();
  // Code 3 goes with a source that can't be read as its format, code 4 with one that reads well
  // but holds a question that can't be stored. The points show the difference: "many" is no number
  // and gives 3, while 999 is a number out of range and gives 4.
  struct Case {
    const char* file;
    int code;
    const char* message;
  } cases[] = {
      {"bad_unclosed.csv", 3, "bad_unclosed.csv: line 3: a quoted field is not closed"},
      {"bad_points.csv", 3, "bad_points.csv: line 3: the points \"many\""},
      {"bad_header.csv", 3, "bad_header.csv: line 1: unknown column \"anwser\""},
      {"bad_fields.csv", 3, "bad_fields.csv: line 3: 5 fields"},
      {"bad_syntax.json", 3, "bad_syntax.json: line 8: not valid JSON"},
      {"bad_base64.json", 3, "bad_base64.json: entry 2 (line 16)"},
      {"own_bad.json", 3, "own_bad.json: entry 2 (line 5)"},
      {"bad_char.csv", 4, "bad_char.csv: line 3: the question, character 11: U+2603"},
      {"bad_control.csv", 4,
       "bad_control.csv: line 3: the question, character 10: the control character 0x18"},
      {"bad_points_range.csv", 4, "bad_points_range.csv: line 3: the points 999 are outside 1 to 254"},
      {"own_blank.json", 4, "own_blank.json: entry 2 (line 5): the answer is empty"},
  };
  for (const Case& c : cases) {
    nvtest::Run r = run({"import", "Q.QDB", sample(c.file)});
    EXPECT_EQ(r.code, c.code) << c.file << r.err;
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.file;
    EXPECT_THAT(r.err, HasSubstr("nothing was imported")) << c.file;
    // Compared after each refusal and not once at the end, so a change is blamed on the source
    // that made it.
    EXPECT_EQ(listing(), before) << c.file;
  }
  // Every refused question is named, not only the first.
  EXPECT_THAT(run({"import", "Q.QDB", sample("bad_char.csv")}).err,
              HasSubstr("line 4: the question, character 4: U+2600"));
  EXPECT_THAT(
      run({"import", "Q.QDB", sample("bad_control.csv")}).err,
      HasSubstr("line 4: the answer, character 5: the control character 0x03, which cannot be stored"));
  EXPECT_THAT(run({"import", "Q.QDB", sample("bad_points_range.csv")}).err,
              HasSubstr("line 4: the points 0 are outside 1 to 254"));
  EXPECT_THAT(run({"import", "Q.QDB", sample("own_blank.json")}).err,
              HasSubstr("entry 3 (line 6): the points 300 are outside 1 to 254"));
  // Nor does a pack take them.
  nvtest::Run r = run({"pack", sample("bad_points_range.csv"), "-o", "P.QDB", "--category", "Science"});
  EXPECT_EQ(r.code, 4);
  EXPECT_THAT(r.err, HasSubstr("line 3: the points 999 are outside 1 to 254"));
  EXPECT_FALSE(nvtest::read_bytes(dir.file("P.QDB")).size());
}

TEST_F(Import, ReplaceStoresAQuestionMarkForEachCharacterAndReportsIt) {
  nvtest::Run r = run({"import", "Q.QDB", sample("bad_char.csv"), "--replace"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The warning starts with the path as it was typed, then the line, so messages from several
  // sources can be told apart.
  EXPECT_THAT(r.err, HasSubstr("warning: " + sample("bad_char.csv") +
                               ": line 3: the question, character 11: U+2603"));
  EXPECT_THAT(r.err, HasSubstr("line 4: the question, character 4: U+2600"));
  json q = questions();
  ASSERT_EQ(q.size(), 3u);
  // The snowman takes three bytes in UTF-8 but leaves one question mark: replacement goes by
  // character.
  EXPECT_EQ(q[1]["text"], "What does ? stand for?");
  EXPECT_EQ(q[2]["text"], "Is ? the sun?");

  // Without --replace: one refused question for each question, however
  // many faults it holds.
  const std::string two_faults = dir.file("two.csv");
  // The second line has a fault in the question and another in the answer, and the third has none,
  // so the closing count must be 1 and not 2.
  nvtest::write_bytes(two_faults, "question,answer\nSnow\xE2\x98\x83?,Sun\xE2\x98\x80\nFine?,Yes\n");
  nvtest::Run refused = run({"import", "Q.QDB", two_faults});
  EXPECT_EQ(refused.code, 4);
  EXPECT_THAT(refused.err,
              HasSubstr("U+2603, which has no code page 437 form (--replace stores a stand-in)"));
  EXPECT_THAT(refused.err, HasSubstr(two_faults + ": 1 question refused; nothing was imported"));
}

// A second import of the same source leaves out what is there already and
// says so; --skip-duplicates is the same, --allow-duplicates imports them
// again. The same text in another category, or with another answer, is no
// duplicate.
TEST_F(Import, QuestionsAlreadyPresentAreLeftOutUnlessAllowed) {
  const std::string first = dir.file("first.csv"), second = dir.file("second.csv");
  nvtest::write_bytes(first, "category,question,answer\n1,Red planet?,Mars\n1,Ringed planet?,Saturn\n");
  nvtest::write_bytes(second,
                      "category,question,answer\n1,Red planet?,Mars\n2,Red planet?,Mars\n1,Red planet?,mars\n"
                      "1,Ringed planet?,Saturn\n1,Largest planet?,Jupiter\n");
  ASSERT_EQ(run({"import", "Q.QDB", first}).code, 0);
  nvtest::Run again = run({"import", "Q.QDB", second});
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_THAT(again.err, HasSubstr("note: " + second + ": line 2: already present as question 1"));
  EXPECT_THAT(again.err, HasSubstr("note: " + second + ": line 5: already present as question 2"));
  EXPECT_THAT(again.err, HasSubstr(second + ": 2 questions are already present, left out "
                                            "(--allow-duplicates imports them again)"));
  EXPECT_EQ(again.err.find("line 3: already"), std::string::npos) << again.err;
  EXPECT_EQ(again.err.find("line 4: already"), std::string::npos) << again.err;
  EXPECT_THAT(again.out, HasSubstr("3 questions imported"));
  EXPECT_EQ(questions().size(), 5u);

  // By now all five rows are in the file, so nothing is left to import. That is still a success
  // with code 0, and a script may run the same import again.
  nvtest::Run skipped = run({"import", "Q.QDB", second, "--skip-duplicates"});
  ASSERT_EQ(skipped.code, 0) << skipped.err;
  EXPECT_THAT(skipped.err, HasSubstr(": 5 questions are already present, left out"));
  EXPECT_THAT(skipped.out, HasSubstr("no questions to import"));
  EXPECT_EQ(questions().size(), 5u);

  // All five are taken a second time, 5 + 5 = 10, and the note changes its wording to say so.
  nvtest::Run allowed = run({"import", "Q.QDB", second, "--allow-duplicates"});
  ASSERT_EQ(allowed.code, 0) << allowed.err;
  EXPECT_THAT(allowed.err, HasSubstr(": 5 questions are already present, imported again"));
  EXPECT_EQ(questions().size(), 10u);
  // The two options contradict each other, so the command line is refused with code 2 and the
  // count below stays at 10.
  EXPECT_EQ(run({"import", "Q.QDB", second, "--allow-duplicates", "--skip-duplicates"}).code, 2);

  // A source refused by a fault after its duplicates names only the fault.
  nvtest::write_bytes(second,
                      "category,question,answer\n1,Red planet?,Mars\n1,New planet?,Vulcan\n1,,Empty\n");
  nvtest::Run refused = run({"import", "Q.QDB", second});
  EXPECT_EQ(refused.code, 4);
  EXPECT_THAT(refused.err, HasSubstr("line 4: the question is empty"));
  EXPECT_EQ(refused.err.find("already present"), std::string::npos) << refused.err;
  EXPECT_EQ(questions().size(), 10u);
}

TEST_F(Import, LongTextsAreCutWithTheirLineOrRefusedWhenStrict) {
  const std::string before = listing();
  // The strict run comes first, while the file is still empty, so the listing can show that it
  // stored nothing; the run without --strict then takes the same source.
  nvtest::Run strict = run({"import", "Q.QDB", sample("long.csv"), "--strict"});
  EXPECT_EQ(strict.code, 4);
  EXPECT_THAT(strict.err, HasSubstr("line 2: the question is 437 characters long, more than its 399"));
  EXPECT_THAT(strict.err, HasSubstr("line 3: the answer is 90 characters long, more than its 79"));
  EXPECT_EQ(listing(), before);

  nvtest::Run cut = run({"import", "Q.QDB", sample("long.csv")});
  ASSERT_EQ(cut.code, 0) << cut.err;
  EXPECT_THAT(cut.err,
              HasSubstr("line 2: the question is 437 characters long, more than its 399; cut to 399"));
  EXPECT_THAT(cut.err, HasSubstr("line 3: the answer is 90 characters long, more than its 79; cut to 79"));
  json q = questions();
  ASSERT_EQ(q.size(), 2u);
  // size() counts bytes of UTF-8. It equals the 399 stored characters here because the text is
  // plain ASCII; an accented letter would count twice.
  EXPECT_EQ(q[0]["text"].get<std::string>().size(), 399u);
  EXPECT_EQ(q[1]["answer"], std::string(79, 'A'));
}

TEST_F(Import, OwnJsonRoundTripsExactlyWithNumbersFlagsAndHeader) {
  ASSERT_EQ(run({"import", "Q.QDB", sample("quiz.csv")}).code, 0);
  // Categories, points and the edited flag as a file that was worked on has them.
  json doc = json::parse(listing());
  for (size_t i = 0; i < doc["questions"].size(); ++i) {
    // Categories run 0, 1, 2, 0, 1, 2 and so on, and the edited flag alternates, so neighbouring
    // questions differ in both.
    doc["questions"][i]["catno"] = static_cast<int>(i % 3);
    doc["questions"][i]["edited"] = static_cast<int>(i % 2);
    doc["questions"][i]["points"] = 254 - static_cast<int>(i) * 31;  // 254 down to 6
  }
  // The tool's own JSON is taken as it stands and not trimmed, unlike a CSV field; otherwise a
  // file could not be rebuilt from its export.
  doc["questions"][3]["text"] = "  Blanks at both ends are kept  ";
  nvtest::write_bytes(dir.file("worked.json"), doc.dump(2));
  // The title has to be the same in each file, because the listings compared below include the
  // header.
  ASSERT_EQ(run({"create", "A.QDB", "--title", "Quiz"}).code, 0);
  ASSERT_EQ(run({"import", "A.QDB", "worked.json"}).code, 0);
  nvtest::Run exported = run({"export", "A.QDB", "--format", "json"});
  ASSERT_EQ(exported.code, 0) << exported.err;
  // The export has to match the listing character by character, not just hold the same values.
  EXPECT_EQ(exported.out, listing("A.QDB"));

  // The export read back into a fresh file gives the same file.
  ASSERT_EQ(run({"export", "A.QDB", "--format", "json", "-o", "a.json"}).code, 0);
  ASSERT_EQ(run({"create", "B.QDB", "--title", "Quiz"}).code, 0);
  ASSERT_EQ(run({"import", "B.QDB", "a.json"}).code, 0);
  EXPECT_EQ(listing("B.QDB"), exported.out);
  json q = questions("B.QDB");
  EXPECT_EQ(q[4]["catno"], 1);
  // Index 4 has category 4 % 3 = 1 and follows index 1 in it, so it is the second question there.
  // The worked file kept its old catqnum values, so the number is counted anew on import.
  EXPECT_EQ(q[4]["catqnum"], 2);
  EXPECT_EQ(q[5]["edited"], 1);
  EXPECT_EQ(q[0]["points"], 254);
  // 254 - 8 * 31 = 6, the last question's points.
  EXPECT_EQ(q[8]["points"], 6);
  EXPECT_EQ(q[3]["text"], "  Blanks at both ends are kept  ");
}

TEST_F(Import, CsvExportReadsBackAsTheSameQuestions) {
  ASSERT_EQ(run({"import", "Q.QDB", sample("quiz.csv"), "--category-number", "2"}).code, 0);
  ASSERT_EQ(run({"export", "Q.QDB", "--format", "csv", "-o", "out.csv"}).code, 0);
  const std::string csv = nvtest::read_bytes(dir.file("out.csv"));
  // A plain file keeps no category names, so the category column carries the number as well, and
  // rows end in CR LF.
  EXPECT_THAT(csv, ::testing::StartsWith("category,catno,question,answer,points\r\n"
                                         "2,2,What is the chemical symbol for gold?,Au,1\r\n"));
  ASSERT_EQ(run({"create", "C.QDB", "--title", "Quiz"}).code, 0);
  nvtest::Run r = run({"import", "C.QDB", "out.csv"});
  ASSERT_EQ(r.code, 0) << r.err;
  // An import of named categories writes a note to the error output. Silence here shows that the
  // export's numbers are taken for numbers.
  EXPECT_EQ(r.err, "");  // numbers in the category column are kept, no note
  EXPECT_EQ(questions("C.QDB"), questions());

  // Never over the question file itself.
  const std::string before = listing();
  // The path is spelled another way on purpose: comparing the two names as text would miss that
  // they are one file, and the export would overwrite its own source.
  nvtest::Run r2 = run({"export", "Q.QDB", "--format", "csv", "-o", "./Q.QDB"});
  EXPECT_EQ(r2.code, 2);
  EXPECT_THAT(r2.err, HasSubstr("is the question file itself"));
  EXPECT_EQ(listing(), before);
}

TEST_F(Import, PackFromCsvCarriesItsHeaderAndEveryQuestion) {
  nvtest::Run r =
      run({"pack", sample("quiz.csv"), "-o", "MIXED.QDB", "--title", "Pub quiz \xE2\x80\x93 round one",
           "--category", "Mixed Bag", "--summary", "Nine questions", "--details", "From a CSV"});
  ASSERT_EQ(r.code, 0) << r.err;
  r = run({"header", "MIXED.QDB"});
  EXPECT_EQ(r.out,
            "title: Pub quiz - round one\ncategory: Mixed Bag\nsummary: Nine questions\n"
            "details: From a CSV\nextra1: \nextra2: \nquestions: 9\n");
  json q = questions("MIXED.QDB");
  ASSERT_EQ(q.size(), 9u);
  EXPECT_EQ(q[3]["answer"], "Julius Caesar");

  // The pack's own JSON builds the same pack again, header and all.
  ASSERT_EQ(run({"export", "MIXED.QDB", "--format", "json", "-o", "mixed.json"}).code, 0);
  // Neither title nor category is given: both have to come from the header in the JSON, or the two
  // listings would differ.
  ASSERT_EQ(run({"pack", "mixed.json", "-o", "COPY.QDB"}).code, 0);
  EXPECT_EQ(listing("COPY.QDB"), listing("MIXED.QDB"));

  // Never over an existing file; a source of several categories needs --category.
  r = run({"pack", sample("quiz.csv"), "-o", "MIXED.QDB", "--category", "X"});
  EXPECT_EQ(r.code, 3);
  EXPECT_THAT(r.err, HasSubstr("exists"));
  r = run({"pack", sample("quiz.csv"), "-o", "NEW.QDB"});
  EXPECT_EQ(r.code, 2);
  EXPECT_THAT(r.err, HasSubstr("line 4: category \"History\" where the questions before are \"Science\""));
  EXPECT_FALSE(nvtest::read_bytes(dir.file("NEW.QDB")).size());

  // One category in the source is the pack's category.
  r = run({"pack", sample("bad_char.csv"), "-o", "WEATHER.QDB", "--replace", "--title", "Weather"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_THAT(run({"header", "WEATHER.QDB"}).out, HasSubstr("category: Weather\n"));

  // Header fields longer than their slot are cut with a warning, or refused when strict.
  const std::string title(70, 'T');
  // The strict run has to come first. It leaves no LONG.QDB behind, so the next run can use the
  // name; the other way round it would fail because the file exists.
  r = run({"pack", sample("bad_char.csv"), "-o", "LONG.QDB", "--replace", "--title", title, "--strict"});
  EXPECT_EQ(r.code, 4);
  EXPECT_THAT(r.err, HasSubstr("--title: the title is 70 characters long, more than its 59"));
  EXPECT_FALSE(nvtest::read_bytes(dir.file("LONG.QDB")).size());
  r = run({"pack", sample("bad_char.csv"), "-o", "LONG.QDB", "--replace", "--title", title});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("--title: the title is 70 characters long, more than its 59; cut to 59"));
  EXPECT_THAT(run({"header", "LONG.QDB"}).out, HasSubstr("title: " + std::string(59, 'T') + "\n"));
  // A long category loses whole words, as in the questions (strict refuses it).
  r = run({"pack", sample("bad_char.csv"), "-o", "GAMES.QDB", "--replace", "--category",
           "Entertainment: Video Games"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The category keeps whole words and so ends at 20 characters, below its limit of 23, while the
  // title above is cut at exactly 59.
  EXPECT_THAT(
      r.err,
      HasSubstr("--category: the category \"Entertainment: Video Games\" is longer than 23 characters; "
                "shortened to \"Entertainment: Video\""));
  EXPECT_THAT(run({"header", "GAMES.QDB"}).out, HasSubstr("category: Entertainment: Video\n"));
  // Needs a new name, since GAMES.QDB exists by now and would be refused for that with code 3
  // instead of 4.
  r = run({"pack", sample("bad_char.csv"), "-o", "GAMES2.QDB", "--replace", "--strict", "--category",
           "Entertainment: Video Games"});
  EXPECT_EQ(r.code, 4);
  EXPECT_THAT(r.err, HasSubstr("--category: the category is 26 characters long, more than its 23"));

  // A name the picker could not open is warned about.
  r = run({"pack", sample("bad_char.csv"), "-o", "WEATHER_QUESTIONS.QDB", "--replace"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_THAT(r.err, HasSubstr("WEATHER_QUESTIONS.QDB: the import picker keeps 15 characters"));

  // A refused source leaves no pack behind.
  r = run({"pack", sample("bad_char.csv"), "-o", "BAD.QDB", "--title", "Weather"});
  EXPECT_EQ(r.code, 4);
  EXPECT_FALSE(nvtest::read_bytes(dir.file("BAD.QDB")).size());
}

// A large source read one question at a time is still checked whole
// before anything is written: a fault after many good rows leaves the file
// byte for byte as it was, for every verb that writes.
TEST_F(Import, ASourceThatGoesBadAfterManyGoodRowsLeavesTheFileByteForByte) {
  ASSERT_EQ(run({"import", "Q.QDB", sample("quiz.csv")}).code, 0);
  const std::string before = nvtest::read_bytes(dir.file("Q.QDB"));
  std::string good = "category,question,answer,points\n";
  for (int i = 1; i <= 5000; ++i)
    good += "Big,Good question " + std::to_string(i) + "?,Answer " + std::to_string(i) + ",3\n";
  struct Case {
    const char* tail;
    int code;
    const char* message;
  } cases[] = {
      {"Big,Bad points?,Answer,lots\n", 3, "line 5002: the points \"lots\" are not a whole number"},
      {"Big,Too many points?,Answer,999\n", 4, "line 5002: the points 999 are outside 1 to 254"},
      {"Big,\"Never closed?,Answer,1\n", 3, "line 5002: a quoted field is not closed"},
  };
  for (const Case& c : cases) {
    nvtest::write_bytes(dir.file("big.csv"), good + c.tail + "Big,Last question?,Answer,1\n");
    // One run for each way of writing: into a file that exists, into a new pack, and with
    // import-main into the directory given by --dir.
    for (std::vector<std::string> args :
         {std::vector<std::string>{"import", "Q.QDB", "big.csv"},
          std::vector<std::string>{"pack", "big.csv", "-o", "BIG.QDB", "--category", "X"},
          std::vector<std::string>{"--dir", dir.path(), "import-main", "big.csv"}}) {
      nvtest::Run r = run(args);
      EXPECT_EQ(r.code, c.code) << args[0] << r.err;
      EXPECT_THAT(r.err, HasSubstr(c.message)) << args[0];
      // Compares the bytes and not a listing, so that a change the listing would not print is
      // noticed too.
      EXPECT_EQ(nvtest::read_bytes(dir.file("Q.QDB")), before) << args[0];
    }
    // A refused run may not leave a new file either, not even an empty one, which is why existence
    // is tested and not content.
    EXPECT_FALSE(std::filesystem::exists(dir.file("BIG.QDB")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("NV_TRQDB.DAT")));
  }
  // The same source without its fault goes in whole.
  nvtest::write_bytes(dir.file("big.csv"), good);
  // The nine questions of quiz.csv are there already, so 5000 more take the numbers 10 to 5009.
  // This also proves that the good rows were not the cause of the refusals above.
  nvtest::Run r = run({"import", "Q.QDB", "big.csv"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, "5000 questions imported into Q.QDB (numbers 10 to 5009)\n");
  EXPECT_EQ(run({"check", "Q.QDB"}).code, 0);
}

}  // namespace
