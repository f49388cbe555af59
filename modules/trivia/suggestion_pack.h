// Accepted suggestions as a question pack in the question module's
// question directory, where its import picker offers them.
#ifndef NV_MODULES_TRIVIA_SUGGESTION_PACK_H_
#define NV_MODULES_TRIVIA_SUGGESTION_PACK_H_

#include <string>
#include <vector>

#include "modules/trivia/suggestion_box.h"

namespace trivia {

// Writes the suggestions (all of one category) as a new pack named
// SGnnnnnn.QDB after the first one's number, titled title, each question
// worth points. With the runtime started on the host directory. Returns
// false with the reason in *why; *file is the pack's name.
bool write_suggestion_pack(const std::vector<Suggestion>& suggestions, const std::string& title, int points,
                           std::string* file, std::string* why);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_SUGGESTION_PACK_H_
