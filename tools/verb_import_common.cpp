// The options and the source loading that the import verbs share.
#include "tools/verb_import_common.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <thread>

#include "formats/duplicates.h"
#include "formats/nvqdb_text.h"
#include "runtime/dfa_control.h"
#include "tools/nvqdb_file.h"
#include "tools/nvqdb_verbs.h"
#include "tools/question_pipe.h"

namespace nvqdb {

void use_bulk_settings() {
  nvrt::dfa_set_cache_kib(kBulkCacheKib);
  nvrt::dfa_set_bulk_writes(true);
}

void add_source_options(CLI::App* sub, SourceOptions* options) {
  sub->add_option(
         "--format", options->format,
         "csv, opentdb, json or quiz (the quiz game's index file) (default: csv, opentdb or json, found "
         "from the file name and content)")
      ->check(CLI::IsMember({"csv", "opentdb", "json", "quiz"}));
  sub->add_option(
      "--subject", options->quiz.subject,
      "quiz format: the subject, by its data file's name (default: the first with both categories)");
  sub->add_option("--ask", options->quiz.ask,
                  "quiz format: the category asked (default: the subject's first)");
  sub->add_option("--answers", options->quiz.answers,
                  "quiz format: the category that answers (default: the subject's second)");
  sub->add_option("--encoding", options->encoding,
                  "how Open Trivia Database texts are encoded: auto, html, url3986, urlLegacy, base64")
      ->check(CLI::IsMember({"auto", "html", "url3986", "urlLegacy", "base64"}));
  sub->add_flag("--strict", options->convert.strict,
                "refuse texts longer than their field instead of cutting them");
  sub->add_flag("--replace", options->convert.replace,
                "write characters that cannot be stored as their ASCII transliteration, or \"?\" where "
                "there is none (each one reported), instead of refusing");
  sub->add_flag("--choices", options->convert.choices,
                "Open Trivia multiple-choice questions: add the choices, shuffled, to the question text");
}

void add_duplicate_option(CLI::App* sub, SourceOptions* options) {
  CLI::Option* allow = sub->add_flag("--allow-duplicates", options->allow_duplicates,
                                     "import questions that the file holds already (same category, answer "
                                     "and text) again; without it they are left out");
  sub->add_flag("--skip-duplicates")
      ->description("leave out questions that the file holds already (the default)")
      ->excludes(allow);
}

bool DuplicateReport::keep(const StoredQuestion& q) {
  const uint32_t qnum = finder_.find(q);
  if (qnum == 0) return true;
  if (++found_ <= 20) notes_.push_back(q.where + ": already present as question " + std::to_string(qnum));
  return !skip_;
}

void DuplicateReport::finish() const {
  for (const std::string& note : notes_)
    std::fprintf(stderr, "nvqdb: note: %s: %s\n", source_.c_str(), note.c_str());
  if (found_ == 0) return;
  if (found_ > 20) std::fprintf(stderr, "nvqdb: note: %s: %zu more\n", source_.c_str(), found_ - 20);
  std::fprintf(stderr, "nvqdb: note: %s: %s already present%s\n", source_.c_str(),
               counted(found_, "question is", "questions are").c_str(),
               skip_ ? ", left out (--allow-duplicates imports them again)" : ", imported again");
}

void print_messages(const std::string& source, const std::vector<std::string>& messages, const char* kind) {
  const size_t shown =
      std::string(kind) == "warning" ? messages.size() : std::min<size_t>(messages.size(), 20);
  for (size_t i = 0; i < shown; ++i)
    std::fprintf(stderr, "nvqdb: %s: %s: %s\n", kind, source.c_str(), messages[i].c_str());
  if (shown < messages.size())
    std::fprintf(stderr, "nvqdb: %s: %s: %zu more\n", kind, source.c_str(), messages.size() - shown);
}

SourceFile::~SourceFile() {
  if (copied_) std::remove(readable_.c_str());
}

OpenSource SourceFile::opener() const {
  const std::string file = readable_;
  return [file]() -> std::unique_ptr<std::istream> {
    return std::make_unique<std::ifstream>(file, std::ios::binary);
  };
}

int SourceFile::open(const std::string& path, const SourceOptions& options) {
  path_ = path;
  readable_ = path;
  convert_ = options.convert;
  struct stat st {};
  if (path != "-") {
    if (!check_readable(path, path, true)) return kFile;
    stat(path.c_str(), &st);
  }
  if (path == "-" || S_ISFIFO(st.st_mode)) {
    // A stream is read twice: it is kept in a temporary file.
    const int from = path == "-" ? 0 : ::open(path.c_str(), O_RDONLY);
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/nvqdb-source-XXXXXX";
    const int fd = from < 0 ? -1 : mkstemp(name.data());
    if (fd < 0) {
      error(path + ": cannot be kept for reading (" + std::string(std::strerror(errno)) + ")");
      return kFile;
    }
    readable_ = name;
    copied_ = true;
    char block[65536];
    ssize_t n;
    bool ok = true;
    while (ok && (n = ::read(from, block, sizeof block)) > 0)
      ok = ::write(fd, block, static_cast<size_t>(n)) == n;
    ok = ::close(fd) == 0 && ok && n == 0;
    if (from != 0) ::close(from);
    if (!ok) {
      error(path + ": cannot be kept for reading");
      return kFile;
    }
  }
  if (!options.format.empty()) {
    parse_format(options.format, &format_);
  } else if (!detect_stream_format(path, opener(), &format_)) {
    error(path + ": the format is not clear; give --format csv, opentdb or json");
    return kUsage;
  }
  parse_encoding(options.encoding, &encoding_);
  quiz_ = options.quiz;
  const size_t slash = path.rfind('/');
  if (path != "-")
    quiz_.index_dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return kOk;
}

bool SourceFile::scan(const TakeQuestion& take, SourceInfo* info, std::vector<std::string>* faults) const {
  if (format_ == Format::kQuiz) return scan_quiz_source(opener(), quiz_, take, info, faults);
  return scan_source(opener(), format_, encoding_, take, info, faults);
}

int SourceFile::check(bool category_names, const See& see) {
  return scan_checked(category_names, see, nullptr, nullptr);
}

namespace {

// Runs read on a thread of its own and gives every question it hands to
// its argument to write on this one, in order: the reading and converting
// of a source go on while the file is written. *refused when write
// refused a question (read then hands over no more).
void read_beside(const std::function<void(const SourceFile::Write&)>& read, const SourceFile::Write& write,
                 bool* refused) {
  *refused = false;
  QuestionPipe pipe;
  const SourceFile::Write hand_over = [&pipe](StoredQuestion& q) { return pipe.push(std::move(q)); };
  std::thread reader([&] {
    read(hand_over);
    pipe.close();
  });
  std::vector<StoredQuestion> batch;
  while (!*refused && pipe.pop(&batch)) {
    for (StoredQuestion& q : batch) {
      if (write(q)) continue;
      *refused = true;
      pipe.stop();
      break;
    }
  }
  reader.join();
}

}  // namespace

int SourceFile::check_and_write(bool category_names, const See& see, const Write& write, bool* refused) {
  int code = kOk;
  read_beside(
      [&](const Write& hand_over) {
        bool stopped = false;
        code = scan_checked(category_names, see, &hand_over, &stopped);
      },
      write, refused);
  return code;
}

int SourceFile::scan_checked(bool category_names, const See& see, const Write* write, bool* write_refused) {
  ConvertOptions options = convert_;
  options.verbatim = format_ == Format::kJson;  // own JSON holds texts as stored
  QuestionPreparer preparer(options, category_names);
  std::vector<std::string> refused;  // the first faults, to be shown
  size_t faults = 0, refused_questions = 0;
  auto take = [&](SourceQuestion&& q) {
    StoredQuestion s;
    Diagnostics diagnostics;
    const bool good = preparer.prepare(q, &s, &diagnostics);
    print_messages(path_, diagnostics.warnings, "warning");
    for (std::string& e : diagnostics.errors)
      if (refused.size() < 20) refused.push_back(std::move(e));
    faults += diagnostics.errors.size();
    refused_questions += diagnostics.refused;
    if (good && faults == 0) {
      see(q, s);
      if (write && !*write_refused) *write_refused = !(*write)(s);
    }
  };
  std::vector<std::string> read_faults;
  if (!scan(take, &info_, &read_faults)) {
    print_messages(path_, read_faults, "error");
    error(path_ + ": not read as " + format_name(format_) + "; nothing was imported");
    return kFile;
  }
  if (refused_questions > 0) {
    print_messages(path_, refused, "error");
    if (faults > refused.size())
      std::fprintf(stderr, "nvqdb: error: %s: %zu more\n", path_.c_str(), faults - refused.size());
    error(path_ + ": " + counted(refused_questions, "question", "questions") +
          " refused; nothing was imported");
    return kText;
  }
  return kOk;
}

bool SourceFile::write(bool category_names, const Write& write) {
  ConvertOptions options = convert_;
  options.verbatim = format_ == Format::kJson;
  bool read = false, refused = false;
  read_beside(
      [&](const Write& hand_over) {
        QuestionPreparer preparer(options, category_names);
        bool going = true;
        auto take = [&](SourceQuestion&& q) {
          if (!going) return;
          StoredQuestion s;
          Diagnostics diagnostics;  // told in check()
          if (preparer.prepare(q, &s, &diagnostics)) going = hand_over(s);
        };
        std::vector<std::string> read_faults;
        SourceInfo again;
        read = scan(take, &again, &read_faults);
      },
      write, &refused);
  return read && !refused;
}

}  // namespace nvqdb
