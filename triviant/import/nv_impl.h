// The pack header block and the list of packs that the import picker shows.
//
// A pack is a question data file "*.QDB" (triviant/store/nv_crqdb.h). Its header
// record (question number 0) carries, as stored and not unscrambled, six
// text fields separated by the byte 0xFF: title, category, summary,
// details, extra1, extra2.
#ifndef TRIVIANT_IMPORT_NV_IMPL_H_
#define TRIVIANT_IMPORT_NV_IMPL_H_

#include <cstddef>
#include <cstdint>

#include "triviant/store/nv_genlst.h"

class NV_CrQDB;

// The six fields of a pack header, each zero-terminated in its slot; bytes
// after a terminator are zero. Kept by the picker and the import and stored
// byte for byte in the recovery file.
struct NV_PackHeader {
  char title[60];     // pack title
  char category[24];  // the category the pack's questions go into
  char summary[80];   // one-line description
  char details[160];  // longer description
  char extra1[12];    // carried along, never shown
  char extra2[12];    // carried along, never shown
};
static_assert(sizeof(NV_PackHeader) == 348, "pack header block size");
static_assert(offsetof(NV_PackHeader, category) == 60, "pack header block layout");
static_assert(offsetof(NV_PackHeader, summary) == 84, "pack header block layout");
static_assert(offsetof(NV_PackHeader, details) == 164, "pack header block layout");
static_assert(offsetof(NV_PackHeader, extra1) == 324, "pack header block layout");
static_assert(offsetof(NV_PackHeader, extra2) == 336, "pack header block layout");

// Reads the header of an open pack. The text is split at 0xFF: each of the
// first five fields takes the piece up to the next separator; when no
// separator is left, it and every later field take the final piece. extra2
// takes the rest. Each field is cut to its slot, its control bytes become
// blanks (triviant/core/nv_clean.h) and it is trimmed on the right. A pack
// without a header record gives six empty fields.
NV_PackHeader read_pack_header(NV_CrQDB& pack);

// One row of the picker's list.
struct NV_PackEntry {
  char file[16];      // file name without directory
  char title[20];     // header title, cut
  char category[16];  // header category, cut
  int32_t questions;  // the pack's question count
  char summary[32];   // header summary, cut
};

// The packs found, sorted by file name (byte values).
class NV_QDB_ImpList : public NV_GenLst {
 public:
  enum { kMaxPacks = 100 };

  // An empty list of room for 100 packs.
  NV_QDB_ImpList();
  ~NV_QDB_ImpList() override;

  NV_QDB_ImpList(const NV_QDB_ImpList&) = delete;
  NV_QDB_ImpList& operator=(const NV_QDB_ImpList&) = delete;

  int count() const override;

  // Inserts an entry in file-name order, before an equal name; each text
  // is cut to its slot. A full list takes nothing.
  void add_pack(const char* file, const char* title, const char* category, int32_t questions,
                const char* summary);
  // Removes the entry at index; an index outside the list changes nothing.
  void remove_at(int index);
  // Empties the list.
  void clear();

  // The entry at index, or null outside the list.
  const NV_PackEntry* entry_at(int index) const;

 private:
  NV_PackEntry* entries;  // kMaxPacks entries, from alczer
  int32_t count_;
};

#endif  // TRIVIANT_IMPORT_NV_IMPL_H_
