// The category list and its file.
#include "triviant/store/nv_trcat.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/ascii_case.h"
#include "host/clock.h"
#include "host/files.h"
#include "host/text.h"
#include "triviant/core/nv_config.h"
#include "triviant/core/nv_log.h"
#include "triviant/core/nv_text.h"
#include "triviant/core/nv_version.h"

namespace {

const char kUnit[] = "nv_trcat";

// The longest comment piece the reader takes at once.
const int kPieceSize = 127;

// The file the new list is written to before it replaces the old one: the
// list's path with its extension replaced by "$$$" (added when it has none).
void temporary_path(const char* path, char* out, size_t size) {
  stzcpy(out, path, size);
  char* dot = strrchr(out, '.');
  char* sep = strrchr(out, '\\');
  char* slash = strrchr(out, '/');
  if (sep == nullptr || (slash != nullptr && slash > sep)) sep = slash;
  if (dot != nullptr && (sep == nullptr || dot > sep)) *dot = '\0';
  stzcat(out, ".$$$", size);
  if (strcmp(out, path) == 0) stzcat(out, "$", size);
}

}  // namespace

NV_TRCat_List::NV_TRCat_List(const char* path) {
  stzcpy(path_, path != nullptr ? path : "", sizeof(path_));
  memset(entries_, 0, sizeof(entries_));
  fload();
}

NV_TRCat_List::~NV_TRCat_List() = default;

int NV_TRCat_List::count() const { return count_; }

namespace {

// Reads the entries behind the "~" line of an open list file into
// entries (at most kMaxEntries); false when there is no "~" line.
bool read_list_file(FILE* file, NV_CatEntry* entries, int* count) {
  char piece[kPieceSize];
  bool found = false;
  while (fgets(piece, sizeof(piece), file) != nullptr) {
    if (piece[0] == '~') {
      found = true;
      break;
    }
  }
  if (!found) return false;
  *count = 0;
  while (*count < NV_TRCat_List::kMaxEntries && fread(&entries[*count], sizeof(NV_CatEntry), 1, file) == 1) {
    // A damaged file may hold a name or type without its terminator; the
    // last byte of a valid field is never part of its text.
    NV_CatEntry& entry = entries[*count];
    entry.name[sizeof(entry.name) - 1] = '\0';
    entry.type[sizeof(entry.type) - 1] = '\0';
    ++*count;
  }
  return true;
}

}  // namespace

void NV_TRCat_List::fload() {
  ++changes_;
  FILE* file = nv_fopen(path_, "rb");
  if (file == nullptr) {
    set_defaults();
    return;
  }
  int count = 0;
  if (!read_list_file(file, entries_, &count)) {
    write_log(kLogTitle, kLogVersion,
              "%s: NV_TRCat_List::fload(): line %d: Triviant category database file \"%s\" is "
              "corrupt!",
              kUnit, 76, path_);
    fclose(file);
    set_defaults();
    return;
  }
  count_ = count;
  fclose(file);
}

bool NV_TRCat_List::read_only(const char* path, std::vector<NV_CatEntry>* entries) {
  FILE* file = nv_fopen(path, "rb");
  if (file == nullptr) return false;
  std::vector<NV_CatEntry> read(kMaxEntries);
  int count = 0;
  const bool ok = read_list_file(file, read.data(), &count);
  fclose(file);
  if (!ok) return false;
  read.resize(static_cast<size_t>(count));
  *entries = std::move(read);
  return true;
}

int NV_TRCat_List::fsave() {
  char temp[kPathSize + 8];
  temporary_path(path_, temp, sizeof(temp));
  FILE* file = nv_fopen(temp, "wb");
  if (file == nullptr) {
    write_log(kLogTitle, kLogVersion,
              "%s: NV_TRCat_List::fsave(): line %d: Could not open \"%s\" for writing!", kUnit, 47, path_);
    return 0;
  }
  fprintf(file, ";\n");
  fprintf(file, "; File: %s\n", path_);
  fprintf(file, "; Date: %s\n", ncedat(today()));
  fprintf(file, ";\n");
  fprintf(file, "; Comments: Triviant Category database. Please DO NOT delete.\n");
  fprintf(file, ";\n");
  fprintf(file, "~\n");
  bool written =
      count_ == 0 || fwrite(entries_, sizeof(NV_CatEntry), count_, file) == static_cast<size_t>(count_);
  // The new list must be on disk before it replaces the old one.
  written = written && fflush(file) == 0 && fsync(fileno(file)) == 0;
  written = (fclose(file) == 0) && written;
  if (!written || nv_rename(temp, path_) != 0) {
    nv_unlink(temp);
    write_log(kLogTitle, kLogVersion, "%s: NV_TRCat_List::fsave(): line %d: Could not write \"%s\"!", kUnit,
              47, path_);
    return 0;
  }
  return 1;
}

void NV_TRCat_List::set_defaults() {
  ++changes_;
  memset(entries_, 0, sizeof(entries_));
  stzcpy(entries_[0].name, "GENERAL", sizeof(entries_[0].name));
  stzcpy(entries_[0].type, "NORMAL", sizeof(entries_[0].type));
  entries_[0].catno = 0;
  entries_[0].ingen = 1;
  count_ = 1;
  fsave();
}

void NV_TRCat_List::set_name(NV_CatEntry* entry, const char* name) {
  memset(entry->name, 0, sizeof(entry->name));
  stzcpy(entry->name, name != nullptr ? name : "", sizeof(entry->name));
  trim_right(entry->name);
  strupr(entry->name);
  encode_spaces(entry->name);
}

int NV_TRCat_List::add_category(const char* name, int ingen) {
  ++changes_;
  if (count_ >= kMaxEntries) {
    fsave();
    return -1;
  }
  int i = 0;
  while (i < count_ && entries_[i].catno == i) ++i;
  memmove(&entries_[i + 1], &entries_[i], sizeof(NV_CatEntry) * (count_ - i));
  NV_CatEntry& entry = entries_[i];
  memset(&entry, 0, sizeof(entry));
  set_name(&entry, name);
  stzcpy(entry.type, "NORMAL", sizeof(entry.type));
  entry.catno = i;
  entry.ingen = static_cast<int16_t>(ingen);
  ++count_;
  fsave();
  return i;
}

void NV_TRCat_List::update_category(int index, const char* name, int ingen) {
  ++changes_;
  if (index >= 0 && index < count_) {
    if (name != nullptr) set_name(&entries_[index], name);
    entries_[index].ingen = static_cast<int16_t>(ingen);
  }
  fsave();
}

void NV_TRCat_List::delete_category(int index) {
  ++changes_;
  if (index >= 0 && index < count_) {
    memmove(&entries_[index], &entries_[index + 1], sizeof(NV_CatEntry) * (count_ - index - 1));
    --count_;
    memset(&entries_[count_], 0, sizeof(NV_CatEntry));
  }
  fsave();
}

NV_CatEntry* NV_TRCat_List::entry_at(int index) {
  if (index < 0 || index >= count_ || entries_[index].name[0] == '\0') return nullptr;
  return &entries_[index];
}

const NV_CatEntry* NV_TRCat_List::entry_at(int index) const {
  return const_cast<NV_TRCat_List*>(this)->entry_at(index);
}

int NV_TRCat_List::find_catno(const char* name) const {
  if (name == nullptr) return -1;
  char wanted[kNameSize];
  stzcpy(wanted, name, sizeof(wanted));
  encode_spaces(wanted);
  // One request looks the same name up several times (it exists, its
  // count, its question): the answer stands while the list is unchanged.
  if (lookup_.changes == changes_ && strcmp(lookup_.name, wanted) == 0) return lookup_.catno;
  int catno = -1;
  for (int i = 0; i < count_ && catno == -1; ++i) {
    if (sameas(wanted, entries_[i].name)) catno = entries_[i].catno;
  }
  memcpy(lookup_.name, wanted, sizeof(wanted));
  lookup_.catno = catno;
  lookup_.changes = changes_;
  return catno;
}

int NV_TRCat_List::position_of(const char* name, int hint) const {
  if (name == nullptr) return -1;
  if (names_.changes != changes_) {
    int named = 0;
    while (named < count_ && entries_[named].name[0] != '\0') ++named;
    // Different names (as sameas compares them) sort apart once folded.
    std::vector<std::string> folded;
    for (int i = 0; i < named; ++i) {
      std::string n = entries_[i].name;
      for (char& c : n) c = ascii_lower(c);
      folded.push_back(std::move(n));
    }
    std::sort(folded.begin(), folded.end());
    names_.named = named;
    names_.distinct = std::adjacent_find(folded.begin(), folded.end()) == folded.end();
    names_.changes = changes_;
  }
  // With all names different, a hint that matches is the first match.
  if (names_.distinct && hint >= 0 && hint < names_.named && sameas(entries_[hint].name, name)) return hint;
  for (int i = 0; i < names_.named; ++i) {
    if (sameas(entries_[i].name, name)) return i;
  }
  return -1;
}

NV_CatEntry* NV_TRCat_List::entry_by_catno(int catno) {
  for (int i = 0; i < count_; ++i) {
    if (entries_[i].catno == catno) return &entries_[i];
  }
  return nullptr;
}

const NV_CatEntry* NV_TRCat_List::entry_by_catno(int catno) const {
  return const_cast<NV_TRCat_List*>(this)->entry_by_catno(catno);
}

char* NV_TRCat_List::encode_spaces(char* text) {
  for (char* p = text; *p != '\0'; ++p) {
    if (*p == ' ') *p = static_cast<char>(255);
  }
  return text;
}
