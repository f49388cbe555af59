// nvqdb header FILE: the fields of the header record.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "formats/nvqdb_text.h"
#include "tools/nvqdb_file.h"
#include "tools/nvqdb_verbs.h"

namespace {

// Registers the header verb, whose run prints the header record's six texts and the number of
// questions to the standard output, and returns kFile when the file does not open but kFault when
// it opens without a header record.
nvqdb::Run setup(CLI::App& app) {
  CLI::App* sub =
      app.add_subcommand("header", "Show the header record's fields and the number of questions.");
  // Options are parsed after setup returns, so the string that CLI11 fills is shared with the
  // returned lambda and outlives this call.
  auto file = std::make_shared<std::string>();
  sub->add_option("FILE", *file, "a question data file")->required();
  return [file]() -> int {
    auto db = nvqdb::open_question_file(*file);
    if (!db) return nvqdb::kFile;
    nvqdb::Header h = nvqdb::read_header(*db);
    if (!h.present) {
      nvqdb::error(*file + ": no header record");
      return nvqdb::kFault;
    }
    const std::pair<const char*, const std::string*> rows[] = {
        {"title", &h.title},     {"category", &h.category}, {"summary", &h.summary},
        {"details", &h.details}, {"extra1", &h.extra1},     {"extra2", &h.extra2}};
    for (const auto& [name, value] : rows) std::printf("%s: %s\n", name, nvqdb::to_utf8(*value).c_str());
    std::printf("questions: %u\n", db->num_questions());
    return nvqdb::kOk;
  };
}

const nvqdb::Registration registration("header", setup);

}  // namespace
