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

#include "formats/module_database.h"
#include "formats/new_file.h"
#include "formats/nvqdb_text.h"
#include "formats/qdb_append.h"
#include "runtime/dirlock.h"
#include "runtime/disk_sync.h"
#include "runtime/nvrt.h"
#include "runtime/rt_text.h"
#include "tools/host_runtime.h"
#include "tools/import_journal.h"
#include "tools/nvqdb_file.h"
#include "tools/nvqdb_verbs.h"
#include "tools/verb_import_common.h"
#include "triviant/store/nv_qdbfile.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

namespace {

constexpr const char* kCategories = "NV_TRCAT.DB";

std::string file_bytes(const std::string& path, bool* present = nullptr) {
  std::ifstream in(path, std::ios::binary);
  if (present) *present = static_cast<bool>(in);
  return in ? std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())
            : std::string();
}

// The category file's fingerprint; 0 when there is none.
uint64_t categories_fingerprint(const std::string& path) {
  bool present = false;
  const std::string bytes = file_bytes(path, &present);
  return present ? nvqdb::fingerprint(bytes) : 0;
}

// Where import-main plans the new category list and keeps its journal:
// beside NV_TRCAT.DB.
struct Plan {
  std::string categories;  // NV_TRCAT.DB as the runtime finds it
  std::string pending;     // NV_TRCAT.NEW
  std::string journal;     // NV_TRCAT.JNL
  // Removes the plan, the journal and what a killed save of either list
  // left (the list writes NV_TRCAT.$$$ before it renames it).
  void drop() const {
    std::error_code ec;
    std::filesystem::remove(pending, ec);
    std::filesystem::remove(std::filesystem::path(journal).replace_filename("NV_TRCAT.$$$"), ec);
    std::filesystem::remove(journal, ec);
    nvrt::sync_directory_of(journal);
  }
};

// Puts the planned list in place of NV_TRCAT.DB, then has the list write
// itself again under its own name (the file names itself in a comment).
bool install_categories(const Plan& plan) {
  if (std::rename(plan.pending.c_str(), plan.categories.c_str()) != 0) return false;
  if (!nvrt::sync_directory_of(plan.categories)) return false;
  NV_TRCat_List list(kCategories);
  return list.fsave() == 1;
}

// Puts back the bytes of a category list (none: removes it), whole.
bool restore_categories(const std::string& path, const std::string& bytes, bool present) {
  std::string why;
  if (!present) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return nvrt::sync_directory_of(path);
  }
  nvqdb::NewFile made(path, true);
  {
    std::ofstream out(made.temp_path(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return false;
  }
  return made.commit(&why);
}

// The numbers of the journal's categories whose name in the list is no
// longer the one the import gave their questions, as a text ("" when all
// still hold).
std::string changed_categories(const nvqdb::ImportJournal& journal) {
  NV_TRCat_List list(kCategories);
  std::string out;
  for (const auto& [catno, name] : journal.categories) {
    const NV_CatEntry* e = list.entry_by_catno(catno);
    if (e != nullptr && name == e->name) continue;
    std::string shown = name;
    for (char& c : shown)
      if (c == '\xFF') c = ' ';
    out += (out.empty() ? "" : ", ") + std::to_string(catno) + " (" + nvqdb::to_utf8(shown) +
           (e == nullptr ? ", now missing)" : ", now another name)");
  }
  return out;
}

// What a killed import-main left, once seen to.
struct Interrupted {
  int code = nvqdb::kOk;  // not kOk: the run cannot go on
  uint64_t source = 0;    // the journal's source fingerprint when its questions are in
};

// Finishes or forgets what a killed import-main left (see
// tools/import_journal.h).
Interrupted finish_interrupted(const Plan& plan, const std::string& db_path) {
  Interrupted out;
  nvqdb::ImportJournal journal;
  std::error_code ec;
  if (!nvqdb::read_journal(plan.journal, &journal)) {
    plan.drop();  // a plan without a journal never reached the list
    return out;
  }
  bool committed = false;
  if (std::filesystem::is_regular_file(db_path, ec)) {
    NV_CrQDB db(db_path.c_str());
    if (db.is_open() && journal.last_qnum > 0 && db.num_questions() >= journal.last_qnum) {
      const NV_QRec* q = db.get_question(journal.last_qnum);
      committed = q->abspos != 0 && nvqdb::question_fingerprint(q->catno, q->points, q->answer, q->text) ==
                                        journal.last_question;
    }
  }
  const std::string count = nvqdb::counted(journal.count, "question", "questions");
  if (!committed) {
    // Nothing was imported. The categories it added go again while the
    // list is the one it put in place; a list changed since keeps them.
    if (!journal.added.empty() && journal.categories_after != 0 &&
        categories_fingerprint(plan.categories) == journal.categories_after) {
      NV_TRCat_List list(kCategories);
      for (int32_t catno : journal.added)
        for (int i = 0; i < list.count(); ++i)
          if (list.entry_at(i) != nullptr && list.entry_at(i)->catno == catno) {
            list.delete_category(i);
            break;
          }
    }
    plan.drop();
    return out;
  }
  const std::string changed = changed_categories(journal);
  if (!changed.empty()) {
    // The journal stays, so that every run says so until it is seen to.
    nvqdb::error(plan.categories + ": changed after an interrupted import-main had imported " + count +
                 " (numbers " + std::to_string(journal.last_qnum - journal.count + 1) + " to " +
                 std::to_string(journal.last_qnum) + "): their category numbers " + changed +
                 " no longer name the categories they were imported under; put the categories right in the "
                 "category editor, then remove " +
                 plan.journal + "; nothing was imported");
    out.code = nvqdb::kFile;
    return out;
  }
  plan.drop();
  std::fprintf(stderr, "nvqdb: note: an interrupted import-main was finished: its %s had been imported\n",
               count.c_str());
  out.source = journal.source;
  return out;
}

// A name as a category list compares it: a to z in upper case, a blank
// as the byte 255.
std::string folded(const std::string& name) {
  std::string s = name;
  for (char& c : s) {
    c = ascii_upper(c);
    if (c == ' ') c = '\xFF';
  }
  return s;
}

int run(const std::string& dir_arg, const std::vector<std::string>& drive_args,
        const std::string& source_path, bool general, const nvqdb::SourceOptions& options) {
  if (dir_arg.empty()) {
    nvqdb::error("import-main needs the host directory: nvqdb --dir DIR import-main SOURCE");
    return nvqdb::kUsage;
  }
  std::map<char, std::string> drives;
  if (!nvqdb::parse_drive_args(drive_args, &drives)) return nvqdb::kUsage;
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

  nvqdb::use_bulk_settings();
  nvqdb::HostRuntime runtime;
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

  const Plan plan{cat_path, (std::filesystem::path(cat_path).parent_path() / "NV_TRCAT.NEW").string(),
                  (std::filesystem::path(cat_path).parent_path() / "NV_TRCAT.JNL").string()};
  const Interrupted interrupted = finish_interrupted(plan, db_path);
  if (interrupted.code != nvqdb::kOk) return interrupted.code;
  const uint64_t recovered = interrupted.source;

  nvqdb::SourceFile source;
  int code = source.open(source_path, options);
  if (code != nvqdb::kOk) return code;

  // The new list is planned beside NV_TRCAT.DB, which stays as it is until
  // the questions are in their transaction.
  const uint64_t categories_before = categories_fingerprint(cat_path);
  bool list_present = false;
  const std::string list_bytes = file_bytes(cat_path, &list_present);
  {
    std::ofstream copy(plan.pending, std::ios::binary | std::ios::trunc);
    if (list_present) copy.write(list_bytes.data(), static_cast<std::streamsize>(list_bytes.size()));
    copy.close();
    if (!copy || !list_present) std::filesystem::remove(plan.pending, ec);  // no list yet: the default one
  }
  NV_TRCat_List categories(plan.pending.c_str());
  const int room = NV_TRCat_List::kMaxEntries - categories.count();

  // The first reading checks the whole source and keeps what the writing
  // needs: the categories the list lacks (each with the line that first
  // names it, no more than can be refused by), the fingerprint of the
  // questions and the last one.
  std::vector<std::pair<std::string, std::string>> missing;
  std::set<std::string> seen;
  uint64_t source_print = nvqdb::fingerprint("");
  uint32_t count = 0;
  code = source.check(true, [&](const nvqdb::SourceQuestion&, const nvqdb::StoredQuestion& q) {
    if (static_cast<int>(missing.size()) <= room && categories.find_catno(q.category.c_str()) < 0 &&
        seen.insert(folded(q.category)).second)
      missing.emplace_back(q.category, q.where);
    source_print = nvqdb::fingerprint(q.category + '\0' + q.answer + '\0' + q.text + '\0' +
                                          std::to_string(q.points) + "/" + std::to_string(q.edited) + '\0',
                                      source_print);
    ++count;
  });
  if (code != nvqdb::kOk) {
    plan.drop();
    return code;
  }
  if (recovered != 0 && recovered == source_print) {
    plan.drop();
    std::printf("%s of %s had been imported into %s by the run that was interrupted; nothing more to do\n",
                nvqdb::counted(count, "question", "questions").c_str(), source_path.c_str(), db_path.c_str());
    return nvqdb::kOk;
  }
  if (static_cast<int>(missing.size()) > room) {
    plan.drop();
    const auto& first_out = missing[static_cast<size_t>(room)];  // the first that does not fit
    nvqdb::error(source_path + ": " + first_out.second + ": category \"" + nvqdb::to_utf8(first_out.first) +
                 "\" does not fit: the category list holds at most " +
                 std::to_string(NV_TRCat_List::kMaxEntries) + "; nothing was imported");
    return nvqdb::kWrite;
  }
  const bool db_existed = std::filesystem::exists(db_path, ec);
  bool ok = true;
  bool installed = false;  // the new list is in place
  bool new_list = false;   // NV_TRCAT.NEW is to replace NV_TRCAT.DB
  uint32_t added = 0;
  {
    for (size_t i = 0; ok && i < missing.size(); ++i) {
      const char* name = missing[i].first.c_str();
      if (categories.find_catno(name) < 0) categories.add_category(name, general ? 1 : 0);
      if (categories.find_catno(name) < 0) {
        why =
            missing[i].second + ": category \"" + nvqdb::to_utf8(missing[i].first) + "\" could not be added";
        ok = false;
      }
    }
    // With nothing new, NV_TRCAT.DB stays as it is; a directory without one
    // gets the default list, as the module would make it.
    new_list = !missing.empty() || categories_before == 0;
    if (!new_list) std::filesystem::remove(plan.pending, ec);

    // A database made here is built under a temporary name and renamed
    // when whole.
    std::optional<nvqdb::NewFile> made;
    if (ok && !db_existed) {
      made.emplace(db_path, false);
      if (!create_question_file(made->temp_path().c_str(), "", "", "", "", "", "")) {
        plan.drop();
        nvqdb::error(db_path + ": cannot be created");
        return nvqdb::kFile;
      }
    }
    if (ok) {
      NV_TRQDB db(&categories, made ? made->temp_path().c_str() : db_path.c_str());
      nvqdb::DuplicateReport duplicates(source_path, options, db);
      nvqdb::QuestionAppender appender(&db);
      nvqdb::StoredQuestion written;  // the last question added
      std::set<int32_t> used;         // the category numbers of the questions added
      ok = appender.begin(&why) && source.write(true, [&](nvqdb::StoredQuestion& q) {
        q.catno = categories.find_catno(q.category.c_str());
        if (!duplicates.keep(q)) return true;
        written = q;
        used.insert(q.catno);
        return appender.add(q, &why);
      });
      duplicates.finish();
      if (!ok && why.empty()) why = "the source changed while it was read; nothing was imported";
      // The journal names the last question that the commit brings and the
      // categories they carry; then the new list goes in place, and only
      // then do the questions commit.
      if (ok && appender.added() > 0) {
        nvqdb::ImportJournal journal;
        journal.last_qnum = appender.first_qnum() + appender.added() - 1;
        journal.last_question =
            nvqdb::question_fingerprint(written.catno, written.points, written.answer, written.text);
        journal.categories_before = categories_before;
        journal.source = source_print;
        journal.count = appender.added();
        for (int32_t catno : used)
          if (const NV_CatEntry* e = categories.entry_by_catno(catno))
            journal.categories.emplace_back(catno, e->name);
        for (const auto& m : missing) journal.added.push_back(categories.find_catno(m.first.c_str()));
        ok = nvqdb::write_journal(plan.journal, journal, &why);
        if (ok && new_list) {
          installed = install_categories(plan);
          journal.categories_after = categories_fingerprint(cat_path);
          ok = installed && nvqdb::write_journal(plan.journal, journal, &why);
          if (!installed) why = "the new categories could not be put in place in " + cat_path;
        }
      }
      ok = ok && appender.commit(&why);
      added = appender.added();
    }
    if (ok && made) ok = made->commit(&why);
  }
  // A list with nothing that questions need (no question was added): in
  // place now.
  if (ok && new_list && !installed && !install_categories(plan)) {
    why = "the categories could not be put in place in " + cat_path;
    ok = false;
  }
  // A refused import puts the list back as it was; should that fail, the
  // journal stays, and the next run takes out what this one added.
  if (!ok && installed && !restore_categories(cat_path, list_bytes, list_present)) {
    nvqdb::error(cat_path + ": could not be put back as it was; the next import-main will");
    nvqdb::error(db_path + ": " + why);
    return nvqdb::kWrite;
  }
  if (!ok) {
    plan.drop();
    nvqdb::error(db_path + ": " + why);
    return nvqdb::kWrite;
  }
  plan.drop();
  std::printf("%s imported into %s", nvqdb::counted(added, "question", "questions").c_str(), db_path.c_str());
  if (!missing.empty()) {
    std::printf("; new categories:");
    for (size_t i = 0; i < missing.size(); ++i)
      std::printf("%s %s", i ? "," : "", nvqdb::to_utf8(missing[i].first).c_str());
  }
  std::printf("\n");
  return nvqdb::kOk;
}

nvqdb::Run setup(CLI::App& app) {
  CLI::App* sub =
      app.add_subcommand("import-main",
                         "Add the questions of SOURCE to the NV_TRQDB.DAT that the module opens (in the "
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
  app.add_option(
      "--drive", st->drives,
      "root of a drive letter of the module's paths, as nvhost has it (D=/srv/quiz; for import-main)");
  sub->add_option("SOURCE", st->source, "the file to read (\"-\": the standard input)")->required();
  sub->add_flag("--general", st->general, "new categories take part in the GENERAL mix (default: not)");
  nvqdb::add_source_options(sub, &st->options);
  nvqdb::add_duplicate_option(sub, &st->options);
  return [st]() -> int { return run(st->dir, st->drives, st->source, st->general, st->options); };
}

const nvqdb::Registration registration("import-main", setup);

}  // namespace
