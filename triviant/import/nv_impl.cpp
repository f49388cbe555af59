// The pack header block and the list of packs.
#include "triviant/import/nv_impl.h"

#include <cstring>

#include "host/text.h"
#include "triviant/core/nv_clean.h"
#include "triviant/core/nv_config.h"
#include "triviant/core/nv_text.h"
#include "triviant/store/nv_crqdb.h"

namespace {

// Reads a pack's header from its question record 0 and keeps the list of packs. The header is one
// text whose pieces are divided by this separator; read_pack_header cuts it into cleaned, trimmed
// fields. NV_QDB_ImpList owns one zeroed block of kMaxPacks entries, of which the first count_ are
// in use, sorted by file name; adding and removing shift the entries behind.
constexpr char kSeparator = '\xff';

// Copies text[from, to) into field (cut to size - 1), turns its control
// bytes into blanks (a pack from elsewhere may hold any), then trims it.
void take_piece(char* field, size_t size, const char* text, size_t from, size_t to) {
  size_t length = to - from;
  if (length > size - 1) length = size - 1;
  // The zero fill also ends the text, as at most size - 1 bytes are copied over it.
  memset(field, 0, size);
  memcpy(field, text + from, length);
  clean_text(field);
  trim_right(field);
}

}  // namespace

NV_PackHeader read_pack_header(NV_CrQDB& pack) {
  NV_PackHeader header{};
  NV_QRec rec{};
  const uint32_t header_qnum = 0;
  // A pack without question 0 gives a header whose fields are all empty.
  if (!pack.query_equal(&header_qnum, NV_QKEY_QNUM)) return header;
  pack.get_current(&rec, NV_QKEY_QNUM);
  rec.text[sizeof(rec.text) - 1] = '\0';  // a damaged record cannot run past its text

  const char* text = rec.text;
  const size_t end = strlen(text);
  struct Field {
    char* slot;
    size_t size;
  };
  const Field fields[] = {
      {header.title, sizeof(header.title)},     {header.category, sizeof(header.category)},
      {header.summary, sizeof(header.summary)}, {header.details, sizeof(header.details)},
      {header.extra1, sizeof(header.extra1)},
  };
  size_t start = 0;
  for (const Field& field : fields) {
    const char* separator = static_cast<const char*>(memchr(text + start, kSeparator, end - start));
    if (separator != nullptr) {
      const size_t at = static_cast<size_t>(separator - text);
      take_piece(field.slot, field.size, text, start, at);
      start = at + 1;
    } else {
      // No separator left: this field and every later one get the final
      // piece.
      take_piece(field.slot, field.size, text, start, end);
    }
  }
  // Takes what is left, including any further separators. When separators run out early, start
  // stays put: pieces "A" and "B" alone give title "A" and "B" in every field from category to
  // extra2.
  take_piece(header.extra2, sizeof(header.extra2), text, start, end);
  return header;
}

NV_QDB_ImpList::NV_QDB_ImpList()
    : entries(static_cast<NV_PackEntry*>(alczer(sizeof(NV_PackEntry) * kMaxPacks))), count_(0) {}

NV_QDB_ImpList::~NV_QDB_ImpList() { galfree(entries); }

int NV_QDB_ImpList::count() const { return count_; }

// A full list drops the new pack without a report. A file name already listed is not refused: the
// search stops at the equal entry, and the new one goes in before it.
void NV_QDB_ImpList::add_pack(const char* file, const char* title, const char* category, int32_t questions,
                              const char* summary) {
  if (count_ >= kMaxPacks) return;
  int32_t i = 0;
  while (i < count_ && strncmp(entries[i].file, file, sizeof(entries[i].file)) < 0) ++i;
  // Since count_ is below kMaxPacks here, moving the tail up by one stays inside the block.
  memmove(&entries[i + 1], &entries[i], sizeof(NV_PackEntry) * static_cast<size_t>(count_ - i));
  NV_PackEntry& entry = entries[i];
  memset(&entry, 0, sizeof(entry));
  stzcpy(entry.file, file, sizeof(entry.file));
  stzcpy(entry.title, title, sizeof(entry.title));
  stzcpy(entry.category, category, sizeof(entry.category));
  entry.questions = questions;
  stzcpy(entry.summary, summary, sizeof(entry.summary));
  ++count_;
}

void NV_QDB_ImpList::remove_at(int index) {
  if (index < 0 || index >= count_) return;
  memmove(&entries[index], &entries[index + 1],
          sizeof(NV_PackEntry) * static_cast<size_t>(count_ - index - 1));
  --count_;
  // Clears the slot that the shift left as a duplicate: removing index 1 of 4 moves two entries
  // down and leaves slot 3 stale.
  memset(&entries[count_], 0, sizeof(NV_PackEntry));
}

void NV_QDB_ImpList::clear() {
  memset(entries, 0, sizeof(NV_PackEntry) * kMaxPacks);
  count_ = 0;
}

// The pointer leads into the list's own block, so a later add, remove or clear can change what it
// shows.
const NV_PackEntry* NV_QDB_ImpList::entry_at(int index) const {
  if (index < 0 || index >= count_) return nullptr;
  return &entries[index];
}
