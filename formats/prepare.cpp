// Preparing source questions for storing: checks, conversion, duplicates.
#include "formats/prepare.h"

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <string_view>

#include "runtime/cp437.h"
#include "runtime/rt_text.h"

namespace nvqdb {

namespace {

// Empty, or blanks only (a verbatim text is not trimmed).
bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The question text as a caller can answer it once the type and choices
// are gone: a true/false statement asks "True or false: ..."; with
// choices, a multiple-choice question lists its choices behind the text,
// in an order drawn from the question itself (the same source gives the
// same text each time, so that a second import finds it present). False
// (text and answer untouched) when the question stands as it is.
bool compose(const SourceQuestion& q, bool choices, std::string* text, std::string* answer) {
  if (q.true_false) {
    *text = "True or false: " + q.question;
    *answer = nvrt::ascii_upper(q.answer);
    return true;
  }
  if (!choices || q.wrong_choices.empty()) return false;
  *text = q.question;
  *answer = q.answer;
  std::vector<std::string> all = q.wrong_choices;
  all.push_back(q.answer);
  std::mt19937 draw(static_cast<uint32_t>(std::hash<std::string>{}(q.question + '\n' + q.answer)));
  std::shuffle(all.begin(), all.end(), draw);
  *text += " Choices: ";
  for (size_t i = 0; i < all.size(); ++i) *text += (i ? ", " : "") + all[i];
  return true;
}

}  // namespace

std::string shorten_category(const std::string& name) {
  if (name.size() <= kCategoryChars) return name;
  size_t cut = kCategoryChars;
  if (name[cut] != ' ') {
    const size_t blank_at = name.rfind(' ', kCategoryChars - 1);
    if (blank_at != std::string::npos && blank_at > 0) cut = blank_at;
  }
  std::string shortened = name.substr(0, cut);
  while (!shortened.empty() && std::string(" &:-,").find(shortened.back()) != std::string::npos)
    shortened.pop_back();
  return shortened.empty() ? name.substr(0, kCategoryChars) : shortened;
}

QuestionPreparer::QuestionPreparer(const ConvertOptions& options, bool category_names)
    : options_(options), category_names_(category_names) {}

bool QuestionPreparer::prepare(const SourceQuestion& q, StoredQuestion* out, Diagnostics* diagnostics) {
  StoredQuestion& s = *out;
  s.where = q.where;
  for (const std::string& note : q.notes) diagnostics->warnings.push_back(q.where + ": " + note);
  s.source_catno = q.catno;
  s.points = q.points;
  s.edited = q.edited;
  std::string composed_text, composed_answer;
  const bool composed = compose(q, options_.choices, &composed_text, &composed_answer);
  const std::string_view text = composed ? composed_text : q.question;
  const std::string_view answer = composed ? composed_answer : q.answer;
  bool good = convert_field(text, kQuestionChars, "the question", q.where, options_, diagnostics, &s.text);
  good = convert_field(answer, kAnswerChars, "the answer", q.where, options_, diagnostics, &s.answer) && good;
  if (category_names_) {
    // A long name is shortened at a word boundary, not cut (unless strict).
    const size_t limit = options_.strict ? size_t{kCategoryChars} : q.category.size() + kCategoryChars;
    good =
        convert_field(q.category, limit, "the category", q.where, options_, diagnostics, &s.category) && good;
    const std::string full = s.category;
    s.category = shorten_category(full);
    if (s.category != full) {
      auto [it, first] = shortened_from_.emplace(s.category, full);
      std::string shown = nvrt::cp437_to_utf8(full);  // in quotes
      shown.insert(shown.begin(), '"');
      shown += '"';
      if (first)
        diagnostics->warnings.push_back(q.where + ": the category " + shown + " is longer than " +
                                        std::to_string(kCategoryChars) + " characters; shortened to \"" +
                                        nvrt::cp437_to_utf8(s.category) + "\"");
      else if (it->second != full)
        diagnostics->warnings.push_back(
            q.where + ": the category " + shown + " is shortened to \"" + nvrt::cp437_to_utf8(s.category) +
            "\" as well, and shares it with \"" + nvrt::cp437_to_utf8(it->second) + "\"");
    }
  }
  if (q.points < kMinPoints || q.points > kMaxPoints) {
    diagnostics->errors.push_back(q.where + ": the points " + std::to_string(q.points) + " are outside " +
                                  std::to_string(kMinPoints) + " to " + std::to_string(kMaxPoints));
    good = false;
  }
  if (good && blank(s.text)) {
    diagnostics->errors.push_back(q.where + ": the question is empty");
    good = false;
  }
  if (good && blank(s.answer)) {
    diagnostics->errors.push_back(q.where + ": the answer is empty");
    good = false;
  }
  if (good && category_names_ && s.category.empty()) {
    diagnostics->errors.push_back(q.where + ": the category is empty");
    good = false;
  }
  if (!good) ++diagnostics->refused;
  return good;
}

bool prepare_questions(const Source& source, const ConvertOptions& given, bool category_names,
                       std::vector<StoredQuestion>* out, Diagnostics* diagnostics) {
  ConvertOptions options = given;
  options.verbatim = source.verbatim;
  QuestionPreparer preparer(options, category_names);
  const size_t before = diagnostics->errors.size();
  std::vector<StoredQuestion> result;
  result.reserve(source.questions.size());
  for (const SourceQuestion& q : source.questions) {
    StoredQuestion s;
    if (preparer.prepare(q, &s, diagnostics)) result.push_back(std::move(s));
  }
  if (diagnostics->errors.size() != before) return false;
  *out = std::move(result);
  return true;
}

}  // namespace nvqdb
