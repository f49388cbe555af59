// The module's settings: options of the message file "NV_TRVNT.MCV", read
// at initialisation and at every reload with the module's message file
// selected. Nothing writes them back.
//
//   option 2  number -1..32767  entry_value: written into the user record's
//                               16-bit field on entry; -1 leaves it alone
//   option 4  yes/no            Cfg4.notices: the start, clean-up and
//                               shutdown operator notices
//   option 5  number 1..20      Cfg4.import_interval: seconds between two
//                               steps of the background import
//   option 6  text              Cfg4.alternate: the question directory,
//                               trimmed on the right, upper case, 255 at most
//   option 7  yes/no            Cfg4.confirm_delete: ask before a category
//                               or a question is deleted
#ifndef TRIVIANT_CORE_NV_CONFIG_H_
#define TRIVIANT_CORE_NV_CONFIG_H_

#include <cstddef>
#include <cstdint>

struct Cfg4_t {
  int16_t notices;          // 0: option 4
  int16_t confirm_delete;   // 2: option 7
  int32_t import_interval;  // 4: option 5, seconds
  char alternate[256];      // 8: option 6
};
static_assert(offsetof(Cfg4_t, notices) == 0, "Cfg4 layout");
static_assert(offsetof(Cfg4_t, confirm_delete) == 2, "Cfg4 layout");
static_assert(offsetof(Cfg4_t, import_interval) == 4, "Cfg4 layout");
static_assert(offsetof(Cfg4_t, alternate) == 8, "Cfg4 layout");
static_assert(sizeof(Cfg4_t) == 264, "Cfg4 layout");

extern int32_t entry_value;
extern Cfg4_t Cfg4;

// Reads option 2 into entry_value.
void read_entry_value();
// Reads option 6 of the selected message file as the module holds it:
// trimmed on the right, upper case, cut to size - 1 characters (Cfg4's
// alternate holds 255). Tools that must find the module's database use it.
void read_question_directory(char* out, size_t size);
// Reads options 6, 4, 7 and 5, in that order, into Cfg4.
void read_cfg4();
// Appends message 13 (the configuration display) to the output buffer.
void show_config();
// "YES" when flag is not 0, "NO" when it is.
const char* yes_no_text(int16_t flag);

#endif  // TRIVIANT_CORE_NV_CONFIG_H_
