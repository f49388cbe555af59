/*
 * Converts questions read from a source into their stored form and checks their points and their
 * empty fields. The batch function runs the single one on each question and gathers the results in
 * a list of its own. It hands that list over only if no error was added, so one run reports the
 * faults of every question and a failed run leaves the caller's list as it was.
 */
#include "tools/formats/prepare.h"

namespace nvqdb {

namespace {

// Empty, or blanks only (a verbatim text is not trimmed).
bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

bool prepare_question(const SourceQuestion& q, const ConvertOptions& options, bool category_names,
                      StoredQuestion* s, Diagnostics* diagnostics) {
  s->where = q.where;
  s->source_catno = q.catno;
  s->points = q.points;
  s->edited = q.edited;
  bool good = convert_field(q.question, kQuestionChars, "the question", q.where, options, diagnostics, &s->text);
  // The conversion stands before "&& good" so that it runs, and reports, even when the question's
  // text has failed already.
  good = convert_field(q.answer, kAnswerChars, "the answer", q.where, options, diagnostics, &s->answer) && good;
  if (category_names)
    good = convert_field(q.category, kCategoryChars, "the category", q.where, options, diagnostics,
                         &s->category) && good;
  if (q.points < kMinPoints || q.points > kMaxPoints) {
    diagnostics->errors.push_back(q.where + ": the points " + std::to_string(q.points) + " are outside " +
                                  std::to_string(kMinPoints) + " to " + std::to_string(kMaxPoints));
    good = false;
  }
  // Tested only while all is good, so a field that failed its conversion does not get a second
  // error for being empty.
  if (good && blank(s->text)) {
    diagnostics->errors.push_back(q.where + ": the question is empty");
    good = false;
  }
  if (good && blank(s->answer)) {
    diagnostics->errors.push_back(q.where + ": the answer is empty");
    good = false;
  }
  if (good && category_names && s->category.empty()) {
    diagnostics->errors.push_back(q.where + ": the category is empty");
    good = false;
  }
  return good;
}

bool prepare_questions(const Source& source, const ConvertOptions& given, bool category_names,
                       std::vector<StoredQuestion>* out, Diagnostics* diagnostics) {
  ConvertOptions options = given;
  options.verbatim = source.verbatim;
  // The diagnostics may hold errors from earlier work, so only a growth in their number counts as
  // failure.
  const size_t before = diagnostics->errors.size();
  std::vector<StoredQuestion> result;
  result.reserve(source.questions.size());
  for (const SourceQuestion& q : source.questions) {
    StoredQuestion s;
    if (prepare_question(q, options, category_names, &s, diagnostics)) result.push_back(std::move(s));
  }
  if (diagnostics->errors.size() != before) return false;
  *out = std::move(result);
  return true;
}

}  // namespace nvqdb
