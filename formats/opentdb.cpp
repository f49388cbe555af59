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
// one. Looks at every entry (a first read of the source).
struct EncodingGuess {
  bool base64 = false;
  bool any_blank = false;
  void look_at(const json& r) {
    if (!r.is_object()) return;
    auto type = r.find("type");
    if (type != r.end() && type->is_string()) {
      const std::string& t = type->get_ref<const std::string&>();
      if (t == "bXVsdGlwbGU=" || t == "Ym9vbGVhbg==") base64 = true;
    }
    auto q = r.find("question");
    if (q != r.end() && q->is_string() && q->get_ref<const std::string&>().find(' ') != std::string::npos)
      any_blank = true;
  }
  OpenTdbEncoding result() const {
    return base64 ? OpenTdbEncoding::kBase64 : any_blank ? OpenTdbEncoding::kHtml : OpenTdbEncoding::kUrl;
  }
};

Decoded decode(const std::string& text, OpenTdbEncoding encoding) {
  switch (encoding) {
    case OpenTdbEncoding::kBase64: return decode_base64(text);
    case OpenTdbEncoding::kUrl: return decode_url(text);
    default: return decode_html(text);
  }
}

}  // namespace

bool scan_opentdb_source(const OpenSource& open, OpenTdbEncoding encoding, const TakeQuestion& take,
                         SourceInfo* info, std::vector<std::string>* errors) {
  bool found = false;
  long long response_code = 0;
  auto on_top = [&](const std::string& key, const json& value) {
    if (key == "response_code" && value.is_number_integer()) response_code = value.get<long long>();
  };
  auto check_response = [&]() {
    if (!found) {
      errors->push_back("line 1: no \"results\" array, as the Open Trivia Database sends it");
      return false;
    }
    if (response_code != 0) {
      errors->push_back("line 1: the service answered with response code " + std::to_string(response_code) +
                        " (no questions)");
      return false;
    }
    return true;
  };
  if (encoding == OpenTdbEncoding::kAuto) {
    EncodingGuess guess;
    std::unique_ptr<std::istream> first = open();
    if (!scan_json(
            *first, "results", [&](const std::string&, const json& r) { guess.look_at(r); }, on_top, &found,
            errors) ||
        !check_response())
      return false;
    encoding = guess.result();
  }

  const size_t before = errors->size();
  size_t taken = 0;
  auto on_element = [&](const std::string& where, const json& r) {
    SourceQuestion q;
    q.where = where;
    if (!r.is_object()) {
      errors->push_back(q.where + ": not an object");
      return;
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
    if (!good) return;
    ++taken;
    if (errors->size() == before) take(std::move(q));
  };
  std::unique_ptr<std::istream> in = open();
  if (!scan_json(*in, "results", on_element, on_top, &found, errors) || !check_response()) return false;
  return finish_scan(before, taken, "line 1: the \"results\" array holds no questions", info, errors);
}

}  // namespace nvqdb
