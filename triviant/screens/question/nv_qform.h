// The question editor's forms: add (Ctrl-A) and edit (Enter), both on form
// screen 68 through the host's form engine, with these fields:
//
//   0 QNUM      MIN=1 MAX=8      the number; shown only
//   1 CATEGORY  ALT=<each category> MULTICHOICE
//   2 POINTS    MIN=1 MAX=3      1 to 254
//   3-7 Q1..Q5  Q1 MIN=1, the others MIN=0: the question text in lines
//   8 ANSWER    MIN=1
//
// The question text is shown in five lines of 79 characters: line i holds
// the characters from 80 * (i - 1) + 1 on, so that a text saved from five
// full lines (5 * 79 characters and the 4 joining blanks) comes back exactly
// as typed. Saving joins the lines that are not empty, each trimmed at the
// right and followed by one blank, and trims the whole at the right.
//
// Field errors go to row 21 of the form (messages 57 to 61). The completion
// routines check every field again before they save; a refusal keeps the
// user in the form.
//
// NV_QForm knows the database and the category list, not the browser that
// opens it: the browser hands it the question to edit and, once a form is
// finished, shows itself again.
#ifndef TRIVIANT_SCREENS_QUESTION_NV_QFORM_H_
#define TRIVIANT_SCREENS_QUESTION_NV_QFORM_H_

#include <cstddef>
#include <cstdint>

#include "triviant/store/nv_qdb.h"

class NV_TRCat_List;
class NV_TRQDB;

class NV_QForm {
 public:
  // The plain routines that the form engine calls back. Each reaches this
  // form through its browser; whoever owns the browser provides them, with
  // the module's message file selected.
  struct Routines {
    int (*check_field)(int field, char* answer);
    void (*edit_done)(short flag);
    void (*add_done)(short flag);
  };

  // Over the category list and the database (neither owned). Allocates the
  // field list buffer.
  NV_QForm(NV_TRCat_List& cat_list, NV_TRQDB& qdb, const Routines& routines);
  ~NV_QForm();

  NV_QForm(const NV_QForm&) = delete;
  NV_QForm& operator=(const NV_QForm&) = delete;

  // Clear the screen and hand the current user to the form engine: the
  // add form (numbered one past the last question) or the edit form for
  // row. False when the form cannot be prepared (the host has logged why);
  // the browser then shows its list again.
  bool open_add();
  bool open_edit(const NV_QRec& row);

  // The field check routine: -2 accepts, -3 keeps the user in the field.
  // The CATEGORY and ANSWER answers are upper-cased in place.
  int check_field(int field, char* answer);
  // Completion (flag 0: abandoned, else saved): with a flag, checks every
  // field again and adds the question or updates the one the edit form was
  // opened for. False when a field was refused and the form runs again;
  // true when the form is over and the browser is due.
  bool finish_add(short flag);
  bool finish_edit(short flag);

 private:
  // Builds the field list, with the current categories as the CATEGORY
  // choices.
  void build_spec();
  // Opens form 68 with the presets and the completion routine done.
  bool open(const char* const presets[][2], void (*done)(short));
  // Checks every field again, then saves with save(category, text,
  // answer, points); false when a field was refused.
  template <class Save>
  bool save_form(void (*done)(short), Save save);

  NV_TRCat_List& cat_list_;
  NV_TRQDB& qdb_;
  Routines routines_;
  char* spec_;          // the field list
  uint32_t spec_size_;  // room for it with 250 categories of 23 characters
  uint32_t editing_;    // the question number of the open edit form
  NV_QRec opened_;      // the question as the edit form was opened with it
};

enum { kQuestionLines = 5, kQuestionLineSize = 80, kQuestionTextSize = 400 };

// The stored text cut into the five lines of the form so that saving the
// form unchanged (lines_to_text) gives the same text back: a line ends
// before a blank, which the joining blank then stands for, and holds as
// much as fits in 79 characters; a text saved from five full lines comes
// back in the lines it was typed in. Where that leaves too little room, or
// a run of more than 79 characters has no such blank, a line is cut after
// 79 characters (saving then adds a blank there). Only a text that still
// does not fit is cut at 80-character steps, its 80th, 160th, 240th and
// 320th characters not shown.
void text_to_lines(const char* text, char lines[kQuestionLines][kQuestionLineSize]);
// The five lines joined into the text to store (out holds 400 bytes).
void lines_to_text(const char* const lines[kQuestionLines], char* out);

#endif  // TRIVIANT_SCREENS_QUESTION_NV_QFORM_H_
