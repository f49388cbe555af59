// Fuzz target: a message file as the host reads it, and every option and
// text a module may ask of it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_host.h"
#include "host/host.h"
#include "runtime/msgfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nvfuzz::next_input();
  // The parser alone: a refusal always says where and why.
  nvrt::MsgContent content;
  int line = 0;
  std::string reason;
  if (!nvrt::parse_messages(nvfuzz::as_text(data, size), &content, &line, &reason)) {
    if (reason.empty() || line < 0) abort();
  }

  // The same bytes as a module's message file.
  nvfuzz::put_file("FUZZ.MCV", data, size);
  HMCVFILE mcv = opnmsg("FUZZ.MCV");
  if (mcv == nullptr) return 0;
  setmbk(mcv);
  // The first entries stand for all. Each option call reads and parses the
  // whole file afresh, so the options are asked of two of them only: the
  // first, and one the input's size picks.
  const size_t pick = content.entries.empty() ? 0 : size % std::min<size_t>(content.entries.size(), 8);
  size_t asked = 0;
  for (const auto& [number, entry] : content.entries) {
    if (asked == 8) break;
    if (asked == 0 || asked == pick) {
      const int value = numopt(number, -5, 5);
      if (value < -5 || value > 5) abort();
      const short yes = ynopt(number);
      if (yes != 0 && yes != 1) abort();
      char* text = stgopt(number);
      if (text != nullptr) galfree(text);
    }
    ++asked;
    (void)getmsg(number);
    prfmsg(number, 1, "text", 2L);
  }
  (void)getmsg(size % 100000);
  clrprf();
  rstmbk();
  clsmsg(mcv);
  return 0;
}
