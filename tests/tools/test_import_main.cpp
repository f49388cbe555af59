// nvqdb --dir DIR import-main: questions into a host directory's database
// under their categories, as the built binary does it.
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runtime/dirlock.h"
#include "tests/tools/test_import_util.h"

using nlohmann::json;
using nvtest::Category;
using nvtest::nvqdb;
using nvtest::sample;
using ::testing::HasSubstr;

namespace {

// Imports into a host directory, where questions go to the database NV_TRQDB.DAT and their
// category names to the list NV_TRCAT.DB. The tests read the two files back separately, since an
// import must keep them in step: either both take the new source or neither changes. Later tests
// add the message file NV_TRVNT.MCV, whose option 6 moves the database to another directory while
// the category list stays behind.
class ImportMain : public ::testing::Test {
 protected:
  nvtest::Run import(std::vector<std::string> args) {
    // The global option and the command go in front, so import({"more.csv", "--general"}) runs
    // --dir DIR import-main more.csv --general.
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
    // A blank inside a stored name is the byte 0xFF, so "POP MUSIC" has to be converted before it
    // is compared with the list.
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
  // GENERAL from the default list plus the six categories of the sample.
  ASSERT_EQ(cats.size(), 7u);
  EXPECT_EQ(cats[0].name, "GENERAL");
  EXPECT_EQ(cats[0].ingen, 1);
  const char* names[] = {"SCIENCE", "HISTORY", "GEOGRAPHY", "MUSIC", "FOOD", "LANGUAGE"};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(cats[i + 1].name, names[i]);
    // A category's number is its position in the list, which is what the catno of each question
    // below refers to.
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
  // The message gives the name as the source spells it, less its trailing blanks; the list stores
  // it in upper case.
  EXPECT_THAT(r.out, HasSubstr("new categories: Pop Music"));
  cats = categories();
  ASSERT_EQ(cats.size(), 8u);
  // New names are added at the end. Existing categories must keep their positions, because stored
  // questions refer to them by number.
  EXPECT_EQ(cats[6].name, "LANGUAGE");
  EXPECT_EQ(cats[7].name, stored("POP MUSIC"));
  EXPECT_EQ(cats[7].catno, 7);
  // Set by --general; the categories made without the option above have 0.
  EXPECT_EQ(cats[7].ingen, 1);
  q = questions();
  ASSERT_EQ(q.size(), 13u);
  EXPECT_EQ(q[12]["catno"], 7);  // a no-break space is the stored blank
  EXPECT_EQ(q[12]["catqnum"], 2);
  EXPECT_EQ(q[9]["catno"], 1);
  // The first source put two questions in Science, so this one is the third, found through
  // "science" in lower case.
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
  // The test holds the lock in its own process, as a running host would, while the binary tries to
  // import from another.
  const int lock = nvrt::lock_host_dir(dir.path(), &why);
  ASSERT_GE(lock, 0) << why;
  nvtest::Run r = import({sample("quiz.csv")});
  // Released before the checks, so the lock is not held while the later commands run.
  nvrt::unlock_host_dir(lock);
  EXPECT_EQ(r.code, 3);
  EXPECT_THAT(r.err, HasSubstr("is in use"));
  EXPECT_THAT(r.err, HasSubstr("stop the host first"));
  // The sample would bring new categories, so unchanged bytes show that the refusal came before
  // the list was touched.
  EXPECT_EQ(nvtest::read_bytes(dir.file("NV_TRCAT.DB")), cats);
  EXPECT_EQ(questions(), before);
  // Free again once the host is gone.
  EXPECT_EQ(import({sample("quiz.csv")}).code, 0);
}

TEST_F(ImportMain, RefusedSourceLeavesDatabaseAndCategoriesAsTheyWere) {
  nvtest::Run r = import({sample("bad_char.csv")});
  EXPECT_EQ(r.code, 4);
  EXPECT_THAT(r.err, HasSubstr("line 3"));
  // In a fresh directory a refused source must not even leave the default category list behind.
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
  // 249 new names and GENERAL fill the 250 places exactly.
  for (int i = 1; i <= 249; ++i)
    csv += "Cat " + std::to_string(i) + ",Question " + std::to_string(i) + "?,A\n";
  write("full.csv", csv);
  ASSERT_EQ(import({"full.csv"}).code, 0);
  ASSERT_EQ(categories().size(), 250u);
  const std::string cats = nvtest::read_bytes(dir.file("NV_TRCAT.DB"));
  const json before = questions();

  // The first row would fit, since Cat 7 is known. The second needs a 251st place, and both must
  // be refused together.
  write("one_more.csv", "category,question,answer\nCat 7,Known?,Yes\nCat 250,One too many?,Yes\n");
  nvtest::Run r = import({"one_more.csv"});
  EXPECT_EQ(r.code, 5);
  EXPECT_THAT(r.err,
              HasSubstr("line 3: category \"Cat 250\" does not fit: the category list holds at most 250"));
  EXPECT_EQ(nvtest::read_bytes(dir.file("NV_TRCAT.DB")), cats);
  EXPECT_EQ(questions(), before);
}

// Option 6 of the host directory's message file names the question
// directory; the questions go to the database there, which the module opens,
// and the category list stays in the host directory.
TEST(ImportMainOption6, QuestionsGoToTheDatabaseThatTheModuleOpens) {
  const struct Case {
    std::string option;    // option 6 as the file holds it; "@" stands for the host directory
    const char* make;      // the directory as it stands on disk, or null
    const char* database;  // where the questions must land
    bool exists;           // the database is there before, under this name
  } cases[] = {
      {"", nullptr, "NV_TRQDB.DAT", false},
      {"quiz\\  \t", "Quiz", "Quiz/NV_TRQDB.DAT", false},  // white space and one backslash dropped
      {"@/sub/Trivia", "sub/trivia", "sub/trivia/NV_TRQDB.DAT", false},  // upper-cased, found in any case
      {"d:\\trivia", "drive_d/Trivia", "drive_d/Trivia/NV_TRQDB.DAT", false},
      {"QUIZ", "quiz", "quiz/nv_trqdb.dat", true},  // an existing database in any case is the one
  };
  for (const Case& c : cases) {
    nvtest::TempDir dir;
    std::string option = c.option;
    // The temporary path is known only at run time, so the marker is replaced here.
    if (option[0] == '@') option.replace(0, 1, dir.path());
    nvtest::write_bytes(dir.file("NV_TRVNT.MCV"), "option 4 yesno = no\noption 6 text = " + option + "\n");
    if (c.make) std::filesystem::create_directories(dir.file(c.make));
    if (c.exists) {
      ASSERT_EQ(nvqdb(dir, {"create", c.database}).code, 0);
    }
    // --drive is passed in each case but matters only to the one that names drive D. Its root is
    // given relative to the directory the binary runs in.
    nvtest::Run r =
        nvqdb(dir, {"--dir", dir.path(), "--drive", "D=drive_d", "import-main", sample("quiz.csv")});
    ASSERT_EQ(r.code, 0) << c.option << r.err;
    // The path is expected as it is spelled on disk, such as Quiz, even where the option has the
    // name in another case.
    EXPECT_EQ(r.out, "9 questions imported into " + dir.file(c.database) +
                         "; new categories: Science, History, Geography, Music, Food, Language\n");
    r = nvqdb(dir, {"list", c.database, "--json"});
    ASSERT_EQ(r.code, 0) << c.option << r.err;
    EXPECT_EQ(json::parse(r.out)["questions"].size(), 9u) << c.option;
    // Where the database belongs in the host directory itself, the check for a stray one does not
    // apply.
    if (std::string(c.database) != "NV_TRQDB.DAT") {
      EXPECT_FALSE(std::filesystem::exists(dir.file("NV_TRQDB.DAT"))) << c.option;
    }
    EXPECT_EQ(nvtest::categories(dir.file("NV_TRCAT.DB")).size(), 7u) << c.option;
    if (c.make) {
      EXPECT_FALSE(std::filesystem::exists(dir.file(c.make) + "/NV_TRCAT.DB")) << c.option;
    }
  }
}

TEST_F(ImportMain, AQuestionDirectoryThatTheModuleCannotFindIsRefused) {
  std::filesystem::create_directories(dir.file("Quiz"));
  const std::string x(123, 'X'), y(123, 'Y');
  // The long path really exists, so its case is refused for length and not as missing. Two names
  // of 123 with a separator make 247 characters; a separator and NV_TRQDB.DAT bring that to 260,
  // one over the 259 in the message.
  std::filesystem::create_directories(dir.file(x + "/" + y));
  // The cases cover a missing directory, a drive without a root, a file in place of a directory, a
  // trailing forward slash, a path too long, and a message file that does not parse. A trailing
  // slash is refused although one trailing backslash is dropped.
  const struct Case {
    std::string file;  // NV_TRVNT.MCV
    std::string message;
  } cases[] = {
      {"option 6 text = nowhere\n", "option 6 of NV_TRVNT.MCV names the question directory \"NOWHERE\" (" +
                                        dir.file("NOWHERE") + "), which does not exist"},
      {"option 6 text = d:\\trivia\n",
       "whose drive D: has no root here; give --drive D=ROOT as nvhost has it"},
      {"option 6 text = NV_TRVNT.MCV\n", "which is not a directory"},
      {"option 6 text = " + dir.file("Quiz/") + "\n", "which the module does not find as written"},
      {"option 6 text = " + x + "\\" + y + "\n", "which is too long: the module holds 259 characters"},
      {"message 10 {\nnever closed\n", "NV_TRVNT.MCV cannot be read"},
  };
  for (const Case& c : cases) {
    // Each case overwrites the message file of the one before, in the same directory. The checks
    // below therefore also confirm that the next case starts without a database or category list.
    write("NV_TRVNT.MCV", c.file);
    nvtest::Run r = import({sample("quiz.csv")});
    EXPECT_EQ(r.code, 3) << c.file;
    EXPECT_THAT(r.err, HasSubstr(c.message)) << c.file;
    EXPECT_THAT(r.err, HasSubstr("nothing was imported")) << c.file;
    EXPECT_FALSE(std::filesystem::exists(dir.file("NV_TRQDB.DAT"))) << c.file;
    EXPECT_FALSE(std::filesystem::exists(dir.file("NV_TRCAT.DB"))) << c.file;
    // Quiz exists and is named by one of the cases, so it is checked for a database written there
    // in spite of the refusal.
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("Quiz"))) << c.file;
  }
  // Relies on the last case's file still being in place: the message that is never closed is
  // reported with its line.
  EXPECT_THAT(import({sample("quiz.csv")}).err, HasSubstr("NV_TRVNT.MCV line 1: message 10"));
  write("NV_TRVNT.MCV", "option 6 text = quiz\n");
  // Option 6 is good now, so exit code 2 comes from --drive D having no root after it.
  EXPECT_EQ(nvqdb(dir, {"--dir", dir.path(), "--drive", "D", "import-main", sample("quiz.csv")}).code, 2);

  // Once option 6 names a directory that exists, the questions go there.
  write("one.csv", "category,question,answer\nScience,Pi?,3.14\n");
  nvtest::Run r = import({"one.csv"});
  ASSERT_EQ(r.code, 0) << r.err;
  // "quiz" in the option finds Quiz on disk, and the output gives the name as it is there. Science
  // is new because the refused imports added nothing.
  EXPECT_EQ(r.out,
            "1 question imported into " + dir.file("Quiz/NV_TRQDB.DAT") + "; new categories: Science\n");
}

// Running the same import twice leaves the second one's questions out and
// says how many; --allow-duplicates takes them all again.
TEST_F(ImportMain, ASecondImportOfTheSameSourceAddsNothingUnlessAllowed) {
  ASSERT_EQ(import({sample("quiz.csv")}).code, 0);
  nvtest::Run again = import({sample("quiz.csv")});
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_THAT(again.err, HasSubstr("9 questions are already present, left out"));
  EXPECT_EQ(questions().size(), 9u);
  nvtest::Run allowed = import({sample("quiz.csv"), "--allow-duplicates"});
  ASSERT_EQ(allowed.code, 0) << allowed.err;
  EXPECT_EQ(questions().size(), 18u);
}

// What export writes, in either format, files the questions of another
// host under the same category names (not under their numbers, which mean
// other categories there), with import-main.
TEST_F(ImportMain, AnExportCarriesTheCategoryNamesToAnotherHost) {
  ASSERT_EQ(import({sample("quiz.csv"), "--general"}).code, 0);
  for (const char* format : {"csv", "json"}) {
    SCOPED_TRACE(format);
    const std::string out = dir.file(std::string("out.") + format);
    nvtest::Run exported = nvqdb(dir, {"export", "NV_TRQDB.DAT", "--format", format, "-o", out});
    ASSERT_EQ(exported.code, 0) << exported.err;
    nvtest::TempDir other;
    // The other host knows LANGUAGE already, under number 1.
    nvtest::write_bytes(other.file("first.csv"), "category,question,answer\nLanguage,Hola?,Hello\n");
    ASSERT_EQ(nvqdb(other, {"--dir", other.path(), "import-main", "first.csv"}).code, 0);
    nvtest::Run r = nvqdb(other, {"--dir", other.path(), "import-main", out});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<Category> cats = nvtest::categories(other.file("NV_TRCAT.DB"));
    std::vector<std::string> names;
    for (const Category& c : cats) names.push_back(c.name);
    EXPECT_THAT(names, ::testing::ElementsAre("GENERAL", "LANGUAGE", "SCIENCE", "HISTORY", "GEOGRAPHY",
                                              "MUSIC", "FOOD"));
    nvtest::Run listed = nvqdb(other, {"list", "NV_TRQDB.DAT", "--json"});
    json q = json::parse(listed.out)["questions"];
    ASSERT_EQ(q.size(), 10u);
    EXPECT_EQ(q[1]["answer"], "Au");
    EXPECT_EQ(q[1]["catno"], 2);  // SCIENCE there
    EXPECT_EQ(q[9]["answer"], "Coffee");
    EXPECT_EQ(q[9]["catno"], 1);  // LANGUAGE, as the other host numbers it
  }
}

// The categories of a host directory and of a question data file: number,
// GENERAL flag and count; a pack's questions all carry its category.
TEST_F(ImportMain, CategoriesListsNumbersTheGeneralFlagAndCounts) {
  ASSERT_EQ(import({sample("quiz.csv")}).code, 0);
  write("more.csv", "category,question,answer\nNew one,What is new?,This\n");
  ASSERT_EQ(import({"more.csv", "--general"}).code, 0);
  const std::string table =
      "catno  GENERAL  questions  category\n"
      "    0  yes              0  GENERAL\n"
      "    1  no               2  SCIENCE\n"
      "    2  no               2  HISTORY\n"
      "    3  no               2  GEOGRAPHY\n"
      "    4  no               1  MUSIC\n"
      "    5  no               1  FOOD\n"
      "    6  no               1  LANGUAGE\n"
      "    7  yes              1  NEW ONE\n"
      "8 categories, 10 questions\n";
  nvtest::Run of_dir = nvqdb(dir, {"categories", dir.path()});
  ASSERT_EQ(of_dir.code, 0) << of_dir.err;
  EXPECT_EQ(of_dir.out, table);
  nvtest::Run of_file = nvqdb(dir, {"categories", "NV_TRQDB.DAT"});
  ASSERT_EQ(of_file.code, 0) << of_file.err;
  EXPECT_EQ(of_file.out, table);

  ASSERT_EQ(nvqdb(dir, {"pack", "more.csv", "-o", "NEW.QDB", "--category", "Novelties"}).code, 0)
      << "the pack";
  nvtest::Run of_pack = nvqdb(dir, {"categories", "NEW.QDB"});
  ASSERT_EQ(of_pack.code, 0) << of_pack.err;
  EXPECT_EQ(of_pack.out,
            "catno  GENERAL  questions  category\n"
            "    0  -                1  Novelties\n"
            "1 category, 1 question\n");
}

}  // namespace
