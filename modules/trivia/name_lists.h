// The names that the game ships for the answer check's pool: countries,
// capitals, chemical elements, planets and sovereigns with their numbers.
// A typo that lands on one of them, or nearer to one than to the answer,
// is another answer, not a slip ("Austria" for Australia, "Iceland" for
// Ireland, "Neon" for Xenon).
#ifndef NV_MODULES_TRIVIA_NAME_LISTS_H_
#define NV_MODULES_TRIVIA_NAME_LISTS_H_

#include <string_view>
#include <vector>

namespace trivia {

class AnswerAliases;
class AnswerPool;

// Every shipped name, in list order.
const std::vector<std::string_view>& shipped_names();

// Adds every shipped name to a pool.
void add_shipped_names(AnswerPool* pool, const AnswerAliases* aliases);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_NAME_LISTS_H_
