// The data file across its format versions: a file of version 2 converted
// when opened for writing and read as it is when opened for reading, and
// the keys' tables of today's version that hold numbers (a number key
// whose entries keep their distance from the position, integer values of
// every width and sign) after renumbering and when damaged.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/dfa.h"
#include "runtime/dfa_column.h"
#include "runtime/dfa_control.h"
#include "runtime/dfa_keys.h"
#include "runtime/dfa_pack.h"
#include "tests/harness/test_util.h"

namespace {

struct Rec {
  uint32_t id;    // key 0: one number, unique
  char name[8];   // key 1: text, duplicates, letter case ignored
  int32_t score;  // key 2: signed, duplicates
  uint64_t big;   // key 3: unsigned of 8 bytes, unique
  char note[16];
};
static_assert(sizeof(Rec) == 40);
constexpr unsigned short kLen = sizeof(Rec);
constexpr int kKeys = 4;

std::vector<dfa_keydef> rec_keys() {
  std::vector<dfa_keydef> k(kKeys);
  k[0].nsegs = 1;
  k[0].segs[0] = {0, 4, DFA_SEG_UINT};
  k[1].nsegs = 1;
  k[1].segs[0] = {4, 8, DFA_SEG_ISTRING};
  k[1].dups = 1;
  k[2].nsegs = 1;
  k[2].segs[0] = {12, 4, DFA_SEG_INT};
  k[2].dups = 1;
  k[3].nsegs = 1;
  k[3].segs[0] = {16, 8, DFA_SEG_UINT};
  return k;
}

Rec rec(uint32_t id, const char* name, int32_t score, uint64_t big) {
  Rec r{};
  r.id = id;
  std::strncpy(r.name, name, sizeof r.name - 1);
  r.score = score;
  r.big = big;
  std::snprintf(r.note, sizeof r.note, "n%u", id);
  return r;
}

void sql(const std::string& path, const std::string& text) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* err = nullptr;
  EXPECT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  sqlite3_free(err);
  sqlite3_close(db);
}

std::string meta_version(const std::string& path) {
  sqlite3* db = nullptr;
  std::string v;
  sqlite3_open_v2(("file:" + path + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                  nullptr);
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT value FROM dfa_meta WHERE name = 'version'", -1, &st, nullptr) ==
          SQLITE_OK &&
      sqlite3_step(st) == SQLITE_ROW)
    v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return v;
}

// Everything a caller can see of a file: each record at its position,
// each key's order both ways (positions), the reads by number, a note.
struct Seen {
  std::map<uint32_t, std::string> records;
  std::vector<uint32_t> steps, steps_back;  // positions met by dfaStepLock, both ways
  std::vector<std::vector<uint32_t>> forward, backward;
  std::vector<uint32_t> by_number;  // the position dfaQuery finds for ids 0 to 40
  std::string note;
  bool operator==(const Seen&) const = default;
};

Seen see(DFAFILE f) {
  Seen s;
  dfaSetBlk(f);
  Rec r{};
  for (short ok = dfaStepLock(&r, 33, 0); ok; ok = dfaStepLock(&r, 24, 0)) {
    s.records[dfaAbs()] = std::string(reinterpret_cast<const char*>(&r), dfaLastLen());
    s.steps.push_back(dfaAbs());
  }
  for (short ok = dfaStepLock(&r, 34, 0); ok; ok = dfaStepLock(&r, 35, 0)) s.steps_back.push_back(dfaAbs());
  s.forward.resize(kKeys);
  s.backward.resize(kKeys);
  for (int k = 0; k < kKeys; ++k) {
    for (short ok = dfaQuery(nullptr, k, 62); ok; ok = dfaQueryNP(56)) s.forward[k].push_back(dfaAbs());
    for (short ok = dfaQuery(nullptr, k, 63); ok; ok = dfaQueryNP(57)) s.backward[k].push_back(dfaAbs());
  }
  for (uint32_t id = 0; id <= 40; ++id) s.by_number.push_back(dfaQuery(&id, 0, 55) ? dfaAbs() : 0);
  char note[64] = {};
  if (dfaGetNote("kept", note, sizeof note)) s.note = note;
  dfaRstBlk();
  return s;
}

// A file of today's version with gaps, a renumbered record, values of
// every sign and width and a note; the last position handed out (9) is
// deleted, so only the file can know it.
void make_file(const std::string& path) {
  auto keys = rec_keys();
  DFAFILE f = dfaCreate(path.c_str(), kLen, keys.data(), kKeys);
  ASSERT_NE(f, nullptr);
  dfaSetBlk(f);
  const uint64_t high = 0x8000000000000000ULL;
  const Rec recs[] = {rec(0, "Head", 0, 0),      rec(1, "alpha", -5, 7),        rec(2, "BETA", 3, high + 1),
                      rec(3, "alpha", -5, high), rec(4, "gamma", INT32_MIN, 9), rec(5, "beta", INT32_MAX, 1),
                      rec(6, "x", 0, ~0ULL),     rec(7, "alpha", 12, 8),        rec(8, "z", 1, 2)};
  for (const Rec& r : recs) {
    Rec copy = r;
    ASSERT_TRUE(dfaInsertV(&copy, kLen));
  }
  uint32_t id = 2;  // at position 3
  ASSERT_TRUE(dfaQuery(&id, 0, 55));
  ASSERT_TRUE(dfaDelete());
  id = 6;  // position 7 takes the number 2: its entry no longer at number + 1
  Rec r{};
  dfaGetLock(&r, &id, 0, 5, 0);
  ASSERT_EQ(dfaAbs(), 7u);
  r.id = 2;
  ASSERT_TRUE(dfaUpdateV(&r, kLen));
  id = 8;  // position 9, the last handed out
  ASSERT_TRUE(dfaQuery(&id, 0, 55));
  ASSERT_TRUE(dfaDelete());
  ASSERT_TRUE(dfaSetNote("kept", "a note"));
  dfaRstBlk();
  dfaClose(f);
}

// The same file as version 2 wrote it: the records by position (the
// highest position handed out in sqlite_sequence), every key's table of
// (stored value BLOB, position), made from the records.
void make_former(const std::string& path) {
  make_file(path);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  auto keys = rec_keys();
  std::string script =
      "BEGIN; UPDATE dfa_meta SET value = '2' WHERE name = 'version';"
      "ALTER TABLE dfa_records RENAME TO old;"
      "CREATE TABLE dfa_records(pos INTEGER PRIMARY KEY AUTOINCREMENT, data BLOB NOT NULL);"
      "DROP TABLE dfa_moved;";
  for (int k = 0; k < kKeys; ++k) {
    const std::string t = "dfa_k" + std::to_string(k);
    if (k > 0) script += "DROP TABLE " + t + ";";
    script +=
        "CREATE TABLE " + t +
        (keys[k].dups ? "(value BLOB NOT NULL, pos INTEGER NOT NULL, PRIMARY KEY(value, pos)) WITHOUT ROWID;"
                      : "(value BLOB PRIMARY KEY NOT NULL, pos INTEGER NOT NULL) WITHOUT ROWID;");
  }
  char* err = nullptr;
  ASSERT_EQ(sqlite3_exec(db, script.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
  // The records with their numbers, which today's data lack.
  sqlite3_stmt* old = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value, value + shift, data FROM old", -1, &old, nullptr),
            SQLITE_OK);
  while (sqlite3_step(old) == SQLITE_ROW) {
    unsigned char data[kLen] = {};
    const size_t n = nvrt::dfa_unpack(sqlite3_column_blob(old, 2),
                                      static_cast<size_t>(sqlite3_column_bytes(old, 2)), data, kLen);
    nvrt::dfa_restore_number(keys[0], sqlite3_column_int64(old, 0), data, n);
    const std::string packed = nvrt::dfa_pack(data, n);
    sqlite3_stmt* out = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO dfa_records VALUES (?1, ?2)", -1, &out, nullptr),
              SQLITE_OK);
    sqlite3_bind_int64(out, 1, sqlite3_column_int64(old, 1));
    sqlite3_bind_blob(out, 2, packed.data(), static_cast<int>(packed.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(out), SQLITE_DONE);
    sqlite3_finalize(out);
  }
  sqlite3_finalize(old);
  ASSERT_EQ(sqlite3_exec(db, "DROP TABLE old", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_stmt* in = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT pos, data FROM dfa_records", -1, &in, nullptr), SQLITE_OK);
  while (sqlite3_step(in) == SQLITE_ROW) {
    unsigned char data[kLen] = {};
    const size_t n = nvrt::dfa_unpack(sqlite3_column_blob(in, 1),
                                      static_cast<size_t>(sqlite3_column_bytes(in, 1)), data, kLen);
    for (int k = 0; k < kKeys; ++k) {
      const std::string v = nvrt::dfa_key_from_record(keys[k], data, n);
      sqlite3_stmt* out = nullptr;
      const std::string ins = "INSERT INTO dfa_k" + std::to_string(k) + " VALUES (?1, ?2)";
      ASSERT_EQ(sqlite3_prepare_v2(db, ins.c_str(), -1, &out, nullptr), SQLITE_OK);
      sqlite3_bind_blob(out, 1, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(out, 2, sqlite3_column_int64(in, 0));
      EXPECT_EQ(sqlite3_step(out), SQLITE_DONE);
      sqlite3_finalize(out);
    }
  }
  sqlite3_finalize(in);
  ASSERT_EQ(
      sqlite3_exec(db,
                   "UPDATE sqlite_sequence SET seq = (SELECT value FROM dfa_meta WHERE name = 'positions');"
                   "DELETE FROM dfa_meta WHERE name = 'positions'; COMMIT",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);
}

class FormatVersions : public ::testing::Test {
 protected:
  void SetUp() override {
    nvrt::dfa_set_durable(false);
    make_file(today);
    DFAFILE f = dfaOpen(today.c_str(), kLen, nullptr);
    ASSERT_EQ(dfaIsOpen(f), 1);
    expected = see(f);
    dfaClose(f);
  }
  nvtest::TempDir dir;
  std::string today = dir.file("TODAY.DAT");
  Seen expected;
};

TEST_F(FormatVersions, TheFixtureShowsEveryOrder) {
  // The orders the comparisons below rest on, by position.
  EXPECT_EQ(expected.forward[0], (std::vector<uint32_t>{1, 2, 7, 4, 5, 6, 8}));
  EXPECT_EQ(expected.forward[1], (std::vector<uint32_t>{2, 4, 8, 6, 5, 1, 7}));
  EXPECT_EQ(expected.forward[2], (std::vector<uint32_t>{5, 2, 4, 1, 7, 8, 6}));
  EXPECT_EQ(expected.forward[3], (std::vector<uint32_t>{1, 6, 2, 8, 5, 4, 7}));
  // In the order of position, the renumbered record (number 2 at 7) too.
  EXPECT_EQ(expected.steps, (std::vector<uint32_t>{1, 2, 4, 5, 6, 7, 8}));
  EXPECT_EQ(expected.steps_back, (std::vector<uint32_t>{8, 7, 6, 5, 4, 2, 1}));
  EXPECT_EQ(expected.by_number[2], 7u);
  EXPECT_EQ(expected.by_number[6], 0u);
  EXPECT_EQ(expected.note, "a note");
  for (int k = 0; k < kKeys; ++k)
    EXPECT_EQ(std::vector<uint32_t>(expected.backward[k].rbegin(), expected.backward[k].rend()),
              expected.forward[k])
        << k;
}

// Opened for writing, a file of version 2 becomes one of today's, once:
// every record at its position, every order, every read by number and the
// note as they were, and the positions handed out never again.
TEST_F(FormatVersions, AFormerFileOpenedForWritingIsConvertedKeepingEverything) {
  const std::string path = dir.file("FORMER.DAT");
  make_former(path);
  DFAFILE f = dfaOpen(path.c_str(), kLen, nullptr);
  ASSERT_EQ(dfaIsOpen(f), 1) << nvrt::dfa_last_error();
  EXPECT_EQ(see(f), expected);
  dfaSetBlk(f);
  Rec r = rec(30, "new", 4, 4);
  ASSERT_TRUE(dfaInsertV(&r, kLen));
  EXPECT_EQ(dfaAbs(), 10u);
  dfaRstBlk();
  dfaClose(f);
  EXPECT_EQ(meta_version(path), "3");
  // What the conversion wrote is a file of today's as dfaCreate makes it.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name, sql FROM sqlite_master ORDER BY name", -1, &st, nullptr),
            SQLITE_OK);
  std::map<std::string, std::string> found;
  while (sqlite3_step(st) == SQLITE_ROW)
    found[reinterpret_cast<const char*>(sqlite3_column_text(st, 0))] =
        sqlite3_column_text(st, 1) ? reinterpret_cast<const char*>(sqlite3_column_text(st, 1)) : "";
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_EQ(found["dfa_records"],
            "CREATE TABLE dfa_records(value INTEGER PRIMARY KEY NOT NULL, shift INTEGER NOT NULL, data BLOB "
            "NOT NULL)");
  EXPECT_EQ(found["dfa_moved"],
            "CREATE TABLE dfa_moved(pos INTEGER PRIMARY KEY NOT NULL, value INTEGER NOT NULL)");
  EXPECT_EQ(found.count("dfa_k0"), 0u);
  EXPECT_EQ(found["dfa_k1"],
            "CREATE TABLE dfa_k1(value BLOB NOT NULL, pos INTEGER NOT NULL, PRIMARY KEY(value, pos)) WITHOUT "
            "ROWID");
  EXPECT_EQ(found["dfa_k3"],
            "CREATE TABLE dfa_k3(value INTEGER PRIMARY KEY NOT NULL, pos INTEGER NOT NULL) WITHOUT ROWID");
  DFAFILE again = dfaOpen(path.c_str(), kLen, nullptr);
  ASSERT_EQ(dfaIsOpen(again), 1);
  Seen now = see(again);
  dfaClose(again);
  EXPECT_EQ(now.records.size(), expected.records.size() + 1);
  EXPECT_EQ(now.by_number[30], 10u);
}

// Opened for reading (a pack), a file of version 2 is read as it is: the
// same answers, writes refused, and the file byte for byte what it was,
// with nothing left beside it.
TEST_F(FormatVersions, AFormerFileOpenedForReadingIsReadAsItIs) {
  const std::string path = dir.file("FORMER.DAT");
  make_former(path);
  const std::string before = nvtest::read_bytes(path);
  DFAFILE f = dfaOpenRead(path.c_str(), kLen, nullptr);
  ASSERT_EQ(dfaIsOpen(f), 1) << nvrt::dfa_last_error();
  EXPECT_EQ(see(f), expected);
  dfaSetBlk(f);
  Rec r = rec(30, "new", 4, 4);
  EXPECT_EQ(dfaInsertV(&r, kLen), 0);
  dfaRstBlk();
  dfaClose(f);
  EXPECT_EQ(nvtest::read_bytes(path), before);
  EXPECT_EQ(meta_version(path), "2");
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  EXPECT_FALSE(std::filesystem::exists(path + "-shm"));
}

// A file of version 2 that its tables allowed but today's layout does not
// (two records of one number, which only the number key's table kept
// apart; a number key's value of the wrong length) cannot be converted:
// refused, logged, left as it was.
TEST_F(FormatVersions, AFormerFileThatCannotBeConvertedIsLeftAsItWas) {
  for (const char* damage :
       {"UPDATE dfa_records SET data = (SELECT data FROM dfa_records WHERE pos = 2) WHERE pos = 4",
        "UPDATE dfa_k3 SET value = x'0102' WHERE pos = 4"}) {
    const std::string path = dir.file("FORMER.DAT");
    std::filesystem::remove(path);
    make_former(path);
    sql(path, damage);
    const std::string before = nvtest::read_bytes(path);
    DFAFILE f = dfaOpen(path.c_str(), kLen, nullptr);
    EXPECT_EQ(dfaIsOpen(f), 0) << damage;
    EXPECT_NE(nvrt::dfa_last_error().find("cannot convert from format version 2"), std::string::npos)
        << nvrt::dfa_last_error();
    dfaClose(f);
    EXPECT_EQ(nvtest::read_bytes(path), before) << damage;
    EXPECT_EQ(meta_version(path), "2");
  }
}

// The number key's entries: the usual one at its number + 1 costs nothing,
// a renumbered record's keeps its position, and every way to the records
// (by number, by position, walks both ways) agrees after deletes,
// renumbering and adds.
TEST(NumberKey, RenumberedRecordsAreFoundByNumberAndPositionAndWalk) {
  nvrt::dfa_set_durable(false);
  nvtest::TempDir dir;
  const std::string path = dir.file("N.DAT");
  make_file(path);
  DFAFILE f = dfaOpen(path.c_str(), kLen, nullptr);
  ASSERT_EQ(dfaIsOpen(f), 1);
  dfaSetBlk(f);
  // Renumber as the question store does: the last number moves into the
  // gap, then an add takes the next number.
  uint32_t id = 7;  // at position 8
  Rec r{};
  dfaGetLock(&r, &id, 0, 5, 0);
  ASSERT_EQ(dfaAbs(), 8u);
  r.id = 6;
  ASSERT_TRUE(dfaUpdateV(&r, kLen));
  Rec added = rec(7, "added", 2, 3);
  ASSERT_TRUE(dfaInsertV(&added, kLen));
  ASSERT_EQ(dfaAbs(), 10u);
  const struct {
    uint32_t id, pos;
  } cases[] = {{0, 1}, {1, 2}, {2, 7}, {3, 4}, {4, 5}, {5, 6}, {6, 8}, {7, 10}, {8, 0}, {9, 0}};
  std::vector<uint32_t> walk;
  for (const auto& c : cases) {
    id = c.id;
    EXPECT_EQ(dfaQuery(&id, 0, 55) ? dfaAbs() : 0u, c.pos) << c.id;
    if (c.pos != 0) walk.push_back(c.pos);
  }
  // By position on a handle that has found nothing yet.
  dfaRstBlk();
  dfaClose(f);
  f = dfaOpen(path.c_str(), kLen, nullptr);
  dfaSetBlk(f);
  for (const auto& c : cases) {
    if (c.pos == 0) continue;
    Rec at{};
    ASSERT_EQ(dfaAcqAbsLock(&at, c.pos, 0, 0), 1) << c.pos;
    EXPECT_EQ(at.id, c.id);
  }
  for (uint32_t pos : {3u, 9u, 11u}) EXPECT_EQ(dfaAcqAbsLock(&r, pos, 0, 0), 0) << pos;
  std::vector<uint32_t> forward, backward;
  for (short ok = dfaQuery(nullptr, 0, 62); ok; ok = dfaQueryNP(56)) forward.push_back(dfaAbs());
  for (short ok = dfaQuery(nullptr, 0, 63); ok; ok = dfaQueryNP(57))
    backward.insert(backward.begin(), dfaAbs());
  EXPECT_EQ(forward, walk);
  EXPECT_EQ(backward, walk);
  // Steps from a record copy inside a read bracket read by position while
  // the numbers follow one another and ask the key where they stop.
  ASSERT_TRUE(dfaReadBegin());
  std::vector<uint32_t> from;
  Rec copy{};
  ASSERT_EQ(dfaAcqAbsLock(&copy, 1, 0, 0), 1);
  for (uint32_t pos = 1; pos != 0;) {
    from.push_back(pos);
    if (!dfaQueryFrom(&copy, kLen, pos, 0, 56)) break;
    pos = dfaAbs();
    dfaGetAbsLock(&copy, pos, 0, 0);
  }
  dfaReadEnd();
  EXPECT_EQ(from, walk);
  // A number another record has is refused, also by an update.
  Rec dup = rec(6, "dup", 0, 99);
  EXPECT_EQ(dfaInsertV(&dup, kLen), 0);
  id = 1;
  dfaGetLock(&r, &id, 0, 5, 0);
  r.id = 4;
  EXPECT_EQ(dfaUpdateV(&r, kLen), 0);
  dfaRstBlk();
  dfaClose(f);
}

// What a damaged file holds in a table of numbers that no record can give
// (another type, a number beyond the segment) is found by nothing and
// ends a walk onto it, instead of matching a record or going round.
TEST(NumberKey, ValuesNoRecordCanGiveEndTheWalk) {
  nvrt::dfa_set_durable(false);
  const struct {
    const char* sql;
    int key;
  } cases[] = {
      // Position 4 holds -5 in key 2 (stored x'7FFFFFFB'), position 5 holds
      // 9 in key 3, position 4 the number 3: each damaged value would give
      // the record's own value if taken as bytes or cut to the segment.
      {"UPDATE dfa_k2 SET value = 'abc' WHERE pos = 4", 2},
      {"UPDATE dfa_k2 SET value = 8589934587 WHERE pos = 4", 2},
      {"UPDATE dfa_k2 SET value = x'7FFFFFFB' WHERE pos = 4", 2},
      {"UPDATE dfa_k3 SET value = x'0000000000000009' WHERE pos = 5", 3},
      {"UPDATE dfa_records SET value = 4294967299, shift = 4 - 4294967299 WHERE value = 3; "
       "INSERT INTO dfa_moved VALUES (4, 4294967299)",
       0},
  };
  for (const auto& c : cases) {
    nvtest::TempDir dir;
    const std::string path = dir.file("D.DAT");
    make_file(path);
    sql(path, c.sql);
    DFAFILE f = dfaOpen(path.c_str(), kLen, nullptr);
    ASSERT_EQ(dfaIsOpen(f), 1);
    dfaSetBlk(f);
    size_t steps = 0;
    for (short ok = dfaQuery(nullptr, static_cast<unsigned short>(c.key), 62); ok && steps < 20;
         ok = dfaQueryNP(56))
      ++steps;
    EXPECT_LT(steps, 7u) << c.sql;
    EXPECT_NE(nvrt::dfa_last_error().find("disagrees with its record"), std::string::npos)
        << c.sql << ": " << nvrt::dfa_last_error();
    dfaRstBlk();
    dfaClose(f);
  }
}

}  // namespace

namespace {

// A file whose key 0 is a text is kept by position; its key of one number
// is a table whose rowid is the number, with the position's distance from
// it, and finds, walks and steps from a copy on it agree after a record
// takes another number, whether the records went in one by one or in a
// bracket of bulk writes (whose entries of the number key wait and go in
// at the commit).
class KeptByPosition : public ::testing::TestWithParam<bool> {
 protected:
  void TearDown() override { nvrt::dfa_set_bulk_writes(false); }
};

TEST_P(KeptByPosition, ANumberKeyBesideATextKeyHoldsItsDistances) {
  nvrt::dfa_set_durable(false);
  nvrt::dfa_set_bulk_writes(GetParam());
  nvtest::TempDir dir;
  const std::string path = dir.file("P.DAT");
  std::vector<dfa_keydef> keys(2);
  keys[0].nsegs = 1;
  keys[0].segs[0] = {4, 8, DFA_SEG_STRING};
  keys[1].nsegs = 1;
  keys[1].segs[0] = {0, 4, DFA_SEG_UINT};
  DFAFILE f = dfaCreate(path.c_str(), kLen, keys.data(), 2);
  ASSERT_NE(f, nullptr);
  dfaSetBlk(f);
  const char* names[] = {"f", "e", "d", "c", "b", "a"};
  ASSERT_TRUE(dfaBegin());
  for (uint32_t id = 0; id < 6; ++id) {
    Rec r = rec(id, names[id], 0, 0);
    ASSERT_TRUE(dfaInsertV(&r, kLen));
  }
  ASSERT_TRUE(dfaCommit());
  uint32_t id = 2;  // position 3 takes the number 9
  Rec r{};
  dfaGetLock(&r, &id, 1, 5, 0);
  ASSERT_EQ(dfaAbs(), 3u);
  r.id = 9;
  ASSERT_TRUE(dfaUpdateV(&r, kLen));
  Rec dup = rec(9, "z", 0, 0);
  EXPECT_EQ(dfaInsertV(&dup, kLen), 0);
  const struct { uint32_t id, pos; } cases[] = {{0, 1}, {1, 2}, {2, 0}, {3, 4}, {4, 5}, {5, 6}, {9, 3}};
  for (const auto& c : cases) {
    id = c.id;
    EXPECT_EQ(dfaQuery(&id, 1, 55) ? dfaAbs() : 0u, c.pos) << c.id;
  }
  const std::vector<uint32_t> order = {1, 2, 4, 5, 6, 3};
  std::vector<uint32_t> forward, backward, from;
  for (short ok = dfaQuery(nullptr, 1, 62); ok; ok = dfaQueryNP(56)) forward.push_back(dfaAbs());
  for (short ok = dfaQuery(nullptr, 1, 63); ok; ok = dfaQueryNP(57))
    backward.insert(backward.begin(), dfaAbs());
  EXPECT_EQ(forward, order);
  EXPECT_EQ(backward, order);
  ASSERT_TRUE(dfaReadBegin());
  Rec copy{};
  ASSERT_EQ(dfaAcqAbsLock(&copy, 1, 1, 0), 1);
  for (uint32_t pos = 1; pos != 0;) {
    from.push_back(pos);
    if (!dfaQueryFrom(&copy, kLen, pos, 1, 56)) break;
    pos = dfaAbs();
    dfaGetAbsLock(&copy, pos, 1, 0);
  }
  dfaReadEnd();
  EXPECT_EQ(from, order);
  dfaRstBlk();
  dfaClose(f);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value, shift FROM dfa_k1 WHERE value = 9", -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int64(st, 1), 3 - 9);
  sqlite3_finalize(st);
  sqlite3_close(db);
}

INSTANTIATE_TEST_SUITE_P(Writes, KeptByPosition, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "bulk" : "one_by_one"; });

}  // namespace
