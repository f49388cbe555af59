// nvqdb create FILE: a new question data file with its header record.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "formats/new_file.h"
#include "formats/nvqdb_text.h"
#include "host/text.h"
#include "runtime/dfa_control.h"
#include "tools/nvqdb_file.h"
#include "tools/nvqdb_verbs.h"
#include "triviant/store/nv_qdbfile.h"

namespace {

// Converts the six header fields to their stored form, then creates a file holding only the header
// record. The options fill value, and the routine fills stored from it before it touches the disk,
// so a text that does not fit leaves no file behind. The new file is written under a temporary
// path and takes its real name at commit.
struct Field {
  const char* name;
  size_t max;  // characters that fit the field of the pack header block
  std::string value;
  std::string stored;
};

// A name ending in ".QDB" in any letter case, as the import picker offers.
bool is_pack_name(const std::string& file) {
  const std::string name = std::filesystem::path(file).filename().string();
  // The size test keeps the pointer inside the name; for "a.qdb" it skips one character and
  // compares ".qdb".
  return name.size() >= 4 && sameas(name.c_str() + name.size() - 4, ".QDB");
}

nvqdb::Run setup(CLI::App& app) {
  CLI::App* sub = app.add_subcommand("create",
                                     "Create a new question data file holding only its header "
                                     "record; an existing file is never overwritten.");
  struct State {
    std::string file;
    // The order counts: help runs parallel to it, and create_question_file takes the fields by
    // position. Each maximum is one less than the width read_header cuts to, such as 59 and 60.
    Field fields[6] = {{"title", 59, "", ""},    {"category", 23, "", ""}, {"summary", 79, "", ""},
                       {"details", 159, "", ""}, {"extra1", 11, "", ""},   {"extra2", 11, "", ""}};
  };
  auto st = std::make_shared<State>();
  sub->add_option("FILE", st->file, "the file to create")->required();
  const char* help[6] = {
      "title of the pack (59 characters)",    "category its questions go into (23 characters)",
      "one-line description (79 characters)", "longer description (159 characters)",
      "first extra field (11 characters)",    "second extra field (11 characters)"};
  // No option is required, so a field not given stays empty.
  for (int i = 0; i < 6; ++i)
    sub->add_option(std::string("--") + st->fields[i].name, st->fields[i].value, help[i]);
  return [st]() -> int {
    for (Field& f : st->fields) {
      std::string why;
      if (!nvqdb::to_stored(f.value, f.name, f.max, true, &f.stored, &why)) {
        nvqdb::error(why);
        return nvqdb::kText;
      }
    }
    std::string path = nvqdb::host_path(st->file);
    std::error_code ec;
    // Tested before anything is written, so an existing file is refused untouched.
    if (std::filesystem::exists(path, ec)) {
      nvqdb::error(st->file + ": exists; create never overwrites a file");
      return nvqdb::kFile;
    }
    const Field* f = st->fields;
    nvqdb::NewFile made(path, false);
    std::string why;
    // Works on the temporary path; a failure returns before commit is reached.
    if (!create_question_file(made.temp_path().c_str(), f[0].stored.c_str(), f[1].stored.c_str(),
                              f[2].stored.c_str(), f[3].stored.c_str(), f[4].stored.c_str(),
                              f[5].stored.c_str())) {
      nvqdb::error(st->file + ": cannot create (" + nvrt::dfa_last_error() + ")");
      return nvqdb::kFile;
    }
    if (!made.commit(&why)) {
      nvqdb::error(st->file + ": " + why);
      return nvqdb::kFile;
    }
    // A pack names the category its questions go into; the module's import
    // refuses one that does not.
    if (f[1].stored.empty() && is_pack_name(st->file))
      std::fprintf(stderr,
                   "nvqdb: warning: %s: a pack without a category is refused by the module's import; "
                   "give --category\n",
                   st->file.c_str());
    // The warning does not change the exit code, as the file has been created by then.
    return nvqdb::kOk;
  };
}

// Runs before main; the name must match the one given to add_subcommand, since main looks the
// subcommand up by it.
const nvqdb::Registration registration("create", setup);

}  // namespace
