// nvqdb list FILE [--json]: every question in number order.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "formats/nvqdb_text.h"
#include "tools/nvqdb_file.h"
#include "tools/nvqdb_json.h"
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
      return nvqdb::write_file_json(*db, stdout) ? nvqdb::kOk : nvqdb::kWrite;
    }
    using nvqdb::to_utf8;
    std::printf("qnum\tcatno\tcatqnum\tpoints\tedited\tanswer\ttext\n");
    nvqdb::for_each_question(*db, [](const NV_QRec& r) {
      return std::printf("%u\t%d\t%u\t%d\t%d\t%s\t%s\n", r.qnum, r.catno, r.catqnum, r.points, r.edited,
                         to_utf8(r.answer).c_str(), to_utf8(r.text).c_str()) > 0;
    });
    return nvqdb::kOk;
  };
}

const nvqdb::Registration registration("list", setup);

}  // namespace
