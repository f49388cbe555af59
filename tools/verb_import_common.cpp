#include "tools/verb_import_common.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "tools/nvqdb_file.h"
#include "tools/nvqdb_text.h"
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
                "replace characters that cannot be stored by \"?\" (each one reported) instead of refusing");
}

void print_messages(const std::string& source, const std::vector<std::string>& messages,
                    const char* kind) {
  const size_t shown = std::string(kind) == "warning" ? messages.size() : std::min<size_t>(messages.size(), 20);
  for (size_t i = 0; i < shown; ++i) std::fprintf(stderr, "nvqdb: %s: %s: %s\n", kind, source.c_str(), messages[i].c_str());
  if (shown < messages.size())
    std::fprintf(stderr, "nvqdb: %s: %s: %zu more\n", kind, source.c_str(), messages.size() - shown);
}

SourceFile::~SourceFile() {
  if (copied_) std::remove(readable_.c_str());
}

OpenSource SourceFile::opener() const {
  const std::string file = readable_;
  return [file]() -> std::unique_ptr<std::istream> {
    return std::make_unique<std::ifstream>(file, std::ios::binary);
  };
}

int SourceFile::open(const std::string& path, const SourceOptions& options) {
  path_ = path;
  readable_ = path;
  convert_ = options.convert;
  if (path == "-") {
    // Kept in a temporary file: the source is read twice.
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/nvqdb-stdin-XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
      error("-: the standard input cannot be kept for reading (" + std::string(std::strerror(errno)) + ")");
      return kFile;
    }
    readable_ = name;
    copied_ = true;
    char block[65536];
    ssize_t n;
    bool ok = true;
    while (ok && (n = ::read(0, block, sizeof block)) > 0) ok = ::write(fd, block, static_cast<size_t>(n)) == n;
    ::close(fd);
    if (!ok) {
      error("-: the standard input cannot be kept for reading");
      return kFile;
    }
  } else if (!std::ifstream(path, std::ios::binary)) {
    error(path + ": cannot be read");
    return kFile;
  }
  if (!options.format.empty()) {
    parse_format(options.format, &format_);
  } else if (!detect_stream_format(path, opener(), &format_)) {
    error(path + ": the format is not clear; give --format csv, opentdb or json");
    return kUsage;
  }
  parse_encoding(options.encoding, &encoding_);
  return kOk;
}

int SourceFile::check(bool category_names, const See& see) {
  ConvertOptions options = convert_;
  options.verbatim = format_ == Format::kJson;  // own JSON holds texts as stored
  std::vector<std::string> refused;  // the first faults, to be shown
  size_t faults = 0;
  auto take = [&](SourceQuestion&& q) {
    StoredQuestion s;
    Diagnostics diagnostics;
    const bool good = prepare_question(q, options, category_names, &s, &diagnostics);
    print_messages(path_, diagnostics.warnings, "warning");
    for (std::string& e : diagnostics.errors)
      if (refused.size() < 20) refused.push_back(std::move(e));
    faults += diagnostics.errors.size();
    if (good && faults == 0) see(q, s);
  };
  std::vector<std::string> read_faults;
  if (!scan_source(opener(), format_, encoding_, take, &info_, &read_faults)) {
    print_messages(path_, read_faults, "error");
    error(path_ + ": not read as " + format_name(format_) + "; nothing was imported");
    return kFile;
  }
  if (faults > 0) {
    print_messages(path_, refused, "error");
    if (faults > refused.size())
      std::fprintf(stderr, "nvqdb: error: %s: %zu more\n", path_.c_str(), faults - refused.size());
    error(path_ + ": " + counted(faults, "question", "questions") + " refused; nothing was imported");
    return kText;
  }
  return kOk;
}

bool SourceFile::write(bool category_names, const Write& write) {
  ConvertOptions options = convert_;
  options.verbatim = format_ == Format::kJson;
  bool going = true;
  auto take = [&](SourceQuestion&& q) {
    if (!going) return;
    StoredQuestion s;
    Diagnostics diagnostics;  // told in check()
    if (prepare_question(q, options, category_names, &s, &diagnostics)) going = write(s);
  };
  std::vector<std::string> read_faults;
  SourceInfo again;
  return scan_source(opener(), format_, encoding_, take, &again, &read_faults) && going;
}

}  // namespace nvqdb
