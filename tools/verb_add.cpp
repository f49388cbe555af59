// nvqdb add FILE: one question at the end of the file and of its category.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "formats/nvqdb_text.h"
#include "formats/prepare.h"
#include "runtime/dfa_control.h"
#include "tools/nvqdb_file.h"
#include "tools/nvqdb_verbs.h"

namespace {

// Checks and converts the two texts, then appends the question and prints the number it was given.
// setup only declares the options; the returned routine does the work after parsing. The texts are
// checked before the file is opened, so a bad text is reported even when the file is missing.
nvqdb::Run setup(CLI::App& app) {
  CLI::App* sub = app.add_subcommand("add",
                                     "Add a question as the last of the file and of its category; "
                                     "prints its question number.");
  struct State {
    std::string file, answer, text;
    int32_t catno = 0;
    int32_t points = 0;
  };
  // The options write into this state after setup has returned; the routine's copy of the pointer
  // keeps it alive until then.
  auto st = std::make_shared<State>();
  sub->add_option("FILE", st->file, "a question data file")->required();
  sub->add_option("--category-number", st->catno, "category number (0 or more)")
      ->required()
      ->check(CLI::Range(0, INT32_MAX));
  sub->add_option("--points", st->points, "point value, 1 to 254")
      ->required()
      ->check(CLI::Range(nvqdb::kMinPoints, nvqdb::kMaxPoints));
  sub->add_option("--answer", st->answer, "the answer (79 characters)")->required();
  sub->add_option("--text", st->text, "the question text (399 characters)")->required();
  return [st]() -> int {
    std::string answer, text, why;
    // Stops at the first text refused, so why speaks of one text only.
    if (!nvqdb::to_stored(st->answer, "answer", 79, false, &answer, &why) ||
        !nvqdb::to_stored(st->text, "text", 399, false, &text, &why)) {
      nvqdb::error(why);
      return nvqdb::kText;
    }
    // As the question editor: neither may be empty (blanks only count as empty).
    if (text.find_first_not_of(' ') == std::string::npos) {
      nvqdb::error("text: a question needs a text");
      return nvqdb::kText;
    }
    if (answer.find_first_not_of(' ') == std::string::npos) {
      nvqdb::error("answer: a question needs an answer");
      return nvqdb::kText;
    }
    auto db = nvqdb::open_question_file(st->file);
    if (!db) return nvqdb::kFile;
    uint32_t qnum = db->add_question(st->catno, text.c_str(), answer.c_str(), st->points);
    // 0 can stand for failure because it is the header record's number; questions start at 1.
    if (qnum == 0) {
      nvqdb::error(st->file + ": the question was not stored (" + nvrt::dfa_last_error() + ")");
      return nvqdb::kWrite;
    }
    // The number stands alone on standard output; errors go to the error output.
    std::printf("%u\n", qnum);
    return nvqdb::kOk;
  };
}

const nvqdb::Registration registration("add", setup);

}  // namespace
