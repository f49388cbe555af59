// Fuzz target: a message file as the host reads it, and every option and
// text a module may ask of it.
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
  // Each option call reads the file afresh: the first entries stand for all.
  int asked = 0;
  for (const auto& [number, entry] : content.entries) {
    if (++asked > 8) break;
    const int value = numopt(number, -5, 5);
    if (value < -5 || value > 5) abort();
    const short yes = ynopt(number);
    if (yes != 0 && yes != 1) abort();
    char* text = stgopt(number);
    if (text != nullptr) galfree(text);
    (void)getmsg(number);
    prfmsg(number, 1, "text", 2L);
  }
  (void)getmsg(size % 100000);
  clrprf();
  rstmbk();
  clsmsg(mcv);
  return 0;
}
