// The question editor's browser: the window over the database, its moves,
// the jump by number, the orders and the deletion.
#include "triviant/screens/question/nv_qedit.h"
#include "triviant/core/nv_clean.h"

#include <cstring>

#include "host/host.h"
#include "triviant/core/nv_config.h"
#include "triviant/core/nv_msgnums.h"
#include "triviant/core/nv_substates.h"
#include "triviant/screens/framework/nv_confirm.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

namespace {

// Indexed by search_mode, so the names must stay in step with the database's key numbers and with
// the modulo 3 in cycle_search_mode.
const char* const kModeNames[3] = {"Number", "Category", "Answer"};

bool filled(const NV_QRec& row) { return row.qnum != 0; }

// Compares file positions, not contents: move_by uses it to tell whether falling back to an end
// brought up other questions.
bool same_window(const NV_QRec* a, const NV_QRec* b) {
  for (int i = 0; i < NV_QEdit::kRows; i++) {
    if (a[i].abspos != b[i].abspos) return false;
  }
  return true;
}

}  // namespace

NV_QEdit::NV_QEdit(NV_TRCat_List& categories, NV_TRQDB& database, int32_t title, int modnum,
                   const Routines& routines)
    : NV_GenEdit(title),
      typed{},
      typed_len(0),
      in_use(0),
      holder(-1),
      cat_list(categories),
      qdb(database),
      search_mode(0),
      rows{},
      cursor(0),
      modnum_(modnum),
      routines_(routines),
      form_(categories, database, routines.form) {}

NV_QEdit::~NV_QEdit() = default;

// Runs once a form is over or could not be opened. The state must point at the module again before
// the next key arrives, and btutrg 1 undoes the 0 that the form set when it cleared the screen.
void NV_QEdit::back_to_browser() {
  usrptr->state = modnum_;
  usrptr->substt = SUBST_QEDIT;
  btutrg(usrnum, 1);
  btuxnf(usrnum, 0, 19);
  redraw();
  outprf(usrnum);
  clrprf();
}

int NV_QEdit::check_field(int field, char* answer) { return form_.check_field(field, answer); }

void NV_QEdit::edit_done(short flag) {
  // False means the form is running again after a refused field, so the browser must not be drawn
  // over it.
  if (!form_.finish_edit(flag)) return;
  refill_from_top();
  if (rows[cursor].qnum == 0 && cursor > 0) {
    cursor--;
    line = cursor + 1;
  }
  back_to_browser();
}

void NV_QEdit::add_done(short flag) {
  if (!form_.finish_add(flag)) return;
  // An abandoned form ends up here too, so the window goes to the end of the order whether or not
  // a question was added.
  go_end();
  back_to_browser();
}

void NV_QEdit::start(int32_t substate) {
  in_use = 1;
  holder = usrnum;
  cursor = 0;
  search_mode = 0;
  clear_typed();
  go_home();
  NV_GenEdit::start(substate);
}

void NV_QEdit::leave() {
  NV_GenEdit::leave();
  prf("\x1b[0;40;1;32m");
  usrptr->substt = SUBST_MENU;
  in_use = 0;
  holder = -1;
}

void NV_QEdit::redraw() {
  NV_GenEdit::redraw();
  if (!screen_fits()) return;  // the size message stands alone
  show_search_mode();
  show_typed_number();
}

void NV_QEdit::draw_row(int32_t n, int msgnum) {
  const NV_QRec& row = rows[cursor];
  prf("\x1b[%d;1H", n + 7);
  if (filled(row)) {
    const NV_CatEntry* entry = cat_list.entry_by_catno(row.catno);
    const char* name =
        entry != nullptr ? entry->name : spr("No Cat! catno: %ld", static_cast<long>(row.catno));
    prfmsg(msgnum, static_cast<long>(row.qnum), clean(name), static_cast<long>(row.points),
           clean(row.answer));
  }
  prf("\x1b[%d;1H", n + 7);
}

void NV_QEdit::draw_line(int32_t n) { draw_row(n, MSG_QUESTION_LINE); }

void NV_QEdit::draw_line_hilite(int32_t n) { draw_row(n, MSG_QUESTION_LINE_HILITE); }

void NV_QEdit::draw_page() {
  // draw_line reads the row at cursor, so cursor is borrowed for the loop and put back afterwards.
  int32_t saved = cursor;
  for (int32_t i = 0; i < kRows && filled(rows[i]); i++) {
    cursor = i;
    draw_line(i + 1);
  }
  cursor = saved;
}

void NV_QEdit::draw_status() {
  status_message(10, false, MSG_QEDIT_COUNT, l2as(static_cast<long>(qdb.num_questions())));
}

void NV_QEdit::show_search_mode() { status_message(24, false, MSG_QEDIT_ORDER, kModeNames[search_mode]); }

void NV_QEdit::show_typed_number() { status_message(45, true, MSG_QEDIT_TYPED, typed); }

void NV_QEdit::clear_typed() {
  memset(typed, 0, sizeof typed);
  typed_len = 0;
}

void NV_QEdit::fill_after_top() {
  for (int i = 1; i < kRows; i++) rows[i] = qdb.next_question(search_mode, rows[i - 1]);
}

void NV_QEdit::refill_from_top() {
  NV_Btv::ReadBracket reads(&qdb);  // the window's reads in one read transaction
  rows[0] = qdb.reread_question(search_mode, rows[0]);
  fill_after_top();
}

// Gives -1 for an empty window and 14 for a full one.
int32_t NV_QEdit::last_filled() const {
  int32_t i = 0;
  while (i < kRows && rows[i].abspos != 0) i++;
  return i - 1;
}

bool NV_QEdit::go_home() {
  NV_Btv::ReadBracket reads(&qdb);  // the window's reads in one read transaction
  rows[0] = qdb.first_question(search_mode);
  fill_after_top();
  // Only cursor is reset here; line is left to the caller, as cycle_search_mode shows.
  cursor = 0;
  clear_typed();
  show_typed_number();
  return true;
}

bool NV_QEdit::go_end() {
  NV_Btv::ReadBracket reads(&qdb);  // the window's reads in one read transaction
  // Reading backward from the last question would leave the top rows empty: 4 questions would land
  // in rows 11 to 14. A short database is therefore read from its first question.
  if (qdb.num_questions() < kRows) {
    rows[0] = qdb.first_question(search_mode);
    fill_after_top();
  } else {
    rows[kRows - 1] = qdb.last_question(search_mode);
    for (int i = kRows - 2; i >= 0; i--) rows[i] = qdb.prev_question(search_mode, rows[i + 1]);
  }
  int32_t last = last_filled();
  cursor = last > 0 ? last : 0;
  line = cursor + 1;
  clear_typed();
  show_typed_number();
  return true;
}

// When a move runs past an end, the window falls back to the first or last
// 15 questions. Such a move reports a movement whenever the window changed,
// even with the cursor on the same row, so that the page is drawn again.
int32_t NV_QEdit::move_by(int32_t n) {
  NV_Btv::ReadBracket reads(&qdb);  // the window's reads in one read transaction
  const int32_t s = cursor;
  const int32_t t = s + n;
  NV_QRec before[kRows];
  memcpy(before, rows, sizeof rows);
  if (t >= kRows) {
    // Scrolling down keeps the cursor's row. With n = 1 the base is row 0 and the window slides by
    // one; with n = 15 it is row 14 and the next page follows. The copy is needed because row 0 is
    // overwritten.
    NV_QRec base = rows[n - 1];
    rows[0] = qdb.next_question(search_mode, base);
    fill_after_top();
    // The order ran out before the window was full. With 20 questions in number order, a page down
    // from 1 to 15 reads 16 to 20, then go_end shows 6 to 20 with the cursor on row 14.
    if (!filled(rows[kRows - 1])) {
      go_end();
      if (cursor == s && same_window(before, rows)) return 0;
    }
  } else if (t >= 0) {
    if (!filled(rows[t])) return 0;
    cursor = t;
  } else {
    // Scrolling up fills from the bottom: n = -1 takes the question before row 14 as the new row
    // 14, n = -15 the one before row 0.
    if (filled(rows[kRows + n])) {
      NV_QRec base = rows[kRows + n];
      rows[kRows - 1] = qdb.prev_question(search_mode, base);
    } else {
      // The window is short, as after a jump to 18 of 20. Its last question becomes the bottom
      // row, and reading back from there gives 6 to 20.
      int32_t last = last_filled();
      rows[kRows - 1] = last >= 0 ? qdb.reread_question(search_mode, rows[last]) : NV_QRec{};
    }
    for (int i = kRows - 2; i >= 0; i--) rows[i] = qdb.prev_question(search_mode, rows[i + 1]);
    // Reading back passed the first question. At the very top, n = -1 turns 1 to 15 into an empty
    // row and 1 to 14; go_home restores 1 to 15 and the move reports 0.
    if (!filled(rows[0])) {
      go_home();
      if (cursor == s && same_window(before, rows)) return 0;
    }
  }
  clear_typed();
  show_typed_number();
  return cursor + 1;
}

void NV_QEdit::on_enter() {
  if (qdb.num_questions() == 0) return;
  // The form has already cleared the screen when opening fails, so the browser must be drawn
  // again.
  if (!form_.open_edit(rows[cursor])) back_to_browser();
  clear_typed();
}

void NV_QEdit::on_delete() {
  if (qdb.num_questions() == 0) return;
  if (Cfg4.confirm_delete) {
    show_confirm_box("Question");
    // The answer arrives later through these routines. Either one ends in redraw_list, which draws
    // the window afresh after the box.
    ask_confirm("Yes", "No", routines_.delete_now, routines_.redraw_list);
  } else {
    delete_now();
  }
  clear_typed();
  show_typed_number();
}

void NV_QEdit::on_ctrl_s() {}

void NV_QEdit::on_rubout() {
  // Most terminals send 127 for Backspace: while a number is being typed
  // it takes a digit back, as byte 8 does. The Delete key always deletes.
  if (typed_len > 0) erase_digit();
  else on_delete();
}

void NV_QEdit::on_key(uint8_t ch) {
  switch (ch) {
    case KEY_CTRL_A:
      if (!form_.open_add()) back_to_browser();
      clear_typed();
      return;
    case KEY_BACKSPACE: erase_digit(); return;
    case KEY_CTRL_T: cycle_search_mode(); return;
    case 't':
    case 'T':
      // Alt-T (ESC t): the same, for terminals that keep Ctrl-T to
      // themselves, as web browsers do.
      if (esc_state == NV_ESC_SEEN) {
        esc_state = 0;
        cycle_search_mode();
        return;
      }
      esc_state = 0;
      return;
    default:
      if (search_mode == 0 && ch >= '0' && ch <= '9') add_digit(ch);
      esc_state = 0;
      return;
  }
}

uint32_t NV_QEdit::typed_value() const {
  uint64_t v = 0;
  for (int32_t i = 0; i < typed_len; i++) {
    // Up to 80 digits may be typed, so the sum is held in 64 bits and capped before it can
    // overflow: 4294967296 gives 4294967295. No digits give 0.
    v = v * 10 + static_cast<uint64_t>(typed[i] - '0');
    if (v > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<uint32_t>(v);
}

void NV_QEdit::jump_to(uint32_t v) {
  // v must lie between 1 and the question count, which both callers check, because the result is
  // dereferenced at once.
  rows[0] = *qdb.get_question(v);
  refill_from_top();
  clear_rows();
  draw_page();
  line = 1;
  cursor = 0;
  draw_line_hilite(1);
}

void NV_QEdit::add_digit(uint8_t ch) {
  if (typed_len < kTypedMax) {
    typed[typed_len++] = static_cast<char>(ch);
    uint32_t v = typed_value();
    // The digit is stored first and taken back if the number is out of range. With 120 questions,
    // 1 and 2 jump to 1 and then 12, while a following 5 would make 125 and is dropped. A leading
    // 0 is refused too.
    if (v == 0 || v > qdb.num_questions()) {
      typed[--typed_len] = '\0';
    } else if (v != rows[cursor].qnum) {
      jump_to(v);
    }
  }
  show_typed_number();
}

void NV_QEdit::erase_digit() {
  if (typed_len > 0) typed[--typed_len] = '\0';
  if (search_mode != 0) return;
  uint32_t v = typed_value();
  // The count may have shrunk since the digits were typed.
  if (v != 0 && v != rows[cursor].qnum && v <= qdb.num_questions()) jump_to(v);
  show_typed_number();
}

void NV_QEdit::cycle_search_mode() {
  search_mode = (search_mode + 1) % 3;
  go_home();
  draw_page();
  line = 1;
  draw_line_hilite(1);
  show_search_mode();
  clear_typed();
  show_typed_number();
}

void NV_QEdit::redraw_list() {
  // draw_page skips empty rows, so a line that lost its question would otherwise keep its old
  // text.
  clear_rows();
  draw_page();
  draw_line_hilite(line);
  draw_status();
}

void NV_QEdit::delete_now() {
  const int32_t s = cursor;
  // Kept before the deletion because the window is rebuilt from this number, even when row 0
  // itself is deleted.
  const uint32_t first = rows[0].qnum;
  // An empty row carries no question; number 0 is the file's header record.
  if (rows[s].qnum != 0) qdb.delete_question(rows[s].qnum);
  // Number 0 would read the header record: an empty window stays empty.
  rows[0] = first != 0 ? *qdb.get_question(first) : NV_QRec{};
  refill_from_top();
  if (!filled(rows[s]) && s > 0) {
    cursor = s - 1;
    line = s;
  }
  redraw_list();
}
