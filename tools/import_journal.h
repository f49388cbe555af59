// The journal that lets an interrupted "nvqdb import-main" finish.
//
// The questions and the category list live in two files, NV_TRQDB.DAT and
// NV_TRCAT.DB, which cannot change together. So that no question ever
// names a category the list lacks, import-main appends the questions
// inside one transaction, plans the new list in a file of its own beside
// NV_TRCAT.DB (NV_TRCAT.NEW), writes this journal (NV_TRCAT.JNL), puts the
// planned list in place, and only then commits the questions. A run killed
// in between leaves the journal; the next import-main reads it first:
// - when the database holds the journal's last question (same number,
//   category, points, answer and text) the questions are in, and the list
//   must still give each of their category numbers the name it had: then
//   the run is finished, else the list was changed meanwhile and the run
//   stops with an error (it cannot tell which questions belong where);
// - otherwise nothing was imported: the categories the run added are taken
//   out again when the list is still exactly the one it put in place, and
//   left (empty) when something else changed it since.
//
// The journal is a few text lines ("name value ..."), written beside its
// place and renamed into it, so it is either whole or absent.
#ifndef NV_TOOLS_IMPORT_JOURNAL_H_
#define NV_TOOLS_IMPORT_JOURNAL_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nvqdb {

// 64-bit FNV-1a of bytes, continued from seed.
uint64_t fingerprint(std::string_view bytes, uint64_t seed = 14695981039346656037ull);

// A question as the database holds it: category number, points, answer and
// text (plain).
uint64_t question_fingerprint(int32_t catno, int32_t points, std::string_view answer, std::string_view text);

struct ImportJournal {
  uint32_t last_qnum = 0;          // the number the import's last question gets
  uint64_t last_question = 0;      // question_fingerprint of that question
  uint64_t categories_before = 0;  // fingerprint of NV_TRCAT.DB's bytes before (0: no file)
  uint64_t categories_after = 0;   // fingerprint of NV_TRCAT.DB's bytes as the import put it in place
  uint64_t source = 0;             // fingerprint of every question of the import
  uint32_t count = 0;              // how many questions the import adds
  // Every category number the import's questions carry, with its name as
  // the list stores it.
  std::vector<std::pair<int32_t, std::string>> categories;
  std::vector<int32_t> added;  // the numbers of the categories the import added
};

// Writes the journal whole (beside path, flushed, renamed). False with the
// reason when the disk refuses.
bool write_journal(const std::string& path, const ImportJournal& journal, std::string* why);

// Reads a journal; false when there is none or it is not one.
bool read_journal(const std::string& path, ImportJournal* journal);

}  // namespace nvqdb

#endif  // NV_TOOLS_IMPORT_JOURNAL_H_
