// NV_CatEdit: the sysop's full-screen list of the question categories.
//
// Each line shows a category's name, whether it takes part in the GENERAL
// mix and how many questions it holds (messages 43 and 44). Ctrl-A adds a
// category, Enter edits the highlighted one, DEL deletes it (after the
// confirmation prompt when option 7 is on). Adding and editing run a
// two-field form on screen 67 through the host's form engine:
//
//   0 CATNAME  MIN=0                       the name
//   1 INGEN    ALT=NO ALT=YES MULTICHOICE  "YES" or "NO"
//
// "GENERAL" can be neither edited nor deleted, a category that holds
// questions, or that a running import fills (even before its first
// question), cannot be deleted, and the list holds at most 250 categories:
// each refusal is a note on the bottom line that says which rule holds
// (45 and 46: GENERAL, 49: the list is full, 50: the category holds
// questions, 62: an import fills it) and that a five-second timer clears. Form errors (47: the name belongs
// to another category, 48: the name is empty) go to row 11 of the form.
//
// The module has one editor, created by the delayed open and destroyed by
// the close; one channel holds it at a time (in_use, holder). Its owner
// hands it the plain routines that the form engine, the confirmation prompt
// and the note timer call back (Routines), each of which reaches this one
// editor.
#ifndef TRIVIANT_SCREENS_CATEGORY_NV_CATED_H_
#define TRIVIANT_SCREENS_CATEGORY_NV_CATED_H_

#include <cstdint>

#include "triviant/screens/framework/nv_arredit.h"

class NV_TRCat_List;
struct NV_CatEntry;
class NV_TRImp;
class NV_TRQDB;

class NV_CatEdit : public NV_ArrEdit {
 public:
  // The plain routines that the host calls back (the form engine, the
  // yes/no prompt, the note timer). Each one reaches this editor and calls
  // the operation of the same name below; whoever owns the editor provides
  // them, and selects the module's message file around the form's three.
  struct Routines {
    int (*verify_field)(int field, char* answer);
    void (*add_done)(short flag);
    void (*edit_done)(short flag);
    void (*delete_now)();
    void (*redraw_list)();
    void (*clear_note)();
  };

  // Over the category list (shown as the list), the main database (for
  // the question counts) and the background import (whose category stays);
  // none is owned. Title message 41; modnum is the module's number, the
  // state a user returns to from a form.
  NV_CatEdit(NV_TRCat_List& catlist, NV_TRQDB& db, const NV_TRImp& import, int modnum,
             const Routines& routines);
  ~NV_CatEdit() override;

  // Messages 43 (plain) and 44 (highlighted) for the entry at cur.
  void draw_line(int32_t line) override;
  void draw_line_hilite(int32_t line) override;
  // Message 42 with the number of categories, on row 24.
  void draw_status() override;
  // The edit form for the highlighted category; note 45 on "GENERAL".
  void on_enter() override;
  // Deletes the highlighted category: note 46 on "GENERAL", note 49 when it
  // holds questions; the prompt first when option 7 is on.
  void on_delete() override;
  void on_ctrl_s() override;
  // Ctrl-A opens the add form; any other key clears esc_state.
  void on_key(uint8_t ch) override;
  // The framework's leave, then the menu (substate 10); the editor is free.
  void leave() override;

  // Takes the editor for the current user and shows the list.
  void start(int32_t substate);
  // Opens the add form, or note 49 when the list is full.
  void cat_add_form();
  // Writes a note on row 24 from column col and arms the clearing timer
  // unless it is armed already.
  void show_note(int msgnum, int col);
  void show_note(int msgnum, int col, const char* parameter);

  NV_TRCat_List& catlist;
  NV_TRQDB& db;
  int16_t note_shown;  // a note is on row 24 and its timer is armed
  int16_t adding;      // the form on screen adds (1) or edits (0)
  int16_t in_use;
  int32_t holder;  // the channel that holds the editor; -1 when free
  // The category number of the entry that the open edit form or the
  // pending deletion works on. An import started from the picker (which
  // may have been opened before this editor) can add its category into a
  // free number meanwhile and shift the entries; the saved form and the
  // deletion find their entry again by this number.
  int32_t target;
  // The category number of the entry last drawn highlighted: the one the
  // sysop sees under the bar, which Enter and DEL take even when the list
  // has shifted under the screen since; -1 when none.
  int32_t shown;

  // The form's field check: -2 accepts the answer, -3 keeps the user in the
  // field with the error on row 11. The name is trimmed and upper-cased in
  // place.
  int verify_field(int field, char* answer);
  // Completion of the add and the edit form (flag 0: abandoned).
  void add_done(short flag);
  void edit_done(short flag);
  // The confirmation prompt's yes and no.
  void delete_now();
  void redraw_list();
  // The five-second timer: clears the note on the holder's row 24.
  void clear_note();

  // The index of the entry with category number catno; -1 when none.
  int index_of(int32_t catno);
  // Makes the entry at index current, moving the window as little as
  // needed to show it.
  void show_index(int index);

 private:
  void draw_entry(int32_t line, int msgnum);
  // The entry under the bar as the sysop sees it: the current entry is
  // moved back onto the category drawn highlighted (the list redrawn when
  // it had shifted). Null when there is none.
  const NV_CatEntry* highlighted_entry();
  // Clears the screen and hands the user to the form engine on screen 67
  // with the presets; false (the list shown again) when the form cannot be
  // prepared.
  bool open_form(const char* name, const char* ingen, void (*done)(short));
  void note_tail();
  // Back from the form to the list, in the editor's substate and in
  // character mode, with the whole screen drawn afresh.
  void back_to_list();
  // Checks both fields again, as at the end of a form. False when one is
  // refused: the form is started again with the error on row 11.
  bool fields_stand(void (*done)(short));

  // True while the running import fills the category with that number:
  // it must stay even before its first question is in.
  bool import_fills(int32_t catno) const;
  // Shows why the entry may not be deleted, when it may not: it holds
  // questions (note 50 with their number) or an import fills it (note 62).
  bool refuse_delete(const NV_CatEntry& entry);

  const NV_TRImp& import_;
  int modnum_;
  Routines routines_;
};

#endif  // TRIVIANT_SCREENS_CATEGORY_NV_CATED_H_
