// Fuzz target: the trivia room's judging. The input's first line is a
// stored answer field, the rest a typed answer; the first line also goes
// through the quiz format's pattern expansion.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/quiz_source.h"
#include "fuzz/fuzz_input.h"
#include "modules/trivia/answer_aliases.h"
#include "modules/trivia/answer_forms.h"
#include "modules/trivia/answer_pool.h"
#include "modules/trivia/question_judge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = nvfuzz::as_text(data, size);
  const size_t line_end = text.find('\n');
  const std::string_view stored = text.substr(0, std::min<size_t>(line_end, 79));
  const std::string_view typed = line_end == std::string_view::npos ? "" : text.substr(line_end + 1);

  static trivia::AnswerAliases* aliases = [] {
    auto* a = new trivia::AnswerAliases;
    a->add_text("United States of America = United States = USA\nWorld War II = WW2\n", nullptr);
    return a;
  }();
  trivia::AnswerPool pool;
  for (const char* a : {"Australia", "Austria", "Monet", "Henry VII", "South Korea"})
    pool.add_answer(a, aliases);
  pool.add_answer(typed.substr(0, 79), aliases);

  trivia::QuestionJudge judge(typed, stored, aliases, &pool);
  trivia::Verdict v = judge.verdict(typed);
  if (v.taken != judge.wins(typed)) std::abort();
  for (int clues = 0; clues <= 4; ++clues) {
    const std::string clue = judge.clue(clues, 3);
    if (judge.kind() == trivia::QuestionJudge::Kind::kOpen && !judge.shown().empty() &&
        clue.size() != judge.shown().size() * 2 - 1)
      std::abort();
  }
  // Every accepted form that accepts anything on its own (and holds no
  // "?", which accepts nothing) is taken.
  if (judge.kind() == trivia::QuestionJudge::Kind::kOpen) {
    const trivia::AnswerKey key(stored, aliases, &pool);
    for (const std::string& form : trivia::accepted_forms(stored))
      if (form.find('?') == std::string::npos && trivia::AnswerKey(form, aliases).usable() &&
          !key.accepts(form))
        std::abort();
  }

  std::vector<std::string> forms;
  size_t more = 0;
  std::string error;
  if (nvqdb::expand_quiz_pattern(stored, 32, &forms, &more, &error)) {
    std::vector<std::string> cut;
    const std::string field = nvqdb::quiz_answer_field(forms, 79, &cut);
    if (!forms.empty() && field.compare(0, forms[0].size(), forms[0]) != 0) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
