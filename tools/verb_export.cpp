// nvqdb export FILE --format FORMAT: the questions of a question data file
// as CSV or as the tool's own JSON, which import reads back unchanged.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "formats/csv.h"
#include "formats/new_file.h"
#include "formats/nvqdb_text.h"
#include "tools/nvqdb_file.h"
#include "tools/nvqdb_json.h"
#include "tools/nvqdb_verbs.h"

namespace {

using nvqdb::to_utf8;

// CSV with a header row; the category column holds the category number.
// Written a question at a time.
bool write_csv(NV_CrQDB& db, FILE* out) {
  std::string text = nvqdb::csv_record({"category", "question", "answer", "points"});
  bool ok = true;
  nvqdb::for_each_question(db, [&](const NV_QRec& r) {
    text += nvqdb::csv_record(
        {std::to_string(r.catno), to_utf8(r.text), to_utf8(r.answer), std::to_string(r.points)});
    if (text.size() > 65536) {
      ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
      text.clear();
    }
    return ok;
  });
  return ok && std::fwrite(text.data(), 1, text.size(), out) == text.size() && std::fflush(out) == 0;
}

bool write_as(const std::string& format, NV_CrQDB& db, FILE* out) {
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
    if (st->output.empty()) return write_as(st->format, *db, stdout) ? nvqdb::kOk : nvqdb::kWrite;
    std::error_code ec;
    if (std::filesystem::equivalent(st->file, st->output, ec)) {
      nvqdb::error(st->output + ": is the question file itself");
      return nvqdb::kUsage;
    }
    // Written beside the target and renamed over it, so that a failed or
    // killed export never leaves half a file.
    nvqdb::NewFile made(nvqdb::host_path(st->output), true);
    FILE* out = std::fopen(made.temp_path().c_str(), "wb");
    bool written = out && write_as(st->format, *db, out);
    written = out && std::fclose(out) == 0 && written;
    std::string why = "cannot be written";
    if (!written || !made.commit(&why)) {
      nvqdb::error(st->output + ": " + why);
      return nvqdb::kWrite;
    }
    return nvqdb::kOk;
  };
}

const nvqdb::Registration registration("export", setup);

}  // namespace
