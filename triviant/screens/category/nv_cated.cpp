// The category editor: the list, its notes and its two-field form.
#include "triviant/screens/category/nv_cated.h"

#include <cstdio>

#include "host/host.h"
#include "triviant/core/nv_clean.h"
#include "triviant/core/nv_config.h"
#include "triviant/core/nv_log.h"
#include "triviant/core/nv_msgnums.h"
#include "triviant/core/nv_substates.h"
#include "triviant/core/nv_text.h"
#include "triviant/core/nv_version.h"
#include "triviant/import/nv_trimp.h"
#include "triviant/screens/framework/nv_confirm.h"
#include "triviant/screens/framework/nv_presets.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

namespace {

constexpr int32_t kTitleMsg = MSG_CATEDIT_TITLE;
constexpr int kFormScreen = MSG_CATEGORY_FORM;
constexpr int kNoteSeconds = 5;
constexpr int kFormErrorRow = 11;
// The order of the fields sets their numbers: CATNAME is field 0 and INGEN field 1 in verify_field
// and fsdnan.
constexpr const char kFormSpec[] = "CATNAME(MIN=0) INGEN(ALT=NO ALT=YES MULTICHOICE)";
// Saves the cursor, erases row 11 and restores the cursor, so typing goes on where it was. The row
// is written out here and must match kFormErrorRow.
constexpr const char kClearErrorRow[] = "\x1b[s\x1b[11;1H\x1b[0;37m\x1b[K\x1b[u";

// A form error on row 11; it stays until a field is accepted.
template <class... A>
void form_error(int msgnum, const A&... a) {
  prf("\x1b[s\x1b[%d;1H", kFormErrorRow);
  prfmsg(msgnum, a...);
  prf("\x1b[K\x1b[u");
}

}  // namespace

void NV_CatEdit::back_to_list() {
  usrptr->state = modnum_;
  usrptr->substt = SUBST_CATEDIT;
  btutrg(usrnum, 1);
  btuxnf(usrnum, 0, 19);
  redraw();
  outprf(usrnum);
  clrprf();
}

// Checks both fields again before a save, stopping at the first refusal. On false the form is
// already running again with the same done routine, so the caller must return at once and leave
// adding and target as they are.
bool NV_CatEdit::fields_stand(void (*done)(short)) {
  for (int i = 0; i < 2; i++) {
    if (verify_field(i, fsdnan(i)) == FSD_REFUSE) {
      fsdego(routines_.verify_field, done);
      return false;
    }
  }
  return true;
}

// Compares category numbers, so the case or spelling of the header's name matters only to
// find_catno. The header counts only while a job runs.
bool NV_CatEdit::import_fills(int32_t catno) const {
  return import_.is_running() && catlist.find_catno(import_.header.category) == catno;
}

NV_CatEdit::NV_CatEdit(NV_TRCat_List& list, NV_TRQDB& database, const NV_TRImp& import, int modnum,
                       const Routines& routines)
    : NV_ArrEdit(list, kTitleMsg),
      catlist(list),
      db(database),
      note_shown(0),
      adding(0),
      in_use(0),
      holder(-1),
      target(-1),
      shown(-1),
      import_(import),
      modnum_(modnum),
      routines_(routines) {
  fit_bottom();
}

// Positions in the list can shift while a form or prompt waits, so the editor keeps a category's
// number and looks its index up here; -1 when it is gone.
int NV_CatEdit::index_of(int32_t catno) {
  for (int i = 0; i < entries(); i++) {
    const NV_CatEntry* entry = catlist.entry_at(i);
    if (entry != nullptr && entry->catno == catno) return i;
  }
  return -1;
}

// Moves the 15-line window no further than needed: from top 0, index 20 gives top 6. Draws
// nothing; the caller redraws.
void NV_CatEdit::show_index(int index) {
  if (index == cur) return;
  cur = index;
  if (cur < top) top = cur;
  if (cur > top + 14) top = cur - 14;
  fit_bottom();
  sync_line();
}

NV_CatEdit::~NV_CatEdit() = default;

void NV_CatEdit::start(int32_t substate) {
  in_use = 1;
  // Kept because clear_note runs from a timer, when usrnum may be another user.
  holder = usrnum;
  shown = -1;
  note_shown = 0;
  adding = 0;
  NV_ArrEdit::start(substate);
}

void NV_CatEdit::draw_entry(int32_t at, int msgnum) {
  if (entries() == 0) return;
  const NV_CatEntry* entry = catlist.entry_at(cur);
  if (entry == nullptr) return;
  // Remembers which category the user sees, so that highlighted_entry can find it again after the
  // list has changed.
  if (msgnum == 44) shown = entry->catno;
  prf("\x1b[%d;1H", at + 7);
  prfmsg(msgnum, clean(entry->name), yes_no_text(entry->ingen),
         l2as(static_cast<long>(db.num_in_category(entry->name))));
  prf("\x1b[%d;1H", at + 7);
}

void NV_CatEdit::draw_line(int32_t at) { draw_entry(at, MSG_CATEGORY_LINE); }

void NV_CatEdit::draw_line_hilite(int32_t at) { draw_entry(at, MSG_CATEGORY_LINE_HILITE); }

void NV_CatEdit::draw_status() { status_message(10, false, MSG_CATEDIT_STATUS, entries()); }

void NV_CatEdit::note_tail() {
  prf("\x1b[K\x1b[8;22r\x1b[u");
  // One timer serves all notes: a second note shown 3 seconds after the first arms none and is
  // cleared 2 seconds later.
  if (note_shown == 0) {
    note_shown = 1;
    rtkick(kNoteSeconds, routines_.clear_note);
  }
}

void NV_CatEdit::show_note(int msgnum, int col) {
  begin_status(col, false);
  prfmsg(msgnum);
  note_tail();
}

void NV_CatEdit::show_note(int msgnum, int col, const char* parameter) {
  begin_status(col, false);
  prfmsg(msgnum, parameter);
  note_tail();
}

// True when deletion is refused, with the reason shown. The import test is needed besides the
// count, since a job that has not yet added its first question leaves the count at 0.
bool NV_CatEdit::refuse_delete(const NV_CatEntry& entry) {
  const uint32_t held = db.num_in_category(entry.name);
  if (held != 0) {
    char count[16];
    snprintf(count, sizeof(count), "%u", static_cast<unsigned>(held));
    show_note(MSG_NOTE_HOLDS_QUESTIONS, 38, count);
  } else if (import_fills(entry.catno)) {
    show_note(MSG_NOTE_IMPORT_FILLS, 38);
  } else {
    return false;
  }
  return true;
}

bool NV_CatEdit::open_form(const char* name, const char* ingen, void (*done)(short)) {
  prf("\x1b[1;%dr\x13\x1b[2J\x1b[H", screen_height());
  outprf(usrnum);
  btutrg(usrnum, 0);
  if (!fsdroom(kFormScreen, kFormSpec, 1)) {
    // The host has logged why; the sysop stays in the list.
    clrprf();
    // The screen is already cleared and the input trigger set to 0, so the list has to be restored
    // in full.
    back_to_list();
    return false;
  }
  const char* presets[][2] = {{"CATNAME", name}, {"INGEN", ingen}};
  build_presets(vdatmp, static_cast<size_t>(vdasiz), presets, 2);
  fsdapr(vdaptr, vdasiz, vdatmp);
  fsdbkg(getasc(fsdusr->ansimode));
  fsdego(routines_.verify_field, done);
  return true;
}

void NV_CatEdit::cat_add_form() {
  if (entries() >= NV_TRCat_List::kMaxEntries) {
    show_note(MSG_NOTE_LIST_FULL, 38);
    return;
  }
  // Set only when the form opened, as verify_field picks its rules by it.
  if (open_form("", "NO", routines_.add_done)) adding = 1;
}

// Brings cur back to the category last drawn as highlighted when that has moved in the list, so a
// key acts on what the user sees. Null when there is no entry at cur.
const NV_CatEntry* NV_CatEdit::highlighted_entry() {
  const int index = shown != -1 ? index_of(shown) : -1;
  if (index >= 0 && index != cur) {
    show_index(index);
    redraw_list();
  }
  return catlist.entry_at(cur);
}
void NV_CatEdit::on_enter() {
  const NV_CatEntry* entry = highlighted_entry();
  if (entry == nullptr) return;
  if (sameas(entry->name, "GENERAL")) {
    show_note(MSG_NOTE_GENERAL_EDIT, 40, "GENERAL");
    return;
  }
  target = entry->catno;
  open_form(entry->name, entry->ingen == 1 ? "YES" : "NO", routines_.edit_done);
}

void NV_CatEdit::on_delete() {
  const NV_CatEntry* entry = highlighted_entry();
  if (entry == nullptr) return;
  if (sameas(entry->name, "GENERAL")) {
    show_note(MSG_NOTE_GENERAL_DELETE, 40, "GENERAL");
    return;
  }
  if (refuse_delete(*entry)) return;
  target = entry->catno;
  if (Cfg4.confirm_delete) {
    show_confirm_box("Category");
    ask_confirm("Yes", "No", routines_.delete_now, routines_.redraw_list);
  } else {
    delete_now();
  }
}

void NV_CatEdit::on_ctrl_s() {}

void NV_CatEdit::on_key(uint8_t ch) {
  if (ch == KEY_CTRL_A) {
    cat_add_form();
    return;
  }
  esc_state = 0;
}

void NV_CatEdit::leave() {
  NV_GenEdit::leave();
  prf("\x1b[0;40;1;32m");
  usrptr->substt = SUBST_MENU;
  // From here on a note timer still pending draws nothing.
  in_use = 0;
  holder = -1;
}

// Trims and uppercases the name in place, so the text checked is the text saved. An added name
// must be new; an edited one may match its own category: with target 7, a name found as 7 passes
// and one found as 9 is refused.
int NV_CatEdit::verify_field(int field, char* answer) {
  int result = FSD_ACCEPT;
  if (field == 0) {
    trim_right(answer);
    strupr(answer);
    int catno = catlist.find_catno(answer);
    bool empty = answer[0] == '\0';
    if (adding == 1) {
      if (catno != -1) {
        form_error(MSG_NAME_TAKEN, answer);
        result = FSD_REFUSE;
      } else if (empty) {
        form_error(MSG_NAME_EMPTY);
        result = FSD_REFUSE;
      }
    } else {
      if (empty) {
        form_error(MSG_NAME_EMPTY);
        result = FSD_REFUSE;
      } else if (catno != -1 && catno != target) {
        form_error(MSG_NAME_TAKEN, answer);
        result = FSD_REFUSE;
      }
    }
    if (result == FSD_ACCEPT) prf("%s", kClearErrorRow);
    outprf(usrnum);
    clrprf();
  } else if (field == 1) {
    prf("%s", kClearErrorRow);
  } else {
    write_log(kLogTitle, kLogVersion, "%s: verify_field(): %d: Invald field! fldno = %d", "nv_cated", 260,
              field);
  }
  return result;
}

// A flag of 0 saves nothing. Adding is cleared only after fields_stand has passed, since the check
// depends on it.
void NV_CatEdit::add_done(short flag) {
  if (flag != 0) {
    if (!fields_stand(routines_.add_done)) return;
    int ingen = sameas(fsdnan(1), "YES") ? 1 : 0;
    int index = catlist.add_category(fsdnan(0), ingen);
    if (index >= 0) {
      cur = index;
      top = cur - 7 < 0 ? 0 : cur - 7;
      line = cur - top + 1;
      fit_bottom();
    }
  }
  adding = 0;
  back_to_list();
}

void NV_CatEdit::edit_done(short flag) {
  if (flag != 0) {
    // Saved straight from the name field, the name has not been checked
    // yet: a duplicate or empty name would make two categories alike.
    if (!fields_stand(routines_.edit_done)) return;
    int ingen = sameas(fsdnan(1), "YES") ? 1 : 0;
    int index = index_of(target);
    if (index >= 0) catlist.update_category(index, fsdnan(0), ingen);
  }
  // Saved or not, the highlight stays on the category of the form.
  int index = index_of(target);
  // Looked up afresh, as the update may have moved the entry.
  if (index >= 0) show_index(index);
  back_to_list();
}

void NV_CatEdit::delete_now() {
  int index = index_of(target);
  const NV_CatEntry* entry = index >= 0 ? catlist.entry_at(index) : nullptr;
  // While the prompt waited, an import may have begun to fill it.
  if (entry == nullptr) {
    redraw_list();
    return;
  }
  if (db.num_in_category(entry->name) != 0 || import_fills(entry->catno)) {
    // The redraw removes the prompt and goes first, so that it cannot wipe the note.
    redraw_list();
    refuse_delete(*entry);
    return;
  }
  show_index(index);
  catlist.delete_category(cur);
  // Here bottom still has its value from before the deletion. With 16 entries, top and cur at 15,
  // cur becomes 14 and top 0.
  if (cur == bottom) cur -= 1;
  if (cur < 0) cur = 0;
  // The only entry of the last page went: the window comes back so that
  // the new current entry is its last line.
  if (cur < top) top = cur - 14 < 0 ? 0 : cur - 14;
  fit_bottom();
  sync_line();
  redraw_list();
}

void NV_CatEdit::redraw_list() {
  clear_rows();
  draw_page();
  // Goes over the plain line that belongs to cur, so line must already be in step with cur and
  // top.
  draw_line_hilite(line);
  draw_status();
}

// Writes to holder only while the editor is in use and that user is still in this module. The flag
// is reset in either case, or no later note would arm a timer.
void NV_CatEdit::clear_note() {
  if (in_use && usroff(holder)->state == modnum_) {
    prf("\x1b[s\x1b[1;%dr\x1b[24;30H", static_cast<int>(uacoff(holder)->scnlen));
    prf("\x1b[0;1;37m\x1b[K");
    prf("\x1b[8;22r\x1b[u");
    outprf(holder);
    clrprf();
  }
  note_shown = 0;
}
