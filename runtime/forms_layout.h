// A prepared form: what fsdroom makes of a form screen (forms_screen.h) and
// a field list (forms_spec.h).
//
// The fields stand in the order of the field list, which gives the
// module's field numbers. Each knows the marker it is drawn at and where
// its answer lives in the answer area: a block of `size` bytes (the user's
// scratch area) in which answer i is a zero-terminated text of at most
// room[i] characters at offset[i]. A field's room is its MAX (its width on
// the screen without one), or its longest ALT choice where that is longer.
#ifndef NV_RUNTIME_FORMS_LAYOUT_H_
#define NV_RUNTIME_FORMS_LAYOUT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "host/forms.h"
#include "runtime/forms_screen.h"
#include "runtime/forms_spec.h"

namespace nvrt {

struct FormLayout {
  std::vector<FormField> spec;
  FormScreen screen;
  std::vector<int> on_screen;  // field i is drawn at screen.fields[on_screen[i]]
  std::vector<fsdfld> flds;    // the field descriptors the module sees
  std::vector<int> offset;
  std::vector<int> room;
  int size = 0;
};

// Builds the layout. False with a reason when the screen or the
// field list is malformed, or when they do not name the same fields.
bool build_form_layout(std::string_view screen_text, std::string_view field_list, FormLayout* layout,
                       std::string* error);

// Copies preset answers into area: NAME=value entries, each ended by a zero
// byte, the list ended by a further zero byte, read within budget bytes.
// Values are cut to their field's room; names of no field are skipped.
void apply_presets(const FormLayout& layout, char* area, const char* answers, size_t budget);

// Answer i of area as its field shows it: the field's colours (those of a
// field shown only where its descriptor says so), the answer from its
// character `from` on, padded or cut to the field's width, then the
// screen's own colours again. Control bytes of the answer show as "?".
std::string field_image(const FormLayout& layout, const char* area, int i, int from);

// The whole screen with every answer of area drawn in its field.
std::string render_form(const FormLayout& layout, const char* area);

}  // namespace nvrt

#endif  // NV_RUNTIME_FORMS_LAYOUT_H_
