// What the import verbs (import, import-main, pack) share: the options that
// say how a source is read, and reading a source with every fault and
// warning printed.
#ifndef NV_TOOLS_VERB_IMPORT_COMMON_H_
#define NV_TOOLS_VERB_IMPORT_COMMON_H_

#include <string>
#include <vector>

#include "formats/convert.h"
#include "formats/prepare.h"
#include "formats/source.h"
#include "triviant/store/nv_crqdb.h"

namespace CLI {
class App;
}

namespace nvqdb {

struct SourceOptions {
  std::string format;            // "", "csv", "opentdb", "json"
  std::string encoding = "auto";  // opentdb texts
  ConvertOptions convert;
  bool skip_duplicates = false;  // import, import-main: leave out questions already present
};

// Adds --format, --encoding, --strict and --replace to a verb.
void add_source_options(CLI::App* sub, SourceOptions* options);

// Reads the source file (a path, or "-" for the standard input), finds its
// format, reads and converts its questions. Warnings and faults go to the
// error output, each with the source's name and the line or entry. Returns
// kOk, or the exit code of the refusal (nothing has been written then).
int load_source(const std::string& path, const SourceOptions& options, bool category_names,
                Source* source, std::vector<StoredQuestion>* questions);

// Adds --skip-duplicates (the verbs that add to an existing file).
void add_duplicate_option(CLI::App* sub, SourceOptions* options);

// Names the questions (their catno set) that db holds already, and leaves
// them out when options.skip_duplicates; prints a note for each (at most
// 20 named) and one line with their number.
void report_duplicates(const std::string& source, const SourceOptions& options, NV_CrQDB& db,
                       std::vector<StoredQuestion>* questions);

// Prints every message of a list (at most 20 faults; the number of the
// rest after them), each prefixed with the source's name.
void print_messages(const std::string& source, const std::vector<std::string>& messages,
                    const char* kind);

}  // namespace nvqdb

#endif  // NV_TOOLS_VERB_IMPORT_COMMON_H_
