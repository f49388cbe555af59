// Keyed data files: order along keys, positions, key-only queries, refused
// writes, brackets, and files that are not what they claim to be.
#include "host/dfa.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/dfa_control.h"
#include "runtime/dfa_pack.h"
#include "tests/harness/dfa_exit.h"
#include "tests/harness/test_util.h"

namespace {

struct Rec {
  uint32_t id;    // key 0, unique
  char name[8];   // key 1, duplicates, letter case ignored
  int32_t score;  // key 2, signed, duplicates
  char note[20];
};
static_assert(sizeof(Rec) == 36);

constexpr unsigned short kLen = sizeof(Rec);

std::vector<dfa_keydef> rec_keys() {
  std::vector<dfa_keydef> k(3);
  k[0].nsegs = 1;
  k[0].segs[0] = {0, 4, DFA_SEG_UINT};
  k[1].nsegs = 1;
  k[1].segs[0] = {4, 8, DFA_SEG_ISTRING};
  k[1].dups = 1;
  k[2].nsegs = 1;
  k[2].segs[0] = {12, 4, DFA_SEG_INT};
  k[2].dups = 1;
  return k;
}

Rec rec(uint32_t id, const char* name, int32_t score) {
  Rec r{};
  r.id = id;
  std::strncpy(r.name, name, sizeof r.name - 1);
  r.score = score;
  std::snprintf(r.note, sizeof r.note, "note %u", id);
  return r;
}

class DataFile : public ::testing::Test {
 protected:
  void SetUp() override {
    nvrt::dfa_set_durable(false);
    auto keys = rec_keys();
    file = dfaCreate(path.c_str(), kLen, keys.data(), 3);
    ASSERT_NE(file, nullptr);
    dfaSetBlk(file);
  }
  void TearDown() override {
    dfaRstBlk();
    dfaClose(file);
  }

  uint32_t add(uint32_t id, const char* name, int32_t score) {
    Rec r = rec(id, name, score);
    if (!dfaInsertV(&r, kLen)) return 0;
    return dfaAbs();
  }

  // The ids met walking key k from first to last (or last to first).
  std::vector<uint32_t> walk(unsigned short k, bool forward) {
    std::vector<uint32_t> ids;
    short found = dfaQuery(nullptr, k, forward ? 62 : 63);
    while (found) {
      Rec r{};
      dfaGetAbsLock(&r, dfaAbs(), k, 0);
      ids.push_back(r.id);
      found = dfaQueryNP(forward ? 56 : 57);
    }
    return ids;
  }

  nvtest::TempDir dir;
  std::string path = dir.file("TEST.DAT");
  DFAFILE file = nullptr;
};

TEST_F(DataFile, KeysOrderRecordsAndEqualValuesByPosition) {
  add(3, "bob", 5);
  add(1, "Al", -7);
  add(2, "BOB", 0);
  add(5, "al", 5);
  add(4, "carl", -1);
  EXPECT_EQ(walk(0, true), (std::vector<uint32_t>{1, 2, 3, 4, 5}));
  // Case ignored; equal names in the order they were stored.
  EXPECT_EQ(walk(1, true), (std::vector<uint32_t>{1, 5, 3, 2, 4}));
  EXPECT_EQ(walk(1, false), (std::vector<uint32_t>{4, 2, 3, 5, 1}));
  // Negative numbers before positive ones.
  EXPECT_EQ(walk(2, true), (std::vector<uint32_t>{1, 4, 2, 3, 5}));
}

// A run of three or more equal values is walked one record at a time both
// ways, back through every one of them in reverse position order.
TEST_F(DataFile, ARunOfEqualValuesIsWalkedOneByOneBothWays) {
  add(1, "m", 0);
  for (uint32_t id = 2; id <= 5; ++id) add(id, "x", 0);
  add(6, "z", 0);
  add(7, "X", 0);
  EXPECT_EQ(walk(1, true), (std::vector<uint32_t>{1, 2, 3, 4, 5, 7, 6}));
  EXPECT_EQ(walk(1, false), (std::vector<uint32_t>{6, 7, 5, 4, 3, 2, 1}));
  EXPECT_EQ(walk(2, false), (std::vector<uint32_t>{7, 6, 5, 4, 3, 2, 1}));
}

// A string key ends at its terminator: whatever the record holds after it
// (left over from a longer name) is no part of the value.
TEST_F(DataFile, BytesAfterTheTerminatorAreNoPartOfAStringKey) {
  for (uint32_t id : {1u, 2u, 3u}) {
    Rec r = rec(id, "b", 0);
    if (id == 1) std::memcpy(r.name, "b\0zzzzz", 8);
    if (id == 2) std::memcpy(r.name, "b\0aaaaa", 8);
    ASSERT_TRUE(dfaInsertV(&r, kLen));
  }
  EXPECT_EQ(walk(1, true), (std::vector<uint32_t>{1, 2, 3}));
  Rec probe = rec(0, "B", 0);
  ASSERT_EQ(dfaQuery(probe.name, 1, 55), 1);
  Rec found{};
  dfaGetAbsLock(&found, dfaAbs(), 1, 0);
  EXPECT_EQ(found.id, 1u);
}

TEST_F(DataFile, RangeQueriesFindTheNearestValue) {
  for (uint32_t id : {10u, 20u, 30u}) add(id, "x", 0);
  struct Case {
    unsigned short op;
    uint32_t value;
    uint32_t found;
  } cases[] = {
      {55, 20, 20}, {55, 25, 0},  {58, 20, 30}, {58, 30, 0},  {59, 20, 20},
      {59, 21, 30}, {60, 20, 10}, {60, 10, 0},  {61, 20, 20}, {61, 19, 10},
  };
  for (const Case& c : cases) {
    short hit = dfaQuery(&c.value, 0, c.op);
    Rec r{};
    if (hit) dfaGetAbsLock(&r, dfaAbs(), 0, 0);
    EXPECT_EQ(hit ? r.id : 0u, c.found) << "op " << c.op << " value " << c.value;
  }
}

TEST_F(DataFile, PositionsStayWithTheirRecordAndAreNeverReused) {
  uint32_t p1 = add(1, "a", 0);
  uint32_t p2 = add(2, "b", 0);
  EXPECT_NE(p1, 0u);
  EXPECT_NE(p1, p2);
  // Rewriting record 1 with a new id keeps its position.
  ASSERT_TRUE(dfaAcqAbsLock(nullptr, p1, 0, 0));
  Rec r = rec(7, "a", 0);
  ASSERT_TRUE(dfaUpdateV(&r, kLen));
  uint32_t id = 7;
  ASSERT_TRUE(dfaQuery(&id, 0, 55));
  EXPECT_EQ(dfaAbs(), p1);
  // Deleting the newest record does not free its position for the next.
  ASSERT_TRUE(dfaAcqAbsLock(nullptr, p2, 0, 0));
  ASSERT_TRUE(dfaDelete());
  EXPECT_FALSE(dfaAcqAbsLock(nullptr, p2, 0, 0));
  uint32_t p3 = add(3, "c", 0);
  EXPECT_GT(p3, p2);
}

// A find by number on a key of one number meets the record that holds it,
// wherever it stands: also where positions no longer follow the numbers
// (a number moved to another record, a record deleted, numbers stored out
// of order), and never the record that stands where the number would be.
TEST_F(DataFile, AFindByNumberMeetsTheRecordThatHoldsItWhereverItStands) {
  std::map<uint32_t, uint32_t> at;  // id -> position
  for (uint32_t id = 0; id < 10; ++id) at[id] = add(id, "a", 0);
  ASSERT_TRUE(dfaAcqAbsLock(nullptr, at[3], 0, 0) && dfaDelete());
  Rec moved = rec(3, "a", 0);
  ASSERT_TRUE(dfaAcqAbsLock(nullptr, at[9], 0, 0) && dfaUpdateV(&moved, kLen));
  at[3] = at[9];
  at.erase(9);
  at[20] = add(20, "b", 0);
  at[10] = add(10, "b", 0);
  for (bool up : {true, false}) {
    for (uint32_t i = 0; i <= 25; ++i) {
      uint32_t id = up ? i : 25 - i;
      const bool held = at.count(id) != 0;
      ASSERT_EQ(dfaQuery(&id, 0, 55), held ? 1 : 0) << "id " << id;
      if (!held) continue;
      EXPECT_EQ(dfaAbs(), at[id]) << "id " << id;
      Rec r{};
      dfaGetAbsLock(&r, dfaAbs(), 0, 0);
      EXPECT_EQ(r.id, id);
    }
  }
}

TEST_F(DataFile, KeyOnlyQueryThenPositioningReadStandsOnTheRecord) {
  add(1, "m", 0);
  add(2, "m", 0);
  add(3, "z", 0);
  char name[8] = "M";
  ASSERT_TRUE(dfaQuery(name, 1, 55));
  uint32_t first_m = dfaAbs();
  ASSERT_NE(first_m, 0u);
  // A null buffer only positions; the walk goes on along key 1.
  dfaGetAbsLock(nullptr, dfaAbs(), 1, 0);
  EXPECT_EQ(dfaAbs(), first_m);
  ASSERT_TRUE(dfaQueryNP(56));
  Rec r{};
  dfaGetAbsLock(&r, dfaAbs(), 1, 0);
  EXPECT_EQ(r.id, 2u);
  ASSERT_TRUE(dfaQueryNP(56));
  dfaGetAbsLock(&r, dfaAbs(), 1, 0);
  EXPECT_EQ(r.id, 3u);
  EXPECT_FALSE(dfaQueryNP(56));
}

TEST_F(DataFile, ReadsCopyOnlyTheStoredBytes) {
  Rec r = rec(1, "short", 0);
  ASSERT_TRUE(dfaInsertV(&r, 10));  // id and the first six name bytes
  unsigned char buf[kLen];
  std::memset(buf, 0xAA, sizeof buf);
  uint32_t id = 1;
  ASSERT_TRUE(dfaQuery(&id, 0, 55));
  dfaGetAbsLock(buf, dfaAbs(), 0, 0);
  EXPECT_EQ(dfaLastLen(), 10);
  EXPECT_EQ(std::memcmp(buf, &r, 10), 0);
  for (size_t i = 10; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 0xAA) << i;
}

TEST_F(DataFile, DuplicateOnAUniqueKeyIsRefusedAndLogged) {
  uint32_t p1 = add(1, "a", 0);
  add(2, "b", 0);
  Rec dup = rec(2, "c", 0);
  EXPECT_EQ(dfaInsertV(&dup, kLen), 0);
  EXPECT_NE(nvrt::dfa_last_error().find("duplicate"), std::string::npos);
  EXPECT_EQ(walk(0, true), (std::vector<uint32_t>{1, 2}));
  // An update that would collide leaves the record as it was.
  ASSERT_TRUE(dfaAcqAbsLock(nullptr, p1, 0, 0));
  EXPECT_EQ(dfaUpdateV(&dup, kLen), 0);
  Rec back{};
  ASSERT_TRUE(dfaAcqAbsLock(&back, p1, 0, 0));
  EXPECT_EQ(back.id, 1u);
  EXPECT_STREQ(back.name, "a");
  // Lengths beyond the maximum are refused too.
  EXPECT_EQ(dfaInsertV(&dup, kLen + 1), 0);
  EXPECT_EQ(dfaInsertV(&dup, 0), 0);
}

TEST_F(DataFile, BracketTakesEffectTogetherOrNotAtAll) {
  ASSERT_TRUE(dfaBegin());
  EXPECT_EQ(dfaBegin(), 0);  // no nesting
  add(1, "a", 0);
  add(2, "b", 0);
  dfaAbort();
  EXPECT_TRUE(walk(0, true).empty());
  ASSERT_TRUE(dfaBegin());
  add(3, "c", 0);
  ASSERT_TRUE(dfaCommit());
  EXPECT_EQ(walk(0, true), (std::vector<uint32_t>{3}));
  EXPECT_EQ(dfaCommit(), 0);  // no bracket open
}

// A note goes with the bracket it is written in, stays across a reopen,
// and is refused on a file opened for reading only or under a bad name.
TEST_F(DataFile, ANoteTakesEffectWithItsBracket) {
  char text[8];
  EXPECT_EQ(dfaGetNote("job", text, sizeof text), -1);
  ASSERT_TRUE(dfaBegin());
  add(1, "a", 0);
  ASSERT_TRUE(dfaSetNote("job", "1 A.QDB"));
  dfaAbort();
  EXPECT_EQ(dfaGetNote("job", text, sizeof text), -1);
  ASSERT_TRUE(dfaBegin());
  add(2, "b", 0);
  ASSERT_TRUE(dfaSetNote("job", "2 B.QDB"));
  ASSERT_TRUE(dfaCommit());
  ASSERT_TRUE(dfaSetNote("job.v2", "second"));  // on its own
  EXPECT_EQ(dfaGetNote("job", text, 4), 7);     // cut to the buffer
  EXPECT_STREQ(text, "2 B");
  EXPECT_EQ(dfaSetNote("bad name", "x"), 0);
  EXPECT_EQ(dfaSetNote("", "x"), 0);
  dfaRstBlk();
  dfaClose(file);
  file = dfaOpenRead(path.c_str(), kLen, nullptr);
  ASSERT_TRUE(dfaIsOpen(file));
  dfaSetBlk(file);
  EXPECT_EQ(dfaGetNote("job", text, sizeof text), 7);
  EXPECT_STREQ(text, "2 B.QDB");
  EXPECT_EQ(dfaGetNote("job.v2", text, sizeof text), 6);
  EXPECT_EQ(dfaSetNote("job", "3 C.QDB"), 0);
  EXPECT_EQ(walk(0, true), (std::vector<uint32_t>{2}));
}

TEST_F(DataFile, ProcessDyingInsideABracketLeavesTheOldState) {
  add(1, "a", 0);
  int rc = nvtest::in_child([&] {
    nvtest::exit_after_dfa_writes(2);
    dfaBegin();
    add(2, "b", 0);
    add(3, "c", 0);  // dies here, before the commit
    dfaCommit();
    return 0;
  });
  EXPECT_EQ(rc, 99);
  // Outside a bracket, each write is complete when its call returns.
  rc = nvtest::in_child([&] {
    nvtest::exit_after_dfa_writes(1);
    add(4, "d", 0);
    return 0;
  });
  EXPECT_EQ(rc, 99);
  dfaRstBlk();
  dfaClose(file);
  file = dfaOpen(path.c_str(), kLen, nullptr);
  ASSERT_TRUE(dfaIsOpen(file));
  dfaSetBlk(file);
  EXPECT_EQ(walk(0, true), (std::vector<uint32_t>{1, 4}));
}

// A pack is read without leaving anything beside it, and nothing can be
// written through such a handle. A file that a killed writer left with its
// write-ahead log is read with what the log holds.
TEST_F(DataFile, AReadOnlyOpenLeavesNothingBesideTheFile) {
  add(1, "a", 0);
  add(2, "b", 0);
  dfaRstBlk();
  dfaClose(file);
  file = nullptr;
  namespace fs = std::filesystem;
  ASSERT_FALSE(fs::exists(path + "-wal"));
  DFAFILE pack = dfaOpenRead(path.c_str(), kLen, nullptr);
  ASSERT_TRUE(dfaIsOpen(pack));
  dfaSetBlk(pack);
  EXPECT_EQ(walk(0, true), (std::vector<uint32_t>{1, 2}));
  EXPECT_FALSE(fs::exists(path + "-wal"));
  EXPECT_FALSE(fs::exists(path + "-shm"));
  Rec r = rec(3, "c", 0);
  EXPECT_FALSE(dfaInsertV(&r, kLen));
  dfaRstBlk();
  dfaClose(pack);
  EXPECT_FALSE(fs::exists(path + "-wal"));
  EXPECT_FALSE(fs::exists(path + "-shm"));

  // A writer killed with the file open leaves its log behind.
  EXPECT_EQ(nvtest::in_child([&] {
              DFAFILE writer = dfaOpen(path.c_str(), kLen, nullptr);
              dfaSetBlk(writer);
              Rec late = rec(4, "d", 0);
              return dfaInsertV(&late, kLen) ? 7 : 1;
            }),
            7);
  ASSERT_TRUE(fs::exists(path + "-wal"));
  pack = dfaOpenRead(path.c_str(), kLen, nullptr);
  dfaSetBlk(pack);
  EXPECT_EQ(walk(0, true), (std::vector<uint32_t>{1, 2, 4}));
  dfaRstBlk();
  dfaClose(pack);
  file = dfaOpen(path.c_str(), kLen, nullptr);
  dfaSetBlk(file);
}

// Another writer's record, committed through a connection of its own.
void write_elsewhere(const std::string& path, uint32_t id) {
  DFAFILE other = dfaOpen(path.c_str(), kLen, nullptr);
  ASSERT_TRUE(dfaIsOpen(other));
  dfaSetBlk(other);
  Rec r = rec(id, "out", 0);
  EXPECT_TRUE(dfaInsertV(&r, kLen));
  dfaRstBlk();
  dfaClose(other);
}

// Another writer's rewrite of the record at pos, through a connection of
// its own.
void rewrite_elsewhere(const std::string& path, uint32_t pos, const char* name) {
  DFAFILE other = dfaOpen(path.c_str(), kLen, nullptr);
  dfaSetBlk(other);
  Rec r{};
  ASSERT_TRUE(dfaAcqAbsLock(&r, pos, 0, 0));
  std::strcpy(r.name, name);
  EXPECT_TRUE(dfaUpdateV(&r, kLen));
  dfaRstBlk();
  dfaClose(other);
}

// The record a find or a bracket's reads keep at hand is only good while
// no other writer can change it: the read that follows a find takes it,
// the next one reads the file again, and so does the first read after a
// read bracket ended.
TEST_F(DataFile, ARecordKeptAtHandIsReadAgainOnceAnotherWriterMayHaveChangedIt) {
  const uint32_t p = add(5, "a", 0);
  uint32_t id = 5;
  Rec r{};
  ASSERT_TRUE(dfaQuery(&id, 0, 55));
  dfaGetAbsLock(&r, dfaAbs(), 0, 0);
  rewrite_elsewhere(path, p, "b");
  dfaGetAbsLock(&r, p, 0, 0);
  EXPECT_STREQ(r.name, "b") << "after a find and its read";
  ASSERT_TRUE(dfaReadBegin());
  ASSERT_TRUE(dfaQuery(&id, 0, 55));
  dfaGetAbsLock(&r, p, 0, 0);
  dfaReadEnd();
  rewrite_elsewhere(path, p, "c");
  dfaGetAbsLock(&r, p, 0, 0);
  EXPECT_STREQ(r.name, "c") << "after a read bracket";
}

TEST_F(DataFile, ReadBracketSeesOneStateAndOutsideWritesBetweenOperations) {
  add(1, "a", 0);
  const uint32_t v0 = dfaDataVersion();
  ASSERT_TRUE(dfaReadBegin());
  EXPECT_EQ(walk(0, true), (std::vector<uint32_t>{1}));
  write_elsewhere(path, 2);
  // Inside the bracket the file stands still, nested brackets included.
  ASSERT_TRUE(dfaReadBegin());
  EXPECT_EQ(walk(0, true), (std::vector<uint32_t>{1}));
  EXPECT_EQ(dfaDataVersion(), v0);
  dfaReadEnd();
  EXPECT_EQ(walk(0, true), (std::vector<uint32_t>{1}));
  dfaReadEnd();
  // The next operation sees the outside write, and the version moved.
  EXPECT_NE(dfaDataVersion(), v0);
  EXPECT_EQ(walk(0, true), (std::vector<uint32_t>{1, 2}));

  // The same for a bracket whose first statement asks for the version, as
  // a check for changes does.
  const uint32_t v1 = dfaDataVersion();
  write_elsewhere(path, 3);
  ASSERT_TRUE(dfaReadBegin());
  EXPECT_NE(dfaDataVersion(), v1);
  EXPECT_EQ(walk(0, true), (std::vector<uint32_t>{1, 2, 3}));
  dfaReadEnd();
  dfaReadEnd();  // one end too many does no harm
  EXPECT_EQ(walk(0, true), (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(DataFile, WritesInsideAReadBracketCommitOnTheirOwn) {
  add(1, "a", 0);
  ASSERT_TRUE(dfaReadBegin());
  EXPECT_EQ(walk(0, true), (std::vector<uint32_t>{1}));
  write_elsewhere(path, 2);
  // A write of ours ends the read transaction first, so it is not refused
  // for having read an old state, and is on disk when it returns.
  EXPECT_NE(add(3, "c", 0), 0u);
  DFAFILE other = dfaOpen(path.c_str(), kLen, nullptr);
  dfaSetBlk(other);
  EXPECT_EQ(walk(0, true), (std::vector<uint32_t>{1, 2, 3}));
  dfaRstBlk();
  // A transaction bracket inside the read bracket works as outside one.
  ASSERT_TRUE(dfaBegin());
  add(4, "d", 0);
  dfaAbort();
  ASSERT_TRUE(dfaBegin());
  add(5, "e", 0);
  ASSERT_TRUE(dfaCommit());
  EXPECT_EQ(walk(0, true), (std::vector<uint32_t>{1, 2, 3, 5}));
  dfaReadEnd();
  dfaSetBlk(other);
  EXPECT_EQ(walk(0, true), (std::vector<uint32_t>{1, 2, 3, 5}));
  dfaRstBlk();
  dfaClose(other);
  // A dead handle has no bracket to give.
  DFAFILE dead = dfaOpen(dir.file("NONE.DAT").c_str(), kLen, nullptr);
  dfaSetBlk(dead);
  EXPECT_EQ(dfaReadBegin(), 0);
  dfaReadEnd();
  dfaRstBlk();
  dfaClose(dead);
}

// Walks inside a read bracket read ahead; they must meet what a walk
// outside one meets, across the rows read at once and after writes.
TEST_F(DataFile, WalksInsideAReadBracketMeetTheSameRecords) {
  // 40 records on 3 names, so equal values run past one read ahead.
  for (uint32_t id = 1; id <= 40; ++id) add(id, id % 3 == 0 ? "b" : id % 3 == 1 ? "a" : "c", 0);
  for (unsigned short k : {0, 1}) {
    for (bool forward : {true, false}) {
      std::vector<uint32_t> outside = walk(k, forward);
      ASSERT_EQ(outside.size(), 40u);
      ASSERT_TRUE(dfaReadBegin());
      EXPECT_EQ(walk(k, forward), outside) << k << forward;
      dfaReadEnd();
    }
  }
  // Stepping from a record read again by position, as a list does.
  ASSERT_TRUE(dfaReadBegin());
  std::vector<uint32_t> ids;
  short found = dfaQuery(nullptr, 1, 62);
  while (found) {
    Rec r{};
    const uint32_t at = dfaAbs();
    dfaGetAbsLock(&r, at, 1, 0);
    ids.push_back(r.id);
    dfaGetAbsLock(nullptr, at, 1, 0);
    found = dfaQueryNP(56);
  }
  dfaReadEnd();
  EXPECT_EQ(ids, walk(1, true));
  // A write in the middle of a walk: the records after it are read anew.
  ASSERT_TRUE(dfaReadBegin());
  Rec r{};
  ASSERT_TRUE(dfaQuery(nullptr, 0, 62));
  ASSERT_TRUE(dfaQueryNP(56));
  ASSERT_TRUE(dfaQueryNP(56));  // read ahead from here
  dfaGetAbsLock(&r, dfaAbs(), 0, 0);
  EXPECT_EQ(r.id, 3u);
  const uint32_t third = dfaAbs();
  ASSERT_TRUE(dfaQueryNP(56));
  ASSERT_TRUE(dfaDelete());  // id 4
  write_elsewhere(path, 41);
  dfaGetAbsLock(nullptr, third, 0, 0);
  ASSERT_TRUE(dfaQueryNP(56));
  dfaGetAbsLock(&r, dfaAbs(), 0, 0);
  EXPECT_EQ(r.id, 5u);
  ASSERT_TRUE(dfaQuery(nullptr, 0, 63));
  dfaGetAbsLock(&r, dfaAbs(), 0, 0);
  EXPECT_EQ(r.id, 41u);  // the delete began a new read transaction
  dfaReadEnd();
}

// What the current record is after a step: its position, its length and
// where the next step on the same key and way goes.
struct AfterStep {
  short found;
  uint32_t at;
  unsigned short len;
  uint32_t then;
  bool operator==(const AfterStep&) const = default;
};

AfterStep after(short found, unsigned short op) {
  AfterStep a{found, dfaAbs(), dfaLastLen(), 0};
  if (found && dfaQueryNP(op)) a.then = dfaAbs();
  return a;
}

// A step from a record copy is the positioning read and the step, in one
// query while the copy's key value is the record's: the same record, the
// same state after, inside a read bracket (reading ahead) and outside.
TEST_F(DataFile, AStepFromACopyMeetsWhatPositioningAndAStepMeet) {
  std::vector<uint32_t> pos;
  for (uint32_t id = 1; id <= 40; ++id)
    pos.push_back(add(id * 3 % 41,
                      id % 4 == 0   ? "b"
                      : id % 4 == 1 ? "a"
                                    : "c",
                      static_cast<int32_t>(id % 5) - 2));
  for (int bracket = 0; bracket < 2; ++bracket) {
    for (unsigned short k : {0, 1, 2}) {
      for (unsigned short op : {56, 57}) {
        if (bracket) {
          ASSERT_TRUE(dfaReadBegin());
        }
        for (uint32_t p : pos) {
          Rec copy{};
          dfaGetAbsLock(&copy, p, k, 0);
          AfterStep two = after(dfaAcqAbsLock(nullptr, p, k, 0) ? dfaQueryNP(op) : 0, op);
          AfterStep one = after(dfaQueryFrom(&copy, kLen, p, k, op), op);
          EXPECT_EQ(one, two) << "bracket " << bracket << " key " << k << " op " << op << " pos " << p;
        }
        if (bracket) dfaReadEnd();
      }
    }
  }
  // Copies that no longer show their record: one changed in memory, one
  // whose record another writer changed, one whose record is gone.
  Rec changed{};
  dfaGetAbsLock(&changed, pos[5], 1, 0);
  std::strcpy(changed.name, "zz");
  Rec moved{};
  dfaGetAbsLock(&moved, pos[6], 1, 0);
  DFAFILE other = dfaOpen(path.c_str(), kLen, nullptr);
  dfaSetBlk(other);
  Rec renamed = moved;
  std::strcpy(renamed.name, "aaa");
  ASSERT_TRUE(dfaAcqAbsLock(nullptr, pos[6], 0, 0));
  ASSERT_TRUE(dfaUpdateV(&renamed, kLen));
  dfaRstBlk();
  dfaClose(other);
  Rec gone{};
  dfaGetAbsLock(&gone, pos[7], 1, 0);
  ASSERT_TRUE(dfaDelete());
  struct Stale {
    const Rec* copy;
    uint32_t at;
  };
  for (int bracket = 0; bracket < 2; ++bracket) {
    for (const Stale& c : {Stale{&changed, pos[5]}, Stale{&moved, pos[6]}, Stale{&gone, pos[7]}}) {
      for (unsigned short op : {56, 57}) {
        if (bracket) {
          ASSERT_TRUE(dfaReadBegin());
        }
        AfterStep two = after(dfaAcqAbsLock(nullptr, c.at, 1, 0) ? dfaQueryNP(op) : 0, op);
        AfterStep one = after(dfaQueryFrom(c.copy, kLen, c.at, 1, op), op);
        EXPECT_EQ(one, two) << "bracket " << bracket << " pos " << c.at << " op " << op;
        if (bracket) dfaReadEnd();
      }
    }
  }
  EXPECT_EQ(dfaQueryFrom(&gone, kLen, pos[7], 1, 56), 0);
  EXPECT_EQ(dfaQueryFrom(&changed, kLen, pos[5], 1, 58), 0);  // only next and previous
}

// A walk of steps from copies reads ahead from its first step, whose
// query also holds the bracket's read transaction (or, near the end of the
// key, begins it). Another writer's record stays out of the bracket, also
// where the walk runs past the rows read at once and for the other queries
// in it; the next bracket meets it. A write of ours inside the bracket is
// not refused and lets the reads after it see the other writer's.
TEST_F(DataFile, AWalkFromCopiesSeesOutsideWritesBetweenOperations) {
  for (uint32_t id = 2; id <= 60; id += 2) add(id, "a", 0);
  uint32_t last_id = 60;
  auto last = [] {
    Rec r{};
    if (dfaQuery(nullptr, 0, 63)) dfaGetAbsLock(&r, dfaAbs(), 0, 0);
    return r.id;
  };
  struct Case {
    uint32_t from_id;
    uint32_t written_id;  // by another writer after the second step
    bool own_write;       // one of ours after the third step
    std::vector<uint32_t> met;
  };
  std::vector<uint32_t> from_2, from_52 = {54, 56, 58, 60};
  for (uint32_t id = 4; id <= 42; id += 2) from_2.push_back(id);
  std::vector<uint32_t> from_2_again(from_2.begin(), from_2.begin() + 19);
  from_2_again.insert(from_2_again.begin() + 17, 37);
  const Case cases[] = {
      {2, 37, false, from_2},       // 37 would come past the rows read at once
      {2, 0, false, from_2_again},  // the next bracket meets it
      {52, 55, false, from_52},     // too few rows to hold: the bracket begins
      {2, 39, true, {}},            // our write ends the snapshot
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> ids;
    Rec r{};
    uint32_t from = c.from_id;
    ASSERT_TRUE(dfaQuery(&from, 0, 55));
    dfaGetAbsLock(&r, dfaAbs(), 0, 0);
    ASSERT_TRUE(dfaReadBegin());
    for (int i = 0; i < 20 && dfaQueryFrom(&r, kLen, dfaAbs(), 0, 56); ++i) {
      dfaGetAbsLock(&r, dfaAbs(), 0, 0);
      ids.push_back(r.id);
      if (i == 1 && c.written_id) write_elsewhere(path, c.written_id);
      if (i == 2 && c.own_write) {
        Rec mine = rec(99, "own", 0);
        EXPECT_TRUE(dfaInsertV(&mine, kLen));
        EXPECT_EQ(last(), 99u);
        uint32_t seen = c.written_id;
        EXPECT_TRUE(dfaQuery(&seen, 0, 55)) << "the other writer's record after our write";
        break;
      }
    }
    if (!c.own_write) {
      EXPECT_EQ(ids, c.met) << "from " << c.from_id;
      EXPECT_EQ(last(), last_id) << "from " << c.from_id;
    }
    dfaReadEnd();
    last_id = std::max({last_id, c.written_id, c.own_write ? 99u : 0u});
    EXPECT_EQ(last(), last_id) << "from " << c.from_id;
    if (c.written_id) {
      uint32_t seen = c.written_id;
      EXPECT_TRUE(dfaQuery(&seen, 0, 55)) << "from " << c.from_id;
    }
  }
}

// A copy whose key value another record took over: the step goes from
// where the copy's record stands now, here the last on the key, also after
// a walk on the key whose rows read ahead would seem to continue.
TEST_F(DataFile, AStepFromACopyWhoseValueAnotherRecordTookFollowsItsRecord) {
  const uint32_t a = add(1, "a", 0), b = add(2, "b", 0);
  add(6, "c", 0);
  Rec copy{};
  dfaGetAbsLock(&copy, a, 0, 0);
  Rec moved = rec(7, "a", 0), taken = rec(1, "b", 0);
  ASSERT_TRUE(dfaAcqAbsLock(nullptr, a, 0, 0) && dfaUpdateV(&moved, kLen));
  ASSERT_TRUE(dfaAcqAbsLock(nullptr, b, 0, 0) && dfaUpdateV(&taken, kLen));
  for (int bracket = 0; bracket < 2; ++bracket) {
    ASSERT_EQ(walk(0, true), (std::vector<uint32_t>{1, 6, 7}));
    ASSERT_TRUE(dfaQuery(nullptr, 0, 63));
    ASSERT_EQ(dfaAbs(), a);
    if (bracket) {
      ASSERT_TRUE(dfaReadBegin());
    }
    EXPECT_EQ(dfaQueryFrom(&copy, kLen, a, 0, 56), 0) << "bracket " << bracket;
    EXPECT_EQ(dfaQueryFrom(&copy, kLen, a, 0, 57), 1) << "bracket " << bracket;
    Rec r{};
    dfaGetAbsLock(&r, dfaAbs(), 0, 0);
    EXPECT_EQ(r.id, 6u) << "bracket " << bracket;
    if (bracket) dfaReadEnd();
  }
}

// The one-call step from a copy against the positioning read and the step
// on random sequences of writes, finds, walks, read brackets and copies
// taken at any time: two files receive the same operations, one steps
// with dfaQueryFrom, the other with the two calls; every step and the
// state it leaves must agree.
TEST(DataFileSteps, AStepFromACopyAnswersAsTheTwoCallsOnRandomOperations) {
  nvrt::dfa_set_durable(false);
  nvtest::TempDir dir;
  auto keys = rec_keys();
  static const char* const kNames[] = {"a", "b", "c", ""};
  struct Copy {
    Rec rec{};
    uint32_t pos = 0;
  };
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    uint32_t s = seed * 2654435761u;
    auto rnd = [&s](uint32_t n) {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      return s % n;
    };
    std::string paths[2];
    DFAFILE files[2];
    Copy copies[2][4];
    int depth[2] = {};
    for (int i = 0; i < 2; ++i) {
      paths[i] = dir.file(std::to_string(seed) + (i ? "TWO.DAT" : "ONE.DAT"));
      files[i] = dfaCreate(paths[i].c_str(), kLen, keys.data(), 3);
      ASSERT_NE(files[i], nullptr);
    }
    for (int op = 0; op < 300; ++op) {
      const uint32_t what = rnd(100), id = rnd(40) + 1, pos = rnd(60) + 1, slot = rnd(4);
      const unsigned short k = static_cast<unsigned short>(rnd(3)), way = rnd(2) ? 56 : 57;
      static const unsigned short kCodes[] = {55, 58, 59, 60, 61, 62, 63};  // equal, greater to last
      const unsigned short code = kCodes[rnd(7)];
      const Rec fresh = rec(id, kNames[rnd(4)], static_cast<int32_t>(rnd(5)) - 2);
      const bool again = rnd(2);
      int64_t seen[2][6] = {};
      for (int i = 0; i < 2; ++i) {
        dfaSetBlk(files[i]);
        int64_t* out = seen[i];
        Rec w = fresh;
        if (what < 12) {
          out[0] = dfaInsertV(&w, kLen);
        } else if (what < 24) {
          out[0] = dfaAcqAbsLock(nullptr, pos, 0, 0) && dfaUpdateV(&w, kLen);
        } else if (what < 28) {
          out[0] = dfaAcqAbsLock(nullptr, pos, 0, 0) && dfaDelete();
        } else if (what < 31) {
          write_elsewhere(paths[i], 1000 + static_cast<uint32_t>(op));
        } else if (what < 40) {
          Copy& c = copies[i][slot];
          c = Copy{};
          if (dfaAcqAbsLock(&c.rec, pos, k, 0)) c.pos = pos;
          out[0] = c.pos;
        } else if (what < 48) {
          uint32_t value = id;
          out[0] = dfaQuery(code >= 62 ? nullptr : &value, k, code);
          out[1] = dfaAbs();
        } else if (what < 56) {
          out[0] = dfaQueryNP(way);
          out[1] = dfaAbs();
        } else if (what < 62) {
          if (depth[i] < 3 && dfaReadBegin()) out[0] = ++depth[i];
        } else if (what < 68) {
          if (depth[i] > 0) {
            dfaReadEnd();
            out[0] = --depth[i];
          }
        } else {
          const Copy& c = copies[i][slot];
          out[0] = i == 0 ? dfaQueryFrom(&c.rec, kLen, c.pos, k, way)
                          : (dfaAcqAbsLock(nullptr, c.pos, k, 0) ? dfaQueryNP(way) : 0);
          out[1] = dfaAbs();
          out[2] = dfaLastLen();
          if (out[0]) {
            Rec r{};
            dfaGetAbsLock(&r, dfaAbs(), k, 0);
            out[3] = r.id;
          }
          if (again) {
            out[4] = dfaQueryNP(way);
            out[5] = dfaAbs();
          }
        }
        dfaRstBlk();
      }
      ASSERT_EQ(std::vector<int64_t>(seen[0], seen[0] + 6), std::vector<int64_t>(seen[1], seen[1] + 6))
          << "seed " << seed << " operation " << op << " kind " << what;
    }
    for (int i = 0; i < 2; ++i) {
      dfaSetBlk(files[i]);
      while (depth[i]-- > 0) dfaReadEnd();
      dfaRstBlk();
      dfaClose(files[i]);
    }
  }
}

TEST(DataFilePacking, RecordsComeBackByteForByte) {
  std::vector<std::string> cases = {
      std::string("\0", 1),
      std::string(256, '\0'),
      std::string(257, '\0'),
      std::string(600, '\0') + "x",
      "abc",
      std::string("a\0b\0\0c\0", 7),
      std::string(80, '\xff') + std::string(79, '\0'),
  };
  // Long literals are copied eight bytes at a time: a zero at every place
  // of the first blocks, and two zeros in one block.
  for (size_t at = 0; at < 17; ++at) {
    std::string c(24, 'x');
    c[at] = '\0';
    cases.push_back(c);
    c[at + 2] = '\0';
    cases.push_back(c);
  }
  for (const std::string& c : cases) {
    const std::string packed = nvrt::dfa_pack(c.data(), c.size());
    std::vector<unsigned char> out(1000, 0xAA);
    ASSERT_EQ(nvrt::dfa_unpack(packed.data(), packed.size(), out.data(), out.size()), c.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), c.size()), c);
    EXPECT_EQ(out[c.size()], 0xAA);  // nothing written beyond
  }
  // Zero runs are written short; a cut-off unpack stops at its room.
  EXPECT_EQ(nvrt::dfa_pack(std::string(300, '\0').data(), 300), std::string("\0\xff\0\x2b", 4));
  unsigned char small[4];
  EXPECT_EQ(nvrt::dfa_unpack("\0\xff", 2, small, sizeof small), 4u);
  // A packed form cut inside a run marker counts the run as one zero.
  EXPECT_EQ(nvrt::dfa_unpack("a\0", 2, small, sizeof small), 2u);
  // The room also ends a literal, inside its blocks of eight.
  const std::string literal(20, 'z');
  for (size_t room = 1; room < literal.size(); ++room) {
    std::vector<unsigned char> out(literal.size(), 0xAA);
    ASSERT_EQ(nvrt::dfa_unpack(literal.data(), literal.size(), out.data(), room), room);
    EXPECT_EQ(out[room - 1], 'z');
    EXPECT_EQ(out[room], 0xAA);
  }
}

TEST_F(DataFile, SelectionIsAStack) {
  add(1, "a", 0);
  auto keys = rec_keys();
  DFAFILE other = dfaCreate(dir.file("OTHER.DAT").c_str(), kLen, keys.data(), 3);
  ASSERT_NE(other, nullptr);
  dfaSetBlk(other);
  EXPECT_FALSE(dfaQuery(nullptr, 0, 62));
  dfaRstBlk();
  EXPECT_TRUE(dfaQuery(nullptr, 0, 62));
  dfaClose(other);
}

TEST(DataFileCreate, RefusesExistingFilesAndBadDescriptions) {
  nvtest::TempDir dir;
  std::string path = dir.file("X.DAT");
  nvtest::write_bytes(path, "keep me");
  auto keys = rec_keys();
  EXPECT_EQ(dfaCreate(path.c_str(), kLen, keys.data(), 3), nullptr);
  EXPECT_EQ(nvtest::read_bytes(path), "keep me");

  std::string fresh = dir.file("Y.DAT");
  auto bad = keys;
  bad[2].segs[0].length = 3;  // integers are 1, 2, 4 or 8 bytes
  EXPECT_EQ(dfaCreate(fresh.c_str(), kLen, bad.data(), 3), nullptr);
  bad = keys;
  bad[1].segs[0].offset = kLen - 4;  // reaches beyond the record
  EXPECT_EQ(dfaCreate(fresh.c_str(), kLen, bad.data(), 3), nullptr);
  EXPECT_EQ(dfaCreate(fresh.c_str(), kLen, keys.data(), 0), nullptr);
  EXPECT_FALSE(std::filesystem::exists(fresh));
}

// Files that must give a dead handle, made from a good file or from
// scratch; each leaves the file's bytes as they were.
struct Foreign {
  const char* kind;
  const char* reason;  // part of the logged refusal
};

class ForeignFile : public ::testing::TestWithParam<Foreign> {};

void sql(const std::string& path, const char* text) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, text, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

// A good file of n records, ids 1 to n.
void make_good(const std::string& path, uint32_t n) {
  auto keys = rec_keys();
  DFAFILE f = dfaCreate(path.c_str(), kLen, keys.data(), 3);
  ASSERT_NE(f, nullptr);
  dfaSetBlk(f);
  dfaBegin();
  for (uint32_t i = 1; i <= n; ++i) {
    Rec r = rec(i, i % 2 ? "odd" : "even", static_cast<int32_t>(i));
    ASSERT_TRUE(dfaInsertV(&r, kLen));
  }
  dfaCommit();
  dfaRstBlk();
  dfaClose(f);
}

void make(const std::string& kind, const std::string& path) {
  if (kind == "missing") return;
  if (kind == "empty") return nvtest::write_bytes(path, "");
  if (kind == "random") {
    std::string bytes;
    for (int i = 0; i < 8192; ++i) bytes.push_back(static_cast<char>((i * 7919 + 13) % 251));
    return nvtest::write_bytes(path, bytes);
  }
  if (kind == "plain sqlite") return sql(path, "CREATE TABLE t(a, b); INSERT INTO t VALUES (1, 2);");
  make_good(path, 50);
  if (kind == "truncated") {
    std::string bytes = nvtest::read_bytes(path);
    return nvtest::write_bytes(path, bytes.substr(0, bytes.size() / 2 + 100));
  }
  if (kind == "header smashed") {
    std::string bytes = nvtest::read_bytes(path);
    for (size_t i = 0; i < 100; ++i) bytes[i] = static_cast<char>(0x5A);
    return nvtest::write_bytes(path, bytes);
  }
  if (kind == "trigger")
    return sql(path, "CREATE TRIGGER t AFTER INSERT ON dfa_records BEGIN DELETE FROM dfa_meta; END;");
  if (kind == "view") return sql(path, "CREATE VIEW v AS SELECT * FROM dfa_records;");
  if (kind == "extra table") return sql(path, "CREATE TABLE more(x);");
  if (kind == "keys wrong") return sql(path, "UPDATE dfa_keys SET seg_length = 3 WHERE keyno = 2;");
  if (kind == "key missing") return sql(path, "DELETE FROM dfa_keys WHERE keyno = 1;");
  if (kind == "key table missing") return sql(path, "DROP TABLE dfa_k1;");
  if (kind == "other format") return sql(path, "UPDATE dfa_meta SET value = 'other' WHERE name = 'format';");
  if (kind == "other length") return sql(path, "UPDATE dfa_meta SET value = '40' WHERE name = 'maxlen';");
  if (kind == "other version") return sql(path, "UPDATE dfa_meta SET value = '4' WHERE name = 'version';");
  // The layouts of the keys' tables belong to the version.
  if (kind == "former version") return sql(path, "UPDATE dfa_meta SET value = '2' WHERE name = 'version';");
  if (kind == "number key table beside the records")
    return sql(path,
               "CREATE TABLE dfa_k0(value BLOB PRIMARY KEY NOT NULL, pos INTEGER NOT NULL) WITHOUT ROWID;");
  if (kind == "moved table missing") return sql(path, "DROP TABLE dfa_moved;");
  if (kind == "positions missing") return sql(path, "DELETE FROM dfa_meta WHERE name = 'positions';");
  if (kind == "positions not a number")
    return sql(path, "UPDATE dfa_meta SET value = '12x' WHERE name = 'positions';");
  if (kind == "integer key with rowid")
    return sql(path,
               "DROP TABLE dfa_k2; CREATE TABLE dfa_k2(value INTEGER NOT NULL, pos INTEGER NOT NULL, "
               "PRIMARY KEY(value, pos));");
}

TEST_P(ForeignFile, GivesADeadHandleThatChangesNothing) {
  nvtest::TempDir dir;
  std::string path = dir.file("F.DAT");
  make(GetParam().kind, path);
  std::string before = nvtest::read_bytes(path);
  DFAFILE f = dfaOpen(path.c_str(), kLen, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dfaIsOpen(f), 0);
  EXPECT_NE(nvrt::dfa_last_error().find(GetParam().reason), std::string::npos) << nvrt::dfa_last_error();
  dfaSetBlk(f);
  uint32_t id = 1;
  EXPECT_EQ(dfaQuery(nullptr, 0, 62), 0);
  EXPECT_EQ(dfaQuery(&id, 0, 55), 0);
  EXPECT_EQ(dfaQueryNP(56), 0);
  EXPECT_EQ(dfaAcqAbsLock(nullptr, 1, 0, 0), 0);
  EXPECT_EQ(dfaStepLock(nullptr, 33, 0), 0);
  EXPECT_EQ(dfaAbs(), 0u);
  Rec r = rec(99, "new", 0);
  EXPECT_EQ(dfaInsertV(&r, kLen), 0);
  EXPECT_EQ(dfaDelete(), 0);
  EXPECT_EQ(dfaBegin(), 0);
  dfaRstBlk();
  dfaClose(f);
  EXPECT_EQ(nvtest::read_bytes(path), before);
  if (std::string(GetParam().kind) == "missing") {
    EXPECT_FALSE(std::filesystem::exists(path));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ForeignFile,
    ::testing::Values(
        Foreign{"missing", "cannot open"}, Foreign{"empty", "no description"},
        Foreign{"random", "not a database"}, Foreign{"plain sqlite", "no description"},
        Foreign{"truncated", "malformed"}, Foreign{"header smashed", "not a database"},
        Foreign{"trigger", "unexpected schema"}, Foreign{"view", "unexpected schema"},
        Foreign{"extra table", "unexpected schema"}, Foreign{"keys wrong", "integer segments"},
        Foreign{"key missing", "1 to 8 segments"}, Foreign{"key table missing", "unexpected schema"},
        Foreign{"other format", "unknown format"},
        Foreign{"other length", "maximum record length 40, expected 36"},
        Foreign{"other version", "unknown format"}, Foreign{"former version", "unexpected schema"},
        Foreign{"number key table beside the records", "unexpected schema"},
        Foreign{"moved table missing", "unexpected schema"}, Foreign{"positions missing", "bad description"},
        Foreign{"positions not a number", "bad description"},
        Foreign{"integer key with rowid", "unexpected schema"}),
    [](const auto& info) {
      std::string n = info.param.kind;
      for (char& c : n)
        if (c == ' ') c = '_';
      return n;
    });

}  // namespace

namespace {

TEST(DataFileOpen, APathThatMapsToNothingGivesADeadHandle) {
  DFAFILE f = dfaOpen("Q:\\NONE.DAT", kLen, nullptr);  // no drive Q configured
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(dfaIsOpen(f), 0);
  dfaSetBlk(f);
  EXPECT_EQ(dfaQuery(nullptr, 0, 62), 0);
  dfaRstBlk();
  dfaClose(f);
}

}  // namespace

namespace {

// Damage that the checks at open cannot see: it shows when a record is
// read, and then the handle dies instead of handing out garbage.
TEST(DataFileDamage, RecordsLongerThanTheMaximumAreCutAndWrongKeysDoNoHarm) {
  nvrt::dfa_set_durable(false);
  nvtest::TempDir dir;
  std::string path = dir.file("D.DAT");
  make_good(path, 1);
  // 10,000 bytes of 'A' (packing leaves them as they are) and a key value
  // that belongs to no record.
  sql(path,
      "UPDATE dfa_records SET data = CAST(replace(hex(zeroblob(5000)), '0', 'A') AS BLOB);"
      "UPDATE dfa_k1 SET value = x'01';");
  DFAFILE f = dfaOpen(path.c_str(), kLen, nullptr);
  ASSERT_TRUE(dfaIsOpen(f));
  dfaSetBlk(f);
  auto* buf = new unsigned char[kLen];  // the sanitizer sees any byte beyond
  EXPECT_TRUE(dfaQuery(nullptr, 1, 62));
  dfaGetAbsLock(buf, dfaAbs(), 1, 0);
  EXPECT_EQ(dfaLastLen(), kLen);
  EXPECT_FALSE(dfaQueryNP(56));
  delete[] buf;
  dfaRstBlk();
  dfaClose(f);
}

TEST(DataFileDamage, DamagedPagesKillTheHandleWhenReached) {
  nvrt::dfa_set_durable(false);
  nvtest::TempDir dir;
  std::string path = dir.file("D.DAT");
  make_good(path, 3000);
  // Everything behind the first ten pages becomes noise.
  std::string bytes = nvtest::read_bytes(path);
  ASSERT_GT(bytes.size(), 20u * 4096);
  for (size_t i = 10 * 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 37 % 253);
  nvtest::write_bytes(path, bytes);

  DFAFILE f = dfaOpen(path.c_str(), kLen, nullptr);
  ASSERT_TRUE(dfaIsOpen(f));  // the description is intact
  dfaSetBlk(f);
  Rec r{};
  int steps = 0;
  for (short found = dfaQuery(nullptr, 0, 62); found && steps < 5000; found = dfaQueryNP(56), ++steps)
    dfaGetAbsLock(&r, dfaAbs(), 0, 0);
  EXPECT_LT(steps, 3000);
  EXPECT_EQ(dfaIsOpen(f), 0);
  EXPECT_NE(nvrt::dfa_last_error().find("damaged"), std::string::npos) << nvrt::dfa_last_error();
  EXPECT_EQ(dfaInsertV(&r, kLen), 0);
  dfaRstBlk();
  dfaClose(f);
}

}  // namespace
