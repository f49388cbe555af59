// nvqdb judge [FILE]: the trivia room's verdict on typed answers, by the
// room's own answer check.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "modules/trivia/answer_aliases.h"
#include "modules/trivia/answer_check.h"
#include "modules/trivia/answer_pool.h"
#include "modules/trivia/name_lists.h"
#include "modules/trivia/question_judge.h"
#include "runtime/cp437.h"
#include "tools/nvqdb_file.h"
#include "tools/nvqdb_verbs.h"

namespace {

namespace fs = std::filesystem;

// The alias file that ships beside the program (share/triviant beside its
// bin/), or "" when there is none.
std::string shipped_aliases() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  fs::path file = exe.parent_path().parent_path() / "share" / "triviant" / "NV_TRGAM.ALS";
  return fs::exists(file, ec) ? file.string() : "";
}

nvqdb::Run setup(CLI::App& app) {
  CLI::App* sub = app.add_subcommand(
      "judge",
      "Judge typed answers as the trivia room does: reads lines \"stored TAB typed\" (UTF-8) from the "
      "standard input and prints for each \"taken\" or \"refused\", a TAB and the reason.");
  struct State {
    std::string file, aliases;
  };
  auto st = std::make_shared<State>();
  sub->add_option("FILE", st->file, "a question data file whose answers are the other answers of the pool");
  sub->add_option("--aliases", st->aliases,
                  "the alias file (default: NV_TRGAM.ALS as shipped, in share/triviant beside nvqdb)");
  return [st]() -> int {
    trivia::AnswerAliases aliases;
    const std::string alias_path = st->aliases.empty() ? shipped_aliases() : st->aliases;
    std::string fault;
    if (!alias_path.empty() && !aliases.add_file(alias_path, &fault)) {
      nvqdb::error(fault);
      return nvqdb::kFile;
    }
    trivia::AnswerPool pool;
    trivia::add_shipped_names(&pool, &aliases);
    if (!st->file.empty()) {
      auto db = nvqdb::open_question_file(st->file);
      if (!db) return nvqdb::kFile;
      if (!nvqdb::for_each_question(*db, [&](const NV_QRec& r) {
            pool.add_answer(std::string(r.answer, strnlen(r.answer, sizeof r.answer)), &aliases);
            return true;
          }))
        return nvqdb::kFile;
    }
    int result = nvqdb::kOk;
    std::string line, out;
    for (long number = 1; std::getline(std::cin, line); ++number) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t tab = line.find('\t');
      if (tab == std::string::npos) {
        nvqdb::error("line " + std::to_string(number) + ": no TAB between the stored and the typed answer");
        result = nvqdb::kText;
        continue;
      }
      const std::string stored = nvrt::utf8_to_cp437(line.substr(0, tab), true).text;
      const std::string typed = nvrt::utf8_to_cp437(line.substr(tab + 1), true).text;
      trivia::Verdict v = trivia::QuestionJudge("", stored, &aliases, &pool).verdict(typed);
      out = v.taken ? "taken\t" : "refused\t";
      nvrt::cp437_append_utf8(v.explain(), &out);
      out += '\n';
      if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) return nvqdb::kWrite;
    }
    if (std::fflush(stdout) != 0) return nvqdb::kWrite;
    return result;
  };
}

const nvqdb::Registration registration("judge", setup);

}  // namespace
