// nvqdb categories DIR|FILE: the categories with their numbers, whether
// they take part in the GENERAL mix, and how many questions each holds.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "formats/module_database.h"
#include "formats/nvqdb_text.h"
#include "tools/category_names.h"
#include "tools/host_runtime.h"
#include "tools/nvqdb_file.h"
#include "tools/nvqdb_verbs.h"

namespace {

using Counts = std::map<int32_t, uint32_t>;

// The number of questions of every category number in the file.
bool count_questions(nvqdb::QuestionFile& db, Counts* counts) {
  return nvqdb::for_each_question(db, [counts](const NV_QRec& r) {
    ++(*counts)[r.catno];
    return true;
  });
}

// One line of the table; general is "yes", "no" or "-" (not known).
void print_line(int32_t catno, const char* general, uint32_t questions, const std::string& name) {
  std::printf("%5d  %-7s  %9u  %s\n", catno, general, questions, name.c_str());
}

// The table: every category that names know (in number order), then the
// numbers that only the questions carry. Returns kOk.
int print_table(const nvqdb::CategoryNames& names, const Counts& counts) {
  std::printf("catno  GENERAL  questions  category\n");
  size_t lines = 0;
  uint64_t total = 0;
  if (!names.is_pack()) {
    for (const auto& [catno, c] : names.list()) {
      auto it = counts.find(catno);
      const uint32_t n = it == counts.end() ? 0 : it->second;
      print_line(catno, c.general ? "yes" : "no", n, c.name);
      ++lines;
      total += n;
    }
  }
  for (const auto& [catno, n] : counts) {
    if (!names.is_pack() && names.list().count(catno) != 0) continue;
    const nvqdb::CategoryNames::Category* c = names.find(catno);
    print_line(catno, "-", n, c ? c->name : names.known() ? "(not in the category list)" : "-");
    ++lines;
    total += n;
  }
  std::printf("%s, %s\n", nvqdb::counted(lines, "category", "categories").c_str(),
              nvqdb::counted(total, "question", "questions").c_str());
  return nvqdb::kOk;
}

// A host directory: its category list, counted in the database that the
// module opens there.
int host_directory(const std::string& arg, const std::vector<std::string>& drive_args) {
  std::map<char, std::string> drives;
  if (!nvqdb::parse_drive_args(drive_args, &drives)) return nvqdb::kUsage;
  nvqdb::HostRuntime runtime;
  std::string why;
  if (!runtime.start(nvqdb::host_path(arg), drives, &why)) {
    nvqdb::error(why);
    return nvqdb::kFile;
  }
  nvqdb::CategoryNames names;
  const std::string list = nvrt::map_path("NV_TRCAT.DB");
  std::error_code ec;
  if (!std::filesystem::exists(list, ec)) {
    nvqdb::error("note: " + arg + ": no NV_TRCAT.DB yet; the module starts with GENERAL alone");
  } else if (!names.load_list(list, list)) {
    return nvqdb::kFile;
  }
  std::string db_dos, question_dir;
  if (!nvqdb::module_database(&db_dos, &question_dir, &why)) {
    nvqdb::error(arg + ": " + why);
    return nvqdb::kFile;
  }
  const std::string db_path = nvrt::map_path(db_dos);
  Counts counts;
  if (!std::filesystem::exists(db_path, ec)) {
    nvqdb::error("note: " + arg + ": no question database yet (" + db_path + ")");
  } else {
    auto db = nvqdb::open_question_file(db_path);
    if (!db || !count_questions(*db, &counts)) return nvqdb::kFile;
  }
  return print_table(names, counts);
}

// A question data file: its category numbers, named by the list given, a
// pack's header, or the list beside it.
int question_file(const std::string& arg, const std::string& list_arg) {
  auto db = nvqdb::open_question_file(arg);
  if (!db) return nvqdb::kFile;
  nvqdb::CategoryNames names;
  if (!nvqdb::names_for_file(arg, nvqdb::read_header(*db).category, list_arg, &names)) return nvqdb::kFile;
  Counts counts;
  if (!count_questions(*db, &counts)) return nvqdb::kFile;
  return print_table(names, counts);
}

nvqdb::Run setup(CLI::App& app) {
  CLI::App* sub = app.add_subcommand(
      "categories",
      "List the categories with their numbers, whether they are in the GENERAL mix, and their "
      "questions: of a host directory (its NV_TRCAT.DB and the database the module opens) or of a "
      "question data file (named by --categories, a pack's header, or the NV_TRCAT.DB beside it).");
  struct State {
    std::string target, categories;
  };
  auto st = std::make_shared<State>();
  sub->add_option("DIR|FILE", st->target, "a host directory or a question data file")->required();
  sub->add_option("--categories", st->categories, "for a FILE: the category list that names its categories");
  return [st, &app]() -> int {
    std::error_code ec;
    if (!std::filesystem::is_directory(nvqdb::host_path(st->target), ec))
      return question_file(st->target, st->categories);
    if (!st->categories.empty()) {
      nvqdb::error("--categories is for a FILE; a host directory names its own");
      return nvqdb::kUsage;
    }
    std::vector<std::string> drives;
    if (const CLI::Option* o = app.get_option_no_throw("--drive")) drives = o->results();
    return host_directory(st->target, drives);
  };
}

const nvqdb::Registration registration("categories", setup);

}  // namespace
