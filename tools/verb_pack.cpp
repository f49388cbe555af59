// nvqdb pack SOURCE -o NAME.QDB: a ready question pack in one step, its
// header record filled from the options (or from the source), its questions
// from the source.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "formats/nvqdb_text.h"
#include "formats/pack_writer.h"
#include "formats/qdb_append.h"
#include "host/text.h"
#include "tools/nvqdb_file.h"
#include "tools/nvqdb_verbs.h"
#include "tools/verb_import_common.h"

namespace {

struct HeaderField {
  const char* name;
  size_t max;          // characters of the pack header block
  std::string value;   // as given (UTF-8)
  bool given = false;  // given on the command line
  std::string stored;  // code page 437
};

// The category of a pack: the one the source names for all its questions,
// taken one question at a time. Several names are refused with the line of
// the first that differs.
struct SourceCategory {
  std::string name, why;
  void see(const nvqdb::SourceQuestion& q) {
    if (q.category.empty() || !why.empty()) return;
    if (name.empty()) {
      name = q.category;
    } else if (!sameas(name.c_str(), q.category.c_str())) {
      why = q.where + ": category \"" + q.category + "\" where the questions before are \"" + name +
            "\"; a pack holds one category (give --category to put them all in one)";
    }
  }
};

nvqdb::Run setup(CLI::App& app) {
  CLI::App* sub = app.add_subcommand(
      "pack",
      "Build a question pack (NAME.QDB) from SOURCE in one step: a new file with its header "
      "and every question of the source. The output is never overwritten.");
  struct State {
    std::string source, output;
    HeaderField fields[6] = {{"title", 59, "", false, ""},   {"category", 23, "", false, ""},
                             {"summary", 79, "", false, ""}, {"details", 159, "", false, ""},
                             {"extra1", 11, "", false, ""},  {"extra2", 11, "", false, ""}};
    nvqdb::SourceOptions options;
  };
  auto st = std::make_shared<State>();
  sub->add_option("SOURCE", st->source, "the file to read (\"-\": the standard input)")->required();
  sub->add_option("-o,--output", st->output, "the pack to create, NAME.QDB")->required();
  const char* help[6] = {"title of the pack (59 characters)",
                         "category its questions go into (23 characters; default: the one the source names)",
                         "one-line description (79 characters)",
                         "longer description (159 characters)",
                         "first extra field (11 characters)",
                         "second extra field (11 characters)"};
  for (int i = 0; i < 6; ++i)
    sub->add_option(std::string("--") + st->fields[i].name, st->fields[i].value, help[i]);
  nvqdb::add_source_options(sub, &st->options);
  return [st, sub]() -> int {
    nvqdb::use_bulk_settings();
    const std::string path = nvqdb::host_path(st->output);
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) {
      nvqdb::error(st->output + ": exists; pack never overwrites a file");
      return nvqdb::kFile;
    }
    nvqdb::SourceFile source;
    int code = source.open(st->source, st->options);
    if (code != nvqdb::kOk) return code;
    SourceCategory named;
    code = source.check(false,
                        [&](const nvqdb::SourceQuestion& q, const nvqdb::StoredQuestion&) { named.see(q); });
    if (code != nvqdb::kOk) return code;

    // Header fields: the options, else the source's own header.
    HeaderField* f = st->fields;
    for (HeaderField& h : st->fields) h.given = sub->count(std::string("--") + h.name) > 0;
    if (const auto& header = source.info().header) {
      const std::string* from[6] = {&header->title,   &header->category, &header->summary,
                                    &header->details, &header->extra1,   &header->extra2};
      for (int i = 0; i < 6; ++i)
        if (!f[i].given) f[i].value = *from[i];
    }
    std::string why;
    if (!f[1].given && f[1].value.empty()) {
      if (!named.why.empty()) {
        nvqdb::error(st->source + ": " + named.why);
        return nvqdb::kUsage;
      }
      f[1].value = named.name;
    }
    nvqdb::Diagnostics diagnostics;
    for (HeaderField& h : st->fields) {
      // A long category loses whole words, as the questions' categories do.
      const bool category = &h == &f[1] && !st->options.convert.strict;
      nvqdb::convert_field(h.value, category ? h.value.size() + h.max : h.max,
                           (std::string("the ") + h.name).c_str(), std::string("--") + h.name,
                           st->options.convert, &diagnostics, &h.stored, nvqdb::FieldKind::kHeader);
      const std::string full = h.stored;
      if (category && (h.stored = nvqdb::shorten_category(full)) != full)
        diagnostics.warnings.push_back("--category: the category \"" + nvqdb::to_utf8(full) +
                                       "\" is longer than " + std::to_string(h.max) +
                                       " characters; shortened to \"" + nvqdb::to_utf8(h.stored) + "\"");
    }
    nvqdb::print_messages(st->output, diagnostics.warnings, "warning");
    if (diagnostics.failed()) {
      nvqdb::print_messages(st->output, diagnostics.errors, "error");
      return nvqdb::kText;
    }
    if (f[1].stored.empty()) {
      nvqdb::error(st->output + ": a pack needs a category; give --category");
      return nvqdb::kUsage;
    }
    if (!st->output.ends_with(".QDB") && !st->output.ends_with(".qdb"))
      std::fprintf(stderr, "nvqdb: warning: %s: the import picker offers only files named *.QDB\n",
                   st->output.c_str());
    if (std::filesystem::path(path).filename().string().size() > 15)
      std::fprintf(stderr,
                   "nvqdb: warning: %s: the import picker keeps 15 characters of a file name and "
                   "cannot open a longer one; use a name like NAME.QDB of at most 8 letters\n",
                   st->output.c_str());

    const nvqdb::PackHeader header{f[0].stored, f[1].stored, f[2].stored,
                                   f[3].stored, f[4].stored, f[5].stored};
    size_t added = 0;
    const bool ok = nvqdb::write_pack(
        path, header,
        [&](nvqdb::QuestionAppender& appender, std::string* why) {
          const bool read = source.write(false, [&](nvqdb::StoredQuestion& q) {
            q.catno = q.source_catno.value_or(0);
            return appender.add(q, why);
          });
          added = appender.added();
          if (!read && why->empty()) *why = "the source changed while it was read";
          return read;
        },
        &why);
    if (!ok) {
      nvqdb::error(st->output + ": " + why);
      const bool file_fault = why.starts_with("cannot be created") || why.find("exists") != std::string::npos;
      return file_fault ? nvqdb::kFile : nvqdb::kWrite;
    }
    std::printf("%s: pack of %s in category %s\n", st->output.c_str(),
                nvqdb::counted(added, "question", "questions").c_str(), nvqdb::to_utf8(f[1].stored).c_str());
    return nvqdb::kOk;
  };
}

const nvqdb::Registration registration("pack", setup);

}  // namespace
