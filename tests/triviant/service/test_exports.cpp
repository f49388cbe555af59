// The exported question service, called as another module calls it: from
// the client module (nv_client.cpp), loaded beside Triviant, which finds the
// functions by their plain names.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "include/nv_trvnt.h"
#include "runtime/nvrt.h"
#include "tests/harness/cat_host.h"
#include "tests/harness/scripted_host.h"
#include "triviant/core/nv_version.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

namespace {

struct Question {
  const char* category;
  const char* text;
  const char* answer;
  int32_t points;
};

// qnum = index + 1. EMPTY has no question; HIDDEN is left out of "GENERAL".
// HIDDEN's question holds control bytes, which a caller gets as stored.
const Question kQuestions[] = {
    {"GENERAL", "What is two and two?", "4", 10},
    {"SCIENCE", "Water boils at?", "100", 20},
    {"SCIENCE", "Symbol of iron?", "Fe", 30},
    {"GENERAL", "Capital of France?", "Paris", 40},
    {"SCIENCE", "Planets in the solar system?", "8", 50},
    {"TWO WORDS", "Which byte is a stored blank?", "255", 60},
    {"HIDDEN", "Never drawn\tfor \x1b[2JGENERAL\x7f?",
     "y\x1b"
     "es\x07",
     70},
};
const int kCount = sizeof(kQuestions) / sizeof(kQuestions[0]);
// The names come back in capitals, in the order make_library adds them after GENERAL, with a blank
// stored as the byte 255. EMPTY is listed although it has no question.
const char kList[] = "GENERAL\nSCIENCE\nEMPTY\nTWO\xffWORDS\nHIDDEN\n";

// The category file and the question database, made on a bare host.
struct Library {
  std::string categories;
  std::string database;
};

// Returns the two files as byte strings, so that each test can write fresh copies into the
// directory of its own host.
Library make_library() {
  CatHost bare;
  EXPECT_TRUE(bare.make_question_file());
  {
    // The second argument says whether the category is part of "GENERAL"; only HIDDEN gets 0. The
    // inner block closes the database, and then the list it points to, before the files are read.
    NV_TRCat_List list("NV_TRCAT.DB");
    list.add_category("science", 1);
    list.add_category("empty", 1);
    list.add_category("two words", 1);
    list.add_category("hidden", 0);
    NV_TRQDB db(&list, "NV_TRQDB.DAT");
    for (const Question& q : kQuestions) db.add_question(q.category, q.text, q.answer, q.points);
  }
  // Only the main file is copied, so a write-ahead log left behind would mean that questions are
  // missing from the copy.
  EXPECT_FALSE(bare.exists("NV_TRQDB.DAT-wal"));
  return {bare.read_file("NV_TRCAT.DB"), bare.read_file("NV_TRQDB.DAT")};
}

// The reply block the service must give for question qnum, byte for byte.
nv_trvnt_question expected(int qnum) {
  nv_trvnt_question e;
  // The whole block is compared, so the bytes after each string and any padding must be zero too,
  // not just the fields that are set.
  memset(&e, 0, sizeof(e));
  const Question& q = kQuestions[qnum - 1];
  e.qnum = qnum;
  e.points = q.points;
  std::string stored = q.category;
  // Questions are added with plain blanks in the category name, but the service answers with the
  // stored form: "TWO WORDS" comes back with the byte 255 in the middle.
  for (char& c : stored) c = c == ' ' ? '\xff' : c;
  strcpy(e.category, stored.c_str());
  strcpy(e.answer, q.answer);
  strcpy(e.text, q.text);
  return e;
}

// Stricter than comparing field by field: stale bytes behind a string's terminator make two blocks
// differ.
bool same_block(const nv_trvnt_question& a, const nv_trvnt_question& b) {
  return memcmp(&a, &b, sizeof(a)) == 0;
}

// A block of zeros is the service's answer for "no question"; its qnum of 0 is no question's
// number.
bool all_zero(const nv_trvnt_question& block) {
  nv_trvnt_question zero;
  memset(&zero, 0, sizeof(zero));
  return same_block(block, zero);
}

// Runs Triviant and the client module side by side; the helpers reach the service through the
// client's functions. After start() the question database is still closed: a test that needs it
// calls host->advance(1) to let the delayed open run.
class Service : public ::testing::Test {
 protected:
  // with_database false: the host directory lacks NV_TRQDB.DAT.
  void start(bool with_database = true) {
    // The bare host that made the files is gone when this returns, before the scripted host is
    // created. The files must be in place before host->start(), and the client is loaded once the
    // host is up.
    Library library = make_library();
    host = std::make_unique<ScriptedHost>();
    host->write_file("NV_TRCAT.DB", library.categories);
    if (with_database) host->write_file("NV_TRQDB.DAT", library.database);
    host->write_file("NVCLIENT.MDF", "name = Quiz Client\nlibrary = " NV_BUILD_DIR "/lib/libnvclient.so\n");
    ASSERT_TRUE(host->start()) << host->error();
    std::string error;
    ASSERT_TRUE(nvrt::load_module("NVCLIENT.MDF", &error)) << error;
  }

  template <class F>
  F* client(const char* name) {
    // The cast checks nothing, so F must match the C definition in the client exactly. The symbol
    // is looked up again for each call, so no address is kept across a reload.
    F* f = reinterpret_cast<F*>(nvrt::module_symbol("NVCLIENT.MDF", name));
    EXPECT_NE(f, nullptr) << name;
    return f;
  }

  std::string list_categories() {
    char out[2048];
    int n = client<int(char*, int)>("client_list_categories")(out, sizeof(out));
    // The client reports failure as -1; the marker cannot be mistaken for a list, not even an
    // empty one.
    return n < 0 ? "<failed>" : out;
  }
  nv_trvnt_question random(const char* category) {
    return client<nv_trvnt_question(const char*)>("client_random")(category);
  }
  nv_trvnt_question question(int32_t qnum) {
    return client<nv_trvnt_question(int32_t)>("client_question")(qnum);
  }
  short active() { return client<short()>("client_active")(); }
  int32_t num_questions() { return client<int32_t()>("client_num_questions")(); }
  short exists(const char* category) { return client<short(const char*)>("client_exists")(category); }
  std::string next(const char* category) {
    const char* answer = client<const char*(const char*)>("client_next")(category);
    // An empty string is a real answer (no next category), so a null pointer, which means the
    // client did not find the function, gets a text of its own.
    return answer != nullptr ? answer : "<null>";
  }

  std::unique_ptr<ScriptedHost> host;
};

TEST_F(Service, TheClientFindsEveryExportByItsPlainName) {
  start();
  EXPECT_EQ(client<int()>("client_initialised")(), 1);
  EXPECT_EQ(client<int()>("client_exports_found")(), 9);
  EXPECT_STREQ(client<const char*()>("client_version")(), "2.10");
  EXPECT_STREQ(client<const char*()>("client_copyright")(), kCopyright);
  EXPECT_EQ(client<int32_t()>("client_old_question")(), 0);
}

// The category functions work from the list alone, while everything that needs the database gives
// zeros, even for question 1 and for SCIENCE, which do exist in the file.
TEST_F(Service, BeforeTheDelayedOpenOnlyTheCategoryListAnswers) {
  start();
  EXPECT_EQ(active(), 0);
  EXPECT_TRUE(all_zero(question(1)));
  EXPECT_TRUE(all_zero(random("SCIENCE")));
  EXPECT_TRUE(all_zero(random("GENERAL")));
  EXPECT_EQ(num_questions(), 0);
  EXPECT_EQ(exists("science"), 1);
  EXPECT_EQ(next("GENERAL"), "SCIENCE");
  EXPECT_EQ(list_categories(), kList);
}

TEST_F(Service, TheDelayedOpenMakesTheServiceActive) {
  start();
  host->advance(1);
  ASSERT_EQ(active(), 1);
  EXPECT_EQ(list_categories(), kList);
  for (int qnum = 1; qnum <= kCount; ++qnum) {
    EXPECT_TRUE(same_block(question(qnum), expected(qnum))) << qnum;
  }
  // No such number, the header record (number 0), a negative number.
  const int32_t missing[] = {kCount + 1, 0, -1, 1 << 30};
  for (int32_t qnum : missing) EXPECT_TRUE(all_zero(question(qnum))) << qnum;
  // Only the questions filed in "GENERAL" itself count.
  EXPECT_EQ(num_questions(), 2);
}

TEST_F(Service, ANamedCategoryDrawsEachOfItsQuestions) {
  start();
  host->advance(1);
  const int science[] = {2, 3, 5};
  std::set<int> seen;
  // With even draws, the chance that 60 of them miss one of the three questions is about one in
  // ten billion, so the check of the full set below does not fail by luck.
  for (int i = 0; i < 60; ++i) {
    nv_trvnt_question q = random(i % 2 ? "science" : "Science");
    // This has to stop the test, because expected() uses the number as an index into kQuestions.
    ASSERT_TRUE(q.qnum == 2 || q.qnum == 3 || q.qnum == 5) << q.qnum;
    EXPECT_TRUE(same_block(q, expected(q.qnum)));
    seen.insert(q.qnum);
  }
  EXPECT_EQ(seen, std::set<int>(std::begin(science), std::end(science)));
  EXPECT_TRUE(same_block(random("two words"), expected(6)));
  // Being left out of "GENERAL" does not stop a category from being drawn by its own name.
  EXPECT_TRUE(same_block(random("hidden"), expected(7)));
}

TEST_F(Service, GeneralInAnyLetterCaseDrawsFromTheIncludedCategories) {
  start();
  host->advance(1);
  std::set<int> seen;
  const char* spellings[] = {"GENERAL", "general", "GeNeRaL"};
  // Six questions can come up, and even draws miss one of them in 90 tries about once in two
  // million runs.
  for (int i = 0; i < 90; ++i) {
    nv_trvnt_question q = random(spellings[i % 3]);
    ASSERT_GE(q.qnum, 1);
    ASSERT_LE(q.qnum, 6);  // never HIDDEN's question 7
    EXPECT_TRUE(same_block(q, expected(q.qnum)));
    seen.insert(q.qnum);
  }
  EXPECT_EQ(seen.size(), 6u);
}

TEST_F(Service, EmptyAndUnknownCategoriesGiveAnEmptyBlock) {
  start();
  host->advance(1);
  // EMPTY exists but holds no question; the others match no name, and a trailing blank is enough
  // for that. A caller cannot tell the two cases apart by the block.
  const char* names[] = {"EMPTY", "nope", "SCIENCE ", "two\xffwordsx", "", nullptr};
  for (const char* name : names) {
    EXPECT_TRUE(all_zero(random(name))) << (name != nullptr ? name : "(null)");
  }
}

TEST_F(Service, QuestionsAddedSinceTheLastRequestCountAtOnce) {
  start();
  host->advance(1);
  // Asking first gives the service the chance to remember that EMPTY has no questions; the request
  // after the insert shows that it does not rely on such an answer.
  EXPECT_TRUE(all_zero(random("EMPTY")));
  {
    // A second writer on the same files (as the import or an editor is).
    NV_TRCat_List list("NV_TRCAT.DB");
    NV_TRQDB db(&list, "NV_TRQDB.DAT");
    ASSERT_EQ(db.add_question("EMPTY", "Not empty now?", "no", 80), 8u);
  }
  nv_trvnt_question q = random("empty");
  EXPECT_EQ(q.qnum, 8);
  EXPECT_STREQ(q.category, "EMPTY");
  EXPECT_STREQ(q.text, "Not empty now?");
  bool drawn = false;
  // EMPTY is part of "GENERAL", so the new question is one of seven there. Even draws would miss
  // it 200 times in a row with a chance of about 4 in 10^14.
  for (int i = 0; i < 200 && !drawn; ++i) drawn = random("GENERAL").qnum == 8;
  EXPECT_TRUE(drawn);
}

TEST_F(Service, CategoryLookupIgnoresCaseButNotBlanks) {
  start();
  // An empty next name has two meanings: the name is the last one, or the walk did not find it.
  // "two words" shows the difference between the functions: it exists, but the walk finds it only
  // when written with the byte 255.
  struct Case {
    const char* name;
    short exists;
    const char* next;  // NV_trvnt_get_next_category
  } cases[] = {
      {"general", 1, "SCIENCE"},     {"Science", 1, "EMPTY"}, {"EMPTY", 1, "TWO\xffWORDS"},
      {"two words", 1, ""},                              // the walk compares as given
      {"TWO\xffwords", 1, "HIDDEN"}, {"HIDDEN", 1, ""},  // the last category
      {"GENERAL ", 0, ""},           {"nope", 0, ""},         {"", 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(exists(c.name), c.exists) << c.name;
    EXPECT_EQ(next(c.name), c.next) << c.name;
  }
  EXPECT_EQ(exists(nullptr), 0);
  EXPECT_EQ(next(nullptr), "");
  // A walk that passes each answer's own buffer back visits every name.
  auto raw_next = host->symbol<char* (*)(const char*)>("NV_trvnt_get_next_category");
  ASSERT_NE(raw_next, nullptr);
  std::vector<std::string> walked;
  // Each name is copied into walked before the following call overwrites it. The limit of 10 ends
  // a walk that goes round in circles. GENERAL is missing from the result because it is only the
  // starting point.
  for (char* c = raw_next("GENERAL"); *c != '\0' && walked.size() < 10; c = raw_next(c)) walked.push_back(c);
  EXPECT_EQ(walked, (std::vector<std::string>{"SCIENCE", "EMPTY", "TWO\xffWORDS", "HIDDEN"}));
}

// A missing database does not keep the module from starting. The delayed open leaves the service
// inactive, and callers get the same answers as before the open, with the category list still
// complete.
TEST_F(Service, WithoutTheDatabaseTheServiceStaysInactive) {
  start(/*with_database=*/false);
  host->advance(1);
  EXPECT_EQ(active(), 0);
  EXPECT_TRUE(all_zero(question(1)));
  EXPECT_TRUE(all_zero(random("GENERAL")));
  EXPECT_TRUE(all_zero(random("SCIENCE")));
  EXPECT_EQ(num_questions(), 0);
  EXPECT_EQ(list_categories(), kList);
}

TEST_F(Service, AReloadClosesAndReopensTheDatabase) {
  start();
  host->advance(1);
  ASSERT_EQ(active(), 1);
  ASSERT_TRUE(host->reload());
  // No advance() is needed here: the database is open again by the time reload() returns.
  EXPECT_EQ(active(), 1);
  EXPECT_TRUE(same_block(question(4), expected(4)));

  // The database goes away: the next reload leaves the service inactive.
  host->remove("NV_TRQDB.DAT");
  ASSERT_TRUE(host->reload());
  EXPECT_EQ(active(), 0);
  EXPECT_TRUE(all_zero(question(4)));
  EXPECT_TRUE(all_zero(random("science")));
  // Losing the database does not touch the category list, which still answers after the reload.
  EXPECT_EQ(next("GENERAL"), "SCIENCE");
}

}  // namespace
