// Bulk writes: a bracket that keeps the entries of keys with duplicates
// aside and sorts them in at its end leaves the same file, and gives every
// call inside it the same answer, as one that writes each entry at once.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/dfa.h"
#include "runtime/dfa_control.h"
#include "runtime/dfa_scan.h"
#include "tests/harness/dfa_exit.h"
#include "tests/harness/test_util.h"

namespace {

struct Rec {
  uint32_t id;    // key 0, unique
  char name[8];   // key 1, unique, letter case ignored
  int32_t score;  // key 2, signed, duplicates
  char note[20];  // key 3, text, duplicates
};
static_assert(sizeof(Rec) == 36);

constexpr unsigned short kLen = sizeof(Rec);

std::vector<dfa_keydef> rec_keys() {
  std::vector<dfa_keydef> k(4);
  k[0].nsegs = 1;
  k[0].segs[0] = {0, 4, DFA_SEG_UINT};
  k[1].nsegs = 1;
  k[1].segs[0] = {4, 8, DFA_SEG_ISTRING};
  k[2].nsegs = 1;
  k[2].segs[0] = {12, 4, DFA_SEG_INT};
  k[2].dups = 1;
  k[3].nsegs = 1;
  k[3].segs[0] = {16, 20, DFA_SEG_STRING};
  k[3].dups = 1;
  return k;
}

// kFrom: the steps forward on key 0 from a copy of the record at position
// id, read by its position (no find on the key before).
enum Op { kAdd, kWalk, kUpdate, kDelete, kFrom };
struct Step {
  Op op;
  uint32_t id = 0;
  const char* name = "";
  int32_t score = 0;
  const char* note = "";
  uint32_t to = 0;  // kUpdate: the record's new id (0: the same)
};

Rec rec(const Step& s) {
  Rec r{};
  r.id = s.id;
  std::memcpy(r.name, s.name, std::min(std::strlen(s.name), sizeof r.name - 1));
  r.score = s.score;
  std::memcpy(r.note, s.note, std::min(std::strlen(s.note), sizeof r.note - 1));
  return r;
}

// What the calls answered and what the file holds.
struct Outcome {
  std::vector<std::string> trace;
  std::string tables;
};

// The ids along key k, first to last or last to first, with positions.
std::string walk(unsigned short k, bool forward) {
  std::string out;
  short found = dfaQuery(nullptr, k, forward ? 62 : 63);
  while (found) {
    Rec r{};
    dfaGetAbsLock(&r, dfaAbs(), k, 0);
    out += std::to_string(r.id) + "@" + std::to_string(dfaAbs()) + " ";
    found = dfaQueryNP(forward ? 56 : 57);
  }
  return out;
}

// The ids along key k as the bulk tools' scan meets them.
std::string scan(DFAFILE file, int k) {
  std::string out;
  nvrt::dfa_scan(file, k, [&](const unsigned char* data, size_t, uint32_t pos) {
    Rec r{};
    std::memcpy(&r, data, sizeof r);
    out += std::to_string(r.id) + "@" + std::to_string(pos) + " ";
    return true;
  });
  return out;
}

std::string walks() {
  std::string out;
  for (unsigned short k = 0; k < 4; ++k) out += walk(k, true) + "| " + walk(k, false) + "| ";
  return out;
}

// Every row of every table of the file, in the tables' own order.
std::string tables_of(const std::string& path) {
  sqlite3* db = nullptr;
  std::string out;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return "unreadable";
  for (const char* t : {"dfa_records", "dfa_k0", "dfa_k1", "dfa_k2", "dfa_k3", "sqlite_sequence"}) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, (std::string("SELECT * FROM ") + t).c_str(), -1, &st, nullptr);
    out += std::string(t) + ":";
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int c = 0; c < sqlite3_column_count(st); ++c) {
        const auto* b = static_cast<const unsigned char*>(sqlite3_column_blob(st, c));
        for (int i = 0; i < sqlite3_column_bytes(st, c); ++i) {
          char hex[3];
          std::snprintf(hex, sizeof hex, "%02x", b[i]);
          out += hex;
        }
        out += ",";
      }
      out += ";";
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return out;
}

bool select_id(uint32_t id) { return dfaQuery(&id, 0, 55) != 0; }

// Three records committed before, then the steps in one bracket, with or
// without bulk writes; commit, or abort.
Outcome run(const std::vector<Step>& steps, bool bulk, bool commit) {
  nvtest::TempDir dir;
  const std::string path = dir.file("BULK.DAT");
  nvrt::dfa_set_durable(false);
  auto keys = rec_keys();
  DFAFILE file = dfaCreate(path.c_str(), kLen, keys.data(), 4);
  Outcome o;
  if (!file) return o;
  dfaSetBlk(file);
  for (const Step& s : {Step{kAdd, 100, "old1", 3, "same"}, Step{kAdd, 101, "old2", -7, "b"},
                        Step{kAdd, 102, "old3", 3, "same"}}) {
    Rec r = rec(s);
    dfaInsertV(&r, kLen);
  }
  nvrt::dfa_set_bulk_writes(bulk);
  if (!dfaBegin()) o.trace.push_back("no bracket");
  for (const Step& s : steps) {
    Rec r = rec(s);
    switch (s.op) {
      case kAdd:
        o.trace.push_back(dfaInsertV(&r, kLen) ? "add " + std::to_string(dfaAbs()) : "refused");
        break;
      case kWalk:
        o.trace.push_back(walk(2, true) + walk(3, false) + scan(file, 3) + walk(2, false) + walk(0, true));
        break;
      case kUpdate:
        if (s.to) r.id = s.to;
        o.trace.push_back(select_id(s.id) && dfaUpdateV(&r, kLen) ? "updated" : "not updated");
        break;
      case kFrom: {
        std::string steps = "from " + std::to_string(s.id) + ":";
        Rec copy{};
        if (dfaAcqAbsLock(&copy, s.id, 0, 0)) {
          for (uint32_t pos = dfaAbs(); dfaQueryFrom(&copy, kLen, pos, 0, 56); pos = dfaAbs()) {
            dfaGetAbsLock(&copy, dfaAbs(), 0, 0);
            steps += " " + std::to_string(copy.id);
          }
        }
        o.trace.push_back(steps);
        break;
      }
      case kDelete: o.trace.push_back(select_id(s.id) && dfaDelete() ? "deleted" : "not deleted"); break;
    }
  }
  if (commit) o.trace.push_back(dfaCommit() ? "committed" : "not committed");
  else dfaAbort();
  nvrt::dfa_set_bulk_writes(false);
  o.trace.push_back(walks());
  // A later bracket starts clean.
  dfaBegin();
  Rec late = rec(Step{kAdd, 999, "late", 3, "same"});
  o.trace.push_back(dfaInsertV(&late, kLen) ? "late " + std::to_string(dfaAbs()) : "late refused");
  dfaCommit();
  o.trace.push_back(walks());
  dfaRstBlk();
  dfaClose(file);
  o.tables = tables_of(path);
  return o;
}

struct Case {
  const char* name;
  std::vector<Step> steps;
};

const Case kCases[] = {
    {"inserts with equal values out of order",
     {{kAdd, 1, "a", 5, "x"},
      {kAdd, 2, "b", -1, "same"},
      {kAdd, 3, "c", 5, "a"},
      {kAdd, 4, "d", 0, "same"},
      {kAdd, 5, "e", -1, "zz"},
      {kAdd, 6, "f", 3, ""}}},
    {"taken values refused midway, on the first and on a later unique key",
     {{kAdd, 1, "a", 5, "x"},
      {kAdd, 2, "A", 1, "y"},  // the name of 1 in another case: refused after key 0 took 2
      {kAdd, 1, "z", 2, "y"},  // the id of 1
      {kAdd, 100, "q", 2, "y"},
      {kAdd, 3, "b", 5, "x"}}},
    {"keys with duplicates read inside the bracket",
     {{kAdd, 1, "a", 5, "x"},
      {kAdd, 2, "b", 3, "same"},
      {kWalk},
      {kAdd, 3, "c", -9, "same"},
      {kAdd, 4, "d", 5, "a"},
      {kWalk},
      {kAdd, 5, "e", 5, "same"},
      {kWalk}}},
    {"updates and deletes inside the bracket",
     {{kAdd, 1, "a", 5, "x"},
      {kAdd, 2, "b", 3, "same"},
      {kUpdate, 2, "b", -2, "moved"},
      {kAdd, 3, "c", 3, "same"},
      {kDelete, 1},
      {kDelete, 101},
      {kUpdate, 3, "a", 0, "taken name"},  // 1 is gone: its name is free
      {kAdd, 4, "d", 5, "x"},
      {kWalk}}},
    // Ids above every id the file holds ascend, until one goes back.
    {"values above the key's greatest, equal to one waiting, then lower",
     {{kAdd, 200, "a", 5, "x"},
      {kAdd, 201, "b", 1, "y"},
      {kFrom, 3},                   // the record of id 102
      {kAdd, 201, "c", 2, "y"},     // the id of the one just before
      {kAdd, 202, "old1", 2, "y"},  // a new id, a name taken: refused on the second key
      {kAdd, 202, "d", 3, "z"},
      {kAdd, 150, "e", 3, "z"},
      {kAdd, 300, "f", 1, "x"},
      {kAdd, 300, "g", 1, "x"},
      {kWalk}}},
    {"a record refused on a later key after its entry waited on the first",
     {{kAdd, 200, "a", 5, "x"},
      {kAdd, 201, "old1", 1, "y"},  // refused: its position goes to the next
      {kAdd, 201, "b", 1, "y"},
      {kAdd, 202, "c", 1, "y"},
      {kWalk}}},
    {"an update or a delete moves the greatest value",
     {{kAdd, 200, "a", 5, "x"},
      {kUpdate, 200, "a", 5, "x", 500},
      {kAdd, 500, "b", 1, "y"},  // taken by the update
      {kAdd, 400, "c", 1, "y"},
      {kAdd, 600, "d", 1, "y"},
      {kDelete, 600},
      {kAdd, 600, "e", 1, "y"},
      {kAdd, 601, "f", 1, "y"},
      {kFrom, 1},
      {kWalk}}},
};

TEST(BulkWrites, GiveTheSameAnswersAndTheSameFileAsWritesOneByOne) {
  for (const Case& c : kCases) {
    for (bool commit : {true, false}) {
      const Outcome one = run(c.steps, false, commit);
      const Outcome bulk = run(c.steps, true, commit);
      ASSERT_FALSE(one.tables.empty()) << c.name;
      EXPECT_EQ(bulk.trace, one.trace) << c.name << (commit ? "" : ", aborted");
      EXPECT_EQ(bulk.tables, one.tables) << c.name << (commit ? "" : ", aborted");
    }
  }
}

// A refused insert takes nothing away: not even its position, which the
// next record gets, with or without bulk writes.
TEST(BulkWrites, ARefusedInsertLeavesNoTraceInsideTheBracket) {
  for (bool bulk : {false, true}) {
    const Outcome refused = run(kCases[1].steps, bulk, true);
    const Outcome clean = run({{kAdd, 1, "a", 5, "x"}, {kAdd, 3, "b", 5, "x"}}, bulk, true);
    ASSERT_EQ(refused.trace.size(), 9u);
    const std::vector<std::string> adds(refused.trace.begin(), refused.trace.begin() + 5);
    EXPECT_EQ(adds, (std::vector<std::string>{"add 4", "refused", "refused", "refused", "add 5"})) << bulk;
    // After the bracket: the same walks, the same position for the next.
    EXPECT_EQ(std::vector<std::string>(refused.trace.begin() + 5, refused.trace.end()),
              std::vector<std::string>(clean.trace.begin() + 2, clean.trace.end()))
        << bulk;
    EXPECT_EQ(refused.tables, clean.tables) << bulk;
  }
}

// A process that dies inside a bulk bracket leaves the file as it was
// before the bracket, entries kept aside included.
TEST(BulkWrites, AProcessDyingInsideTheBracketLeavesTheOldState) {
  nvtest::TempDir dir;
  const std::string path = dir.file("BULK.DAT");
  nvrt::dfa_set_durable(false);
  auto keys = rec_keys();
  DFAFILE file = dfaCreate(path.c_str(), kLen, keys.data(), 4);
  ASSERT_NE(file, nullptr);
  dfaSetBlk(file);
  Rec r = rec(Step{kAdd, 1, "a", 5, "x"});
  ASSERT_TRUE(dfaInsertV(&r, kLen));
  dfaRstBlk();
  dfaClose(file);
  const std::string before = tables_of(path);
  const int rc = nvtest::in_child([&] {
    DFAFILE f = dfaOpen(path.c_str(), kLen, nullptr);
    dfaSetBlk(f);
    nvrt::dfa_set_bulk_writes(true);
    nvtest::exit_after_dfa_writes(3);
    dfaBegin();
    for (uint32_t id = 2; id < 10; ++id) {
      char name[8];
      std::snprintf(name, sizeof name, "n%u", id);
      Rec n = rec(Step{kAdd, id, name, 5, "x"});
      dfaInsertV(&n, kLen);
    }
    dfaCommit();
    return 0;
  });
  EXPECT_EQ(rc, 99);
  file = dfaOpen(path.c_str(), kLen, nullptr);
  ASSERT_TRUE(dfaIsOpen(file));
  dfaSetBlk(file);
  EXPECT_EQ(walk(2, true), "1@1 ");
  dfaRstBlk();
  dfaClose(file);
  EXPECT_EQ(tables_of(path), before);
}

}  // namespace
