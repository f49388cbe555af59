// nvqdb check FILE: the header record, dense numbering, keys that agree
// with the records, terminated texts. Names the first fault found. One
// walk along each key in one read transaction: the time of a few
// sequential reads of the file, and memory that does not grow with it.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/nvqdb_text.h"
#include "runtime/dfa_control.h"
#include "runtime/dfa_scan.h"
#include "tools/nvqdb_file.h"
#include "tools/nvqdb_verbs.h"

namespace {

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

// The record's bytes as a read fills a record copy.
NV_QRec as_record(const unsigned char* data, size_t n) {
  NV_QRec r{};
  std::memcpy(&r, data, std::min<size_t>(n, offsetof(NV_QRec, abspos)));
  return r;
}

// The name of the first entry of key that does not agree with its record
// (or points to none), from a walk of its entries with their records;
// empty when every entry agrees.
std::string disagreement(nvqdb::QuestionFile& db, int key) {
  std::string bad;
  const bool read = nvrt::dfa_scan_entries(
      db.dfa(), key, [&](const unsigned char* data, size_t n, uint32_t pos, bool agrees) {
        if (!data) {
          bad = fault("key %lu: an entry points to no record (position %lu)", static_cast<unsigned long>(key),
                      pos);
        } else if (!agrees) {
          const NV_QRec r = as_record(data, n);
          bad = key == NV_QKEY_ANSWER ? fault("question %lu: key 2 does not find its answer", r.qnum)
                                      : fault("question %lu: key %lu does not agree with the record", r.qnum,
                                              static_cast<unsigned long>(key));
        }
        return bad.empty();
      });
  if (!read) return "cannot be read: " + nvrt::dfa_last_error();
  return bad;
}

// A stored key value of unsigned integers (big-endian, docs/DATAFILES.md).
uint64_t big_endian(const unsigned char* v, size_t n) {
  uint64_t x = 0;
  for (size_t i = 0; i < n && i < 8; ++i) x = x << 8 | v[i];
  return x;
}

// Sequential reads only, inside one read transaction, so the file is seen
// in one state and memory does not grow with it: the records in the order
// of their positions (each record's own faults), then each key's table
// alone in its order: key 0 the header record first and the numbers 1, 2,
// ... without gaps, key 1 the numbers of every category 1 to n. That every
// key holds exactly the entries its records call for is told by digests;
// only where they differ is the key walked with its records, to name the
// entry.
std::string first_fault(nvqdb::QuestionFile& db, std::string* summary) {
  NV_Btv::ReadBracket reads(&db);
  std::string bad;
  std::vector<nvrt::DfaDigest> wanted;
  size_t questions = 0;
  bool read = nvrt::dfa_scan_records(
      db.dfa(),
      [&](const unsigned char* data, size_t n, uint32_t) {
        const NV_QRec r = as_record(data, n);
        if (r.qnum == 0 && (r.catqnum != 0 || r.catno != 0))
          bad = "header record: category numbers are not 0";
        else if (r.qnum != 0 && r.catno < 0) bad = fault("question %lu: negative category number", r.qnum);
        else bad = record_fault(r, static_cast<unsigned>(n));
        questions += r.qnum != 0;
        return bad.empty();
      },
      &wanted);
  if (!read) return "cannot be read: " + nvrt::dfa_last_error();
  const std::string record_bad = bad;

  // Key 0 in order: 0 (the header record), 1, 2, ...
  nvrt::DfaDigest held[3];
  uint64_t expected = 0;
  std::string numbering;
  read = nvrt::dfa_scan_key(
      db.dfa(), NV_QKEY_QNUM,
      [&](const unsigned char* v, size_t n, uint32_t) {
        const uint64_t qnum = big_endian(v, n);
        if (!numbering.empty()) return true;
        if (expected == 0 && qnum != 0) numbering = "no header record";
        else if (qnum != expected)
          numbering = fault("question numbers: %lu is missing (the next is %lu)", expected, qnum);
        ++expected;
        return true;
      },
      &held[0]);
  if (!read) return "cannot be read: " + nvrt::dfa_last_error();

  // Key 1 in order: by category, within it by number (the header record,
  // 0 and 0, first).
  size_t categories = 0;
  uint64_t category = 0, next = 0;
  std::string gap;
  bool header = true;
  read = nvrt::dfa_scan_key(
      db.dfa(), NV_QKEY_CAT,
      [&](const unsigned char* v, size_t n, uint32_t) {
        const uint64_t value = big_endian(v, n), cat = value >> 32, num = value & 0xffffffffu;
        if (header && value == 0) {
          header = false;
          return true;
        }
        if (categories == 0 || cat != category) {
          ++categories;
          category = cat;
          next = 1;
        }
        if (gap.empty() && num != next)
          gap = fault("category %lu: number %lu is missing", static_cast<unsigned long>(cat), next);
        next = num + 1;
        return true;
      },
      &held[1]);
  if (!read) return "cannot be read: " + nvrt::dfa_last_error();
  read = nvrt::dfa_scan_key(
      db.dfa(), NV_QKEY_ANSWER, [](const unsigned char*, size_t, uint32_t) { return true; }, &held[2]);
  if (!read) return "cannot be read: " + nvrt::dfa_last_error();

  // The faults in the order the manual gives (docs/NVQDB.md).
  if (!numbering.empty()) return numbering;
  if (expected == 0) return "no header record";
  if (!record_bad.empty()) return record_bad;
  for (int key : {NV_QKEY_QNUM, NV_QKEY_CAT, NV_QKEY_ANSWER})
    if (held[key] != wanted[key] && !(bad = disagreement(db, key)).empty()) return bad;
  if (!gap.empty()) return gap;
  // What no walk of entries can show: a record that no key finds.
  for (int key : {NV_QKEY_QNUM, NV_QKEY_CAT, NV_QKEY_ANSWER})
    if (held[key] != wanted[key])
      return fault("key %lu holds %lu entries", static_cast<unsigned long>(key), held[key].count) +
             fault(" for %lu records", wanted[key].count);
  *summary = nvqdb::counted(questions, "question", "questions") + " in " +
             nvqdb::counted(categories, "category", "categories");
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
