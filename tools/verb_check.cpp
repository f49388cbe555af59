// nvqdb check FILE: the header record, dense numbering, keys that agree
// with the records, terminated texts. Names the first fault found.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "formats/nvqdb_text.h"
#include "host/text.h"
#include "tools/nvqdb_file.h"
#include "tools/nvqdb_verbs.h"

namespace {

// Walks the file once in question number order, testing each record and looking it up again
// through all three keys, then tests what only the whole file can show: the numbering within
// categories and the size of each key. Seen keeps what the second part needs from every question.
// The first fault ends the check and its text travels up as the result; an empty string means none
// was found.
struct Seen {
  uint32_t qnum, catqnum;
  int32_t catno;
};

// A format with one number leaves b unused; both must be read with %lu, whatever type the caller
// passes.
std::string fault(const char* format, unsigned long a, unsigned long b = 0) {
  char buf[200];
  std::snprintf(buf, sizeof buf, format, a, b);
  return buf;
}

// A record as stored: answer and text terminated within their fields, the
// text stored up to and including its terminator.
std::string record_fault(const NV_QRec& r, unsigned len) {
  // Even an empty text takes one byte, its terminator.
  if (len < NV_QREC_FIXED + 1) return fault("question %lu: record of %lu bytes is too short", r.qnum, len);
  if (!std::memchr(r.answer, 0, sizeof r.answer)) return fault("question %lu: answer not terminated", r.qnum);
  const char* text = r.text;
  size_t stored = len - NV_QREC_FIXED;
  const void* zero = std::memchr(text, 0, stored);
  if (!zero) return fault("question %lu: text not terminated", r.qnum);
  // The first zero must be the last byte stored: "hello" needs 6 bytes. With 8 stored the zero is
  // at 5, and 8 - 1 - 5 = 2 bytes are reported.
  if (static_cast<const char*>(zero) != text + stored - 1)
    return fault("question %lu: text ends %lu bytes before the record does", r.qnum,
                 text + stored - 1 - static_cast<const char*>(zero));
  return "";
}

size_t count_on_key(NV_QDB& db, int key) {
  size_t n = 0;
  for (int found = db.query_first(key); found; found = db.query_next()) ++n;
  return n;
}

std::string first_fault(NV_QDB& db, std::string* summary) {
  std::vector<Seen> seen;
  uint32_t expected = 0;  // the header record first, then 1, 2, ...
  for (int found = db.query_first(NV_QKEY_QNUM); found; found = db.query_next()) {
    NV_QRec r{};
    // The key lookups below move the current record, so its place is noted first, to compare with
    // and to return to.
    const uint32_t pos = db.abs_position();
    db.get_current(&r, NV_QKEY_QNUM);
    const unsigned len = db.last_length();
    if (expected == 0 && r.qnum != 0) return "no header record";
    // With 0, 1, 3 stored, expected is 2 when 3 arrives. A number stored twice shows here too, as
    // the one after it missing.
    if (r.qnum != expected)
      return fault("question numbers: %lu is missing (the next is %lu)", expected, r.qnum);
    std::string bad = record_fault(r, len);
    if (!bad.empty()) return bad;
    // Every key finds this record by the values it holds.
    uint32_t qnum = r.qnum;
    // Finding some record is not enough; it has to be the one at pos.
    if (!db.query_equal(&qnum, NV_QKEY_QNUM) || db.abs_position() != pos)
      return fault("question %lu: key 0 does not agree with the record", r.qnum);
    NV_QKey1 k1{r.catqnum, r.catno};
    if (!db.query_equal(&k1, NV_QKEY_CAT) || db.abs_position() != pos)
      return fault("question %lu: key 1 does not agree with the record", r.qnum);
    NV_QRec same{};
    // Several questions may share an answer, so the lookup may land on another record; the answers
    // are compared, not the positions.
    if (!db.query_equal(r.answer, NV_QKEY_ANSWER))
      return fault("question %lu: key 2 does not find its answer", r.qnum);
    db.get_current(&same, NV_QKEY_ANSWER);
    // The record found may be one the walk has not tested yet, so its answer is terminated before
    // it is compared.
    same.answer[sizeof same.answer - 1] = '\0';
    if (!sameas(same.answer, r.answer))
      return fault("question %lu: key 2 does not agree with the record", r.qnum);
    if (expected == 0) {
      if (r.catqnum != 0 || r.catno != 0) return "header record: category numbers are not 0";
    } else {
      if (r.catno < 0) return fault("question %lu: negative category number", r.qnum);
      // The header is left out, so seen.size() is the number of questions.
      seen.push_back(Seen{r.qnum, r.catqnum, r.catno});
    }
    // Stand on the record again for the walk.
    db.acquire_abs(nullptr, pos, NV_QKEY_QNUM);
    ++expected;
  }
  if (expected == 0) return "no header record";
  std::map<int32_t, std::vector<uint32_t>> by_cat;
  for (const Seen& s : seen) by_cat[s.catno].push_back(s.catqnum);
  for (auto& [cat, nums] : by_cat) {
    std::sort(nums.begin(), nums.end());
    // Sorted numbers must equal their place plus one: 1, 2, 4 fails at i = 2 and names 3, and so
    // does 1, 2, 2.
    for (size_t i = 0; i < nums.size(); ++i)
      if (nums[i] != i + 1)
        return fault("category %lu: number %lu is missing", static_cast<unsigned long>(cat), i + 1);
  }
  // The walk proves that each record is found by its keys; the counts show entries beyond those.
  // expected includes the header, so 10 questions make 11 on each key.
  for (int key : {NV_QKEY_CAT, NV_QKEY_ANSWER}) {
    size_t n = count_on_key(db, key);
    if (n != expected)
      return fault("key %lu holds %lu records", static_cast<unsigned long>(key), n) +
             fault(", key 0 %lu", expected);
  }
  *summary = nvqdb::counted(seen.size(), "question", "questions") + " in " +
             nvqdb::counted(by_cat.size(), "category", "categories");
  return "";
}

nvqdb::Run setup(CLI::App& app) {
  CLI::App* sub = app.add_subcommand(
      "check",
      "Check the file: header record present, question numbers 1 to N and the numbers of every "
      "category 1 to n without gaps, keys that agree with the records, terminated texts. Exits 1 "
      "naming the first fault.");
  auto file = std::make_shared<std::string>();
  sub->add_option("FILE", *file, "a question data file")->required();
  return [file]() -> int {
    auto db = nvqdb::open_question_file(*file);
    if (!db) return nvqdb::kFile;
    std::string summary;
    std::string bad = first_fault(*db, &summary);
    // A file that cannot be opened has ended in kFile above; kFault is for one that opens but
    // fails a test.
    if (!bad.empty()) {
      nvqdb::error(*file + ": " + bad);
      return nvqdb::kFault;
    }
    std::printf("%s: ok, %s\n", file->c_str(), summary.c_str());
    return nvqdb::kOk;
  };
}

const nvqdb::Registration registration("check", setup);

}  // namespace
