// The room's no-repeat memory and its pool on their own: the chunks of
// asked numbers, the memory in the game's file across a reopen, the share
// at which a scope's cycle ends and what stays remembered, and the pool
// read on from where it was as questions come and go.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "modules/trivia/asked_chunk.h"
#include "modules/trivia/asked_memory.h"
#include "modules/trivia/game_file.h"
#include "modules/trivia/pool_answers.h"
#include "modules/trivia/pool_store.h"
#include "modules/trivia/question_draw.h"
#include "modules/trivia/question_pool.h"
#include "modules/trivia/question_service.h"

namespace {

using namespace trivia;

TEST(AskedChunk, HoldsExactlyWhatWasAddedAcrossTheSwitchToABitmap) {
  std::string blob;
  // Every third offset, from the top down, so that the array is kept in
  // order by inserts; the switch to a bitmap comes at kArrayMost numbers.
  std::vector<uint16_t> added;
  for (int v = kChunkSpan - 1; added.size() < kArrayMost + 10; v -= 3) {
    ASSERT_TRUE(chunk_add(&blob, static_cast<uint16_t>(v)));
    added.push_back(static_cast<uint16_t>(v));
    ASSERT_EQ(chunk_count(blob), added.size());
    EXPECT_LE(blob.size(), 2 * added.size() + 2) << added.size();
    if (added.size() == kArrayMost - 1) {
      EXPECT_EQ(blob.size(), 2 * (kArrayMost - 1));
    } else if (added.size() == kArrayMost) {
      EXPECT_EQ(blob.size(), kBitmapBytes);
    }
  }
  EXPECT_FALSE(chunk_add(&blob, added[7]));
  EXPECT_EQ(chunk_count(blob), added.size());
  for (uint16_t v : added) {
    EXPECT_TRUE(chunk_has(blob, v)) << v;
    EXPECT_FALSE(chunk_has(blob, static_cast<uint16_t>(v - 1))) << v;
  }
  EXPECT_FALSE(chunk_has(blob, 0));
}

TEST(AskedChunk, ADamagedBlobReadsAsEmptyAndIsRewritten) {
  for (std::string damaged :
       {std::string("\x01", 1), std::string("\x05\x00\x02\x00", 4), std::string(kBitmapBytes + 1, '\xff')}) {
    EXPECT_EQ(chunk_count(damaged), 0u);
    EXPECT_FALSE(chunk_has(damaged, 5));
    EXPECT_TRUE(chunk_add(&damaged, 9));
    EXPECT_EQ(chunk_count(damaged), 1u);
    EXPECT_TRUE(chunk_has(damaged, 9));
  }
}

// A game file in a folder of its own, opened again on demand.
class GameFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/nv_trgam_memory_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    reopen();
  }
  void TearDown() override {
    memory.reset();
    file.reset();
    std::filesystem::remove_all(dir_);
  }
  void reopen() {
    memory.reset();
    file.reset();
    std::string error;
    file = GameFile::open(dir_ + "/NV_TRGAM.DB", &error);
    ASSERT_TRUE(file) << error;
    memory = std::make_unique<AskedMemory>(file.get());
  }
  std::string dir_;
  std::unique_ptr<GameFile> file;
  std::unique_ptr<AskedMemory> memory;
};

TEST_F(GameFileTest, TheMemoryKeepsEachScopeAndItsCountAcrossAReopen) {
  // Numbers on both sides of a chunk's edge are different questions.
  for (int32_t q : {4095, 4096, 4097, 1}) ASSERT_TRUE(memory->remember({"GENERAL", "SCIENCE"}, q));
  ASSERT_TRUE(memory->remember({"GENERAL", "SCIENCE"}, 4096));  // again: counted once
  ASSERT_TRUE(memory->remember({"HISTORY"}, 2));
  reopen();
  EXPECT_EQ(memory->count("GENERAL"), 4);
  EXPECT_EQ(memory->count("SCIENCE"), 4);
  EXPECT_EQ(memory->count("HISTORY"), 1);
  EXPECT_EQ(memory->count("ART"), 0);
  for (int32_t q : {1, 4095, 4096, 4097}) EXPECT_TRUE(memory->asked("SCIENCE", q)) << q;
  for (int32_t q : {2, 4094, 4098, 8192}) EXPECT_FALSE(memory->asked("SCIENCE", q)) << q;
  EXPECT_TRUE(memory->asked("HISTORY", 2));
  EXPECT_FALSE(memory->asked("HISTORY", 1));
  EXPECT_EQ(memory->recent("SCIENCE"), (std::vector<int32_t>{4095, 4097, 1, 4096}));

  // Forgetting keeps the last ones asked, in that scope only.
  ASSERT_TRUE(memory->forget("SCIENCE", 2));
  reopen();
  EXPECT_EQ(memory->count("SCIENCE"), 2);
  EXPECT_TRUE(memory->asked("SCIENCE", 1));
  EXPECT_TRUE(memory->asked("SCIENCE", 4096));
  EXPECT_FALSE(memory->asked("SCIENCE", 4095));
  EXPECT_EQ(memory->count("GENERAL"), 4);
  ASSERT_TRUE(memory->forget("GENERAL"));
  EXPECT_EQ(memory->count("GENERAL"), 0);
  EXPECT_FALSE(memory->asked("GENERAL", 1));
}

TEST_F(GameFileTest, AFileWithTheOlderMemoryOpensAndDropsIt) {
  memory.reset();
  file.reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ + "/NV_TRGAM.DB").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "DROP TABLE memory_chunk; DROP TABLE memory_scope;"
                         "CREATE TABLE asked(scope TEXT, qkey INTEGER, PRIMARY KEY(scope, qkey));"
                         "INSERT INTO asked VALUES('GENERAL', 12345), ('SCIENCE', -7);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  reopen();
  EXPECT_EQ(memory->count("GENERAL"), 0);
  ASSERT_TRUE(memory->remember({"GENERAL"}, 3));
  EXPECT_TRUE(memory->asked("GENERAL", 3));
  sqlite3_stmt* s = file->statement("SELECT count(*) FROM sqlite_master WHERE name = 'asked'");
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(s, 0), 0);
  sqlite3_reset(s);
}

// A question module in memory: questions by number, and random draws that
// follow a script (the last one repeats when the script runs out).
class FakeService : public QuestionService {
 public:
  struct Q {
    std::string category, answer;
  };
  bool available() override { return open; }
  nv_trvnt_question question(int32_t qnum) override {
    read.push_back(qnum);
    nv_trvnt_question q{};
    if (!open || qnum < 1 || qnum > static_cast<int32_t>(questions.size())) return q;
    q.qnum = qnum;
    q.points = 10;
    std::snprintf(q.category, sizeof q.category, "%s", questions[qnum - 1].category.c_str());
    std::snprintf(q.answer, sizeof q.answer, "%s", questions[qnum - 1].answer.c_str());
    std::snprintf(q.text, sizeof q.text, "Question %d", qnum);
    return q;
  }
  nv_trvnt_question random_question(const std::string&) override {
    if (script.empty()) return nv_trvnt_question{};
    int32_t n = script.front();
    if (script.size() > 1) script.pop_front();
    return question(n);
  }
  bool open = true;
  std::vector<Q> questions;
  std::deque<int32_t> script;
  std::vector<int32_t> read;  // the numbers read, in order
};

TEST_F(GameFileTest, ACycleEndsAtTheShareAndTheLastQuestionsStillWait) {
  FakeService service;
  for (int i = 1; i <= 10; ++i) service.questions.push_back({"NUMBERS", std::to_string(i)});
  QuestionPool pool(&service);
  ASSERT_TRUE(pool.step(100));
  QuestionDraw draw(&service, &pool, memory.get());
  const DrawOptions options{80, 3};  // 8 of 10 before any comes back

  for (int32_t n = 1; n <= 8; ++n) {
    service.script = {n};
    ASSERT_EQ(draw.draw("NUMBERS", options).qnum, n);
    ASSERT_EQ(memory->count("NUMBERS"), n) << "the memory was forgotten before the share was asked";
  }
  // The eighth made the share: the ninth draw begins a new cycle, in which
  // the last five asked (4 to 8) still wait and the first three do not.
  EXPECT_EQ(QuestionDraw::kept_after_forget(10, 8), 5);
  service.script = {1};
  EXPECT_EQ(draw.draw("NUMBERS", options).qnum, 1);
  for (int32_t n = 4; n <= 8; ++n) EXPECT_TRUE(memory->asked("NUMBERS", n)) << n;
  for (int32_t n : {2, 3}) EXPECT_FALSE(memory->asked("NUMBERS", n)) << n;
  EXPECT_EQ(memory->count("NUMBERS"), 6);
  // A kept question drawn again is drawn once more; when every draw hits
  // one, the walk finds a question not asked.
  service.script = {8};
  nv_trvnt_question walked = draw.draw("NUMBERS", options);
  EXPECT_TRUE(walked.qnum == 2 || walked.qnum == 3 || walked.qnum == 9 || walked.qnum == 10) << walked.qnum;
}

TEST_F(GameFileTest, ACycleOfAScopeWithOneQuestionDrawsItAgain) {
  FakeService service;
  service.questions.push_back({"ONE", "Alone"});
  QuestionPool pool(&service);
  ASSERT_TRUE(pool.step(100));
  QuestionDraw draw(&service, &pool, memory.get());
  for (int i = 0; i < 3; ++i) {
    service.script = {1};
    EXPECT_EQ(draw.draw("ONE", {80, 3}).qnum, 1) << i;
  }
}

TEST(QuestionPool, ReadsOnFromWhereItWasAsQuestionsComeAndGo) {
  FakeService service;
  for (int i = 0; i < 1000; ++i) service.questions.push_back({i % 4 == 0 ? "ART" : "SCIENCE", "x"});
  QuestionPool pool(&service);
  int steps = 0;
  while (!pool.step(100)) ASSERT_LT(++steps, 20);
  EXPECT_EQ(pool.size("ART"), 250);
  EXPECT_EQ(pool.size("SCIENCE"), 750);
  EXPECT_EQ(pool.size("HISTORY"), 0);

  // Questions added meanwhile are read from the end on: the numbers read
  // before are only read again by the sweep, a few a step.
  for (int i = 0; i < 500; ++i) service.questions.push_back({"HISTORY", "y"});
  service.read.clear();
  for (int i = 0; i < 6; ++i) pool.step(100);
  EXPECT_EQ(pool.size("HISTORY"), 500);
  EXPECT_EQ(pool.total(), 1500);
  size_t old_reads = 0;
  for (int32_t n : service.read) old_reads += n < 1000 ? 1 : 0;
  EXPECT_LE(old_reads, 6u * QuestionPool::kSweep);

  // Questions gone from the end, and a question moved to another
  // category, which the sweep finds.
  service.questions.resize(1400);
  service.questions[3].category = "HISTORY";
  for (int i = 0; i < 2000 / QuestionPool::kSweep; ++i) pool.step(100);
  EXPECT_EQ(pool.total(), 1400);
  EXPECT_EQ(pool.size("HISTORY"), 401);
  EXPECT_EQ(pool.size("SCIENCE"), 749);
  EXPECT_EQ(pool.id_at(4), pool.id_of("HISTORY"));

  // While the module is closed nothing is taken for gone.
  service.open = false;
  pool.step(100);
  EXPECT_EQ(pool.total(), 1400);
}

TEST(QuestionPool, FillsInSlicesOfItsBatchAndStopsAskingForMoreWhenWhole) {
  FakeService service;
  for (int i = 0; i < 1000; ++i) service.questions.push_back({"ART", "x"});
  QuestionPool pool(&service);
  // A slice is its batch of reads (the look at the end among them): 99
  // questions a slice, the end found by the eleventh.
  const std::chrono::hours unhurried{1};
  int slices = 0;
  for (bool more = true; more; ++slices) {
    ASSERT_LT(slices, 11);
    service.read.clear();
    more = pool.slice(100, unhurried);
    EXPECT_LE(service.read.size(), 100u) << slices;
  }
  EXPECT_EQ(slices, 11);
  EXPECT_TRUE(pool.known());
  EXPECT_EQ(pool.size("ART"), 1000);
  // Whole: a slice is the sweep, and asks for no other.
  service.read.clear();
  EXPECT_FALSE(pool.slice(100, unhurried));
  EXPECT_LE(service.read.size(), 2u + QuestionPool::kSweep);

  // New questions make it ask again; out of time, a slice still reads
  // kSliceLeast of them and no more.
  for (int i = 0; i < 100; ++i) service.questions.push_back({"HISTORY", "y"});
  service.read.clear();
  EXPECT_TRUE(pool.slice(100, std::chrono::microseconds{0}));
  EXPECT_EQ(service.read.size(), 1u + QuestionPool::kSliceLeast);
  EXPECT_EQ(pool.size("HISTORY"), QuestionPool::kSliceLeast);  // the pool stays known meanwhile
  // While the module is closed it asks for none: the game's timer reads on.
  service.open = false;
  EXPECT_FALSE(pool.slice(100, unhurried));
  service.open = true;
  EXPECT_FALSE(pool.slice(100, unhurried));
  EXPECT_EQ(pool.size("HISTORY"), 100);
}

TEST(QuestionPool, ShrinksAndGrowsAcrossTheEdgeOfAPiece) {
  FakeService service;
  const int32_t edge = QuestionPool::kKeptChunk;
  for (int32_t i = 0; i < edge + 4; ++i) service.questions.push_back({"ART", "x"});
  QuestionPool pool(&service);
  while (!pool.step(1000)) {
  }
  ASSERT_EQ(pool.pieces(), 2);
  service.questions.resize(static_cast<size_t>(edge - 2));
  pool.step(1000);
  EXPECT_EQ(pool.total(), edge - 2);
  EXPECT_EQ(pool.pieces(), 1);
  for (int i = 0; i < 10; ++i) service.questions.push_back({"HISTORY", "y"});
  pool.step(1000);
  EXPECT_EQ(pool.total(), edge + 8);
  EXPECT_EQ(pool.piece(1).size(), 8u);
  EXPECT_EQ(pool.size("ART"), edge - 2);
  EXPECT_EQ(pool.size("HISTORY"), 10);
  for (int32_t q : {edge - 1, edge, edge + 1, edge + 8}) EXPECT_EQ(pool.id_at(q), pool.id_of("HISTORY")) << q;
  EXPECT_EQ(pool.id_at(edge - 2), pool.id_of("ART"));
  EXPECT_EQ(pool.id_at(edge + 9), 0);
}

TEST_F(GameFileTest, APoolSavedInBatchesIsWholeInTheFileOnlyWithTheLastBatch) {
  FakeService service;
  const int32_t pieces = 2 * static_cast<int32_t>(kSavePieces) + 1;
  for (int32_t i = 0; i < pieces * QuestionPool::kKeptChunk; ++i) service.questions.push_back({"ART", "x"});
  {
    QuestionPool pool(&service);
    while (!pool.step(1 << 20)) {
    }
    ASSERT_TRUE(save_pool(file.get(), pool, pool.dirty()));
  }
  // Read afresh over a whole pool in the file: its first batches beside
  // the older pieces are not a whole pool.
  for (auto& q : service.questions) q.category = "MUSIC";
  QuestionPool pool(&service);
  while (!pool.step(1 << 20)) {
  }
  ASSERT_EQ(pool.dirty().size(), static_cast<size_t>(pieces));
  for (size_t left : {kSavePieces + 1, size_t{1}}) {
    ASSERT_TRUE(save_changed(file.get(), &pool, kSavePieces));
    EXPECT_EQ(pool.dirty().size(), left);
    QuestionPool again(&service);
    EXPECT_FALSE(load_pool(file.get(), &again) && again.known()) << left;
  }
  ASSERT_TRUE(save_changed(file.get(), &pool, kSavePieces));
  EXPECT_TRUE(pool.dirty().empty());
  QuestionPool again(&service);
  ASSERT_TRUE(load_pool(file.get(), &again));
  EXPECT_TRUE(again.known());
  EXPECT_EQ(again.size("MUSIC"), int64_t{pieces} * QuestionPool::kKeptChunk);
}

TEST_F(GameFileTest, APoolKeptInTheFileStandsWhileTheDatabaseAgreesWithIt) {
  FakeService service;
  for (int i = 0; i < 5000; ++i) service.questions.push_back({i % 5 == 0 ? "ART" : "SCIENCE", "x"});
  {
    QuestionPool pool(&service);
    while (!pool.step(1000)) {
    }
    ASSERT_TRUE(save_pool(file.get(), pool, pool.dirty()));
  }
  reopen();
  {
    // Known at once, and only a sample is read to check it.
    QuestionPool pool(&service);
    ASSERT_TRUE(load_pool(file.get(), &pool));
    EXPECT_TRUE(pool.known());
    EXPECT_EQ(pool.size("ART"), 1000);
    EXPECT_EQ(pool.size("SCIENCE"), 4000);
    service.read.clear();
    pool.step(100);
    EXPECT_LE(service.read.size(), 60u);
    EXPECT_EQ(pool.size("ART"), 1000);
    EXPECT_TRUE(pool.dirty().empty());

    // The database shrinks and a question moves: what is kept follows.
    service.questions.resize(4100);
    service.questions[999].category = "HISTORY";  // where the sweep comes next
    for (int i = 0; i < 100; ++i) pool.step(100);
    ASSERT_EQ(pool.total(), 4100);
    ASSERT_TRUE(save_pool(file.get(), pool, pool.dirty()));
  }
  reopen();
  {
    QuestionPool pool(&service);
    ASSERT_TRUE(load_pool(file.get(), &pool));
    EXPECT_EQ(pool.total(), 4100);
    EXPECT_EQ(pool.size("HISTORY"), 1);
    EXPECT_EQ(pool.size("ART"), 820);
    EXPECT_EQ(pool.size("SCIENCE"), 3279);
  }
  // Another database: the sample differs, and the pool is read afresh.
  for (auto& q : service.questions) q.category = "MUSIC";
  QuestionPool pool(&service);
  ASSERT_TRUE(load_pool(file.get(), &pool));
  for (int i = 0; i < 100 && pool.size("MUSIC") != 4100; ++i) pool.step(1000);
  EXPECT_EQ(pool.size("MUSIC"), 4100);
  EXPECT_EQ(pool.size("ART"), 0);
  EXPECT_EQ(pool.size("HISTORY"), 0);
}

TEST_F(GameFileTest, NoPoolIsTakenFromAFileThatKeepsNoneWhole) {
  FakeService service;
  QuestionPool pool(&service);
  EXPECT_FALSE(load_pool(file.get(), &pool));
  for (int i = 0; i < 5000; ++i) service.questions.push_back({"ART", "x"});
  while (!pool.step(1000)) {
  }
  ASSERT_TRUE(save_pool(file.get(), pool, pool.dirty()));
  file->run(file->statement("DELETE FROM pool_chunk WHERE chunk = 0"));
  QuestionPool again(&service);
  EXPECT_FALSE(load_pool(file.get(), &again));
  EXPECT_FALSE(again.known());
}

}  // namespace

TEST(PoolAnswers, ATickReadsWithinItsBudgetAndTimeAndOnlyLooksPastTheEnd) {
  FakeService service;
  for (int i = 1; i <= 300; ++i) service.questions.push_back({"ART", "Answer number " + std::to_string(i)});
  PoolAnswers answers;
  std::string error;
  ASSERT_TRUE(answers.open("/nonexistent/NV_TRGAM.ALS", &error)) << error;  // no alias file: none
  const size_t shipped = answers.pool()->size();
  EXPECT_TRUE(answers.tick(&service, 120, std::chrono::hours(1)));  // at its budget: more may wait
  ASSERT_EQ(service.read.size(), 120u);
  EXPECT_EQ(service.read.back(), 120);
  // A tick whose time is spent at once still reads its least.
  EXPECT_TRUE(answers.tick(&service, 120, std::chrono::microseconds(0)));
  ASSERT_EQ(service.read.size(), 120u + PoolAnswers::kTickLeast);
  EXPECT_EQ(service.read.back(), 120 + PoolAnswers::kTickLeast);
  for (int i = 0; i < 3; ++i) answers.tick(&service, 120, std::chrono::hours(1));
  EXPECT_GE(answers.pool()->size(), shipped + 300);
  // Past the end a tick asks for the next number once.
  service.read.clear();
  EXPECT_FALSE(answers.tick(&service, 120, std::chrono::hours(1)));  // at the end
  EXPECT_EQ(service.read, (std::vector<int32_t>{301}));
}
