// nvqdb export FILE --format FORMAT: the questions of a question data file
// as CSV or as the tool's own JSON, which import reads back unchanged.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "formats/csv.h"
#include "formats/new_file.h"
#include "tools/nvqdb_file.h"
#include "tools/nvqdb_json.h"
#include "formats/nvqdb_text.h"
#include "tools/nvqdb_verbs.h"

namespace {

using nvqdb::to_utf8;

// CSV with a header row; the category column holds the category number.
std::string as_csv(NV_CrQDB& db) {
  std::string out = nvqdb::csv_record({"category", "question", "answer", "points"});
  for (NV_QRec r = db.first_question(NV_QKEY_QNUM); r.abspos != 0; r = db.next_question(NV_QKEY_QNUM, r))
    out += nvqdb::csv_record({std::to_string(r.catno), to_utf8(r.text), to_utf8(r.answer),
                              std::to_string(r.points)});
  return out;
}

nvqdb::Run setup(CLI::App& app) {
  CLI::App* sub = app.add_subcommand(
      "export", "Write the questions of a question data file as CSV (columns category, question, "
                "answer, points; the category as its number) or as JSON (as list --json prints it).");
  struct State {
    std::string file, format, output;
  };
  auto st = std::make_shared<State>();
  sub->add_option("FILE", st->file, "a question data file")->required();
  sub->add_option("--format", st->format, "csv or json")->required()->check(CLI::IsMember({"csv", "json"}));
  sub->add_option("-o,--output", st->output, "the file to write (default: the standard output)");
  return [st]() -> int {
    auto db = nvqdb::open_question_file(st->file);
    if (!db) return nvqdb::kFile;
    const std::string text = st->format == "csv" ? as_csv(*db) : nvqdb::file_json(*db);
    if (st->output.empty()) {
      std::fwrite(text.data(), 1, text.size(), stdout);
      return std::fflush(stdout) == 0 ? nvqdb::kOk : nvqdb::kWrite;
    }
    std::error_code ec;
    if (std::filesystem::equivalent(st->file, st->output, ec)) {
      nvqdb::error(st->output + ": is the question file itself");
      return nvqdb::kUsage;
    }
    // Written beside the target and renamed over it, so that a failed or
    // killed export never leaves half a file.
    nvqdb::NewFile made(nvqdb::host_path(st->output), true);
    std::ofstream out(made.temp_path(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    std::string why = "cannot be written";
    if (!out || !made.commit(&why)) {
      nvqdb::error(st->output + ": " + why);
      return nvqdb::kWrite;
    }
    return nvqdb::kOk;
  };
}

const nvqdb::Registration registration("export", setup);

}  // namespace
