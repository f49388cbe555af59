// Fuzz target: nvqdb's reader of the Open Trivia Database's JSON, in every
// encoding it takes (the first byte picks one).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/source.h"
#include "fuzz/fuzz_input.h"
#include "fuzz/source_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const nvqdb::OpenTdbEncoding kEncodings[] = {
      nvqdb::OpenTdbEncoding::kAuto, nvqdb::OpenTdbEncoding::kHtml, nvqdb::OpenTdbEncoding::kUrl,
      nvqdb::OpenTdbEncoding::kBase64};
  const nvqdb::OpenTdbEncoding encoding = kEncodings[data[0] % 4];
  nvqdb::Source source;
  std::vector<std::string> errors;
  const bool ok = nvqdb::read_opentdb_source(nvfuzz::as_text(data + 1, size - 1), encoding, &source, &errors);
  nvfuzz::check_source(ok, source, errors);
  return 0;
}
