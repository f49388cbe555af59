// The Open Trivia Database reader of read_source (see source.h).
#include <string>

#include <nlohmann/json.hpp>

#include "formats/encodings.h"
#include "formats/json_lines.h"
#include "formats/source.h"

namespace nvqdb {

namespace {

using nlohmann::json;

// Base64 is recognised by the entries' "type", which the API sends
// encoded like every other text ("multiple" and "boolean"). Percent
// encoding never leaves a blank in a text, and every real question has
// one.
OpenTdbEncoding guess_encoding(const json& results) {
  bool any_blank = false;
  for (const json& r : results) {
    if (!r.is_object()) continue;
    auto type = r.find("type");
    if (type != r.end() && type->is_string()) {
      const std::string& t = type->get_ref<const std::string&>();
      if (t == "bXVsdGlwbGU=" || t == "Ym9vbGVhbg==") return OpenTdbEncoding::kBase64;
    }
    auto q = r.find("question");
    if (q != r.end() && q->is_string() &&
        q->get_ref<const std::string&>().find(' ') != std::string::npos)
      any_blank = true;
  }
  return any_blank ? OpenTdbEncoding::kHtml : OpenTdbEncoding::kUrl;
}

Decoded decode(const std::string& text, OpenTdbEncoding encoding) {
  switch (encoding) {
    case OpenTdbEncoding::kBase64: return decode_base64(text);
    case OpenTdbEncoding::kUrl: return decode_url(text);
    default: return decode_html(text);
  }
}

}  // namespace

bool read_opentdb_source(std::string_view data, OpenTdbEncoding encoding, Source* source,
                         std::vector<std::string>* errors) {
  json doc;
  if (!parse_json(data, "results", &doc, errors)) return false;
  if (!doc.is_object() || !doc.contains("results") || !doc["results"].is_array()) {
    errors->push_back("line 1: no \"results\" array, as the Open Trivia Database sends it");
    return false;
  }
  if (doc.contains("response_code") && doc["response_code"].is_number_integer() &&
      doc["response_code"].get<long long>() != 0) {
    errors->push_back("line 1: the service answered with response code " +
                      std::to_string(doc["response_code"].get<long long>()) +
                      " (no questions)");
    return false;
  }
  const json& results = doc["results"];
  const std::vector<int> lines = array_element_lines(data, "results");
  if (encoding == OpenTdbEncoding::kAuto) encoding = guess_encoding(results);

  const size_t before = errors->size();
  std::vector<SourceQuestion> questions;
  for (size_t i = 0; i < results.size(); ++i) {
    const json& r = results[i];
    SourceQuestion q;
    q.where = entry_where(lines, i);
    if (!r.is_object()) {
      errors->push_back(q.where + ": not an object");
      continue;
    }
    struct Field {
      const char* key;
      std::string* out;
      bool required;
    } fields[] = {{"question", &q.question, true},
                  {"correct_answer", &q.answer, true},
                  {"category", &q.category, false}};
    bool good = true;
    for (const Field& f : fields) {
      auto it = r.find(f.key);
      if (it == r.end() || !it->is_string()) {
        if (f.required || it != r.end()) {
          errors->push_back(q.where + ": \"" + f.key + "\" is missing or not a text");
          good = false;
        }
        continue;
      }
      Decoded d = decode(it->get<std::string>(), encoding);
      if (!d.ok) {
        errors->push_back(q.where + ": \"" + f.key + "\": " + d.error);
        good = false;
        continue;
      }
      *f.out = std::move(d.text);
    }
    if (auto type = r.find("type"); good && type != r.end() && type->is_string()) {
      Decoded d = decode(type->get<std::string>(), encoding);
      q.true_false = d.ok && d.text == "boolean";
    }
    if (auto wrong = r.find("incorrect_answers"); good && wrong != r.end() && wrong->is_array()) {
      for (const json& w : *wrong) {
        Decoded d = w.is_string() ? decode(w.get<std::string>(), encoding) : Decoded{};
        if (!w.is_string() || !d.ok) {
          errors->push_back(q.where + ": \"incorrect_answers\" holds " +
                            (w.is_string() ? d.error : std::string("something that is not a text")));
          good = false;
          break;
        }
        q.wrong_choices.push_back(std::move(d.text));
      }
    }
    if (good) questions.push_back(std::move(q));
  }
  if (errors->size() != before) return false;
  return take_questions(&questions, "line 1: the \"results\" array holds no questions", source, errors);
}

}  // namespace nvqdb
