// What the import verbs (import, import-main, pack) share: the options that
// say how a source is read, and reading a source with every fault and
// warning printed.
#ifndef NV_TOOLS_VERB_IMPORT_COMMON_H_
#define NV_TOOLS_VERB_IMPORT_COMMON_H_

#include <functional>
#include <string>
#include <vector>

#include "formats/convert.h"
#include "formats/duplicates.h"
#include "formats/prepare.h"
#include "formats/quiz_source.h"
#include "formats/source.h"
#include "triviant/store/nv_crqdb.h"

namespace CLI {
class App;
}

namespace nvqdb {

struct SourceOptions {
  std::string format;             // "", "csv", "opentdb", "json", "quiz"
  std::string encoding = "auto";  // opentdb texts
  ConvertOptions convert;
  bool allow_duplicates = false;  // import, import-main: import questions already present again
  QuizSelection quiz;             // --format quiz: the subject and the two categories
};

// The page cache of the files that the bulk verbs write (import, pack,
// import-main), which also bounds the memory of SQLite's sorter at the
// end of a bulk bracket: with the keys built in their order (bulk writes,
// runtime/dfa_control.h) few pages are hot at a time, and the tool stays
// well under 64 MB whatever the size of the import.
constexpr int kBulkCacheKib = 8 * 1024;

// The first step of a bulk verb: the files it opens from now on get that
// cache, and its transaction brackets bulk writes (runtime/dfa_control.h).
void use_bulk_settings();

// Adds --format, --encoding, --strict and --replace to a verb.
void add_source_options(CLI::App* sub, SourceOptions* options);

// A source read twice, one question at a time, so that a source of any
// size is checked whole before anything is written and memory stays
// bounded: check() reads, checks and converts every question, printing the
// warnings and faults (each with the source's name and the line or entry)
// and showing each question to the verb; write() reads them again for
// writing. The standard input ("-") is kept in a temporary file for the
// second reading.
class SourceFile {
 public:
  SourceFile() = default;
  ~SourceFile();
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // Opens the source and finds its format. kOk, or the exit code of the
  // refusal (printed).
  int open(const std::string& path, const SourceOptions& options);

  // Every question, checked and converted (with category_names, their
  // category names too); see gets each accepted one. kOk, or the exit code
  // of the refusal (printed; nothing has been written then).
  using See = std::function<void(const SourceQuestion&, const StoredQuestion&)>;
  int check(bool category_names, const See& see);

  // The questions again, as check() converted them, to write: write gets
  // each in turn (on the caller's thread, while the source is read on one
  // of its own); its false ends the reading (false is returned).
  using Write = std::function<bool(StoredQuestion&)>;
  bool write(bool category_names, const Write& write);

  // check() and write() in one reading, for a verb whose writes are taken
  // back whole unless it commits them (one transaction bracket): write
  // gets each accepted question while no fault has been met and it has
  // not refused one (*refused is true then). The result is check()'s; the
  // writes are to be undone unless it is kOk and nothing was refused. The
  // source is read, converted and reported (see included) on a thread of
  // its own; write runs on the caller's, a few hundred questions behind.
  int check_and_write(bool category_names, const See& see, const Write& write, bool* refused);

  // After check(): the header of own JSON, the number of questions.
  const SourceInfo& info() const { return info_; }

 private:
  OpenSource opener() const;
  // scan_source, or for the quiz format scan_quiz_source on the selection.
  bool scan(const TakeQuestion& take, SourceInfo* info, std::vector<std::string>* faults) const;
  int scan_checked(bool category_names, const See& see, const Write* write, bool* write_refused);

  std::string path_;      // as given, for messages
  std::string readable_;  // the file read: path_, or the copy of the standard input
  bool copied_ = false;
  Format format_ = Format::kCsv;
  OpenTdbEncoding encoding_ = OpenTdbEncoding::kAuto;
  QuizSelection quiz_;
  ConvertOptions convert_;
  SourceInfo info_;
};

// Adds --allow-duplicates and --skip-duplicates, its opposite and the
// default (the verbs that add to an existing file).
void add_duplicate_option(CLI::App* sub, SourceOptions* options);

// The questions of an import that the file holds already, met one at a
// time as they are written: each is left out unless
// options.allow_duplicates, and finish() names them in notes (the first
// 20) and prints their number; an import refused before finish() prints
// none.
class DuplicateReport {
 public:
  DuplicateReport(const std::string& source, const SourceOptions& options, NV_CrQDB& db)
      : source_(source), skip_(!options.allow_duplicates), finder_(db) {}
  // False when q (its catno set) is a duplicate to be left out.
  bool keep(const StoredQuestion& q);
  void finish() const;

 private:
  std::string source_;
  bool skip_;
  DuplicateFinder finder_;
  size_t found_ = 0;
  std::vector<std::string> notes_;  // the first 20
};

// Prints every message of a list (at most 20 faults; the number of the
// rest after them), each prefixed with the source's name.
void print_messages(const std::string& source, const std::vector<std::string>& messages, const char* kind);

}  // namespace nvqdb

#endif  // NV_TOOLS_VERB_IMPORT_COMMON_H_
