// Reading and showing the options of the message file.
#include "triviant/core/nv_config.h"

#include <cstring>

#include "host/messages.h"
#include "host/text.h"
#include "triviant/core/nv_msgnums.h"
#include "triviant/core/nv_text.h"

// Fills the globals entry_value and Cfg4 from the selected message file. Each reader replaces the
// earlier values, so a reload can call them again, and show_config displays what they hold at that
// moment.
int32_t entry_value = -1;
Cfg4_t Cfg4 = {};

void read_entry_value() { entry_value = numopt(2, -1, 32767); }

void read_question_directory(char* out, size_t size) {
  char* text = stgopt(6);
  if (text != nullptr) {
    trim_right(text);
    strupr(text);
    stzcpy(out, text, size);
    // The option's text is edited in place above and released here, once out has its own copy.
    galfree(text);
  } else {
    out[0] = '\0';
  }
}

void read_cfg4() {
  read_question_directory(Cfg4.alternate, sizeof(Cfg4.alternate));
  Cfg4.notices = ynopt(4);
  Cfg4.confirm_delete = ynopt(7);
  Cfg4.import_interval = numopt(5, 1, 20);
}

void show_config() {
  prfmsg(MSG_CONFIGURATION, entry_value, yes_no_text(Cfg4.notices), Cfg4.import_interval,
         yes_no_text(Cfg4.confirm_delete), Cfg4.alternate);
}

const char* yes_no_text(int16_t flag) { return flag != 0 ? "YES" : "NO"; }
