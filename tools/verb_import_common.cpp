// The options and the source loading that the import verbs share.
#include "tools/verb_import_common.h"

#include <CLI/CLI.hpp>

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "formats/duplicates.h"
#include "tools/nvqdb_file.h"
#include "formats/nvqdb_text.h"
#include "tools/nvqdb_verbs.h"

namespace nvqdb {

void add_source_options(CLI::App* sub, SourceOptions* options) {
  sub->add_option("--format", options->format,
                  "csv, opentdb or json (default: found from the file name and content)")
      ->check(CLI::IsMember({"csv", "opentdb", "json"}));
  sub->add_option("--encoding", options->encoding,
                  "how Open Trivia Database texts are encoded: auto, html, url3986, urlLegacy, base64")
      ->check(CLI::IsMember({"auto", "html", "url3986", "urlLegacy", "base64"}));
  sub->add_flag("--strict", options->convert.strict, "refuse texts longer than their field instead of cutting them");
  sub->add_flag("--replace", options->convert.replace,
                "write characters that cannot be stored as their ASCII transliteration, or \"?\" where "
                "there is none (each one reported), instead of refusing");
  sub->add_flag("--choices", options->convert.choices,
                "Open Trivia multiple-choice questions: add the choices, shuffled, to the question text");
}

void add_duplicate_option(CLI::App* sub, SourceOptions* options) {
  sub->add_flag("--skip-duplicates", options->skip_duplicates,
                "leave out questions that the file holds already (same category, answer and text)");
}

void report_duplicates(const std::string& source, const SourceOptions& options, NV_CrQDB& db,
                       std::vector<StoredQuestion>* questions) {
  std::vector<std::string> notes;
  const size_t found = handle_duplicates(db, options.skip_duplicates, questions, &notes);
  if (found == 0) return;
  print_messages(source, notes, "note");
  std::fprintf(stderr, "nvqdb: note: %s: %s already present%s\n", source.c_str(),
               counted(found, "question is", "questions are").c_str(),
               options.skip_duplicates ? ", left out" : "; --skip-duplicates leaves them out");
}

void print_messages(const std::string& source, const std::vector<std::string>& messages,
                    const char* kind) {
  const size_t shown = std::string(kind) == "warning" ? messages.size() : std::min<size_t>(messages.size(), 20);
  for (size_t i = 0; i < shown; ++i) std::fprintf(stderr, "nvqdb: %s: %s: %s\n", kind, source.c_str(), messages[i].c_str());
  if (shown < messages.size())
    std::fprintf(stderr, "nvqdb: %s: %s: %zu more\n", kind, source.c_str(), messages.size() - shown);
}

int load_source(const std::string& path, const SourceOptions& options, bool category_names,
                Source* source, std::vector<StoredQuestion>* questions) {
  std::string data;
  if (path == "-") {
    std::ostringstream all;
    all << std::cin.rdbuf();
    data = all.str();
  } else {
    if (!check_readable(path, path, true)) return kFile;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      error(path + ": cannot be read");
      return kFile;
    }
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  Format format;
  if (!options.format.empty()) {
    parse_format(options.format, &format);
  } else if (!detect_format(path, data, &format)) {
    error(path + ": the format is not clear; give --format csv, opentdb or json");
    return kUsage;
  }
  OpenTdbEncoding encoding = OpenTdbEncoding::kAuto;
  parse_encoding(options.encoding, &encoding);
  std::vector<std::string> faults;
  if (!read_source(data, format, encoding, source, &faults)) {
    print_messages(path, faults, "error");
    error(path + ": not read as " + format_name(format) + "; nothing was imported");
    return kFile;
  }
  Diagnostics diagnostics;
  const bool good = prepare_questions(*source, options.convert, category_names, questions, &diagnostics);
  print_messages(path, diagnostics.warnings, "warning");
  if (!good) {
    print_messages(path, diagnostics.errors, "error");
    error(path + ": " + counted(diagnostics.refused, "question", "questions") +
          " refused; nothing was imported");
    return kText;
  }
  return kOk;
}

}  // namespace nvqdb
