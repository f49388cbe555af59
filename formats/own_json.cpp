// The reader of the tool's own JSON for read_source (see source.h).
#include <string>

#include <nlohmann/json.hpp>

#include "formats/encodings.h"
#include "formats/json_lines.h"
#include "formats/source.h"

namespace nvqdb {

namespace {

using nlohmann::json;

// A 32-bit whole number under key, or fallback when the key is absent.
bool get_int(const json& obj, const char* key, int32_t fallback, int32_t* out) {
  auto it = obj.find(key);
  if (it == obj.end()) {
    *out = fallback;
    return true;
  }
  if (!it->is_number_integer()) return false;
  const long long v = it->get<long long>();
  if (v < INT32_MIN || v > INT32_MAX) return false;
  *out = static_cast<int32_t>(v);
  return true;
}

}  // namespace

bool scan_json_source(std::istream& in, const TakeQuestion& take, SourceInfo* info,
                      std::vector<std::string>* errors) {
  const size_t before = errors->size();
  SourceHeader header;
  struct HeaderField {
    const char* key;
    std::string* out;
  } header_fields[] = {{"title", &header.title},     {"category", &header.category},
                       {"summary", &header.summary}, {"details", &header.details},
                       {"extra1", &header.extra1},   {"extra2", &header.extra2}};
  auto on_top = [&](const std::string& key, const json& value) {
    for (const HeaderField& f : header_fields) {
      if (key != f.key) continue;
      if (!value.is_string())
        errors->push_back(std::string("line 1: the header field \"") + f.key + "\" is not a text");
      else *f.out = value.get<std::string>();
    }
  };
  size_t taken = 0;
  auto on_element = [&](const std::string& where, const json& r) {
    SourceQuestion q;
    q.where = where;
    if (!r.is_object()) {
      errors->push_back(q.where + ": not an object");
      return;
    }
    auto text = r.find("text");
    auto answer = r.find("answer");
    if (text == r.end() || !text->is_string()) {
      errors->push_back(q.where + ": \"text\" is missing or not a text");
      return;
    }
    if (answer == r.end() || !answer->is_string()) {
      errors->push_back(q.where + ": \"answer\" is missing or not a text");
      return;
    }
    q.question = text->get<std::string>();
    q.answer = answer->get<std::string>();
    int32_t catno = 0;
    if (!get_int(r, "catno", 0, &catno) || catno < 0) {
      errors->push_back(q.where + ": \"catno\" is not a category number");
      return;
    }
    q.catno = catno;
    // The category's name, where the export knew it; else a pack's header
    // category (read before the questions), which all of them go into.
    auto category = r.find("category");
    if (category != r.end() && !category->is_string()) {
      errors->push_back(q.where + ": \"category\" is not a text");
      return;
    }
    q.category = category != r.end() ? category->get<std::string>() : header.category;
    if (!get_int(r, "points", 1, &q.points)) {
      errors->push_back(q.where + ": \"points\" is not a whole number");
      return;
    }
    if (!get_int(r, "edited", 0, &q.edited) || (q.edited != 0 && q.edited != 1)) {
      errors->push_back(q.where + ": \"edited\" is neither 0 nor 1");
      return;
    }
    ++taken;
    if (errors->size() == before) take(std::move(q));
  };
  bool found = false;
  if (!scan_json(in, "questions", on_element, on_top, &found, errors)) return false;
  if (!found) {
    errors->push_back("line 1: no \"questions\" array, as \"nvqdb list --json\" prints it");
    return false;
  }
  if (errors->size() != before) return false;
  info->header = std::move(header);
  info->verbatim = true;
  info->questions = taken;
  return true;
}

}  // namespace nvqdb
