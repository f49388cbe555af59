// The CSV reader of read_source (see source.h).
#include <sstream>
#include <string>

#include "formats/csv.h"
#include "formats/source.h"
#include "runtime/rt_text.h"

namespace nvqdb {

namespace {

std::string trimmed(std::string_view s) { return std::string(nvrt::trim(s)); }

std::string at_line(int line) { return "line " + std::to_string(line); }

}  // namespace

bool scan_csv_source(std::istream& in, const TakeQuestion& take, SourceInfo* info,
                     std::vector<std::string>* errors) {
  CsvReader csv(in);
  CsvRecord head;
  if (!csv.next(&head)) {
    if (csv.failed()) errors->push_back(at_line(csv.error_line()) + ": " + csv.error());
    else errors->push_back("line 1: no header row (category, question, answer, points)");
    return false;
  }
  int col_category = -1, col_catno = -1, col_question = -1, col_answer = -1, col_points = -1;
  const size_t before = errors->size();
  for (size_t i = 0; i < head.fields.size(); ++i) {
    const std::string name = nvrt::ascii_lower(trimmed(head.fields[i]));
    int* slot = name == "category"   ? &col_category
                : name == "catno"    ? &col_catno
                : name == "question" ? &col_question
                : name == "answer"   ? &col_answer
                : name == "points"   ? &col_points
                                     : nullptr;
    if (!slot) {
      errors->push_back(at_line(head.line) + ": unknown column \"" + trimmed(head.fields[i]) +
                        "\" (the columns are category, catno, question, answer, points)");
    } else if (*slot >= 0) {
      errors->push_back(at_line(head.line) + ": the column \"" + name + "\" is named twice");
    } else {
      *slot = static_cast<int>(i);
    }
  }
  if (col_question < 0)
    errors->push_back(at_line(head.line) + ": the header row names no column \"question\"");
  if (col_answer < 0) errors->push_back(at_line(head.line) + ": the header row names no column \"answer\"");
  if (errors->size() != before) return false;

  size_t taken = 0;
  CsvRecord rec;
  while (csv.next(&rec)) {
    const std::string where = at_line(rec.line);
    if (rec.fields.size() != head.fields.size()) {
      errors->push_back(where + ": " + std::to_string(rec.fields.size()) +
                        " fields, where the header row names " + std::to_string(head.fields.size()));
      continue;
    }
    SourceQuestion q;
    q.where = where;
    q.question = std::move(rec.fields[col_question]);
    q.answer = std::move(rec.fields[col_answer]);
    if (col_category >= 0) {
      q.category = trimmed(rec.fields[col_category]);
      int32_t n = 0;
      if (col_catno < 0 && parse_int32(q.category, &n) && n >= 0) q.catno = n;
    }
    if (col_catno >= 0) {
      // The number beside a name (what export writes): the category is
      // then the name, and a number in it is a name too.
      const std::string catno = trimmed(rec.fields[col_catno]);
      int32_t n = 0;
      if (!catno.empty() && (!parse_int32(catno, &n) || n < 0)) {
        errors->push_back(where + ": the catno \"" + catno + "\" is not a category number");
        continue;
      }
      if (!catno.empty()) q.catno = n;
    }
    if (col_points >= 0) {
      const std::string points = trimmed(rec.fields[col_points]);
      if (!points.empty() && !parse_int32(points, &q.points)) {
        errors->push_back(where + ": the points \"" + points + "\" are not a whole number");
        continue;
      }
    }
    ++taken;
    if (errors->size() == before) take(std::move(q));
  }
  if (csv.failed()) {
    // A fault of the file itself ends the reading; it is named alone.
    errors->resize(before);
    errors->push_back(at_line(csv.error_line()) + ": " + csv.error());
    return false;
  }
  return finish_scan(before, taken, at_line(head.line) + ": the file holds no questions after its header row",
                     info, errors);
}

}  // namespace nvqdb
