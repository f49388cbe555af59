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
#ifndef TRIVIANT_SCREENS_QUESTION_NV_QFORM_H_
#define TRIVIANT_SCREENS_QUESTION_NV_QFORM_H_

#include <cstddef>

class NV_QEdit;

// Open the add form and the edit form (the highlighted row) for the
// editor's holder. When the form cannot be prepared the editor shows its
// list again.
void add_form(NV_QEdit& editor);
void edit_form(NV_QEdit& editor);

// Builds the field list, with the current categories as the
// CATEGORY choices, into the editor's form_spec.
void build_question_spec(NV_QEdit& editor);
// Appends the choices and the end of the CATEGORY field to form_spec.
void add_category_choices(NV_QEdit& editor);

// The field check routine: -2 accepts, -3 keeps the user in the field. The
// CATEGORY and ANSWER answers are upper-cased in place.
int check_question_field(int field, char* answer);
// One message on the form's error line, and the clearing of that line.
void show_form_error(int msgnum);
void clear_form_error();
// Completion routines (flag 0: abandoned, else saved).
void edit_done(short flag);
void add_done(short flag);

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

// Writes the preset answers as NAME=value entries, each ended by a zero
// byte, the list ended by a further zero byte, into out (size bytes). A
// value that does not fit is cut; the list always stays well formed.
void build_presets(char* out, size_t size, const char* const entries[][2], int count);

#endif  // TRIVIANT_SCREENS_QUESTION_NV_QFORM_H_
