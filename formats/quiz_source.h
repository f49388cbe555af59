// The data files of the classic Unix quiz game, as a source of questions.
//
// An index file names the subjects, one a line: the subject's data file (a
// path, relative ones taken from the index's folder), then its categories,
// all separated by ":". Each line of a data file holds one entry, a field
// per category in the same order. Fields and category names are patterns:
//   "|" separates alternatives     "Holland|the Netherlands"
//   "{...}" encloses an optional part  "{Mount }Everest"
//   "[...]" groups alternatives    "[Upper|Lower] Volta"
//   "\" takes the next character as it is ("\:", "\|", "\{"); a "\" at the
//   end of a line continues the line on the next one.
// Blank lines are skipped.
//
// One category is asked and another answers: each entry whose two fields
// are both there becomes the question "What is the ANSWERS of ASKED?" with
// the category names and the asked field in their full reading (the first
// alternative of each choice, every optional part in). The answer field is
// the answer's forms separated by "|" (answer_forms in the trivia room):
// the full reading first, then the other forms, shortest first, as many as
// fit in the 79 characters of a stored answer; forms that differ only in
// letter case, blanks and punctuation count once. What does not fit is
// named in a note of the question.
#ifndef NV_FORMATS_QUIZ_SOURCE_H_
#define NV_FORMATS_QUIZ_SOURCE_H_

#include <string>
#include <string_view>
#include <vector>

#include "formats/source.h"

namespace nvqdb {

struct QuizSelection {
  std::string index_dir;  // where relative data file names are found ("" : the working folder)
  std::string
      subject;      // the data file's name without its folder; "" : the first subject with both categories
  std::string ask;  // a name of the asked category; "" : the subject's first category
  std::string answers;  // a name of the answering category; "" : the subject's second category
};

// Every form of a pattern, the full reading first, then in the order of the
// pattern; at most max_forms of them (*more counts the rest). False with
// *error on an unbalanced bracket.
bool expand_quiz_pattern(std::string_view pattern, size_t max_forms, std::vector<std::string>* forms,
                         size_t* more, std::string* error);

// The answer field of forms (UTF-8) as the description above orders them,
// within limit characters; *cut gets the forms left out.
std::string quiz_answer_field(const std::vector<std::string>& forms, size_t limit,
                              std::vector<std::string>* cut);

// Reads the questions of the index that open gives (see source.h).
bool scan_quiz_source(const OpenSource& open, const QuizSelection& pick, const TakeQuestion& take,
                      SourceInfo* info, std::vector<std::string>* errors);

}  // namespace nvqdb

#endif  // NV_FORMATS_QUIZ_SOURCE_H_
