// Editing the answer of one form field, as the keys of the user inside the
// form ask for it. Plain text operations; the engine draws the result.
//
// A free field holds at most max characters. The cursor stands from 0 (on
// the first character) to the answer's length (behind the last). In insert
// mode a typed character moves the rest of the answer right (refused when
// the answer is full); in overwrite mode it replaces the character under the
// cursor (and appends at the end while there is room).
//
// A choice field (MULTICHOICE) takes one of its ALT choices: the space bar
// moves to the next choice, in order, around to the first. Typed characters
// build a start text; the answer becomes the first choice that begins with
// it, letter case ignored, or the typed text itself where no choice does (the
// module's check routine judges it). Backspace shortens the start text.
#ifndef NV_RUNTIME_FORMS_FIELD_H_
#define NV_RUNTIME_FORMS_FIELD_H_

#include <string>
#include <vector>

namespace nvrt {

struct FieldState {
  std::string value;  // the answer
  int pos = 0;        // the cursor, 0..value.size()
  std::string typed;  // a choice field: the start text typed so far
};

// Free fields. Each returns true when the answer changed.
bool field_type(FieldState* f, unsigned char ch, int max, bool insert);
bool field_backspace(FieldState* f);
bool field_delete(FieldState* f);
// Cursor moves; each returns true when the cursor moved.
bool field_left(FieldState* f);
bool field_right(FieldState* f);
bool field_home(FieldState* f);
bool field_end(FieldState* f);

// Choice fields. Each returns true when the answer changed; the cursor is
// left behind the answer.
bool choice_next(FieldState* f, const std::vector<std::string>& alts);
bool choice_type(FieldState* f, unsigned char ch, int max, const std::vector<std::string>& alts);
bool choice_backspace(FieldState* f, const std::vector<std::string>& alts);

}  // namespace nvrt

#endif  // NV_RUNTIME_FORMS_FIELD_H_
