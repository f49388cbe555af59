// nvqdb export FILE --format FORMAT: the questions of a question data file
// as CSV or as the tool's own JSON, which import reads back unchanged.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "formats/csv.h"
#include "formats/new_file.h"
#include "tools/category_names.h"
#include "tools/nvqdb_file.h"
#include "tools/nvqdb_json.h"
#include "tools/nvqdb_output.h"
#include "tools/nvqdb_verbs.h"

namespace {

// CSV with a header row; the category column holds the category's name
// where one is known (its number otherwise), the catno column its number.
// Written a question at a time through one buffer.
int write_csv(nvqdb::QuestionFile& db, const nvqdb::CategoryNames& names, FILE* file) {
  nvqdb::Output out(file);
  out.add(nvqdb::csv_record({"category", "catno", "question", "answer", "points"}));
  const bool read = nvqdb::for_each_question(db, [&](const NV_QRec& r) {
    if (const nvqdb::CategoryNames::Category* c = names.find(r.catno))
      nvqdb::append_csv_field(c->name, &out.text());
    else out.number(r.catno);
    out.add(',');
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

int write_as(const std::string& format, nvqdb::QuestionFile& db, const nvqdb::CategoryNames& names,
             FILE* out) {
  return format == "csv" ? write_csv(db, names, out) : nvqdb::write_file_json(db, out, &names);
}

nvqdb::Run setup(CLI::App& app) {
  CLI::App* sub = app.add_subcommand(
      "export",
      "Write the questions of a question data file as CSV (columns category, catno, question, "
      "answer, points) or as JSON (as list --json prints it, with each question's category "
      "name). The names come from --categories, a pack's header, or the NV_TRCAT.DB beside FILE.");
  struct State {
    std::string file, format, output, categories;
  };
  auto st = std::make_shared<State>();
  sub->add_option("FILE", st->file, "a question data file")->required();
  sub->add_option("--format", st->format, "csv or json")->required()->check(CLI::IsMember({"csv", "json"}));
  sub->add_option("-o,--output", st->output, "the file to write (default: the standard output)");
  sub->add_option("--categories", st->categories,
                  "the category list that names the categories (default: a pack's header category, "
                  "else the NV_TRCAT.DB beside FILE)");
  return [st]() -> int {
    auto db = nvqdb::open_question_file(st->file);
    if (!db) return nvqdb::kFile;
    nvqdb::CategoryNames names;
    if (!nvqdb::names_for_file(st->file, nvqdb::read_header(*db).category, st->categories, &names))
      return nvqdb::kFile;
    if (!names.known())
      nvqdb::error("note: " + st->file +
                   ": no category list beside it and no pack category; the categories are written as "
                   "numbers (--categories names the list)");
    if (st->output.empty()) return nvqdb::stdout_written(write_as(st->format, *db, names, stdout));
    std::error_code ec;
    if (std::filesystem::equivalent(st->file, st->output, ec)) {
      nvqdb::error(st->output + ": is the question file itself");
      return nvqdb::kUsage;
    }
    // Written beside the target and renamed over it, so that a failed or
    // killed export never leaves half a file.
    nvqdb::NewFile made(nvqdb::host_path(st->output), true);
    FILE* out = std::fopen(made.temp_path().c_str(), "wb");
    const int code = out ? write_as(st->format, *db, names, out) : nvqdb::kWrite;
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
