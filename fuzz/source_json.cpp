// Fuzz target: nvqdb's reader of its own JSON (list --json, export).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/source.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/source_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nvqdb::Source source;
  std::vector<std::string> errors;
  const bool ok = nvqdb::read_json_source(nvfuzz::as_text(data, size), &source, &errors);
  nvfuzz::check_source(ok, source, errors);
  return 0;
}
