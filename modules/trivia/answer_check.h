// The trivia game's lenient check of a typed answer.
//
// A typed answer is right when it equals the right answer after both have
// been normalised: letters a to z in one case, blanks (and the stored blank,
// byte 255) at either end dropped and runs of blanks inside taken as one,
// and one leading "the", "a" or "an" followed by a blank dropped. An empty
// answer is never right.
#ifndef NV_MODULES_TRIVIA_ANSWER_CHECK_H_
#define NV_MODULES_TRIVIA_ANSWER_CHECK_H_

#include <string>
#include <string_view>

namespace trivia {

// The normal form of an answer, as described above.
std::string normalize_answer(std::string_view answer);

// True when typed is a right answer for right.
bool answer_matches(std::string_view typed, std::string_view right);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_ANSWER_CHECK_H_
