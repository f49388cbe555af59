// The screen of a form: a message text in which the fields are marked.
//
// A field marker is "{NAME}" padded with underscores to the width the field
// takes on the screen, braces included: "{CATNAME_______________}" is a
// field 24 columns wide. Where a field needs more room than its name,
// "{NAME:W}" gives the width W itself ("{POINTS:3}" is 3 columns wide and
// the text after it moves up accordingly). "{{" stands for a literal "{".
// A field name ending in "_" cannot be marked.
//
// To know where each field lands, the text is followed as a terminal would
// draw it from the top-left corner: printable bytes move one column right,
// "\r" returns to column 1, "\n" starts the next row at column 1 (the host
// ends lines with CR LF), a tab moves to the next multiple of 8, and the
// cursor sequences ESC [ row;col H (or f), A, B, C, D, ESC [ s and u, ESC 7
// and 8, and the scroll-region sequence (which homes the cursor) are
// followed. Other escape sequences do not move the cursor. A screen should
// not rely on the terminal wrapping a line at its right margin.
#ifndef NV_RUNTIME_FORMS_SCREEN_H_
#define NV_RUNTIME_FORMS_SCREEN_H_

#include <string>
#include <string_view>
#include <vector>

namespace nvrt {

struct ScreenField {
  std::string name;
  int row = 1;  // 1-based
  int col = 1;  // 1-based
  int width = 1;
  std::string attributes;  // the colour sequences in force at the marker
};

// The screen split into literal text and fields: piece i of the text is
// followed by field i; the last piece has no field after it.
struct FormScreen {
  std::vector<std::string> pieces;
  std::vector<ScreenField> fields;
};

// Splits a screen text at its field markers. Returns false with a reason
// (row and column of the fault) for a marker that is not closed, has no
// name or a bad width, or names a field twice.
bool parse_form_screen(std::string_view text, FormScreen* screen, std::string* error);

}  // namespace nvrt

#endif  // NV_RUNTIME_FORMS_SCREEN_H_
