// nvqdb --dir DIR import-main: questions into a host directory's database
// under their categories, as the built binary does it.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "server/dirlock.h"
#include "tests/tools/test_import_util.h"

using nlohmann::json;
using nvtest::Category;
using nvtest::nvqdb;
using nvtest::sample;
using ::testing::HasSubstr;

namespace {

class ImportMain : public ::testing::Test {
 protected:
  nvtest::Run import(std::vector<std::string> args) {
    args.insert(args.begin(), {"--dir", dir.path(), "import-main"});
    return nvqdb(dir, args);
  }
  std::vector<Category> categories() { return nvtest::categories(dir.file("NV_TRCAT.DB")); }
  json questions() {
    nvtest::Run r = nvqdb(dir, {"list", "NV_TRQDB.DAT", "--json"});
    EXPECT_EQ(r.code, 0) << r.err;
    return json::parse(r.out)["questions"];
  }
  // The name as the category list stores it.
  static std::string stored(std::string name) {
    for (char& c : name) c = c == ' ' ? '\xFF' : c;
    return name;
  }
  void write(const std::string& name, const std::string& text) { nvtest::write_bytes(dir.file(name), text); }

  nvtest::TempDir dir;
};

TEST_F(ImportMain, QuestionsGoUnderTheirCategoriesNewOnesOutOfTheGeneralMix) {
  // A fresh host directory: the category list starts as the module's default.
  nvtest::Run r = import({sample("quiz.csv")});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<Category> cats = categories();
  ASSERT_EQ(cats.size(), 7u);
  EXPECT_EQ(cats[0].name, "GENERAL");
  EXPECT_EQ(cats[0].ingen, 1);
  const char* names[] = {"SCIENCE", "HISTORY", "GEOGRAPHY", "MUSIC", "FOOD", "LANGUAGE"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(cats[i + 1].name, names[i]);
    EXPECT_EQ(cats[i + 1].catno, i + 1);
    EXPECT_EQ(cats[i + 1].ingen, 0);
  }
  json q = questions();
  ASSERT_EQ(q.size(), 9u);
  EXPECT_EQ(q[0]["catno"], 1);
  EXPECT_EQ(q[1]["catno"], 1);
  EXPECT_EQ(q[1]["catqnum"], 2);
  EXPECT_EQ(q[3]["catno"], 2);
  EXPECT_EQ(q[3]["text"], "Who said \"I came, I saw, I conquered\"?");

  // A second source: known names in any case, blanks kept, --general.
  write("more.csv",
        "category,question,answer\n"
        "science,What is the hardest natural mineral?,Diamond\n"
        "Pop Music  ,Which singer is known as the Queen of Pop?,Madonna\n"
        "general,What colour is the sky on a clear day?,Blue\n"
        "POP\xC2\xA0MUSIC,Who sang \xE2\x80\x9CThriller\xE2\x80\x9D?,Michael Jackson\n");
  r = import({"more.csv", "--general"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("new categories: Pop Music"));
  cats = categories();
  ASSERT_EQ(cats.size(), 8u);
  EXPECT_EQ(cats[6].name, "LANGUAGE");
  EXPECT_EQ(cats[7].name, stored("POP MUSIC"));
  EXPECT_EQ(cats[7].catno, 7);
  EXPECT_EQ(cats[7].ingen, 1);
  q = questions();
  ASSERT_EQ(q.size(), 13u);
  EXPECT_EQ(q[12]["catno"], 7);  // a no-break space is the stored blank
  EXPECT_EQ(q[12]["catqnum"], 2);
  EXPECT_EQ(q[9]["catno"], 1);
  EXPECT_EQ(q[9]["catqnum"], 3);
  EXPECT_EQ(q[10]["catno"], 7);
  EXPECT_EQ(q[11]["catno"], 0);
  EXPECT_EQ(nvqdb(dir, {"check", "NV_TRQDB.DAT"}).code, 0);
}

TEST_F(ImportMain, RefusedWhileAHostHoldsTheDirectory) {
  ASSERT_EQ(import({sample("opentdb_html.json")}).code, 0);
  const std::string cats = nvtest::read_bytes(dir.file("NV_TRCAT.DB"));
  const json before = questions();
  std::string why;
  const int lock = nvhost::lock_host_dir(dir.path(), &why);
  ASSERT_GE(lock, 0) << why;
  nvtest::Run r = import({sample("quiz.csv")});
  nvhost::unlock_host_dir(lock);
  EXPECT_EQ(r.code, 3);
  EXPECT_THAT(r.err, HasSubstr("is in use"));
  EXPECT_THAT(r.err, HasSubstr("stop the host first"));
  EXPECT_EQ(nvtest::read_bytes(dir.file("NV_TRCAT.DB")), cats);
  EXPECT_EQ(questions(), before);
  // Free again once the host is gone.
  EXPECT_EQ(import({sample("quiz.csv")}).code, 0);
}

TEST_F(ImportMain, RefusedSourceLeavesDatabaseAndCategoriesAsTheyWere) {
  nvtest::Run r = import({sample("bad_char.csv")});
  EXPECT_EQ(r.code, 4);
  EXPECT_THAT(r.err, HasSubstr("line 3"));
  EXPECT_FALSE(nvtest::read_bytes(dir.file("NV_TRQDB.DAT")).size());
  EXPECT_FALSE(nvtest::read_bytes(dir.file("NV_TRCAT.DB")).size());

  ASSERT_EQ(import({sample("opentdb_html.json")}).code, 0);
  const std::string cats = nvtest::read_bytes(dir.file("NV_TRCAT.DB"));
  const json before = questions();
  write("nocat.csv", "category,question,answer\nBrand New,Fine?,Yes\n,No category?,No\n");
  r = import({"nocat.csv"});
  EXPECT_EQ(r.code, 4);
  EXPECT_THAT(r.err, HasSubstr("nocat.csv: line 3: the category is empty"));
  EXPECT_EQ(nvtest::read_bytes(dir.file("NV_TRCAT.DB")), cats);
  EXPECT_EQ(questions(), before);
}

TEST_F(ImportMain, ACategoryListWithoutRoomRefusesTheWholeImport) {
  std::string csv = "category,question,answer\n";
  for (int i = 1; i <= 249; ++i) csv += "Cat " + std::to_string(i) + ",Question " + std::to_string(i) + "?,A\n";
  write("full.csv", csv);
  ASSERT_EQ(import({"full.csv"}).code, 0);
  ASSERT_EQ(categories().size(), 250u);
  const std::string cats = nvtest::read_bytes(dir.file("NV_TRCAT.DB"));
  const json before = questions();

  write("one_more.csv", "category,question,answer\nCat 7,Known?,Yes\nCat 250,One too many?,Yes\n");
  nvtest::Run r = import({"one_more.csv"});
  EXPECT_EQ(r.code, 5);
  EXPECT_THAT(r.err, HasSubstr("line 3: category \"Cat 250\" does not fit: the category list holds at most 250"));
  EXPECT_EQ(nvtest::read_bytes(dir.file("NV_TRCAT.DB")), cats);
  EXPECT_EQ(questions(), before);
}

}  // namespace
