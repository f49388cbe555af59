// The classic quiz game's files as a source: patterns expanded into the
// answer's forms, the index and its subjects, continuation lines, faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "formats/quiz_source.h"
#include "tests/tools/test_import_util.h"

namespace {

using nvqdb::expand_quiz_pattern;

std::vector<std::string> forms(const std::string& pattern, size_t max = 64, size_t* more = nullptr) {
  std::vector<std::string> out;
  size_t extra = 0;
  std::string error;
  EXPECT_TRUE(expand_quiz_pattern(pattern, max, &out, &extra, &error)) << pattern << ": " << error;
  if (more != nullptr) *more = extra;
  return out;
}

using V = std::vector<std::string>;

TEST(QuizFormat, PatternsExpandIntoTheirForms) {
  EXPECT_EQ(forms("{The }Baltic{ Sea}"), (V{"The Baltic Sea", "The Baltic", "Baltic Sea", "Baltic"}));
  EXPECT_EQ(forms("[Upper|Lower] Volta"), (V{"Upper Volta", "Lower Volta"}));
  EXPECT_EQ(forms("Henry VIII|Henry [the Eighth|8]"), (V{"Henry VIII", "Henry the Eighth", "Henry 8"}));
  EXPECT_EQ(forms("{deep{est}} point"), (V{"deepest point", "deep point", "point"}));
  EXPECT_EQ(forms("AC\\|DC|Nine Days\\: Queen"), (V{"AC|DC", "Nine Days: Queen"}));
  size_t more = 0;
  EXPECT_EQ(forms("[a|b][c|d][e|f]", 4, &more).size(), 4u);
  EXPECT_EQ(more, 4u);
  for (const char* bad : {"{The Baltic", "Baltic}", "[a|b", "a]"}) {
    std::vector<std::string> out;
    std::string error;
    size_t extra = 0;
    EXPECT_FALSE(expand_quiz_pattern(bad, 64, &out, &extra, &error)) << bad;
    EXPECT_FALSE(error.empty()) << bad;
  }
}

TEST(QuizFormat, TheAnswerFieldKeepsTheFullReadingFirstThenTheShortest) {
  std::vector<std::string> cut;
  EXPECT_EQ(nvqdb::quiz_answer_field({"The Baltic Sea", "The Baltic", "Baltic Sea", "Baltic", "baltic-sea"},
                                     79, &cut),
            "The Baltic Sea|Baltic|The Baltic|Baltic Sea");
  EXPECT_TRUE(cut.empty());
  EXPECT_EQ(nvqdb::quiz_answer_field({"Elizabeth I", "Good Queen Bess", "Gloriana", "Queen Bess"}, 30, &cut),
            "Elizabeth I|Gloriana");
  EXPECT_EQ(cut, (V{"Queen Bess", "Good Queen Bess"}));
}

// nvqdb import --format quiz on the fixture's index and its two subjects.
TEST(QuizFormat, AnImportPicksTheSubjectAndItsCategories) {
  nvtest::TempDir dir;
  ASSERT_EQ(nvtest::nvqdb(dir, {"create", "Q.QDB", "--title", "Quiz"}).code, 0);
  const std::string index = nvtest::sample("quiz/index");
  nvtest::Run seas = nvtest::nvqdb(dir, {"import", "Q.QDB", index, "--format", "quiz", "--answers",
                                         "deepest point", "--category-number", "1"});
  ASSERT_EQ(seas.code, 0) << seas.err;
  nvtest::Run kings =
      nvtest::nvqdb(dir, {"import", "Q.QDB", index, "--format", "quiz", "--subject", "kings", "--ask",
                          "successor", "--answers", "monarch", "--category-number", "1"});
  ASSERT_EQ(kings.code, 0) << kings.err;
  EXPECT_NE(kings.err.find("kings line 2: the answer keeps 6 forms within 79 characters; left out: \"The "
                           "Virgin Queen\", \"Elizabeth the First\""),
            std::string::npos)
      << kings.err;
  nvtest::Run list = nvtest::nvqdb(dir, {"list", "Q.QDB"});
  const std::string& l = list.out;
  // The entry without a deepest point is left out; the continued line is one entry.
  EXPECT_EQ(l.find("Coral Sea"), std::string::npos) << l;
  EXPECT_NE(l.find("\tSouth Sandwich Trench\tWhat is the deepest point of The Weddell Sea?"),
            std::string::npos)
      << l;
  EXPECT_NE(l.find("\tCayman Trough|Bartlett Deep\t"), std::string::npos) << l;
  EXPECT_NE(l.find("\tWilliam I|William 1|William the Bastard|William the Conqueror\tWhat is the sovereign "
                   "of William II?"),
            std::string::npos)
      << l;
  EXPECT_NE(l.find("\tHenry VIII|Henry 8|Henry the Eighth\tWhat is the sovereign of Edward VI?"),
            std::string::npos)
      << l;
}

TEST(QuizFormat, FaultsAreNamedAndNothingIsImported) {
  nvtest::TempDir dir;
  ASSERT_EQ(nvtest::nvqdb(dir, {"create", "Q.QDB", "--title", "Quiz"}).code, 0);
  nvtest::write_bytes(dir.path() + "/index", "bad:name:capital\nshort:name\n");
  nvtest::write_bytes(dir.path() + "/bad", "France:Paris\nSpain\nItaly:{Rome\n");
  nvtest::Run r =
      nvtest::nvqdb(dir, {"import", "Q.QDB", "index", "--format", "quiz", "--category-number", "1"});
  EXPECT_EQ(r.code, 3);  // the source could not be read
  EXPECT_NE(r.err.find("line 2: an index line names a data file and at least two categories"),
            std::string::npos)
      << r.err;
  nvtest::write_bytes(dir.path() + "/index", "bad:name:capital\n");
  r = nvtest::nvqdb(dir, {"import", "Q.QDB", "index", "--format", "quiz", "--category-number", "1"});
  EXPECT_NE(r.err.find("bad line 2: 1 field, the categories need 2"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("bad line 3: a \"{\" without its \"}\""), std::string::npos) << r.err;
  r = nvtest::nvqdb(
      dir, {"import", "Q.QDB", "index", "--format", "quiz", "--ask", "flag", "--category-number", "1"});
  EXPECT_NE(r.err.find("no subject of the index has the categories asked for (asked: \"flag\")"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(nvtest::nvqdb(dir, {"list", "Q.QDB"}).out.find("France"), std::string::npos);
}

}  // namespace
