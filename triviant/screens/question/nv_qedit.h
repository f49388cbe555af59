// NV_QEdit: the sysop's full-screen browser over the question database.
//
// A window of 15 questions, one per line (messages 52 and 53: number,
// category, points, answer), in one of three orders: "Number" (key 0),
// "Category" (key 1, by category and number within it) and "Answer" (key
// 2). Ctrl-T (or Alt-T, ESC t) moves to the next order and starts at its
// first question. In number order, typed digits jump to that question
// while they are typed (a digit that would pass the question count is
// refused), backspace takes
// the last digit back (byte 8, and byte 127 while digits are typed). Enter
// edits the highlighted question and Ctrl-A adds one through the question
// form (nv_qform.h); DEL (byte 127 with no digits typed, or the Delete key)
// deletes the highlighted question, after the confirmation prompt when
// option 7 is on.
//
// The window is a private copy of 15 record copies (rows), filled by
// reading the database forward and backward from the rows it holds; filled
// rows come first, an empty row (all zero) ends the window. cursor is the
// highlighted row, always line - 1 between operations. Row 24 shows the
// question count from column 10, the order from column 24 and the typed
// number from column 45.
//
// The module has one editor, created by the delayed open and destroyed by
// the close; one channel holds it at a time (in_use, holder). Its owner
// hands it the plain routines that the host calls back (Routines), each of
// which reaches this one editor.
#ifndef TRIVIANT_SCREENS_QUESTION_NV_QEDIT_H_
#define TRIVIANT_SCREENS_QUESTION_NV_QEDIT_H_

#include <cstdint>

#include "triviant/screens/framework/nv_genedit.h"
#include "triviant/screens/question/nv_qform.h"
#include "triviant/store/nv_qdb.h"

class NV_TRCat_List;
class NV_TRQDB;

class NV_QEdit : public NV_GenEdit {
 public:
  enum { kRows = 15, kTypedMax = 80 };

  // The plain routines that the host calls back: the form's, and the
  // yes/no prompt's for a deletion. Each reaches this editor and calls the
  // operation of the same name below; whoever owns the editor provides
  // them.
  struct Routines {
    NV_QForm::Routines form;
    void (*delete_now)();
    void (*redraw_list)();
  };

  // Over the category list and the database (neither owned), with the
  // title message (51); modnum is the module's number, the state a user
  // returns to from a form.
  NV_QEdit(NV_TRCat_List& cat_list, NV_TRQDB& qdb, int32_t title_msg, int modnum, const Routines& routines);
  ~NV_QEdit() override;

  // The framework's redraw, then the order and the typed number.
  void redraw() override;
  // The row at cursor with message 52 (plain) or 53 (highlighted) on
  // window line n; nothing for an empty row.
  void draw_line(int32_t n) override;
  void draw_line_hilite(int32_t n) override;
  // Every filled row with draw_line; the window is not cleared first.
  void draw_page() override;
  // Message 54 with the question count on row 24.
  void draw_status() override;
  // The first 15 questions of the order; cursor 0. Always true.
  bool go_home() override;
  // The last 15 questions of the order; cursor and line on the last filled
  // row. Always true.
  bool go_end() override;
  // Moves the cursor by n rows (-15, -1, 1, 15), scrolling the window past
  // its edges; the new line, or 0 when the cursor did not move.
  int32_t move_by(int32_t n) override;
  // The edit form for the highlighted row (nothing on an empty database).
  void on_enter() override;
  // Deletes the highlighted question (nothing on an empty database).
  void on_delete() override;
  void on_ctrl_s() override;
  // Byte 127: takes the last typed digit back while the typed number holds
  // any (as backspace does), else deletes as DEL.
  void on_rubout() override;
  // Ctrl-A add form, backspace, Ctrl-T or Alt-T next order, digits in
  // number order.
  void on_key(uint8_t ch) override;
  // The framework's leave, then the menu (substate 10); the editor is free.
  void leave() override;

  // Takes the editor for the current user at the first question in number
  // order.
  void start(int32_t substate);
  // Row 0 read again, rows 1 to 14 following it in the order; cursor stays.
  void refill_from_top();
  // The typed number all zero.
  void clear_typed();
  void show_search_mode();
  void show_typed_number();
  // Rows 0 to 14 from row 0 = first (already read) onward.
  void fill_after_top();

  char typed[kTypedMax + 1];
  int32_t typed_len;
  int16_t in_use;
  int32_t holder;
  NV_TRCat_List& cat_list;
  NV_TRQDB& qdb;
  int32_t search_mode;

  // The form's routines (nv_qform.h), and the browser again once a form
  // is over.
  int check_field(int field, char* answer);
  void edit_done(short flag);
  void add_done(short flag);
  // The prompt's yes: deletes the highlighted question. Its no: the list
  // drawn again.
  void delete_now();
  void redraw_list();

 private:
  // Back from the form to the browser, drawn afresh.
  void back_to_browser();
  void draw_row(int32_t n, int msgnum);
  void add_digit(uint8_t ch);
  void erase_digit();
  void cycle_search_mode();
  // Row 0 becomes question v, the window follows it, the cursor goes to
  // line 1 and the page is drawn afresh.
  void jump_to(uint32_t v);
  uint32_t typed_value() const;
  int32_t last_filled() const;

  NV_QRec rows[kRows];
  int32_t cursor;
  int modnum_;
  Routines routines_;
  NV_QForm form_;
};

#endif  // TRIVIANT_SCREENS_QUESTION_NV_QEDIT_H_
