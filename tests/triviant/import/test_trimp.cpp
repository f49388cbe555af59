// The background import: its timeline on the host's clock, the category,
// the recovery file and the resume, the progress display.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "runtime/nvrt.h"
#include "tests/harness/dfa_exit.h"
#include "tests/harness/test_util.h"
#include "tests/triviant/import/import_fixture.h"
#include "triviant/core/nv_config.h"
#include "triviant/shell/nv_globals.h"
#include "triviant/store/nv_crqdb.h"
#include "triviant/store/nv_qdbfile.h"

namespace imptest {
namespace {

using ::testing::HasSubstr;

const char* const kStarted = "NV: Triviant DE30RO: QDB Import: Question Database Import started.";
const char* const kCompleted = "NV: Triviant DE30RO: QDB Import: Question Database Import completed.";

class Import : public ImportTest {
 protected:
  // Starts importing QUIZ.QDB as the picker does on "Y".
  void start(const PackSpec& spec = PackSpec()) {
    make_pack("QUIZ.QDB", spec);
    NV_CrQDB pack("QUIZ.QDB");
    const NV_PackHeader header = read_pack_header(pack);
    be_current();
    nv_trimp.start_import("QUIZ.QDB", header, catlist.get(), db.get());
  }
  bool has_notice(const std::string& notice) {
    for (const std::string& n : host->notices())
      if (n == notice) return true;
    return false;
  }
  // The question qnum of the main database, with its category name.
  std::string question(uint32_t qnum) {
    const NV_QRec* q = db->get_question(qnum);
    const NV_CatEntry* cat = catlist->entry_by_catno(q->catno);
    return std::string(q->text) + " / " + q->answer + " / " + std::to_string(q->points) + " / " +
           (cat ? cat->name : "?");
  }
  // The main database holds the pack "Title" of that many questions under
  // SPORTS, each once and in order.
  void expect_whole_pack(uint32_t count) {
    ASSERT_EQ(db->num_questions(), count);
    for (uint32_t q = 1; q <= count; ++q) {
      const std::string n = std::to_string(q);
      EXPECT_EQ(question(q), "Question " + n + " of Title / Answer " + n + " / " + n + " / SPORTS");
    }
  }
  // A recovery file as a job with these values writes it.
  void write_recovery(uint32_t done, const char* path, const char* category) {
    NV_TRImp job;
    job.done = done;
    stzcpy(job.path, path, sizeof(job.path));
    stzcpy(job.header.title, "Title", sizeof(job.header.title));
    stzcpy(job.header.category, category, sizeof(job.header.category));
    job.save();
  }
};

TEST_F(Import, ThreeQuestionsTwoSecondsApart) {
  Cfg4.import_interval = 2;
  start();
  EXPECT_TRUE(has_notice(kStarted));
  EXPECT_TRUE(nv_trimp.is_running());
  const int sports = catlist->find_catno("SPORTS");
  for (int second = 1; second <= 6; ++second) {
    host->advance(1);
    EXPECT_EQ(db->num_questions(), static_cast<uint32_t>(second / 2)) << second;
    EXPECT_EQ(db->num_in_category(sports), static_cast<uint32_t>(second / 2)) << second;
  }
  EXPECT_EQ(question(1), "Question 1 of Title / Answer 1 / 1 / SPORTS");
  EXPECT_EQ(question(3), "Question 3 of Title / Answer 3 / 3 / SPORTS");
  EXPECT_TRUE(host->exists("NV_TRQDB.IMP"));
  EXPECT_FALSE(has_notice(kCompleted));

  host->advance(2);
  EXPECT_FALSE(host->exists("NV_TRQDB.IMP"));
  EXPECT_FALSE(host->exists("QUIZ.QDB"));
  EXPECT_TRUE(host->exists("QUIZ.Q$$"));
  EXPECT_TRUE(has_notice(kCompleted));
  EXPECT_FALSE(nv_trimp.is_running());
  EXPECT_EQ(nvrt::next_timer_in_ms(), -1);
  EXPECT_EQ(db->num_questions(), 3u);
  char note[8];
  EXPECT_EQ(db->get_note("import", note, sizeof(note)), 0);  // the job's count is cleared
}

TEST_F(Import, EachStepTakesTheIntervalAsConfiguredNow) {
  Cfg4.import_interval = 2;
  start();
  host->advance(2);
  ASSERT_EQ(db->num_questions(), 1u);
  Cfg4.import_interval = 7;  // a reload read a new option 5
  host->advance(2);
  EXPECT_EQ(db->num_questions(), 2u);  // the tick armed before the change
  host->advance(6);
  EXPECT_EQ(db->num_questions(), 2u);
  host->advance(1);
  EXPECT_EQ(db->num_questions(), 3u);
}

TEST_F(Import, ANumberThePackLacksAddsNoEmptyQuestion) {
  make_pack("QUIZ.QDB", PackSpec{"Title", "Sports", "", "", 3});
  {
    // A pack from elsewhere with a gap: question 2 is missing, 3 is the
    // highest number.
    NV_CrQDB pack("QUIZ.QDB");
    const uint32_t two = 2;
    ASSERT_TRUE(pack.query_equal(&two, NV_QKEY_QNUM));
    ASSERT_TRUE(pack.delete_current());
    ASSERT_EQ(pack.num_questions(), 3u);
  }
  NV_CrQDB pack("QUIZ.QDB");
  const NV_PackHeader header = read_pack_header(pack);
  be_current();
  nv_trimp.start_import("QUIZ.QDB", header, catlist.get(), db.get());
  host->advance(20);
  EXPECT_FALSE(nv_trimp.is_running());
  ASSERT_EQ(db->num_questions(), 2u);
  EXPECT_EQ(question(1), "Question 1 of Title / Answer 1 / 1 / SPORTS");
  EXPECT_EQ(question(2), "Question 3 of Title / Answer 3 / 3 / SPORTS");
}

TEST_F(Import, ANewCategoryIsCreatedOutsideTheGeneralMix) {
  start(PackSpec{"Title", "Old movies", "", "", 1});
  const int catno = catlist->find_catno("OLD MOVIES");
  ASSERT_NE(catno, -1);
  EXPECT_EQ(catlist->entry_by_catno(catno)->ingen, 0);
  EXPECT_EQ(db->num_questions(), 0u);
  host->advance(5);
  EXPECT_EQ(db->num_in_category(catno), 1u);
}

TEST_F(Import, AnExistingCategoryTakesTheQuestions) {
  const int history = catlist->add_category("History", 1);
  const int before = catlist->count();
  start(PackSpec{"Title", "history", "", "", 2});
  EXPECT_EQ(catlist->count(), before);
  host->advance(10);
  EXPECT_EQ(db->num_in_category(history), 2u);
  EXPECT_EQ(catlist->entry_by_catno(history)->ingen, 1);
}

TEST_F(Import, AFullCategoryListRefusesANewCategory) {
  while (catlist->count() < 250)
    catlist->add_category(std::string("C").append(std::to_string(catlist->count())).c_str(), 1);
  output();
  start(PackSpec{"Title", "Brand new", "", "", 2});
  outprf(channel);
  clrprf();
  EXPECT_EQ(output(), "<36 250>");
  EXPECT_FALSE(nv_trimp.is_running());
  EXPECT_FALSE(has_notice(kStarted));
  EXPECT_EQ(nvrt::next_timer_in_ms(), -1);
}

TEST_F(Import, APackWithoutACategoryIsRefused) {
  // Blanks only are no name either: the header is trimmed.
  for (const char* category : {"", "   "}) {
    const int before = catlist->count();
    output();
    start(PackSpec{"Title", category, "", "", 2});
    outprf(channel);
    clrprf();
    EXPECT_EQ(output(), "<69>");
    EXPECT_FALSE(nv_trimp.is_running());
    EXPECT_EQ(catlist->count(), before);
    EXPECT_FALSE(has_notice(kStarted));
    EXPECT_EQ(nvrt::next_timer_in_ms(), -1);
    EXPECT_TRUE(host->exists("QUIZ.QDB"));
    host->remove("QUIZ.QDB");
  }
  EXPECT_EQ(db->num_questions(), 0u);
}

TEST_F(Import, RecoveryFileHoldsTheLinesAndTheBlockInTextMode) {
  // done = 10 is a line feed in the block: the text mode writes it as CR LF.
  write_recovery(10, "D:\\TRIVIA\\QUIZ.QDB", "SPORTS");
  const std::string file = host->read_file("NV_TRQDB.IMP");
  const std::string lines =
      "; File: NV_TRQDB.IMP\r\n; Date: 12/22/26\r\n;\r\n"
      "; Comments: Question Database Import recovery file. Please DO NOT delete.\r\n;\r\n~\r\n";
  ASSERT_EQ(file.substr(0, lines.size()), lines);
  const std::string block = file.substr(lines.size());
  ASSERT_EQ(block.size(), 613u);  // 612 bytes and the CR before the byte 10
  EXPECT_EQ(block.substr(0, 5), std::string("\r\n\0\0\0", 5));
  EXPECT_EQ(block.substr(5, 6), std::string("Title\0", 6));
  EXPECT_EQ(block.substr(5 + 60, 7), std::string("SPORTS\0", 7));
  EXPECT_EQ(block.substr(5 + 348, 19), std::string("D:\\TRIVIA\\QUIZ.QDB\0", 19));
  EXPECT_FALSE(host->exists("NV_TRQDB.TMP"));

  host->make_dir("D/TRIVIA");
  ASSERT_TRUE(nv_trimp.recover(db.get(), "D:\\TRIVIA\\"));
  EXPECT_EQ(nv_trimp.done, 10u);
  EXPECT_STREQ(nv_trimp.path, "D:\\TRIVIA\\QUIZ.QDB");
  EXPECT_STREQ(nv_trimp.header.category, "SPORTS");
}

TEST_F(Import, EveryQuestionRewritesTheRecoveryPoint) {
  start(PackSpec{"Title", "Sports", "", "", 2});
  host->advance(5);
  std::string file = host->read_file("NV_TRQDB.IMP");
  ASSERT_GT(file.size(), 612u);
  EXPECT_EQ(file[file.size() - 612], '\x01');
  host->advance(5);
  file = host->read_file("NV_TRQDB.IMP");
  EXPECT_EQ(file[file.size() - 612], '\x02');  // done = n after the last question
}

// The count 10 is stored in other room than 9 (its byte 10 takes two in
// text mode): the file is written whole, beside the old one.
TEST_F(Import, AFailedWriteKeepsTheLastRecoveryPoint) {
  start(PackSpec{"Title", "Sports", "", "", 11});
  host->advance(45);
  ASSERT_EQ(db->num_questions(), 9u);
  const std::string first = host->read_file("NV_TRQDB.IMP");
  // The next file cannot be made beside the old one.
  host->make_dir("NV_TRQDB.TMP");
  host->advance(5);
  EXPECT_EQ(db->num_questions(), 10u);  // the import goes on
  EXPECT_EQ(host->read_file("NV_TRQDB.IMP"), first);
  EXPECT_THAT(host->read_file("NV_LOG.LOG"),
              HasSubstr("NV_TRImp::save(): Could not open \"NV_TRQDB.IMP\" for writing!"));
}

TEST_F(Import, ARestartResumesAfterTheRecordedQuestion) {
  make_pack("QUIZ.QDB", PackSpec{"Title", "Sports", "", "", 7});
  catlist->add_category("Sports", 1);
  write_recovery(5, "QUIZ.QDB", "SPORTS");
  ASSERT_TRUE(nv_trimp.recover(db.get(), ""));
  EXPECT_TRUE(nv_trimp.is_running());
  host->advance(5);
  ASSERT_EQ(db->num_questions(), 1u);
  EXPECT_EQ(question(1), "Question 6 of Title / Answer 6 / 6 / SPORTS");
  host->advance(5);
  EXPECT_EQ(question(2), "Question 7 of Title / Answer 7 / 7 / SPORTS");
  host->advance(5);
  EXPECT_FALSE(nv_trimp.is_running());
  EXPECT_TRUE(host->exists("QUIZ.Q$$"));
}

TEST_F(Import, AStopAndResumeKeepsOneTimerChain) {
  start(PackSpec{"Title", "Sports", "", "", 5});
  host->advance(5);
  ASSERT_EQ(db->num_questions(), 1u);
  host->advance(2);
  // A reload stops the job and resumes it at once; the tick armed before
  // the stop is still pending (due in 3 seconds).
  nv_trimp.stop();
  ASSERT_TRUE(nv_trimp.recover(db.get(), ""));
  host->advance(3);
  EXPECT_EQ(db->num_questions(), 1u);
  host->advance(2);
  EXPECT_EQ(db->num_questions(), 2u);
  host->advance(5);
  EXPECT_EQ(db->num_questions(), 3u);
}

TEST_F(Import, NoRecoveryFileNothingToResume) {
  EXPECT_FALSE(nv_trimp.recover(db.get(), ""));
  EXPECT_FALSE(nv_trimp.is_running());
  EXPECT_EQ(nvrt::next_timer_in_ms(), -1);
}

struct BadFile {
  const char* name;
  std::string content;
};
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class BadRecovery : public Import, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadRecovery, IsLoggedAsCorruptAndDeleted) {
  make_pack("QUIZ.QDB");
  host->write_file("NV_TRQDB.IMP", GetParam().content);
  EXPECT_FALSE(nv_trimp.recover(db.get(), ""));
  EXPECT_FALSE(nv_trimp.is_running());
  EXPECT_FALSE(host->exists("NV_TRQDB.IMP"));
  EXPECT_EQ(nvrt::next_timer_in_ms(), -1);
  EXPECT_THAT(host->read_file("NV_LOG.LOG"),
              HasSubstr("NV_TRImp::recover(): \"NV_TRQDB.IMP\" recovery file is corrupt!"));
}

INSTANTIATE_TEST_SUITE_P(Import, BadRecovery,
                         ::testing::Values(BadFile{"Empty", ""},
                                           BadFile{"NoMarker", "; File: NV_TRQDB.IMP\r\n;\r\nQUIZ.QDB\r\n"},
                                           BadFile{"BlockCutShort", "; File: NV_TRQDB.IMP\r\n~\r\n" +
                                                                        std::string("\x05\0\0\0Title", 9)}),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                           return std::string(info.param.name);
                         });

// The done count of the recovery file on disk.
uint32_t recorded_done(const std::string& file) {
  uint32_t done = 0;
  if (file.size() >= 612) memcpy(&done, file.data() + file.size() - 612, sizeof done);
  return done;
}

TEST_F(Import, TheRecoveryFileIsWrittenAsTheImportStarts) {
  start(PackSpec{"Title", "Brand new", "", "", 2});
  ASSERT_TRUE(host->exists("NV_TRQDB.IMP"));
  EXPECT_EQ(recorded_done(host->read_file("NV_TRQDB.IMP")), 0u);
  // A reload before the first question: the job goes on from the file.
  nv_trimp.stop();
  ASSERT_TRUE(nv_trimp.recover(db.get(), ""));
  host->advance(15);
  EXPECT_FALSE(nv_trimp.is_running());
  EXPECT_EQ(db->num_in_category(catlist->find_catno("BRAND NEW")), 2u);
  EXPECT_TRUE(host->exists("QUIZ.Q$$"));
}

TEST_F(Import, AJobStoppedBeforeItsCategoryWasMadeMakesItOnRecovery) {
  make_pack("QUIZ.QDB", PackSpec{"Title", "Brand new", "", "", 2});
  write_recovery(0, "QUIZ.QDB", "BRAND NEW");
  ASSERT_TRUE(nv_trimp.recover(db.get(), ""));
  const int catno = catlist->find_catno("BRAND NEW");
  ASSERT_NE(catno, -1);
  EXPECT_EQ(catlist->entry_by_catno(catno)->ingen, 0);
  host->advance(15);
  EXPECT_EQ(db->num_in_category(catno), 2u);
}

// A death while a question is being committed: the recovery file never
// runs ahead of the database, so the question comes in after the restart.
TEST_F(Import, ADeathDuringACommitLosesNothing) {
  start(PackSpec{"Title", "Sports", "", "", 4});
  host->advance(10);
  ASSERT_EQ(db->num_questions(), 2u);
  nv_trimp.stop();
  const int rc = nvtest::in_child([&] {
    if (!nv_trimp.recover(db.get(), "")) return 1;
    nvtest::exit_after_dfa_writes(1);
    host->advance(5);
    return 0;
  });
  ASSERT_EQ(rc, 99);
  ASSERT_EQ(db->num_questions(), 2u);
  ASSERT_TRUE(nv_trimp.recover(db.get(), ""));
  host->advance(20);
  EXPECT_FALSE(nv_trimp.is_running());
  expect_whole_pack(4);
}

// A stop after a question's commit and before the recovery file was
// rewritten: the database already ends with the question the file says
// comes next, so it counts as done instead of being added twice.
TEST_F(Import, AStopAfterACommitImportsTheQuestionExactlyOnce) {
  make_pack("QUIZ.QDB", PackSpec{"Title", "Sports", "", "", 4});
  catlist->add_category("Sports", 1);
  for (int i = 1; i <= 3; ++i) {
    const std::string n = std::to_string(i);
    db->add_question("SPORTS", ("Question " + n + " of Title").c_str(), ("Answer " + n).c_str(), i);
  }
  write_recovery(2, "QUIZ.QDB", "SPORTS");
  ASSERT_TRUE(nv_trimp.recover(db.get(), ""));
  EXPECT_EQ(nv_trimp.done, 3u);
  host->advance(20);
  EXPECT_FALSE(nv_trimp.is_running());
  expect_whole_pack(4);
}

// Identical neighbours in a pack: questions 1 and 2 alike, 3 another. The
// database keeps the count of the job with its questions, so a stop after
// question 1 resumes at question 2 although the database ends with its
// like, and a stop after a commit whose recovery file did not follow (the
// file lagging behind) resumes after the committed question: three
// questions in, each once.
class ImportTwins : public Import {
 protected:
  void start_twins() {
    ASSERT_EQ(create_question_file("QUIZ.QDB", "Title", "Sports", "", "", "", ""), 1);
    {
      NV_CrQDB pack("QUIZ.QDB");
      pack.add_question(0, "The same question?", "SAME", 1);
      pack.add_question(0, "The same question?", "SAME", 1);
      pack.add_question(0, "Another question?", "OTHER", 2);
    }
    NV_CrQDB pack("QUIZ.QDB");
    const NV_PackHeader header = read_pack_header(pack);
    be_current();
    nv_trimp.start_import("QUIZ.QDB", header, catlist.get(), db.get());
  }
  void expect_all_three() {
    host->advance(30);
    EXPECT_FALSE(nv_trimp.is_running());
    ASSERT_EQ(db->num_questions(), 3u);
    EXPECT_EQ(question(1), "The same question? / SAME / 1 / SPORTS");
    EXPECT_EQ(question(2), "The same question? / SAME / 1 / SPORTS");
    EXPECT_EQ(question(3), "Another question? / OTHER / 2 / SPORTS");
  }
};

TEST_F(ImportTwins, AStopAfterTheFirstOfTwoLikeQuestionsImportsAllThree) {
  start_twins();
  host->advance(5);
  ASSERT_EQ(db->num_questions(), 1u);
  nv_trimp.stop();
  ASSERT_TRUE(nv_trimp.recover(db.get(), ""));
  EXPECT_EQ(nv_trimp.done, 1u);
  expect_all_three();
}

TEST_F(ImportTwins, ARecoveryFileBehindTheDatabaseResumesAfterTheCommittedQuestion) {
  start_twins();
  host->advance(10);
  ASSERT_EQ(db->num_questions(), 2u);
  nv_trimp.stop();
  for (uint32_t behind : {1u, 0u}) {
    SCOPED_TRACE(behind);
    write_recovery(behind, "QUIZ.QDB", "SPORTS");
    ASSERT_TRUE(nv_trimp.recover(db.get(), ""));
    EXPECT_EQ(nv_trimp.done, 2u);
    nv_trimp.stop();
  }
  ASSERT_TRUE(nv_trimp.recover(db.get(), ""));
  expect_all_three();
}

// A power failure may cut the recovery file that the last question left
// unflushed: the database's count and the pack's own header resume the
// job, each question once. Without a count in the database, a cut file is
// corrupt as ever (see BadRecovery).
TEST_F(Import, ACutRecoveryFileResumesAtTheDatabasesCount) {
  start(PackSpec{"Title", "Sports", "", "", 4});
  host->advance(10);
  ASSERT_EQ(db->num_questions(), 2u);
  nv_trimp.stop();
  const std::string whole = host->read_file("NV_TRQDB.IMP");
  for (const std::string& cut : {std::string(), whole.substr(0, whole.size() / 2)}) {
    SCOPED_TRACE(cut.size());
    host->write_file("NV_TRQDB.IMP", cut);
    ASSERT_TRUE(nv_trimp.recover(db.get(), ""));
    EXPECT_EQ(nv_trimp.done, 2u);
    EXPECT_STREQ(nv_trimp.header.category, "Sports");
    nv_trimp.stop();
  }
  EXPECT_THAT(host->read_file("NV_LOG.LOG"),
              HasSubstr("the import of \"QUIZ.QDB\" resumes at the database's count"));
  ASSERT_TRUE(nv_trimp.recover(db.get(), ""));
  host->advance(20);
  EXPECT_FALSE(nv_trimp.is_running());
  expect_whole_pack(4);
  EXPECT_FALSE(host->exists("NV_TRQDB.IMP"));
}

// A step commits its question without waiting for the disk; the recovery
// file follows only once the flush after it has reported. A power failure
// between the commit and the flush: the disk may have lost the commit (the
// database as it was at the last flush) or kept it; either way the file
// counts no question the database lacks, and the job ends with every
// question in once.
class ImportFlush : public Import, public ::testing::WithParamInterface<bool> {
 protected:
  ImportFlush() { hold_background = true; }
  // The database's files as they stand (the disk's after a flush).
  std::vector<std::string> database_files() {
    return {host->read_file("NV_TRQDB.DAT"), host->read_file("NV_TRQDB.DAT-wal")};
  }
  // The machine comes back with the database's files as given; the module
  // starts again and resumes the job.
  void power_back(const std::vector<std::string>* files) {
    nv_trimp.stop();
    nv_qdb = nullptr;
    db.reset();
    if (files != nullptr) {
      host->write_file("NV_TRQDB.DAT", (*files)[0]);
      host->write_file("NV_TRQDB.DAT-wal", (*files)[1]);
      host->remove("NV_TRQDB.DAT-shm");
    }
    db = std::make_unique<NV_TRQDB>(catlist.get(), "NV_TRQDB.DAT");
    nv_qdb = db.get();
  }
};

TEST_P(ImportFlush, APowerFailureBetweenACommitAndItsFlushImportsEachQuestionOnce) {
  const bool commit_lost = GetParam();
  start(PackSpec{"Title", "Sports", "", "", 4});
  host->advance(5);
  ASSERT_EQ(db->num_questions(), 1u);
  EXPECT_EQ(recorded_done(host->read_file("NV_TRQDB.IMP")), 0u) << "ahead of the disk";
  EXPECT_EQ(host->run_background(), 1u);
  EXPECT_EQ(recorded_done(host->read_file("NV_TRQDB.IMP")), 1u);
  const std::vector<std::string> flushed = database_files();

  host->advance(5);  // question 2 commits; its flush waits
  ASSERT_EQ(db->num_questions(), 2u);
  EXPECT_EQ(recorded_done(host->read_file("NV_TRQDB.IMP")), 1u) << "ahead of the disk";

  power_back(commit_lost ? &flushed : nullptr);
  ASSERT_EQ(db->num_questions(), commit_lost ? 1u : 2u);
  ASSERT_TRUE(nv_trimp.recover(db.get(), ""));
  EXPECT_EQ(nv_trimp.done, commit_lost ? 1u : 2u);
  for (int tick = 0; tick < 6 && nv_trimp.is_running(); ++tick) {
    host->advance(5);
    host->run_background();
  }
  EXPECT_FALSE(nv_trimp.is_running());
  expect_whole_pack(4);
  EXPECT_TRUE(host->exists("QUIZ.Q$$"));
}

INSTANTIATE_TEST_SUITE_P(CommitLostOrKept, ImportFlush, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Lost" : "Kept"; });

// The end waits for the last question's flush: a pack retired while the
// disk could still lose its last question would never be resumed.
TEST_F(ImportFlush, TheEndWaitsForTheLastFlush) {
  start(PackSpec{"Title", "Sports", "", "", 1});
  host->advance(5);
  ASSERT_EQ(db->num_questions(), 1u);
  host->advance(10);  // the end is due, the flush still waits
  EXPECT_TRUE(nv_trimp.is_running());
  EXPECT_TRUE(host->exists("QUIZ.QDB"));
  EXPECT_EQ(host->run_background(), 1u);
  host->advance(5);
  EXPECT_FALSE(nv_trimp.is_running());
  EXPECT_TRUE(host->exists("QUIZ.Q$$"));
  EXPECT_TRUE(has_notice(kCompleted));
}

// A power failure after the last question, before the end: the cut file
// and the database's count finish the job, its pack retired and nothing
// imported twice. A count that reached the end while the database ends
// with another question is no trace of this pack: the file goes, the pack
// stays on offer.
TEST_F(Import, ACutRecoveryFileAfterTheLastQuestionEndsTheJobOnce) {
  start(PackSpec{"Title", "Sports", "", "", 3});
  host->advance(15);
  ASSERT_EQ(db->num_questions(), 3u);
  nv_trimp.stop();
  host->write_file("NV_TRQDB.IMP", "");
  ASSERT_TRUE(nv_trimp.recover(db.get(), ""));
  host->advance(5);
  EXPECT_FALSE(nv_trimp.is_running());
  expect_whole_pack(3);
  EXPECT_TRUE(host->exists("QUIZ.Q$$"));
  EXPECT_FALSE(host->exists("QUIZ.QDB"));
  EXPECT_FALSE(host->exists("NV_TRQDB.IMP"));

  host->advance(21);
  make_pack("QUIZ.QDB", PackSpec{"Title", "Sports", "", "", 3});
  db->set_note("import", "3 QUIZ.QDB");
  db->add_question("GENERAL", "Question 3 of Title", "Answer 3", 3);
  host->write_file("NV_TRQDB.IMP", "");
  EXPECT_FALSE(nv_trimp.recover(db.get(), ""));
  EXPECT_FALSE(nv_trimp.is_running());
  EXPECT_TRUE(host->exists("QUIZ.QDB"));
  EXPECT_FALSE(host->exists("NV_TRQDB.IMP"));
}

// After a question only the count changes in the recovery file, in place
// where it takes the room of the last one: the file holds what a whole
// write of the job at that point holds, also around the counts 10 and 11,
// which take other room.
TEST_F(Import, TheCountWrittenInPlaceMatchesAWholeFile) {
  start(PackSpec{"Title", "Sports", "", "", 12});
  for (uint32_t done = 1; done <= 12; ++done) {
    SCOPED_TRACE(done);
    host->advance(5);
    ASSERT_EQ(nv_trimp.done, done);
    const std::string stepped = host->read_file("NV_TRQDB.IMP");
    NV_TRImp whole;
    whole.done = done;
    whole.header = nv_trimp.header;
    stzcpy(whole.path, nv_trimp.path, sizeof(whole.path));
    whole.save();
    EXPECT_EQ(stepped, host->read_file("NV_TRQDB.IMP"));
    host->write_file("NV_TRQDB.IMP", stepped);
  }
  host->advance(5);
  EXPECT_FALSE(nv_trimp.is_running());
  expect_whole_pack(12);
}

// Only the very question counts: one that differs in any of category,
// answer, points or text is no trace of the stop, and the next question is
// added as usual.
TEST_F(Import, ALastQuestionThatDiffersIsNoTraceOfTheStop) {
  const struct {
    const char* category;
    const char* text;
    const char* answer;
    int points;
  } cases[] = {
      {"GENERAL", "Question 3 of Title", "Answer 3", 3},
      {"SPORTS", "Question 3 of Title?", "Answer 3", 3},
      {"SPORTS", "Question 3 of Title", "Answer 33", 3},
      {"SPORTS", "Question 3 of Title", "Answer 3", 4},
  };
  make_pack("QUIZ.QDB", PackSpec{"Title", "Sports", "", "", 3});
  catlist->add_category("Sports", 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.category) + " " + c.text + " " + c.answer);
    // A database that keeps no count of the job: the last round's count
    // is no count of this one.
    db->set_note("import", "");
    db->add_question(c.category, c.text, c.answer, c.points);
    const uint32_t before = db->num_questions();
    write_recovery(2, "QUIZ.QDB", "SPORTS");
    ASSERT_TRUE(nv_trimp.recover(db.get(), ""));
    EXPECT_EQ(nv_trimp.done, 2u);
    host->advance(5);
    EXPECT_EQ(db->num_questions(), before + 1);
    EXPECT_EQ(question(before + 1), "Question 3 of Title / Answer 3 / 3 / SPORTS");
    nv_trimp.stop();
    host->advance(21);
  }
}

// A recovery file is not trusted with a path: one that names a file
// outside the question directory, or no pack, is corrupt.
TEST_F(Import, ARecoveryFileNamingAFileOutsideTheDirectoryIsCorrupt) {
  host->make_dir("D/TRIVIA");
  host->make_dir("D/OTHER");
  host->write_file("D/OTHER/QUIZ.QDB", "x");
  host->write_file("D/TRIVIA/NV_TRQDB.DAT", "x");
  host->write_file("SECRET.QDB", "x");
  for (const char* path : {"D:\\OTHER\\QUIZ.QDB", "D:\\TRIVIA\\..\\OTHER\\QUIZ.QDB", "SECRET.QDB",
                           "D:\\TRIVIA\\NV_TRQDB.DAT", "/etc/passwd"}) {
    SCOPED_TRACE(path);
    write_recovery(0, path, "SPORTS");
    EXPECT_FALSE(nv_trimp.recover(db.get(), "D:\\TRIVIA\\"));
    EXPECT_FALSE(nv_trimp.is_running());
    EXPECT_FALSE(host->exists("NV_TRQDB.IMP"));
    host->advance(21);
  }
  EXPECT_TRUE(host->exists("D/OTHER/QUIZ.QDB"));
  EXPECT_TRUE(host->exists("SECRET.QDB"));
  EXPECT_TRUE(host->exists("D/TRIVIA/NV_TRQDB.DAT"));
  EXPECT_FALSE(host->exists("D/OTHER/QUIZ.Q$$"));
  const std::string log = host->read_file("NV_LOG.LOG");
  EXPECT_THAT(log, HasSubstr("\"D:\\OTHER\\QUIZ.QDB\" is no pack of the question directory"));
  EXPECT_THAT(log, HasSubstr("NV_TRImp::recover(): \"NV_TRQDB.IMP\" recovery file is corrupt!"));
}

// The category that the job fills is gone (a hand-edited category file):
// the step adds nothing, and the job stops with a notice, its recovery
// file and its pack kept for a later resume.
TEST_F(Import, AStepWhoseCategoryIsGoneStopsAndKeepsEverything) {
  start(PackSpec{"Title", "Brand new", "", "", 3});
  host->advance(5);
  ASSERT_EQ(db->num_questions(), 1u);
  const int index = [&] {
    for (int i = 0; i < catlist->count(); i++)
      if (catlist->entry_at(i) && catlist->entry_at(i)->catno == catlist->find_catno("BRAND NEW")) return i;
    return -1;
  }();
  ASSERT_GE(index, 0);
  db->delete_question(1);
  catlist->delete_category(index);
  host->advance(5);
  EXPECT_FALSE(nv_trimp.is_running());
  EXPECT_EQ(db->num_questions(), 0u);
  EXPECT_TRUE(
      has_notice("NV: Triviant DE30RO: QDB Import: Question Database Import stopped: its category is gone!"));
  EXPECT_FALSE(has_notice(kCompleted));
  EXPECT_TRUE(host->exists("QUIZ.QDB"));
  EXPECT_EQ(recorded_done(host->read_file("NV_TRQDB.IMP")), 1u);
}

TEST_F(Import, ProgressAfterARecoveryAveragesOnlyTheQuestionsSinceIt) {
  make_pack("QUIZ.QDB", PackSpec{"Title", "Sports", "Short", "", 10});
  catlist->add_category("Sports", 1);
  write_recovery(6, "QUIZ.QDB", "SPORTS");
  Cfg4.import_interval = 1;
  ASSERT_TRUE(nv_trimp.recover(db.get(), ""));
  host->advance(2);
  ASSERT_EQ(nv_trimp.done, 8u);
  output();
  be_current();
  nv_trimp.show_progress();
  outprf(channel);
  clrprf();
  // Two questions in 2 seconds: 1.00 a question, not 2 / 8.
  EXPECT_THAT(output(), HasSubstr("|8|2| 1\x1b[0;37m.\x1b[1;37m00|80|"));
}

// A pack dropped in by hand may hold escape sequences: none of its control
// bytes reach the database or the job's header, and each question that
// had to change is logged.
TEST_F(Import, ControlBytesOfAPackNeverReachTheDatabase) {
  start(PackSpec{"\x1b[2J\x1b[31mT\x1b]0;x\x07", "Sports", "", "", 2});
  for (unsigned char c : std::string(nv_trimp.header.title)) EXPECT_FALSE(c < 32 || c == 127);
  host->advance(15);
  ASSERT_EQ(db->num_questions(), 2u);
  for (uint32_t q = 1; q <= 2; ++q) {
    const std::string text = db->get_question(q)->text;
    EXPECT_EQ(text, "Question " + std::to_string(q) + " of  [2J [31mT ]0;x ");
  }
  const std::string log = host->read_file("NV_LOG.LOG");
  EXPECT_THAT(log, HasSubstr("question 1 of \"QUIZ.QDB\" held control characters"));
  EXPECT_THAT(log, HasSubstr("question 2 of \"QUIZ.QDB\" held control characters"));
}

TEST_F(Import, StopKeepsTheRecoveryFileAndEndsTheTimerChain) {
  start();
  host->advance(5);
  nv_trimp.stop();
  EXPECT_FALSE(nv_trimp.is_running());
  host->advance(20);
  EXPECT_EQ(db->num_questions(), 1u);
  EXPECT_TRUE(host->exists("NV_TRQDB.IMP"));
  EXPECT_TRUE(host->exists("QUIZ.QDB"));
}

// The end of a job killed at every moment its files reach the disk, and
// right after it removed its recovery file: the host starts again on what
// the killed one left (resuming from the recovery file, if any), and the
// sysop imports again whatever the picker still offers. Each question is
// in once, the pack is retired and no recovery file is left.
class KilledImport : public Import {
 protected:
  // Runs the child below in a process of its own through the crash
  // library, with kill as its order (empty: none); returns -SIGKILL when
  // it was killed, else its exit code.
  int child(const std::string& kill) {
    const pid_t pid = fork();
    if (pid == 0) {
      std::vector<std::string> env = {"LD_PRELOAD=" NV_BUILD_DIR "/lib/libnv_crashpoint.so",
                                      "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0",
                                      "NV_CRASH_COUNT=" + count(), "NV_IMPORT_TRIAL=" + trial()};
      if (!kill.empty()) env.push_back(kill);
      for (const std::string& e : env) putenv(strdup(e.c_str()));
      if (freopen("/dev/null", "w", stdout) == nullptr) _exit(126);
      execl("/proc/self/exe", "test_import", "--gtest_filter=KilledImport.ChildOfTheTrials", nullptr);
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(trial());
    std::getline(in, child_dir);
    in >> flushes_before_end;
    return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
  }
  // The crash library's count of the child's flushes.
  std::string count() {
    const char* given = std::getenv("NV_CRASH_COUNT");
    return given != nullptr ? given : scratch.file("count");
  }
  long flushes() {
    long n = 0;
    std::ifstream(count()) >> n;
    return n;
  }
  // The module starts again on the job's files as the child left them.
  void start_again_on_child_files() {
    namespace fs = std::filesystem;
    nv_trimp.stop();
    host->advance(21);
    nv_qdb = nullptr;
    nv_catlist = nullptr;
    db.reset();
    catlist.reset();
    auto ours = [](const fs::path& p) {
      const std::string n = p.filename().string();
      return n.rfind("NV_TRQDB", 0) == 0 || n.rfind("NV_TRCAT", 0) == 0 || n.rfind("QUIZ.", 0) == 0;
    };
    for (const auto& e : fs::directory_iterator(host->dir()))
      if (ours(e.path())) fs::remove(e.path());
    for (const auto& e : fs::directory_iterator(child_dir))
      if (ours(e.path())) fs::copy_file(e.path(), fs::path(host->dir()) / e.path().filename());
    fs::remove_all(child_dir);
    catlist = std::make_unique<NV_TRCat_List>("NV_TRCAT.DB");
    db = std::make_unique<NV_TRQDB>(catlist.get(), "NV_TRQDB.DAT");
    nv_catlist = catlist.get();
    nv_qdb = db.get();
  }
  // Where the child tells its host directory and its flushes so far.
  std::string trial() {
    const char* given = std::getenv("NV_IMPORT_TRIAL");
    return given != nullptr ? given : scratch.file("trial");
  }

  nvtest::TempDir scratch;
  std::string child_dir;
  long flushes_before_end = 0;
};

// The job whose end the trials kill: a pack of three, the flushes counted
// from its second question on.
TEST_F(KilledImport, ChildOfTheTrials) {
  if (std::getenv("NV_IMPORT_TRIAL") == nullptr) GTEST_SKIP() << "run by the kill trials";
  start();
  host->advance(10);
  std::ofstream(trial()) << host->dir() << "\n" << flushes() << "\n";
  host->advance(10);
  ASSERT_FALSE(nv_trimp.is_running());
}

TEST_F(KilledImport, EndsWithEachQuestionInOnceAndThePackRetired) {
  ASSERT_EQ(child(""), 0);
  const long before = flushes_before_end, total = flushes();
  ASSERT_GT(total, before);
  std::vector<std::string> kills = {"NV_CRASH_AFTER_UNLINK=NV_TRQDB.IMP"};
  for (long k = before + 1; k <= total; ++k) kills.push_back("NV_CRASH_AFTER_SYNC=" + std::to_string(k));
  for (const std::string& kill : kills) {
    SCOPED_TRACE(kill);
    ASSERT_EQ(child(kill), -SIGKILL);
    start_again_on_child_files();
    if (!nv_trimp.recover(db.get(), "") && host->exists("QUIZ.QDB")) {
      NV_PackHeader header;
      {
        NV_CrQDB pack("QUIZ.QDB");
        header = read_pack_header(pack);
      }
      be_current();
      nv_trimp.start_import("QUIZ.QDB", header, catlist.get(), db.get());
    }
    host->advance(30);
    EXPECT_FALSE(nv_trimp.is_running());
    expect_whole_pack(3);
    EXPECT_FALSE(host->exists("QUIZ.QDB"));
    EXPECT_TRUE(host->exists("QUIZ.Q$$"));
    EXPECT_FALSE(host->exists("NV_TRQDB.IMP"));
  }
}

TEST_F(Import, ProgressBeforeTheFirstQuestion) {
  db->add_question("GENERAL", "Already there", "A", 1);
  Cfg4.import_interval = 2;
  start(PackSpec{"Title", "Sports", "Short", "", 3});
  output();
  be_current();
  nv_trimp.show_progress();
  outprf(channel);
  clrprf();
  EXPECT_EQ(output(),
            "<38 QUIZ.QDB|Title|Sports|3|Short|0|2|\x1b[0;37mN/A\x1b[1;37m|0|0:00:06.00|0:00:00.00>");
}

TEST_F(Import, ProgressAfterFourQuestionsInTwentySeconds) {
  start(PackSpec{"Title", "Sports", "Short", "", 8});
  host->advance(20);
  ASSERT_EQ(nv_trimp.done, 4u);
  ASSERT_EQ(nv_trimp.stepped_at - nv_trimp.started_at, 1310720u);
  output();
  be_current();
  nv_trimp.show_progress();
  outprf(channel);
  clrprf();
  EXPECT_EQ(output(),
            "<38 QUIZ.QDB|Title|Sports|8|Short|4|4| 5\x1b[0;37m.\x1b[1;37m00|50|0:00:20.00|0:00:20.01>");
}

}  // namespace
}  // namespace imptest
