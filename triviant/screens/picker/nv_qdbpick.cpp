// The import picker.
#include "triviant/screens/picker/nv_qdbpick.h"
#include "triviant/core/nv_clean.h"

#include <cstring>

#include "host/ascii_case.h"
#include "host/channel.h"
#include "host/files.h"
#include "host/keys.h"
#include "host/messages.h"
#include "host/output.h"
#include "host/text.h"
#include "host/users.h"
#include "triviant/core/nv_config.h"
#include "triviant/core/nv_msgnums.h"
#include "triviant/core/nv_substates.h"
#include "triviant/core/nv_text.h"
#include "triviant/import/nv_fileutil.h"
#include "triviant/screens/framework/nv_confirm.h"
#include "triviant/store/nv_crqdb.h"

namespace {

constexpr int32_t kTitleMsg = MSG_PICKER_TITLE;
// Distance from top to the fifteenth window line: with top = 0 the last line shows entry 14.
constexpr int32_t kLastWindowLine = 14;

// A name found in the directory is offered only when it names that file
// and nothing else: it fits the list's 15 characters (a cut name would
// stand for another file) and holds no path separator or drive colon (the
// host maps a backslash to a directory step, so such a name could lead out
// of the directory).
bool offerable(const char* name) {
  // The strict comparison keeps room for the terminator: "ABCDEFGHIJK.QDB" has 15 characters and
  // passes, one letter more and the file is left out.
  return strlen(name) < static_cast<size_t>(NV_QDB_Pick::kNameSize) && strpbrk(name, "\\/:") == nullptr;
}

}  // namespace

// The base receives packs before that member is constructed, so its constructor may keep the
// reference but must not ask for a count.
NV_QDB_Pick::NV_QDB_Pick(const Routines& routines)
    : NV_ArrEdit(packs, kTitleMsg),
      header{},
      path{},
      names{},
      found(0),
      dir{},
      scan_pos(0),
      in_use(0),
      holder(-1),
      routines_(routines) {}

NV_QDB_Pick::~NV_QDB_Pick() = default;

// Joins dir and name without adding a separator, so dir must already end with one. path is shared:
// each call replaces the file an earlier step had selected.
void NV_QDB_Pick::set_path(const char* name) {
  stzcpy(path, dir, sizeof(path));
  stzcat(path, name, sizeof(path));
}

// Collects the file names first and opens no pack yet; scan_step then reads them one per status
// event. When no name is offerable the user goes straight back to the menu and the picker stays
// free.
void NV_QDB_Pick::open_picker(const char* directory) {
  stzcpy(dir, directory, sizeof(dir));
  set_path("*.QDB");
  found = 0;
  fndblk block{};
  if (fnd1st(&block, path, 0)) {
    do {
      if (!offerable(block.name)) continue;
      stzcpy(names[found], block.name, sizeof(names[found]));
      ++found;
    } while (found < kMaxNames && fndnxt(&block));
    // A full table ends the loop before fndnxt has run out, so the search is closed here.
    if (found >= kMaxNames) fndend(&block);
  }
  if (found > 0) {
    prfmsg(MSG_SCAN_BEGINS);
    scan_pos = 0;
    usrptr->substt = SUBST_PICKER_SCAN;
    btuinj(usrnum, STATUS_SCAN_STEP);
    in_use = 1;
    holder = usrnum;
  } else {
    prfmsg(MSG_NO_PACKS);
    usrptr->substt = SUBST_MENU;
    prfmsg(MSG_MENU_PROMPT);
    in_use = 0;
    holder = -1;
  }
}

// Handles one pack per event and queues the next, so a long directory does not hold up the other
// channels. After the last name start() draws the list and sends the output itself.
void NV_QDB_Pick::scan_step() {
  set_path(names[scan_pos]);
  {
    NV_CrQDB pack(path, true);
    header = read_pack_header(pack);
    const uint32_t n = pack.num_questions();
    packs.add_pack(names[scan_pos], header.title, header.category, static_cast<int32_t>(n), header.summary);
  }
  ++scan_pos;
  if (scan_pos < found) {
    prfmsg(MSG_SCAN_DOT);
    outprf(usrnum);
    clrprf();
    btuinj(usrnum, STATUS_SCAN_STEP);
  } else {
    start(SUBST_PICKER);
  }
}

void NV_QDB_Pick::draw_entry(int32_t at_line, int msgnum) {
  const NV_PackEntry* entry = packs.entry_at(cur);
  if (entry == nullptr) return;
  const int row = at_line + 7;
  prf("\x1b[%d;1H", row);
  char questions[16];
  stzcpy(questions, spr("%ld", static_cast<long>(entry->questions)), sizeof(questions));
  prfmsg(msgnum, clean(entry->file), entry->title, entry->category, questions, entry->summary);
  prf("\x1b[%d;1H", row);
}

void NV_QDB_Pick::draw_line(int32_t at_line) { draw_entry(at_line, MSG_PACK_LINE); }

void NV_QDB_Pick::draw_line_hilite(int32_t at_line) { draw_entry(at_line, MSG_PACK_LINE_HILITE); }

void NV_QDB_Pick::draw_status() { status_message(10, false, MSG_PICKER_STATUS, packs.count()); }

// Leaves path and header describing this pack; info_key passes both to the import on "Y".
void NV_QDB_Pick::on_enter() {
  const NV_PackEntry* entry = packs.entry_at(cur);
  if (entry == nullptr) return;
  set_path(entry->file);
  NV_CrQDB pack(path, true);
  header = read_pack_header(pack);
  prf("\x1b[1;%dr\x13\x1b[2J\x1b[1;1H\x1b[0;1;40;37m", screen_height());
  // 200 questions at an interval of 2 give an estimate of 40000 hundredths.
  const uint32_t n = pack.num_questions();
  // Hundredths of a second, in 32 bits as the estimate always was.
  const uint32_t estimate = n * static_cast<uint32_t>(Cfg4.import_interval) * 100U;
  char questions[16];
  stzcpy(questions, spr("%ld", static_cast<long>(n)), sizeof(questions));
  prfmsg(MSG_PACK_INFO, clean(entry->file), header.title, header.category, questions, header.summary,
         header.details, format_hundredths(estimate));
  usrptr->substt = SUBST_PACK_INFO;
  prfmsg(MSG_PACK_ASK);
}

// Keys other than Y, N and Ctrl-L are ignored and the question goes on waiting.
void NV_QDB_Pick::info_key() {
  char buffer[BTUICT_MAX + 2] = {};
  if (btuict(usrnum, buffer) <= 0) return;
  const char answer = ascii_upper(buffer[0]);
  if (answer == KEY_CTRL_L) {
    redraw_info();
  } else if (answer == 'N') {
    prfmsg(MSG_PACK_NOT_TAKEN);
    redraw();
    usrptr->substt = SUBST_PICKER;
  } else if (answer == 'Y') {
    const bool running = routines_.start_import(path, header);
    prf("\x1b[s");
    leave();
    prf("\x1b[u");
    // A refused start has said why; it does not run in the background.
    if (running) prfmsg(MSG_IMPORT_STARTED);
  }
}

void NV_QDB_Pick::redraw_info() {
  if (!screen_fits()) {
    redraw();
    return;
  }
  // Reads the pack again and asks again; cur has not moved, so it is the same one.
  on_enter();
}

void NV_QDB_Pick::on_delete() {
  if (packs.entry_at(cur) == nullptr) return;
  if (Cfg4.confirm_delete) {
    show_confirm_box("Pack");
    ask_confirm("Yes", "No", routines_.drop_now, routines_.redraw_list);
  } else {
    drop_now();
  }
}

// Overrides the base, which would delete: many terminals send byte 127 for Backspace. The Delete
// key's escape sequence still reaches on_delete.
void NV_QDB_Pick::on_rubout() {}

// Redrawing the window is enough to remove the confirmation box, whose rows 10 to 15 lie inside
// rows 8 to 22.
void NV_QDB_Pick::redraw_list() {
  clear_rows();
  draw_page();
  draw_line_hilite(line);
  draw_status();
}

void NV_QDB_Pick::drop_now() {
  const NV_PackEntry* entry = packs.entry_at(cur);
  if (entry == nullptr) return;
  set_path(entry->file);
  retire_pack(path, NV_PACK_DROPPED);
  packs.remove_at(cur);
  if (cur == bottom) cur -= 1;
  if (cur < 0) cur = 0;
  // The only entry of the last page went: bring the window back so that it
  // ends at the new current entry.
  if (cur < top) {
    top = cur - kLastWindowLine;
    if (top < 0) top = 0;
  }
  fit_bottom();
  sync_line();
  draw_page();
  draw_line_hilite(line);
  draw_status();
}

void NV_QDB_Pick::on_ctrl_s() {}

// Ends an unfinished sequence; otherwise ESC, "x", "[", "A" would still count as cursor up.
void NV_QDB_Pick::on_key(uint8_t) { esc_state = 0; }

void NV_QDB_Pick::leave() {
  NV_ArrEdit::leave();
  prf("\x1b[0;40;1;32m");
  usrptr->substt = SUBST_MENU;
  // scan_step only appends, so the list must be empty before the next opening.
  packs.clear();
  in_use = 0;
  holder = -1;
}
