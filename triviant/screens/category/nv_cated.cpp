// The category editor: the list, its notes and its two-field form.
#include "triviant/screens/category/nv_cated.h"

#include "triviant/screens/framework/nv_confirm.h"
#include "triviant/screens/question/nv_qform.h"
#include "host/host.h"
#include "triviant/core/nv_config.h"
#include "triviant/shell/nv_globals.h"
#include "triviant/core/nv_log.h"
#include "triviant/shell/nv_menu.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

namespace {

constexpr int32_t kTitleMsg = 41;
constexpr int kFormScreen = 67;
constexpr int kNoteSeconds = 5;
constexpr int kFormErrorRow = 11;
constexpr const char kFormSpec[] = "CATNAME(MIN=0) INGEN(ALT=NO ALT=YES MULTICHOICE)";
constexpr const char kClearErrorRow[] = "\x1b[s\x1b[11;1H\x1b[0;37m\x1b[K\x1b[u";

// A form error on row 11; it stays until a field is accepted.
template <class... A>
void form_error(int msgnum, const A&... a) {
  prf("\x1b[s\x1b[%d;1H", kFormErrorRow);
  prfmsg(msgnum, a...);
  prf("\x1b[K\x1b[u");
}

// Back from the form to the list, in the editor's substate and in
// character mode, with the whole screen drawn afresh.
void back_to_list(NV_CatEdit* editor) {
  usrptr->state = nv_modnum;
  usrptr->substt = SUBST_CATEDIT;
  btutrg(usrnum, 1);
  btuxnf(usrnum, 0, 19);
  editor->redraw();
  outprf(usrnum);
  clrprf();
}

// Checks both fields again, as at the end of a form. False when one is
// refused: the form is started again with the error on row 11.
bool fields_stand(void (*done)(short)) {
  for (int i = 0; i < 2; i++) {
    if (verify_field(i, fsdnan(i)) == FSD_REFUSE) {
      fsdego(verify_field, done);
      return false;
    }
  }
  return true;
}

}  // namespace

NV_CatEdit::NV_CatEdit(NV_TRCat_List& list, NV_TRQDB& database)
    : NV_ArrEdit(list, kTitleMsg),
      catlist(list),
      db(database),
      note_shown(0),
      adding(0),
      in_use(0),
      holder(-1),
      target(-1) {
  fit_bottom();
}

int NV_CatEdit::index_of(int32_t catno) {
  for (int i = 0; i < entries(); i++) {
    const NV_CatEntry* entry = catlist.entry_at(i);
    if (entry != nullptr && entry->catno == catno) return i;
  }
  return -1;
}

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
  holder = usrnum;
  note_shown = 0;
  adding = 0;
  NV_ArrEdit::start(substate);
}

void NV_CatEdit::draw_entry(int32_t at, int msgnum) {
  if (entries() == 0) return;
  const NV_CatEntry* entry = catlist.entry_at(cur);
  if (entry == nullptr) return;
  prf("\x1b[%d;1H", at + 7);
  prfmsg(msgnum, entry->name, yes_no_text(entry->ingen),
         l2as(static_cast<long>(db.num_in_category(entry->name))));
  prf("\x1b[%d;1H", at + 7);
}

void NV_CatEdit::draw_line(int32_t at) { draw_entry(at, 43); }

void NV_CatEdit::draw_line_hilite(int32_t at) { draw_entry(at, 44); }

void NV_CatEdit::draw_status() {
  prf("\x1b[s\x1b[1;%dr\x1b[24;10H", screen_height());
  prfmsg(42, entries());
  prf("\x1b[8;22r\x1b[u");
}

void NV_CatEdit::note_tail() {
  prf("\x1b[K\x1b[8;22r\x1b[u");
  if (note_shown == 0) {
    note_shown = 1;
    rtkick(kNoteSeconds, clear_note);
  }
}

void NV_CatEdit::show_note(int msgnum, int col) {
  prf("\x1b[s\x1b[1;%dr\x1b[24;%dH", screen_height(), col);
  prfmsg(msgnum);
  note_tail();
}

void NV_CatEdit::show_note(int msgnum, int col, const char* parameter) {
  prf("\x1b[s\x1b[1;%dr\x1b[24;%dH", screen_height(), col);
  prfmsg(msgnum, parameter);
  note_tail();
}

bool NV_CatEdit::open_form(const char* name, const char* ingen, void (*done)(short)) {
  prf("\x1b[1;%dr\x13\x1b[2J\x1b[H", screen_height());
  outprf(usrnum);
  btutrg(usrnum, 0);
  if (!fsdroom(kFormScreen, kFormSpec, 1)) {
    // The host has logged why; the sysop stays in the list.
    clrprf();
    back_to_list(this);
    return false;
  }
  const char* presets[][2] = {{"CATNAME", name}, {"INGEN", ingen}};
  build_presets(vdatmp, static_cast<size_t>(vdasiz), presets, 2);
  fsdapr(vdaptr, vdasiz, vdatmp);
  fsdbkg(getasc(fsdusr->ansimode));
  fsdego(verify_field, done);
  return true;
}

void NV_CatEdit::cat_add_form() {
  if (entries() >= NV_TRCat_List::kMaxEntries) {
    show_note(49, 38);
    return;
  }
  if (open_form("", "NO", cat_add_done)) adding = 1;
}

void NV_CatEdit::on_enter() {
  const NV_CatEntry* entry = catlist.entry_at(cur);
  if (entry == nullptr) return;
  if (sameas(entry->name, "GENERAL")) {
    show_note(45, 40, "GENERAL");
    return;
  }
  target = entry->catno;
  open_form(entry->name, entry->ingen == 1 ? "YES" : "NO", cat_edit_done);
}

void NV_CatEdit::on_delete() {
  const NV_CatEntry* entry = catlist.entry_at(cur);
  if (entry == nullptr) return;
  if (sameas(entry->name, "GENERAL")) {
    show_note(46, 40, "GENERAL");
    return;
  }
  if (db.num_in_category(entry->name) != 0) {
    show_note(49, 38);
    return;
  }
  target = entry->catno;
  if (Cfg4.confirm_delete) {
    show_confirm_box("Category");
    ask_confirm("Yes", "No", cat_delete_now, cat_redraw_list);
  } else {
    cat_delete_now();
  }
}

void NV_CatEdit::on_ctrl_s() {}

void NV_CatEdit::on_key(uint8_t ch) {
  if (ch == 1) {
    cat_add_form();
    return;
  }
  esc_state = 0;
}

void NV_CatEdit::leave() {
  NV_GenEdit::leave();
  prf("\x1b[0;40;1;32m");
  usrptr->substt = SUBST_MENU;
  in_use = 0;
  holder = -1;
}

int verify_field(int field, char* answer) {
  NV_CatEdit* editor = nv_catedit;
  int result = FSD_ACCEPT;
  setmbk(nv_mcv);
  if (field == 0) {
    trim_right(answer);
    strupr(answer);
    int catno = editor->catlist.find_catno(answer);
    bool empty = answer[0] == '\0';
    if (editor->adding == 1) {
      if (catno != -1) {
        form_error(47, answer);
        result = FSD_REFUSE;
      } else if (empty) {
        form_error(48);
        result = FSD_REFUSE;
      }
    } else {
      if (empty) {
        form_error(48);
        result = FSD_REFUSE;
      } else if (catno != -1 && catno != editor->target) {
        form_error(47, answer);
        result = FSD_REFUSE;
      }
    }
    if (result == FSD_ACCEPT) prf("%s", kClearErrorRow);
    outprf(usrnum);
    clrprf();
  } else if (field == 1) {
    prf("%s", kClearErrorRow);
  } else {
    write_log(kLogTitle, kLogVersion, "%s: verify_field(): %d: Invald field! fldno = %d",
              "nv_cated", 260, field);
  }
  rstmbk();
  return result;
}

void cat_add_done(short flag) {
  NV_CatEdit* editor = nv_catedit;
  setmbk(nv_mcv);
  if (flag != 0) {
    if (!fields_stand(cat_add_done)) {
      rstmbk();
      return;
    }
    int ingen = sameas(fsdnan(1), "YES") ? 1 : 0;
    int index = editor->catlist.add_category(fsdnan(0), ingen);
    if (index >= 0) {
      editor->cur = index;
      editor->top = editor->cur - 7 < 0 ? 0 : editor->cur - 7;
      editor->line = editor->cur - editor->top + 1;
      editor->fit_bottom();
    }
  }
  editor->adding = 0;
  back_to_list(editor);
  rstmbk();
}

void cat_edit_done(short flag) {
  NV_CatEdit* editor = nv_catedit;
  setmbk(nv_mcv);
  if (flag != 0) {
    // Saved straight from the name field, the name has not been checked
    // yet: a duplicate or empty name would make two categories alike.
    if (!fields_stand(cat_edit_done)) {
      rstmbk();
      return;
    }
    int ingen = sameas(fsdnan(1), "YES") ? 1 : 0;
    int index = editor->index_of(editor->target);
    if (index >= 0) editor->catlist.update_category(index, fsdnan(0), ingen);
  }
  // Saved or not, the highlight stays on the category of the form.
  int index = editor->index_of(editor->target);
  if (index >= 0) editor->show_index(index);
  back_to_list(editor);
  rstmbk();
}

void cat_delete_now() {
  NV_CatEdit* editor = nv_catedit;
  int index = editor->index_of(editor->target);
  const NV_CatEntry* entry = index >= 0 ? editor->catlist.entry_at(index) : nullptr;
  // While the prompt waited, an import may have begun to fill it.
  if (entry == nullptr || editor->db.num_in_category(entry->name) != 0) {
    cat_redraw_list();
    if (entry != nullptr) editor->show_note(49, 38);
    return;
  }
  editor->show_index(index);
  editor->catlist.delete_category(editor->cur);
  if (editor->cur == editor->bottom) editor->cur -= 1;
  if (editor->cur < 0) editor->cur = 0;
  // The only entry of the last page went: the window comes back so that
  // the new current entry is its last line.
  if (editor->cur < editor->top) editor->top = editor->cur - 14 < 0 ? 0 : editor->cur - 14;
  editor->fit_bottom();
  editor->sync_line();
  cat_redraw_list();
}

void cat_redraw_list() {
  NV_CatEdit* editor = nv_catedit;
  editor->clear_rows();
  editor->draw_page();
  editor->draw_line_hilite(editor->line);
  editor->draw_status();
}

void clear_note() {
  NV_CatEdit* editor = nv_catedit;
  if (editor == nullptr) return;
  if (editor->in_use && usroff(editor->holder)->state == nv_modnum) {
    prf("\x1b[s\x1b[1;%dr\x1b[24;30H", static_cast<int>(uacoff(editor->holder)->scnlen));
    prf("\x1b[0;1;37m\x1b[K");
    prf("\x1b[8;22r\x1b[u");
    outprf(editor->holder);
    clrprf();
  }
  editor->note_shown = 0;
}
