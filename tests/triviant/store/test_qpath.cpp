// Where the delayed open looks for the question database: question_path
// over option 6 as read, on a host directory of its own.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/harness/cat_host.h"
#include "triviant/store/nv_qpath.h"

namespace {

struct Case {
  const char* directory;  // option 6 as the module holds it
  NV_QPathFrom from;
  const char* path;
  const char* import_dir;  // "(kept)": left as it was
};

TEST(QuestionPath, FollowsOptionSixAsTheDelayedOpenDoes) {
  CatHost host;
  host.make_dir("TRIVIA");
  host.write_file("FILE.TXT", "not a directory");
  const Case cases[] = {
      {"", NV_QPathFrom::kHostDirectory, "NV_TRQDB.DAT", ""},
      {"TRIVIA", NV_QPathFrom::kDirectory, "TRIVIA\\NV_TRQDB.DAT", "TRIVIA\\"},
      {"TRIVIA\\", NV_QPathFrom::kDirectory, "TRIVIA\\NV_TRQDB.DAT", "TRIVIA\\"},
      // The search finds files too: the database's path then leads nowhere.
      {"FILE.TXT", NV_QPathFrom::kDirectory, "FILE.TXT\\NV_TRQDB.DAT", "FILE.TXT\\"},
      // Missing: the bare directory, which no search finds as the database.
      {"MISSING\\", NV_QPathFrom::kNoDirectory, "MISSING", "(kept)"},
      {"\\", NV_QPathFrom::kNoDirectory, "", "(kept)"},
  };
  for (const Case& c : cases) {
    char path[kQuestionPathSize];
    char import_dir[kQuestionPathSize] = "OLD\\";
    EXPECT_EQ(question_path(c.directory, path, import_dir), c.from) << c.directory;
    EXPECT_STREQ(path, c.path) << c.directory;
    EXPECT_STREQ(import_dir, std::strcmp(c.import_dir, "(kept)") == 0 ? "OLD\\" : c.import_dir)
        << c.directory;
  }
}

// A directory whose database path would not fit is cut to the room the
// module has, never written past it.
TEST(QuestionPath, CutsAPathLongerThanItsRoom) {
  CatHost host;
  const std::string dir(250, 'D');
  host.make_dir(dir);
  char path[kQuestionPathSize];
  char import_dir[kQuestionPathSize];
  ASSERT_EQ(question_path(dir.c_str(), path, import_dir), NV_QPathFrom::kDirectory);
  EXPECT_EQ(std::strlen(path), kQuestionPathSize - 1);
  EXPECT_EQ(std::string(path).substr(0, 251), dir + "\\");
}

}  // namespace
