// The trivia room's test host: the question library and callers.
#include "tests/modules/trivia/room_fixture.h"

#include "tests/harness/cat_host.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

namespace roomtest {

namespace {

// Builds the question library on a throwaway host, carries it away as the bytes of its two files,
// and writes those into the test host's directory before that host first starts. Restarts through
// stop() and start() reuse the same host object and do not write the library again.
struct Library {
  std::string categories, database;
};

// The category file and the question database (without questions when
// with_questions is false), made on a bare host.
Library make_library(bool with_questions, int c01_questions) {
  CatHost bare;
  EXPECT_TRUE(bare.make_question_file());
  {
    // The inner block ends the lives of db and list before their files are read back below; db,
    // which is given a pointer to list, is destroyed first.
    NV_TRCat_List list("NV_TRCAT.DB");
    list.add_category("iceland", 1);
    list.add_category("numbers", 0);
    list.add_category("empty", 0);
    // Pads to two digits: 1 gives c01, 12 gives c12.
    for (int i = 1; i <= 12; ++i)
      list.add_category(std::string(i < 10 ? "c0" : "c").append(std::to_string(i)).c_str(), 0);
    list.add_category("broken", 0);
    list.add_category("truth", 0);
    NV_TRQDB db(&list, "NV_TRQDB.DAT");
    if (with_questions) {
      db.add_question("ICELAND", kIcelandQuestion, "Reykjav\xa1k", 10);
      db.add_question("BROKEN", "Which city was Constantinople?", "?stanbul", 10);
      db.add_question("TRUTH", "True or false: Iceland has no standing army.", "TRUE", 10);
      for (int i = 1; i <= 10; ++i) {
        std::string n = std::to_string(i);
        db.add_question("NUMBERS", ("Number question " + n + ": what is " + n + " times one?").c_str(),
                        n.c_str(), 5);
      }
      // With the default count of 0 this adds nothing and C01 stays empty.
      for (int i = 1; i <= c01_questions; ++i)
        db.add_question("C01", ("Filler question " + std::to_string(i) + "?").c_str(),
                        std::to_string(i).c_str(), 1);
    }
  }
  return {bare.read_file("NV_TRCAT.DB"), bare.read_file("NV_TRQDB.DAT")};
}

}  // namespace

void RoomTest::SetUp() {
  // Both settings are read here, so a test must set them before SetUp runs, for instance in a
  // derived fixture's constructor.
  Library library = make_library(with_questions, c01_questions);
  options.game = true;
  host = std::make_unique<ScriptedHost>(options);
  host->write_file("NV_TRCAT.DB", library.categories);
  host->write_file("NV_TRQDB.DAT", library.database);
  start();
}

void RoomTest::start() {
  // A failed start returns here, before the clock moves.
  ASSERT_TRUE(host->start()) << host->error();
  host->advance(1);
}

void RoomTest::stop() { host->shutdown(); }

int RoomTest::enter(bool sysop, int rows) {
  int ch = host->connect(80, rows, sysop);
  host->enter_game(ch);
  return ch;
}

}  // namespace roomtest
