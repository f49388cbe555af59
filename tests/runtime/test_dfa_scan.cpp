// The bulk tools' scan of a data file: the order of a walk along each key,
// one state of the file however long it runs, and files it cannot read.
#include "runtime/dfa_scan.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "runtime/dfa_control.h"
#include "tests/harness/test_util.h"

namespace {

struct Rec {
  uint32_t id;    // key 0, unique
  char name[8];   // key 1, duplicates, letter case ignored
  char note[52];  // text to fill the pages
};
static_assert(sizeof(Rec) == 64);
constexpr unsigned short kLen = sizeof(Rec);

class Scan : public ::testing::Test {
 protected:
  void SetUp() override {
    nvrt::dfa_set_durable(false);
    dfa_keydef keys[2] = {};
    keys[0].nsegs = 1;
    keys[0].segs[0] = {0, 4, DFA_SEG_UINT};
    keys[1].nsegs = 1;
    keys[1].segs[0] = {4, 8, DFA_SEG_ISTRING};
    keys[1].dups = 1;
    file = dfaCreate(path.c_str(), kLen, keys, 2);
    ASSERT_NE(file, nullptr);
  }
  void TearDown() override {
    if (file) dfaClose(file);
  }

  static void add(DFAFILE f, uint32_t id, const char* name) {
    Rec r{};
    r.id = id;
    std::strncpy(r.name, name, sizeof r.name - 1);
    std::snprintf(r.note, sizeof r.note, "record %u of the scan, with text to fill it", id);
    dfaSetBlk(f);
    ASSERT_TRUE(dfaInsertV(&r, kLen));
    dfaRstBlk();
  }
  // Another writer's record, committed through a connection of its own.
  void add_elsewhere(uint32_t id) {
    DFAFILE other = dfaOpen(path.c_str(), kLen, nullptr);
    ASSERT_TRUE(dfaIsOpen(other));
    add(other, id, "out");
    dfaClose(other);
  }

  // The ids a walk along key k meets, through the record-at-a-time calls.
  std::vector<uint32_t> walk(unsigned short k) {
    std::vector<uint32_t> ids;
    dfaSetBlk(file);
    for (short found = dfaQuery(nullptr, k, 62); found; found = dfaQueryNP(56)) {
      Rec r{};
      dfaGetAbsLock(&r, dfaAbs(), k, 0);
      ids.push_back(r.id);
    }
    dfaRstBlk();
    return ids;
  }
  // The ids the scan along key k hands over; every record whole.
  std::vector<uint32_t> scan(int k, bool* ok = nullptr) {
    std::vector<uint32_t> ids;
    bool done = nvrt::dfa_scan(file, k, [&](const unsigned char* data, size_t n, uint32_t pos) {
      Rec r{};
      EXPECT_EQ(n, kLen);
      EXPECT_NE(pos, 0u);
      std::memcpy(&r, data, std::min<size_t>(n, sizeof r));
      ids.push_back(r.id);
      return true;
    });
    if (ok) *ok = done;
    return ids;
  }

  nvtest::TempDir dir;
  std::string path = dir.file("SCAN.DAT");
  DFAFILE file = nullptr;
};

TEST_F(Scan, MeetsTheRecordsOfAWalkAlongEachKey) {
  // Ids out of the order of writing; names repeat in both letter cases, so
  // equal values on key 1 come in the order of position.
  const uint32_t ids[] = {7, 3, 40, 1, 22, 9, 15, 2, 31, 5};
  const char* names[] = {"b", "A", "a", "c", "B", "a", "b", "C", "a", "b"};
  for (size_t i = 0; i < std::size(ids); ++i) add(file, ids[i], names[i]);
  for (int k : {0, 1}) {
    bool ok = false;
    const std::vector<uint32_t> walked = walk(static_cast<unsigned short>(k));
    ASSERT_EQ(walked.size(), std::size(ids));
    EXPECT_EQ(scan(k, &ok), walked) << "key " << k;
    EXPECT_TRUE(ok);
  }
  EXPECT_EQ(scan(0), (std::vector<uint32_t>{1, 2, 3, 5, 7, 9, 15, 22, 31, 40}));

  // The current record stays where a walk left it.
  dfaSetBlk(file);
  ASSERT_TRUE(dfaQuery(nullptr, 0, 62));
  const uint32_t at = dfaAbs();
  dfaRstBlk();
  scan(1);
  dfaSetBlk(file);
  EXPECT_EQ(dfaAbs(), at);
  ASSERT_TRUE(dfaQueryNP(56));
  Rec r{};
  dfaGetAbsLock(&r, dfaAbs(), 0, 0);
  EXPECT_EQ(r.id, 2u);
  dfaRstBlk();

  // The callback stops it; a stop is no fault.
  int handed = 0;
  EXPECT_TRUE(nvrt::dfa_scan(file, 0, [&](const unsigned char*, size_t, uint32_t) { return ++handed < 3; }));
  EXPECT_EQ(handed, 3);
}

TEST_F(Scan, SeesOneStateOfTheFile) {
  for (uint32_t id = 1; id <= 50; ++id) add(file, id, "a");
  // A writer that commits while the scan runs is not seen by it.
  std::vector<uint32_t> ids;
  ASSERT_TRUE(nvrt::dfa_scan(file, 0, [&](const unsigned char* data, size_t, uint32_t) {
    uint32_t id;
    std::memcpy(&id, data, sizeof id);
    ids.push_back(id);
    if (id == 10) add_elsewhere(5000);
    return true;
  }));
  EXPECT_EQ(ids.size(), 50u);
  EXPECT_EQ(ids.back(), 50u);
  // Inside a read bracket the scan belongs to the bracket's state.
  dfaSetBlk(file);
  ASSERT_TRUE(dfaReadBegin());
  EXPECT_EQ(walk(0).size(), 51u);
  add_elsewhere(5001);
  EXPECT_EQ(scan(0).size(), 51u);
  dfaReadEnd();
  // A bracket that begins with a scan: the scans of the checking tools,
  // in the same state however the file changes between them.
  ASSERT_TRUE(dfaReadBegin());
  std::vector<nvrt::DfaDigest> wanted;
  size_t records = 0;
  ASSERT_TRUE(nvrt::dfa_scan_records(
      file, [&](const unsigned char*, size_t, uint32_t) { return ++records > 0; }, &wanted));
  add_elsewhere(5002);
  nvrt::DfaDigest held[2];
  for (int k = 0; k < 2; ++k)
    ASSERT_TRUE(nvrt::dfa_scan_key(
        file, k, [](const unsigned char*, size_t, uint32_t) { return true; }, &held[k]));
  EXPECT_EQ(records, 52u);
  EXPECT_EQ(held[0], wanted[0]);
  EXPECT_EQ(held[1], wanted[1]);
  EXPECT_EQ(held[0].count, 52u);
  EXPECT_NE(held[0], held[1]);  // other values
  dfaReadEnd();
  dfaRstBlk();
  // After it the outside writes are there.
  EXPECT_EQ(scan(0).size(), 53u);
}

TEST_F(Scan, RefusesWhatItCannotRead) {
  add(file, 1, "a");
  bool ok = true;
  EXPECT_TRUE(scan(2, &ok).empty());  // no key 2
  EXPECT_FALSE(ok);
  EXPECT_FALSE(nvrt::dfa_scan(file, -1, [](const unsigned char*, size_t, uint32_t) { return true; }));
  EXPECT_FALSE(nvrt::dfa_scan(nullptr, 0, [](const unsigned char*, size_t, uint32_t) { return true; }));
  DFAFILE dead = dfaOpen(dir.file("NONE.DAT").c_str(), kLen, nullptr);
  EXPECT_FALSE(nvrt::dfa_scan(dead, 0, [](const unsigned char*, size_t, uint32_t) { return true; }));
  dfaClose(dead);
}

TEST_F(Scan, DamagedPagesEndTheScanWithAFault) {
  for (uint32_t id = 1; id <= 6000; ++id) add(file, id, id % 2 ? "odd" : "even");
  dfaClose(file);
  file = nullptr;
  // Garbage over pages in the second half, where the records and keys
  // lie; the description on the first pages stays readable.
  std::string bytes = nvtest::read_bytes(path);
  ASSERT_GT(bytes.size(), 100u * 4096);
  for (size_t at = bytes.size() / 2; at < bytes.size() * 3 / 4; ++at) bytes[at] = static_cast<char>(at * 7);
  nvtest::write_bytes(path, bytes);
  file = dfaOpen(path.c_str(), kLen, nullptr);
  ASSERT_TRUE(dfaIsOpen(file));
  bool ok = true;
  EXPECT_LT(scan(0, &ok).size(), 6000u);
  EXPECT_FALSE(ok);
  EXPECT_NE(nvrt::dfa_last_error().find("SCAN.DAT"), std::string::npos) << nvrt::dfa_last_error();
  EXPECT_FALSE(dfaIsOpen(file));  // a damaged file is dead from then on
}

}  // namespace
