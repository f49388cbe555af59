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
#include "tools/nvqdb_output.h"
#include "tools/nvqdb_verbs.h"

namespace {

// CSV with a header row; the category column holds the category number.
// Written a question at a time through one buffer.
int write_csv(nvqdb::QuestionFile& db, FILE* file) {
  nvqdb::Output out(file);
  out.add(nvqdb::csv_record({"category", "question", "answer", "points"}));
  const bool read = nvqdb::for_each_question(db, [&](const NV_QRec& r) {
    out.number(r.catno);
    out.add(',');
    nvqdb::append_csv_field(out.utf8(r.text), &out.text());
    out.add(',');
    nvqdb::append_csv_field(out.utf8(r.answer), &out.text());
    out.add(',');
    out.number(r.points);
    out.add("\r\n");
    return out.spill();
  });
  if (!read) return nvqdb::kFile;
  return out.finish() ? nvqdb::kOk : nvqdb::kWrite;
}

int write_as(const std::string& format, nvqdb::QuestionFile& db, FILE* out) {
  return format == "csv" ? write_csv(db, out) : nvqdb::write_file_json(db, out);
}

nvqdb::Run setup(CLI::App& app) {
  CLI::App* sub = app.add_subcommand(
      "export",
      "Write the questions of a question data file as CSV (columns category, question, "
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
    if (st->output.empty()) return nvqdb::stdout_written(write_as(st->format, *db, stdout));
    std::error_code ec;
    if (std::filesystem::equivalent(st->file, st->output, ec)) {
      nvqdb::error(st->output + ": is the question file itself");
      return nvqdb::kUsage;
    }
    // Written beside the target and renamed over it, so that a failed or
    // killed export never leaves half a file.
    nvqdb::NewFile made(nvqdb::host_path(st->output), true);
    FILE* out = std::fopen(made.temp_path().c_str(), "wb");
    const int code = out ? write_as(st->format, *db, out) : nvqdb::kWrite;
    const bool closed = out && std::fclose(out) == 0;
    if (code == nvqdb::kFile) return code;  // the file's fault, printed; nothing is left behind
    std::string why = "cannot be written";
    if (code != nvqdb::kOk || !closed || !made.commit(&why)) {
      nvqdb::error(st->output + ": " + why);
      return nvqdb::kWrite;
    }
    return nvqdb::kOk;
  };
}

const nvqdb::Registration registration("export", setup);

}  // namespace
