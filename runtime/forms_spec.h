// The field list of a form: the text a module hands to fsdroom.
//
//   NAME(ATTRIBUTE ATTRIBUTE ...) NAME(...) ...
//
// Fields are separated by white space; a field without attributes may stand
// as its bare NAME. The attributes, separated by white space:
//   MIN=n        the least length of an answer (checked when the user
//                leaves the field)
//   MAX=n        the greatest length; without it, the field's width on the
//                screen
//   ALT=word     one choice (may be empty); repeat for every choice
//   MULTICHOICE  the user picks the answer from the ALT choices
// An ALT word ends at white space. Inside it, a ")" closes the field's
// attributes only where it stands at the end of the word, does not close a
// "(" of the word itself, and the next word is no attribute (MIN=, MAX=,
// ALT=, MULTICHOICE or a lone ")"). So "ALT=SCIENCE(OLD)" is one choice,
// and "ALT=SMILE:-) MULTICHOICE)" a choice "SMILE:-)" and the list's end.
#ifndef NV_RUNTIME_FORMS_SPEC_H_
#define NV_RUNTIME_FORMS_SPEC_H_

#include <string>
#include <string_view>
#include <vector>

namespace nvrt {

struct FormField {
  std::string name;  // 1 to 23 characters
  int min = 0;
  int max = 0;  // 0: not given
  bool multichoice = false;
  std::vector<std::string> alts;  // the ALT choices, in order
};

// Parses a field list. Returns false with a reason (and leaves
// fields empty) when it is malformed: an unknown attribute, a number that is
// not one, an unclosed "(", a name that is empty, too long or given twice.
bool parse_form_spec(std::string_view spec, std::vector<FormField>* fields, std::string* error);

}  // namespace nvrt

#endif  // NV_RUNTIME_FORMS_SPEC_H_
