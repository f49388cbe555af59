// NV_TRCat_List: the category list and its file "NV_TRCAT.DB".
//
// The list holds up to 250 categories in ascending order of their category
// number (catno), the number that question records carry. A new category
// takes the lowest number not in use, so the numbers stay small and dense.
// Every change is saved at once: the file always reflects the list in
// memory, except after a save that failed (which only the log reports).
//
// Category names are stored in upper case with every blank held as the byte
// 255, and looked up without regard to letter case. A lookup does not trim
// or upper-case the name it is given: letter case never matters, a trailing
// blank does.
//
// The file: seven text lines, each ended by one byte 10
//   ";"  "; File: <path>"  "; Date: <MM/DD/YY>"  ";"
//   "; Comments: Triviant Category database. Please DO NOT delete."  ";"  "~"
// and directly behind the "~" line the entries in use, 48 bytes each, in
// table order, with no count and no trailer. A reader skips every line up
// to the first that begins with "~".
//
// A missing or unreadable file gives the default list (the one category
// "GENERAL", included in the weighted pick), saved at once; so does a file
// without a "~" line, which is also logged as corrupt. A file with the
// seven lines and no entries is an empty list. Names and types read from a
// file are cut to their field, so a damaged entry can never run past it.
//
// A save writes the new file beside the old one, flushes it to disk and
// renames it over the old one: a crash during the save leaves either the old
// list or the new one, never a cut file.
//
// Entries are handed out by address; an address stays valid until the next
// add or delete, which move entries within the table. One thread, no
// locking.
#ifndef TRIVIANT_STORE_NV_TRCAT_H_
#define TRIVIANT_STORE_NV_TRCAT_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "include/nv_trvnt.h"
#include "triviant/store/nv_genlst.h"

// One category, as held in memory and as stored in the file (48 bytes,
// little-endian).
struct NV_CatEntry {
  char name[24];  // zero-terminated, at most 23 characters, upper case, blanks as byte 255
  char type[16];  // zero-terminated; always "NORMAL"
  int32_t catno;  // the category number carried by its questions
  int16_t ingen;  // nonzero: takes part in the weighted pick for "GENERAL"
  int16_t pad;    // no meaning; readers ignore it
};
static_assert(sizeof(NV_CatEntry) == 48, "category entry size");
static_assert(offsetof(NV_CatEntry, name) == 0, "category entry layout");
static_assert(offsetof(NV_CatEntry, type) == 24, "category entry layout");
static_assert(offsetof(NV_CatEntry, catno) == 40, "category entry layout");
static_assert(offsetof(NV_CatEntry, ingen) == 44, "category entry layout");
static_assert(offsetof(NV_CatEntry, pad) == 46, "category entry layout");

class NV_TRCat_List : public NV_GenLst {
 public:
  enum { kMaxEntries = NV_TRVNT_MAX_CATEGORIES, kNameSize = NV_TRVNT_CATEGORY_CHARS + 1, kPathSize = 260 };

  // Keeps path (cut to 259 characters) and loads the list (fload). A
  // control byte in a loaded name becomes a blank.
  explicit NV_TRCat_List(const char* path);
  ~NV_TRCat_List() override;

  NV_TRCat_List(const NV_TRCat_List&) = delete;
  NV_TRCat_List& operator=(const NV_TRCat_List&) = delete;

  // The number of entries in use.
  int count() const override;

  // Loads the list from the file, or falls back to the default list (which
  // is then saved).
  void fload();
  // Writes the whole list to the file. Returns 1 when the file was written,
  // 0 when it could not be (logged; the list in memory is unchanged).
  int fsave();
  // Makes the list the single default category and saves it.
  void set_defaults();

  // Adds a category with the lowest free number and returns that number,
  // which is also the index of the new entry; -1 when the list already holds
  // 250 entries. The name is cut to 23 characters, trimmed at the right,
  // upper-cased (a to z) and its blanks stored as byte 255. Saves in every
  // case.
  int add_category(const char* name, int ingen);
  // Renames the entry at index (unless name is null; normalised as for
  // add_category) and sets its ingen; catno and type never change. An index
  // outside the list changes nothing. Saves in every case.
  void update_category(int index, const char* name, int ingen);
  // Removes the entry at index; the other numbers do not change. An index
  // outside the list changes nothing. Saves in every case. Questions of the
  // category are not touched.
  void delete_category(int index);

  // The entry at index, or null when index is outside the list or the
  // entry's name is empty.
  NV_CatEntry* entry_at(int index);
  const NV_CatEntry* entry_at(int index) const;
  // The catno of the category with this name (cut to 23 characters, blanks
  // taken as byte 255, letter case ignored, not trimmed), or -1.
  int find_catno(const char* name) const;
  // The index of the first entry whose name equals name (letter case
  // ignored, compared as given: no cutting, trimming or encoding), looking
  // only at the entries before the first one without a name; -1 when none.
  // When hint is that index, the answer takes one comparison while the
  // list is unchanged, so a walk along the list that passes each answer
  // back as the next hint costs one step per entry.
  int position_of(const char* name, int hint) const;
  // The first entry with this catno, or null.
  NV_CatEntry* entry_by_catno(int catno);
  const NV_CatEntry* entry_by_catno(int catno) const;

  // The list file's path as kept.
  const char* path() const { return path_; }

  // Grows by one with every load and every add, update and delete, so that
  // a reader may keep what it derived from the list while the number stays
  // the same (the weighted pick's table, triviant/service/nv_randq.h; find_catno's
  // last answer). An entry written through an address that entry_at handed
  // out is not counted: entries change through update_category.
  uint64_t changes() const { return changes_; }

  // The entries of the list file at path, read as fload reads them but
  // without any fallback and without writing: false when the file cannot
  // be opened or has no "~" line (entries then untouched).
  static bool read_only(const char* path, std::vector<NV_CatEntry>* entries);

  // Turns every blank (byte 32) of text into byte 255, in place; returns
  // text.
  static char* encode_spaces(char* text);

 private:
  // Cuts, trims, upper-cases and encodes name into the entry's name field.
  static void set_name(NV_CatEntry* entry, const char* name);

  char path_[kPathSize];
  NV_CatEntry entries_[kMaxEntries];
  int count_ = 0;
  uint64_t changes_ = 0;
  // The last name find_catno looked up (cut and encoded) and its answer,
  // valid while changes_ stands at the value kept.
  mutable struct {
    char name[kNameSize];
    int catno;
    uint64_t changes;
  } lookup_ = {{}, -1, ~uint64_t{0}};
  // For position_of: the entries before the first without a name, and
  // whether their names are all different, valid while changes_ stands at
  // the value kept.
  mutable struct {
    int named;
    bool distinct;
    uint64_t changes;
  } names_ = {0, false, ~uint64_t{0}};
};

#endif  // TRIVIANT_STORE_NV_TRCAT_H_
