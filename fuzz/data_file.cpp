// Fuzz target: a question data file from outside (a pack, or a main
// database dropped in by hand) as the store opens it: the header, the
// counts, and every question walked by number, by category and along each
// key in both directions.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_host.h"
#include "triviant/store/nv_crqdb.h"
#include "triviant/store/nv_qdb.h"

namespace {

void check(const NV_QRec& q) {
  if (memchr(q.answer, 0, sizeof(q.answer)) == nullptr) abort();
  if (memchr(q.text, 0, sizeof(q.text)) == nullptr) abort();
}

// A walk along a key ends: a file of this size cannot hold more records.
void walk(NV_CrQDB& pack, int key, uint32_t limit) {
  NV_QRec q = pack.first_question(key);
  for (uint32_t n = 0; q.qnum != 0 || q.abspos != 0; ++n) {
    if (n > limit) abort();
    check(q);
    q = pack.next_question(key, q);
  }
  q = pack.last_question(key);
  for (uint32_t n = 0; q.qnum != 0 || q.abspos != 0; ++n) {
    if (n > limit) abort();
    check(q);
    q = pack.prev_question(key, q);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nvfuzz::next_input();
  nvfuzz::put_file("FUZZ.QDB", data, size);
  NV_CrQDB pack("FUZZ.QDB");
  const uint32_t count = pack.num_questions();
  const uint32_t limit = static_cast<uint32_t>(size / 4 + 16);
  for (uint32_t n = 0; n <= count && n < 64; ++n) check(*pack.get_question(n));
  for (int32_t cat = 0; cat < 4; ++cat) {
    const uint32_t in = pack.num_in_category(cat);
    for (uint32_t n = 1; n <= in && n < 16; ++n) check(*pack.get_in_category(cat, n));
  }
  for (int key = 0; key < 3; ++key) walk(pack, key, limit);
  return 0;
}
