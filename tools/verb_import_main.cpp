// nvqdb --dir DIR import-main SOURCE: adds questions to the main question
// database "NV_TRQDB.DAT" that the module opens (in the question directory
// of option 6, else the host directory) under their categories, creating
// missing categories in the host directory's "NV_TRCAT.DB" as the category
// list itself does.
//
// The host directory is locked for the whole import (the lock nvhost
// holds while it runs), so the import is refused while a host runs there
// and no host can start meanwhile. Everything is checked before anything is
// written; the questions go in inside one transaction, and a refused
// import puts the category file back as it was.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "runtime/dirlock.h"
#include "runtime/nvrt.h"
#include "triviant/store/nv_qdbfile.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"
#include "formats/qdb_append.h"
#include "formats/module_database.h"
#include "tools/nvqdb_file.h"
#include "formats/nvqdb_text.h"
#include "tools/nvqdb_verbs.h"
#include "tools/verb_import_common.h"

namespace {

constexpr const char* kCategories = "NV_TRCAT.DB";

// The runtime on the host directory, for the store's file operations and
// its diagnostic log; host log lines go to the error output.
class Runtime : public nvrt::FrontEnd {
 public:
  bool start(const std::string& dir, const std::map<char, std::string>& drives, std::string* why) {
    nvrt::Settings settings;
    settings.dir = dir;
    settings.drives = drives;
    started_ = nvrt::start(settings, this, why);
    return started_;
  }
  ~Runtime() override {
    if (started_) nvrt::shutdown();
  }
  void send(int, std::string_view) override {}
  void log(std::string_view line) override {
    std::fprintf(stderr, "nvqdb: host: %.*s\n", static_cast<int>(line.size()), line.data());
  }

 private:
  bool started_ = false;
};

// A file's bytes as they were, to put back if the import is refused.
class Snapshot {
 public:
  explicit Snapshot(const std::string& path) : path_(path) {
    std::ifstream in(path, std::ios::binary);
    if (in) bytes_.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void restore() const {
    std::error_code ec;
    if (!bytes_) {
      std::filesystem::remove(path_, ec);
      return;
    }
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(bytes_->data(), static_cast<std::streamsize>(bytes_->size()));
  }

 private:
  std::string path_;
  std::optional<std::string> bytes_;
};

// A name as a category list compares it: a to z in upper case, a blank
// as the byte 255.
std::string folded(const std::string& name) {
  std::string s = name;
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == ' ') c = '\xFF';
  }
  return s;
}

int run(const std::string& dir_arg, const std::vector<std::string>& drive_args, const std::string& source_path,
        bool general, const nvqdb::SourceOptions& options) {
  if (dir_arg.empty()) {
    nvqdb::error("import-main needs the host directory: nvqdb --dir DIR import-main SOURCE");
    return nvqdb::kUsage;
  }
  std::map<char, std::string> drives;
  for (const std::string& d : drive_args) {
    char letter;
    std::string root;
    if (!nvrt::parse_drive(d, &letter, &root)) {
      nvqdb::error("--drive wants LETTER=ROOT, not \"" + d + "\"");
      return nvqdb::kUsage;
    }
    drives[letter] = nvqdb::host_path(root);
  }
  const std::string dir = nvqdb::host_path(dir_arg);
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    nvqdb::error(dir_arg + ": no such directory");
    return nvqdb::kFile;
  }
  std::string why;
  const int lock = nvrt::lock_host_dir(dir, &why);
  if (lock < 0) {
    nvqdb::error(why + "; stop the host first");
    return nvqdb::kFile;
  }
  struct Unlock {
    int fd;
    ~Unlock() { nvrt::unlock_host_dir(fd); }
  } unlock{lock};

  Runtime runtime;
  if (!runtime.start(dir, drives, &why)) {
    nvqdb::error(why);
    return nvqdb::kFile;
  }
  // The database the module opens; the category list is the host's.
  std::string db_dos, question_dir;
  if (!nvqdb::module_database(&db_dos, &question_dir, &why)) {
    nvqdb::error(dir_arg + ": " + why + "; nothing was imported");
    return nvqdb::kFile;
  }
  const std::string db_path = nvrt::map_path(db_dos);
  const std::string cat_path = nvrt::map_path(kCategories);

  nvqdb::Source source;
  std::vector<nvqdb::StoredQuestion> questions;
  const int loaded = nvqdb::load_source(source_path, options, true, &source, &questions);
  if (loaded != nvqdb::kOk) return loaded;

  const Snapshot categories_before(cat_path);
  const bool db_existed = std::filesystem::exists(db_path, ec);

  NV_TRCat_List categories(cat_path.c_str());
  // The categories the list lacks, each with the line that first names it;
  // they must all fit before anything is written.
  std::vector<std::pair<std::string, std::string>> missing;
  std::set<std::string> seen;
  for (const nvqdb::StoredQuestion& q : questions)
    if (categories.find_catno(q.category.c_str()) < 0 && seen.insert(folded(q.category)).second)
      missing.emplace_back(q.category, q.where);
  const int room = NV_TRCat_List::kMaxEntries - categories.count();
  if (static_cast<int>(missing.size()) > room) {
    categories_before.restore();
    const auto& first_out = missing[static_cast<size_t>(room)];  // the first that does not fit
    nvqdb::error(source_path + ": " + first_out.second + ": category \"" + nvqdb::to_utf8(first_out.first) +
                 "\" does not fit: the category list holds at most 250; nothing was imported");
    return nvqdb::kWrite;
  }
  if (!db_existed && !create_question_file(db_path.c_str(), "", "", "", "", "", "")) {
    categories_before.restore();
    nvqdb::error(db_path + ": cannot be created");
    return nvqdb::kFile;
  }
  bool ok = true;
  {
    NV_TRQDB db(&categories, db_path.c_str());
    if (!db.is_open()) {
      why = "not a question data file, or damaged";
      ok = false;
    }
    for (size_t i = 0; ok && i < missing.size(); ++i) {
      const char* name = missing[i].first.c_str();
      if (categories.find_catno(name) < 0) categories.add_category(name, general ? 1 : 0);
      if (categories.find_catno(name) < 0) {
        why = missing[i].second + ": category \"" + nvqdb::to_utf8(missing[i].first) + "\" could not be added";
        ok = false;
      }
    }
    for (nvqdb::StoredQuestion& q : questions) q.catno = categories.find_catno(q.category.c_str());
    ok = ok && nvqdb::append_questions(&db, questions, &why);
  }
  if (!ok) {
    categories_before.restore();
    if (!db_existed) std::filesystem::remove(db_path, ec);
    nvqdb::error(db_path + ": " + why);
    return nvqdb::kWrite;
  }
  std::printf("%s imported into %s", nvqdb::counted(questions.size(), "question", "questions").c_str(),
              db_path.c_str());
  if (!missing.empty()) {
    std::printf("; new categories:");
    for (size_t i = 0; i < missing.size(); ++i)
      std::printf("%s %s", i ? "," : "", nvqdb::to_utf8(missing[i].first).c_str());
  }
  std::printf("\n");
  return nvqdb::kOk;
}

nvqdb::Run setup(CLI::App& app) {
  CLI::App* sub = app.add_subcommand(
      "import-main", "Add the questions of SOURCE to the NV_TRQDB.DAT that the module opens (in the "
                     "question directory of option 6 of NV_TRVNT.MCV, else the host directory) under "
                     "their categories, creating missing categories in the host directory's "
                     "NV_TRCAT.DB. Refused while a host runs on the directory.");
  struct State {
    std::string dir, source;
    std::vector<std::string> drives;
    bool general = false;
    nvqdb::SourceOptions options;
  };
  auto st = std::make_shared<State>();
  app.add_option("--dir", st->dir, "the host directory (for import-main)");
  app.add_option("--drive", st->drives,
                 "root of a drive letter of the module's paths, as nvhost has it (D=/srv/quiz; for import-main)");
  sub->add_option("SOURCE", st->source, "the file to read (\"-\": the standard input)")->required();
  sub->add_flag("--general", st->general, "new categories take part in the GENERAL mix (default: not)");
  nvqdb::add_source_options(sub, &st->options);
  return [st]() -> int { return run(st->dir, st->drives, st->source, st->general, st->options); };
}

const nvqdb::Registration registration("import-main", setup);

}  // namespace
