// Fuzz target: the category list file NV_TRCAT.DB as the module loads it,
// then the lookups the services make on what was loaded.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_host.h"
#include "triviant/store/nv_trcat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nvfuzz::next_input();
  nvfuzz::put_file("NV_TRCAT.DB", data, size);
  NV_TRCat_List list("NV_TRCAT.DB");
  const int count = list.count();
  if (count < 0 || count > NV_TRCat_List::kMaxEntries) abort();
  for (int i = 0; i < count; ++i) {
    const NV_CatEntry* e = list.entry_at(i);
    if (e == nullptr) continue;
    // A loaded name is always terminated within its field.
    if (memchr(e->name, 0, sizeof(e->name)) == nullptr) abort();
    (void)list.find_catno(e->name);
    (void)list.entry_by_catno(e->catno);
  }
  (void)list.find_catno("GENERAL");
  return 0;
}
