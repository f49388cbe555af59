#include "tools/formats/prepare.h"

namespace nvqdb {

bool prepare_questions(const Source& source, const ConvertOptions& given, bool category_names,
                       std::vector<StoredQuestion>* out, Diagnostics* diagnostics) {
  ConvertOptions options = given;
  options.verbatim = source.verbatim;
  const size_t before = diagnostics->errors.size();
  std::vector<StoredQuestion> result;
  result.reserve(source.questions.size());
  for (const SourceQuestion& q : source.questions) {
    StoredQuestion s;
    s.where = q.where;
    s.source_catno = q.catno;
    s.points = q.points;
    s.edited = q.edited;
    bool good = convert_field(q.question, kQuestionChars, "the question", q.where, options,
                              diagnostics, &s.text);
    good = convert_field(q.answer, kAnswerChars, "the answer", q.where, options, diagnostics,
                         &s.answer) && good;
    if (category_names)
      good = convert_field(q.category, kCategoryChars, "the category", q.where, options,
                           diagnostics, &s.category) && good;
    if (good && s.text.empty()) {
      diagnostics->errors.push_back(q.where + ": the question is empty");
      good = false;
    }
    if (good && s.answer.empty()) {
      diagnostics->errors.push_back(q.where + ": the answer is empty");
      good = false;
    }
    if (good && category_names && s.category.empty()) {
      diagnostics->errors.push_back(q.where + ": the category is empty");
      good = false;
    }
    if (good) result.push_back(std::move(s));
  }
  if (diagnostics->errors.size() != before) return false;
  *out = std::move(result);
  return true;
}

}  // namespace nvqdb
