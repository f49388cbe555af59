// Scrambled question text: round trips, what the stored form looks like,
// and NV_CrQDB handing out plain text only.
#include "triviant/store/nv_crqdb.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "tests/triviant/store/test_qdb_util.h"

namespace {

std::string scrambled(std::string t) {
  NV_CrQDB::scramble(t.data());
  return std::string(t.c_str());  // as stored: up to the first zero
}

std::string unscrambled(std::string t) {
  NV_CrQDB::unscramble(t.data());
  return t;
}

TEST(Scramble, RoundTripsEveryText) {
  std::string every;  // every byte that may occur in question text
  for (int b = 32; b < 256; ++b) every.push_back(static_cast<char>(b));
  const std::string texts[] = {"", "A", std::string(399, 'z'), every, "What is 2 + 2?", every + every};
  for (const std::string& t : texts) {
    std::string s = scrambled(t);
    EXPECT_EQ(s.size(), t.size()) << "a byte scrambled to 0 in: " << t;
    EXPECT_EQ(unscrambled(s), t);
    EXPECT_TRUE(NV_CrQDB::storable(t.c_str()));
    if (!t.empty()) {
      EXPECT_NE(s, t);
    }
  }
}

TEST(Scramble, NoTextByteScramblesToZeroAfterAnyByte) {
  // The rotation of a byte comes from the scrambled byte before it, so
  // pairs of bytes reach all four rotations.
  int rotations = 0;
  for (int p = 32; p < 256; ++p) {
    rotations |= 1 << (static_cast<unsigned char>(scrambled(std::string(1, static_cast<char>(p)))[0]) & 3);
    for (int b = 32; b < 256; ++b) {
      const char pair[3] = {static_cast<char>(p), static_cast<char>(b), 0};
      ASSERT_TRUE(NV_CrQDB::storable(pair)) << p << " " << b;
    }
  }
  EXPECT_EQ(rotations, 0xF);
  // Some control character does scramble to 0 and cannot be stored.
  int refused = 0;
  for (int b = 1; b < 32; ++b) {
    const char one[2] = {static_cast<char>(b), 0};
    refused += !NV_CrQDB::storable(one);
  }
  EXPECT_EQ(refused, 1);
}

// storable() must tell exactly the texts whose scrambled form holds no 0,
// with the rotation of every byte taken from the scrambled byte before it.
// From the third byte on that differs from the plain byte's low bits.
TEST(Scramble, StorableAgreesWithTheScrambleFromTheThirdByteOn) {
  int refused = 0;
  for (int p : {32, int{'A'}, 0xC4}) {
    for (int b = 32; b < 256; ++b) {
      for (int c = 1; c < 32; ++c) {
        const char text[4] = {static_cast<char>(p), static_cast<char>(b), static_cast<char>(c), 0};
        const bool whole = scrambled(text).size() == 3;
        ASSERT_EQ(NV_CrQDB::storable(text), whole) << p << " " << b << " " << c;
        refused += !whole;
      }
    }
  }
  EXPECT_GT(refused, 0);
}

TEST(Scramble, GivesTheFormThatPacksAreMadeWith) {
  // Worked by hand with the mask 0x18: 'W' ^ 0x18 = 0x4f, whose low bits
  // rotate 'h' left by 3, and so on; the rotations met are 0, 1, 2 and 3.
  const std::string stored = "\x4f\x5b\x63\x19\xf6\xd1\xc6\xc9\xd2\x98\x5e\x9d\xf2\xd5\xf0\x27";
  EXPECT_EQ(scrambled("Who wrote Faust?"), stored);
  EXPECT_EQ(unscrambled(stored), "Who wrote Faust?");
}

TEST(Scramble, EachByteDependsOnTheOnesBeforeIt) {
  std::string a = scrambled("Abcdef"), b = scrambled("Azcdef"), c = scrambled("Xbcdef");
  EXPECT_EQ(a[0], b[0]);  // same first byte, same scrambled first byte
  EXPECT_NE(a[1], b[1]);
  EXPECT_NE(a[0], c[0]);
  EXPECT_EQ(a.substr(2) == b.substr(2), (a[1] & 3) == (b[1] & 3));
}

class CrQDB : public nvtest::QuestionFile {};

TEST_F(CrQDB, StoresScrambledAndReturnsPlain) {
  NV_CrQDB db(path.c_str());
  ASSERT_EQ(db.add_question(1, "Who wrote Faust?", "Goethe", 5), 1u);
  ASSERT_EQ(db.add_question(2, "Capital of France?", "Paris", 3), 2u);
  NV_QRec* r = db.get_question(1);
  EXPECT_STREQ(r->text, "Who wrote Faust?");
  EXPECT_STREQ(r->answer, "Goethe");
  EXPECT_STREQ(db.get_in_category(2, 1)->text, "Capital of France?");
  EXPECT_STREQ(db.first_question(NV_QKEY_QNUM).text, "Who wrote Faust?");
  EXPECT_STREQ(db.last_question(NV_QKEY_QNUM).text, "Capital of France?");
  NV_QRec first = db.first_question(NV_QKEY_QNUM);
  EXPECT_STREQ(db.next_question(NV_QKEY_QNUM, first).text, "Capital of France?");
  EXPECT_STREQ(db.reread_question(NV_QKEY_QNUM, first).text, "Who wrote Faust?");

  db.update_question(2, 2, "Capital of Italy?", "Rome", 3);
  EXPECT_STREQ(db.get_question(2)->text, "Capital of Italy?");

  // The file itself holds the scrambled form; the answer stays plain.
  NV_QDB plain(path.c_str());
  NV_QRec stored = plain.get_question(2);
  EXPECT_EQ(std::string(stored.text), scrambled("Capital of Italy?"));
  EXPECT_STREQ(stored.answer, "Rome");
  EXPECT_EQ(plain.last_length(), 101u + std::strlen("Capital of Italy?"));
}

TEST_F(CrQDB, MissingQuestionsGiveAnEmptyCopyNotNull) {
  NV_CrQDB db(path.c_str());
  for (NV_QRec* r : {db.get_question(5), db.get_in_category(1, 1)}) {
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->abspos, 0u);
    EXPECT_EQ(r->text[0], '\0');
  }
}

TEST_F(CrQDB, LongTextIsCutBeforeItIsScrambledAndTheCallersTextIsKept) {
  NV_CrQDB db(path.c_str());
  std::string text;
  for (int i = 0; i < 450; ++i) text.push_back(static_cast<char>('a' + i % 26));
  std::string copy = text;
  ASSERT_EQ(db.add_question(1, copy.c_str(), "a", 1), 1u);
  EXPECT_EQ(copy, text);
  EXPECT_EQ(std::string(db.get_question(1)->text), text.substr(0, 399));
  EXPECT_EQ(db.last_length(), 500u);
  db.update_question(1, 1, copy.c_str(), "b", 1);
  EXPECT_EQ(std::string(db.get_question(1)->text), text.substr(0, 399));
}

// A pack in the format of the files written before key values were stored
// once (made by nvqdb then: five questions, the record at position 6
// deleted, so position 7 is the highest handed out).
TEST(OldFormat, APackOfTheFormerFormatIsConvertedOnOpenByteForByte) {
  const std::string fixture = std::string(NV_SOURCE_DIR) + "/tests/triviant/store/fixtures/V1.QDB";
  nvtest::TempDir dir;
  const std::string path = dir.file("V1.QDB"), original = dir.file("ORIGINAL.QDB");
  // Copies only: even a reader of a file in WAL mode leaves files beside it.
  std::filesystem::copy_file(fixture, path);
  std::filesystem::copy_file(fixture, original);
  std::map<int64_t, std::string> before;  // position -> record bytes
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(original.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT pos, data FROM dfa_records", -1, &st, nullptr), SQLITE_OK);
    while (sqlite3_step(st) == SQLITE_ROW)
      before[sqlite3_column_int64(st, 0)] = std::string(static_cast<const char*>(sqlite3_column_blob(st, 1)),
                                                        static_cast<size_t>(sqlite3_column_bytes(st, 1)));
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  ASSERT_EQ(before.size(), 6u);
  nvrt::dfa_set_durable(false);
  {
    NV_CrQDB db(path.c_str());
    ASSERT_TRUE(db.is_open());
    // Every record reads back as it was stored, at its position.
    for (const auto& [pos, bytes] : before) {
      NV_QRec r{};
      ASSERT_TRUE(db.acquire_abs(&r, static_cast<uint32_t>(pos), NV_QKEY_QNUM));
      EXPECT_EQ(db.last_length(), bytes.size());
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r), db.last_length()), bytes) << pos;
    }
    EXPECT_EQ(db.num_questions(), 5u);
    EXPECT_STREQ(db.get_question(3)->text, "A computer maker?");
    EXPECT_EQ(db.num_in_category(1), 3u);
    // The answer key: letter case ignored, equal answers by position.
    std::vector<uint32_t> by_answer;
    for (NV_QRec r = db.first_question(NV_QKEY_ANSWER); r.abspos != 0;
         r = db.next_question(NV_QKEY_ANSWER, r))
      by_answer.push_back(r.qnum);
    EXPECT_EQ(by_answer, (std::vector<uint32_t>{2, 3, 4, 1, 5}));
    // A position handed out before is never given again.
    ASSERT_EQ(db.add_question(2, "Largest planet?", "Jupiter", 3), 6u);
    EXPECT_EQ(db.get_question(6)->abspos, 8u);
  }
  // Converted once: the file is of today's format and opens as such.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM dfa_meta WHERE name = 'version'", -1, &st, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "3");
  sqlite3_finalize(st);
  sqlite3_close(db);
  NV_CrQDB again(path.c_str());
  EXPECT_EQ(again.num_questions(), 6u);
  EXPECT_STREQ(again.get_question(6)->text, "Largest planet?");
}

// A file of the former format whose records disagree with their keys (two
// records with the same numbers, which the old indexes on the key columns
// could not see) cannot be converted: it is refused and left as it was.
TEST(OldFormat, AFileThatCannotBeConvertedIsLeftAsItWas) {
  nvtest::TempDir dir;
  const std::string path = dir.file("BAD.QDB");
  std::filesystem::copy_file(std::string(NV_SOURCE_DIR) + "/tests/triviant/store/fixtures/V1.QDB", path);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE dfa_records SET data = (SELECT data FROM dfa_records WHERE pos = 2) "
                           "WHERE pos = 3",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);  // the last connection: the log goes into the file
  }
  const std::string before = nvtest::read_bytes(path);
  nvrt::dfa_set_durable(false);
  {
    NV_CrQDB db(path.c_str());
    EXPECT_FALSE(db.is_open());
    EXPECT_EQ(db.num_questions(), 0u);
  }
  EXPECT_EQ(nvtest::read_bytes(path), before);
  EXPECT_NE(nvrt::dfa_last_error().find("cannot convert"), std::string::npos) << nvrt::dfa_last_error();
}

std::string format_version(const std::string& path) {
  sqlite3* db = nullptr;
  std::string v;
  if (sqlite3_open_v2(("file:" + path + "?immutable=1").c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                      nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM dfa_meta WHERE name = 'version'", -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      v = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return v;
}

// A pack of the former format opened for reading, as the picker's scan and
// the import open packs, writable or not: every question reads as on a
// converted file, writes are refused, and the file stays byte for byte
// what it was, of its version, with nothing left beside it.
TEST(OldFormat, APackOpenedForReadingIsReadAsItIsAndNeverConverted) {
  for (auto mode : {std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                    std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                        std::filesystem::perms::others_read}) {
    nvtest::TempDir dir;
    const std::string path = dir.file("V1.QDB");
    std::filesystem::copy_file(std::string(NV_SOURCE_DIR) + "/tests/triviant/store/fixtures/V1.QDB", path);
    std::filesystem::permissions(path, mode);
    const std::string before = nvtest::read_bytes(path);
    {
      NV_CrQDB pack(path.c_str(), true);
      ASSERT_TRUE(pack.is_open());
      EXPECT_EQ(pack.num_questions(), 5u);
      EXPECT_STREQ(pack.get_question(3)->text, "A computer maker?");
      EXPECT_EQ(pack.num_in_category(1), 3u);
      std::vector<uint32_t> by_answer;
      for (NV_QRec r = pack.first_question(NV_QKEY_ANSWER); r.abspos != 0;
           r = pack.next_question(NV_QKEY_ANSWER, r))
        by_answer.push_back(r.qnum);
      EXPECT_EQ(by_answer, (std::vector<uint32_t>{2, 3, 4, 1, 5}));
      pack.add_question(2, "Largest planet?", "Jupiter", 3);
      EXPECT_EQ(pack.num_questions(), 5u);
    }
    EXPECT_EQ(nvtest::read_bytes(path), before);
    EXPECT_EQ(format_version(path), "1");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
}

// The conversion keeps the highest position ever handed out also when its
// record is gone: a new record never takes a position an old one had.
TEST(OldFormat, ConversionKeepsTheHighestPositionOfADeletedLastRecord) {
  nvtest::TempDir dir;
  const std::string path = dir.file("V1.QDB");
  std::filesystem::copy_file(std::string(NV_SOURCE_DIR) + "/tests/triviant/store/fixtures/V1.QDB", path);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "DELETE FROM dfa_records WHERE pos = 7", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  nvrt::dfa_set_durable(false);
  {
    NV_CrQDB db(path.c_str());
    ASSERT_TRUE(db.is_open());
    ASSERT_EQ(db.add_question(2, "Largest planet?", "Jupiter", 3), 5u);
    EXPECT_EQ(db.get_question(5)->abspos, 8u);
  }
  EXPECT_EQ(format_version(path), "3");
}

}  // namespace

// A damaged pack whose answer key holds its entries out of their order
// (each entry agreeing with its record; found by the fuzzer): every walk
// along every key, both ways, ends within the records the file can hold
// instead of going round for ever.
TEST(DamagedPack, AWalkAlongAKeyOutOfItsOrderEnds) {
  nvtest::TempDir dir;
  const std::string path = dir.file("DAMAGED.QDB");
  std::filesystem::copy_file(
      std::string(NV_SOURCE_DIR) + "/fuzz/crashes/data_file/answer_key_out_of_order.qdb", path);
  const uint32_t most = static_cast<uint32_t>(std::filesystem::file_size(path) / 4);
  NV_CrQDB pack(path.c_str(), true);
  for (int key : {NV_QKEY_QNUM, NV_QKEY_CAT, NV_QKEY_ANSWER}) {
    uint32_t steps = 0;
    for (NV_QRec r = pack.first_question(key); r.abspos != 0 && steps <= most; r = pack.next_question(key, r))
      ++steps;
    EXPECT_LE(steps, most) << "forward along key " << key;
    steps = 0;
    for (NV_QRec r = pack.last_question(key); r.abspos != 0 && steps <= most; r = pack.prev_question(key, r))
      ++steps;
    EXPECT_LE(steps, most) << "backward along key " << key;
  }
}
