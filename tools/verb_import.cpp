// nvqdb import FILE SOURCE: appends the questions of a CSV, Open Trivia
// Database or own JSON file to a question data file, all or nothing.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "formats/nvqdb_text.h"
#include "formats/qdb_append.h"
#include "tools/nvqdb_file.h"
#include "tools/nvqdb_verbs.h"
#include "tools/verb_import_common.h"

namespace {

nvqdb::Run setup(CLI::App& app) {
  CLI::App* sub = app.add_subcommand(
      "import",
      "Append the questions of SOURCE to a question data file, each as the last of the file "
      "and of its category. The whole source is checked first; a refused import leaves the "
      "file as it was.");
  struct State {
    std::string file, source;
    int32_t catno = 0;
    nvqdb::SourceOptions options;
  };
  auto st = std::make_shared<State>();
  sub->add_option("FILE", st->file, "an existing question data file")->required();
  sub->add_option("SOURCE", st->source, "the file to read (\"-\": the standard input)")->required();
  sub->add_option("--category-number", st->catno,
                  "category number for questions whose source gives none (default 0)")
      ->check(CLI::NonNegativeNumber);
  nvqdb::add_source_options(sub, &st->options);
  nvqdb::add_duplicate_option(sub, &st->options);
  return [st]() -> int {
    nvqdb::use_bulk_settings();
    auto db = nvqdb::open_question_file(st->file);
    if (!db) return nvqdb::kFile;
    nvqdb::SourceFile source;
    int code = source.open(st->source, st->options);
    if (code != nvqdb::kOk) return code;
    // One reading checks the source and writes it inside one bracket: a
    // fault anywhere undoes everything, and the file is as it was.
    nvqdb::DuplicateReport duplicates(st->source, st->options, *db);
    std::string why;
    nvqdb::QuestionAppender appender(db.get());
    if (!appender.begin(&why)) {
      nvqdb::error(st->file + ": " + why);
      return nvqdb::kWrite;
    }
    bool named = false, refused = false;
    code = source.check_and_write(
        false,
        [&](const nvqdb::SourceQuestion& q, const nvqdb::StoredQuestion&) {
          named = named || (!q.catno && !q.category.empty());
        },
        [&](nvqdb::StoredQuestion& q) {
          q.catno = q.source_catno.value_or(st->catno);
          return !duplicates.keep(q) || appender.add(q, &why);
        },
        &refused);
    if (code != nvqdb::kOk) return code;  // the appender undoes what was written
    if (named)
      std::fprintf(stderr,
                   "nvqdb: note: a question data file keeps category numbers, not names; questions "
                   "named by category go to number %d (import-main files them by name)\n",
                   st->catno);
    duplicates.finish();
    if (refused || !appender.commit(&why)) {
      nvqdb::error(st->file + ": " + why);
      return nvqdb::kWrite;
    }
    const size_t n = appender.added();
    if (n == 0) {
      std::printf("no questions to import\n");
      return nvqdb::kOk;
    }
    const uint32_t first = appender.first_qnum(), last = first + static_cast<uint32_t>(n) - 1;
    std::printf("%s imported into %s (%s)\n", nvqdb::counted(n, "question", "questions").c_str(),
                st->file.c_str(),
                (n == 1 ? "number " + std::to_string(last)
                        : "numbers " + std::to_string(first) + " to " + std::to_string(last))
                    .c_str());
    return nvqdb::kOk;
  };
}

const nvqdb::Registration registration("import", setup);

}  // namespace
