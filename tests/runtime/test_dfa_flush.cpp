// Commits that wait for no disk and their flush on a background job: when
// the level may change, and what the flush reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/dfa.h"
#include "tests/runtime/rt_fixture.h"

namespace {

struct Rec {
  uint32_t id;
  char text[12];
};

std::vector<int> reports;
void heard(void* arg, int flushed) {
  reports.push_back(flushed);
  (void)arg;
}

class FlushTest : public RuntimeTest {
 protected:
  void SetUp() override {
    reports.clear();
    nvrt::queue_background();
    RuntimeTest::SetUp();
    dfa_keydef key{};
    key.nsegs = 1;
    key.segs[0] = {0, 4, DFA_SEG_UINT};
    file = dfaCreate("F.DAT", sizeof(Rec), &key, 1);
    ASSERT_NE(file, nullptr);
  }
  void TearDown() override {
    if (file != nullptr) dfaClose(file);
    RuntimeTest::TearDown();
  }
  DFAFILE file = nullptr;
};

TEST_F(FlushTest, TheLevelChangesOutsideABracketOnly) {
  dfaSetBlk(file);
  EXPECT_EQ(dfaSetFlushed(0), 1);
  ASSERT_EQ(dfaBegin(), 1);
  EXPECT_EQ(dfaSetFlushed(1), 0) << "inside a bracket";
  Rec r{7, "seven"};
  ASSERT_EQ(dfaInsert(&r), 1);
  ASSERT_EQ(dfaCommit(), 1);
  EXPECT_EQ(dfaSetFlushed(1), 1);
  dfaRstBlk();
  dfaSetBlk(nullptr);
  EXPECT_EQ(dfaSetFlushed(0), 0) << "no file";
  dfaRstBlk();
}

TEST_F(FlushTest, AFlushReportsOnTheHostsThreadAfterItsWork) {
  dfaSetBlk(file);
  dfaSetFlushed(0);
  Rec r{1, "one"};
  ASSERT_EQ(dfaInsert(&r), 1);
  dfaFlush(heard, nullptr);
  dfaRstBlk();
  dfaSetBlk(nullptr);
  dfaFlush(heard, nullptr);  // no file: nothing is on the disk for it
  dfaRstBlk();
  EXPECT_TRUE(reports.empty()) << "never inside dfaFlush on a host with workers";
  EXPECT_EQ(nvrt::run_background(), 2u);
  EXPECT_EQ(reports, (std::vector<int>{1, 0}));
  // The file closed before the flush ran: its last connection copied the
  // log back and removed it, and the file itself is flushed.
  dfaSetBlk(file);
  ASSERT_EQ(dfaInsert(&r), 0) << "a duplicate";
  Rec two{2, "two"};
  ASSERT_EQ(dfaInsert(&two), 1);
  dfaFlush(heard, nullptr);
  dfaRstBlk();
  dfaClose(file);
  file = nullptr;
  ASSERT_FALSE(std::filesystem::exists(dir + "/F.DAT-wal"));
  EXPECT_EQ(nvrt::run_background(), 1u);
  EXPECT_EQ(reports, (std::vector<int>{1, 0, 1}));
}

}  // namespace
