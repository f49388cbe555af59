// Whether a suggested question is known already: in its category of the
// question database (as far as the pool has read it), or waiting for the
// sysop. Two questions are the same when their letters and digits are,
// letter case aside. The database is read question by question through
// the exports, the category's questions only.
#ifndef NV_MODULES_TRIVIA_SUGGESTION_CHECK_H_
#define NV_MODULES_TRIVIA_SUGGESTION_CHECK_H_

#include <string>

#include "modules/trivia/question_pool.h"
#include "modules/trivia/question_service.h"
#include "modules/trivia/suggestion_box.h"

namespace trivia {

enum class KnownQuestion { kNew, kInDatabase, kWaiting };

// category as the caller typed it, in capitals.
KnownQuestion known_question(const std::string& category, const std::string& question,
                             QuestionService* service, const QuestionPool& pool, SuggestionBox* box);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_SUGGESTION_CHECK_H_
