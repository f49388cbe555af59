// The accepted forms of a stored answer.
//
// A question's answer field (79 characters, code page 437) may hold
// several accepted forms separated by "|": "Abraham Lincoln|Lincoln". The
// first form is the one shown to callers; every form wins. Within a form,
//   - "A (B)" also accepts A and B on their own: "Myanmar (Burma)";
//   - "A or B" also accepts A and B: "Holland or the Netherlands".
// Blanks around each form and each part are dropped; empty forms are
// skipped.
#ifndef NV_MODULES_TRIVIA_ANSWER_FORMS_H_
#define NV_MODULES_TRIVIA_ANSWER_FORMS_H_

#include <string>
#include <string_view>
#include <vector>

namespace trivia {

// The form that the room shows: the first, without its blanks ("" when
// the field holds none).
std::string shown_answer(std::string_view field);

// Every accepted form, the written ones first (in their order), then the
// parts that "A (B)" and "A or B" give; no form twice.
std::vector<std::string> accepted_forms(std::string_view field);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_ANSWER_FORMS_H_
