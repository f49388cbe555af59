// nvqdb list FILE [--json]: every question in number order.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "runtime/cp437.h"
#include "tools/category_names.h"
#include "tools/nvqdb_file.h"
#include "tools/nvqdb_json.h"
#include "tools/nvqdb_output.h"
#include "tools/nvqdb_verbs.h"

namespace {

nvqdb::Run setup(CLI::App& app) {
  CLI::App* sub = app.add_subcommand("list",
                                     "List every question in number order, as text or as JSON "
                                     "(the header fields and a \"questions\" array).");
  struct State {
    std::string file;
    bool json = false;
  };
  auto st = std::make_shared<State>();
  sub->add_option("FILE", st->file, "a question data file")->required();
  sub->add_flag("--json", st->json, "write one JSON object");
  return [st]() -> int {
    auto db = nvqdb::open_question_file(st->file);
    if (!db) return nvqdb::kFile;
    if (st->json) {
      // With the category names that export writes, so the two agree.
      nvqdb::CategoryNames names;
      if (!nvqdb::names_for_file(st->file, nvqdb::read_header(*db).category, "", &names)) return nvqdb::kFile;
      return nvqdb::stdout_written(nvqdb::write_file_json(*db, stdout, &names));
    }
    nvqdb::Output out(stdout);
    out.add("qnum\tcatno\tcatqnum\tpoints\tedited\tanswer\ttext\n");
    const bool read = nvqdb::for_each_question(*db, [&out](const NV_QRec& r) {
      for (int64_t n :
           {int64_t{r.qnum}, int64_t{r.catno}, int64_t{r.catqnum}, int64_t{r.points}, int64_t{r.edited}}) {
        out.number(n);
        out.add('\t');
      }
      nvrt::cp437_append_utf8(r.answer, &out.text());
      out.add('\t');
      nvrt::cp437_append_utf8(r.text, &out.text());
      out.add('\n');
      return out.spill();
    });
    if (!read) return nvqdb::kFile;
    return nvqdb::stdout_written(out.finish() ? nvqdb::kOk : nvqdb::kWrite);
  };
}

const nvqdb::Registration registration("list", setup);

}  // namespace
