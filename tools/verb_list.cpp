// nvqdb list FILE [--json]: every question in number order.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>
#include <nlohmann/json.hpp>

#include "tools/nvqdb_file.h"
#include "tools/nvqdb_text.h"
#include "tools/nvqdb_verbs.h"

namespace {

nvqdb::Run setup(CLI::App& app) {
  CLI::App* sub = app.add_subcommand("list", "List every question in number order, as text or as JSON "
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
    using nvqdb::to_utf8;
    nlohmann::ordered_json out;
    if (st->json) {
      nvqdb::Header h = nvqdb::read_header(*db);
      out["title"] = to_utf8(h.title);
      out["category"] = to_utf8(h.category);
      out["summary"] = to_utf8(h.summary);
      out["details"] = to_utf8(h.details);
      out["extra1"] = to_utf8(h.extra1);
      out["extra2"] = to_utf8(h.extra2);
      out["questions"] = nlohmann::ordered_json::array();
    } else {
      std::printf("qnum\tcatno\tcatqnum\tpoints\tedited\tanswer\ttext\n");
    }
    for (NV_QRec r = db->first_question(NV_QKEY_QNUM); r.abspos != 0;
         r = db->next_question(NV_QKEY_QNUM, r)) {
      if (st->json) {
        out["questions"].push_back({{"qnum", r.qnum},
                                    {"catqnum", r.catqnum},
                                    {"catno", r.catno},
                                    {"points", r.points},
                                    {"edited", r.edited},
                                    {"answer", to_utf8(r.answer)},
                                    {"text", to_utf8(r.text)}});
      } else {
        std::printf("%u\t%d\t%u\t%d\t%d\t%s\t%s\n", r.qnum, r.catno, r.catqnum, r.points, r.edited,
                    to_utf8(r.answer).c_str(), to_utf8(r.text).c_str());
      }
    }
    if (st->json) std::printf("%s\n", out.dump(2).c_str());
    return nvqdb::kOk;
  };
}

const nvqdb::Registration registration("list", setup);

}  // namespace
