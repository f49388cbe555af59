// Checkpoints of a data file's log: SQLite's own on the connection that
// commits, or background jobs that leave the host's thread alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/dfa.h"
#include "runtime/dfa_checkpoint.h"
#include "runtime/dfa_control.h"
#include "tests/runtime/rt_fixture.h"

namespace {

constexpr unsigned short kLen = 4000;  // about one page a record

struct Big {
  uint32_t id;
  char fill[kLen - 4];
};

off_t size_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

class CheckpointTest : public RuntimeTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    nvrt::dfa_set_durable(false);
    nvrt::dfa_set_background_checkpoints(GetParam());
    nvrt::queue_background();
    RuntimeTest::SetUp();
    std::vector<dfa_keydef> keys(1);
    keys[0].nsegs = 1;
    keys[0].segs[0] = {0, 4, DFA_SEG_UINT};
    file = dfaCreate("BIG.DAT", kLen, keys.data(), 1);
    ASSERT_NE(file, nullptr);
    nvrt::run_background();
  }
  void TearDown() override {
    dfaClose(file);
    RuntimeTest::TearDown();
    nvrt::dfa_set_background_checkpoints(false);
    nvrt::dfa_set_durable(true);
  }
  // Commits count records in one bracket (about a page each).
  void commit_records(uint32_t from, int count) {
    dfaSetBlk(file);
    ASSERT_EQ(dfaBegin(), 1);
    Big rec{};
    for (int i = 0; i < count; ++i) {
      rec.id = from + static_cast<uint32_t>(i);
      std::memset(rec.fill, 'a' + i % 26, sizeof rec.fill);
      ASSERT_EQ(dfaInsert(&rec), 1);
    }
    ASSERT_EQ(dfaCommit(), 1);
    dfaRstBlk();
  }
  std::string path() const { return dir + "/BIG.DAT"; }
  DFAFILE file = nullptr;
};

TEST_P(CheckpointTest, ALogPastTheMarkIsCopiedBackOnTheConnectionOrByAJob) {
  const bool background = GetParam();
  const off_t empty = size_of(path());
  commit_records(1, 50);  // well under the mark: nobody checkpoints
  EXPECT_EQ(size_of(path()), empty);
  EXPECT_EQ(nvrt::run_background(), 0u);

  commit_records(100, nvrt::kCheckpointPages);  // past it
  if (background) {
    EXPECT_EQ(size_of(path()), empty) << "the host's connection checkpoints nothing itself";
  }
  commit_records(5000, nvrt::kCheckpointPages);  // a job already waits: no second one
  EXPECT_EQ(nvrt::run_background(), background ? 1u : 0u);
  const off_t copied = size_of(path());
  EXPECT_GT(copied, empty + off_t{nvrt::kCheckpointPages} * 4000);

  // The log starts again from its start: it grows no further than it was.
  const off_t log = size_of(path() + "-wal");
  commit_records(10000, 50);
  EXPECT_LE(size_of(path() + "-wal"), log);
  EXPECT_EQ(nvrt::run_background(), 0u);

  // Every record reads back, from the file and its log alike.
  dfaSetBlk(file);
  Big rec{};
  for (uint32_t id : {1u, 50u, 100u, 1099u, 5999u, 10049u}) {
    rec.id = 0;
    uint32_t key = id;
    dfaGetLock(&rec, &key, 0, DFA_GET_EQUAL, 0);
    EXPECT_EQ(rec.id, id);
  }
  dfaRstBlk();
}

INSTANTIATE_TEST_SUITE_P(OwnOrBackground, CheckpointTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Background" : "Own"; });

}  // namespace
