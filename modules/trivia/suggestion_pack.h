// Accepted suggestions as a question pack in the question module's
// question directory, where its import picker offers them.
//
// Accepting is exactly once. The pack is built whole under a temporary
// name; then, in one transaction of the game's file, its suggestions are
// marked accepting and named with the pack; then the pack is renamed into
// place (never over an existing file) and the suggestions marked accepted.
// A stop anywhere in between is seen to by finish_acceptances when the
// room opens again: a pack already in place is kept, a pack that never got
// there is built again from the suggestions and put in place. No
// suggestion goes into two packs, and none is lost.
#ifndef NV_MODULES_TRIVIA_SUGGESTION_PACK_H_
#define NV_MODULES_TRIVIA_SUGGESTION_PACK_H_

#include <functional>
#include <string>
#include <vector>

#include "modules/trivia/suggestion_box.h"

namespace trivia {

// The title of the pack of the suggestions with these numbers ("1, 3").
using PackTitle = std::function<std::string(const std::string& numbers)>;

// Accepts the waiting suggestions (all of one category, each once) into a
// new pack named SGnnnnnn.QDB after the first one's number (or the next
// free name: no file of that name and no suggestion naming it), titled
// after their numbers, each question worth points. With the runtime
// started on the host directory. Returns false with the reason in *why,
// the suggestions then still waiting; *file is the pack's name.
bool accept_suggestions(SuggestionBox* box, const std::vector<Suggestion>& suggestions,
                        const PackTitle& title, int points, std::string* file, std::string* why);

// Finishes the acceptances that a stop left half done (see above). Returns
// how many packs it saw to; a failure is logged and the suggestions of that
// pack wait again.
int finish_acceptances(SuggestionBox* box, const PackTitle& title, int points);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_SUGGESTION_PACK_H_
