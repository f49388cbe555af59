// The quiz game's index and data files: lines, fields, patterns.
#include "formats/quiz_source.h"

#include <algorithm>
#include <fstream>
#include <memory>

#include "host/letters_and_digits.h"
#include "runtime/utf8.h"

namespace nvqdb {

namespace {

// The forms of a piece of a pattern, read from text[*at] up to one of the
// stop characters (or the end); "\x" is x.
struct Expansion {
  std::vector<std::string> forms;  // forms[0] is the full reading
  size_t more = 0;                 // forms left out beyond the bound
};

// Recursive descent over one pattern: alternatives() reads each branch with sequence(), which
// calls alternatives() again inside a bracket. They share one position in the text, and once
// fault_ is set sequence() reads no further. fault_ is never cleared, so a reader object serves
// one read() only.
class PatternReader {
 public:
  PatternReader(std::string_view text, size_t max_forms) : text_(text), max_(max_forms) {}

  bool read(Expansion* out, std::string* error) {
    size_t at = 0;
    *out = alternatives(&at, '\0');
    // With no closing character to wait for, the top level stops early only at a stray "}" or "]".
    // For "a}b" it stops at position 1 and that bracket is the one named.
    if (!fault_.empty() || at < text_.size()) {
      *error = fault_.empty() ? "an unmatched \"" + std::string(1, text_[at]) + "\"" : fault_;
      return false;
    }
    return true;
  }

 private:
  // A form already held is dropped before the bound is looked at, so a repeat of a kept form does
  // not count as left out.
  void add(Expansion* e, std::string form) {
    if (std::find(e->forms.begin(), e->forms.end(), form) != e->forms.end()) return;
    if (e->forms.size() >= max_) {
      e->more++;
      return;
    }
    e->forms.push_back(std::move(form));
  }

  // Alternatives separated by "|" up to close.
  Expansion alternatives(size_t* at, char close) {
    Expansion all;
    for (;;) {
      Expansion one = sequence(at, close);
      // Branches are added in reading order, so the first branch's full reading becomes forms[0]
      // of the whole.
      for (std::string& f : one.forms) add(&all, std::move(f));
      all.more += one.more;
      if (*at < text_.size() && text_[*at] == '|') {
        ++*at;
        continue;
      }
      return all;
    }
  }

  // Pieces one after the other, up to "|" or close.
  Expansion sequence(size_t* at, char close) {
    Expansion seq;
    // One empty form is the seed: the first piece needs something to be joined to, and an empty
    // branch such as the second one in "a|" must still give one form.
    seq.forms.push_back("");
    while (*at < text_.size() && fault_.empty()) {
      const char c = text_[*at];
      if (c == '|' || (close != '\0' && c == close)) break;
      if (c == '}' || c == ']') break;  // unmatched: read() names it
      Expansion piece;
      if (c == '{' || c == '[') {
        ++*at;
        const char want = c == '{' ? '}' : ']';
        piece = alternatives(at, want);
        // The nested call also returns at the wrong bracket or at the end of the text, so the
        // closing character is checked here. "[a}" fails because "]" was wanted and "}" was found.
        if (*at >= text_.size() || text_[*at] != want) {
          fault_ = std::string("a \"") + c + "\" without its \"" + want + "\"";
          break;
        }
        ++*at;
        if (c == '{') {
          // Optional: the full reading keeps it in; leaving it out is the
          // last form.
          piece.forms.push_back("");
        }
      } else {
        std::string literal;
        while (*at < text_.size()) {
          char d = text_[*at];
          if (d == '|' || d == '{' || d == '[' || d == '}' || d == ']') break;
          // The stop characters are tested before this line, so an escaped one lands in the
          // literal instead of ending it. A "\" as the very last character has nothing to escape
          // and stays as it is.
          if (d == '\\' && *at + 1 < text_.size()) d = text_[++*at];
          literal += d;
          ++*at;
        }
        piece.forms.push_back(std::move(literal));
      }
      Expansion joined;
      joined.more = seq.more + piece.more;
      // The earlier piece varies slowest: "[a|b]{c}" gives "ac", "a", "bc", "b". The first pair
      // joins two full readings, which keeps the full reading in forms[0] whatever the bound.
      for (const std::string& a : seq.forms)
        for (const std::string& b : piece.forms) add(&joined, a + b);
      seq = std::move(joined);
    }
    return seq;
  }

  std::string_view text_;
  // Applied at every join and not just at the end, so that a pattern with many brackets cannot
  // multiply its forms without limit. With a bound of 64 a join tries at most 64 times 65 pairs,
  // the extra one being the empty form of an optional part.
  size_t max_;
  std::string fault_;
};

// Blanks trimmed and runs of blanks made one.
std::string tidy(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' || c == '\t') {
      // Leaving out an optional part can leave blanks at the start or two in a row; a blank is
      // written only after a character that is not one.
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The fields of a line at unescaped ":", escapes kept for the patterns.
std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\\' && i + 1 < line.size()) {
      // The backslash goes into the field together with its character, as PatternReader still has
      // to see it: "a\:b:c" gives the fields "a\:b" and "c".
      fields.back() += line.substr(i, 2);
      ++i;
    } else if (line[i] == ':') {
      fields.emplace_back();
    } else {
      fields.back() += line[i];
    }
  }
  return fields;
}

// Whether a line ends in a "\" that is not itself escaped.
bool continues(const std::string& line) {
  size_t n = 0;
  // Backslashes pair up from the left, so only an odd run at the end leaves one free to join
  // lines: "a\" continues, "a\\" ends in an escaped backslash and does not.
  for (size_t i = line.size(); i > 0 && line[i - 1] == '\\'; --i) ++n;
  return n % 2 == 1;
}

// The logical lines of a stream with the number each starts at.
struct Line {
  size_t number;
  std::string text;
};
std::vector<Line> logical_lines(std::istream& in) {
  std::vector<Line> lines;
  std::string raw;
  size_t number = 0;
  bool joining = false;
  while (std::getline(in, raw)) {
    ++number;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // A joined line keeps the number of its first physical line, which is where a fault is then
    // reported.
    if (!joining) lines.push_back(Line{number, ""});
    lines.back().text += raw;
    joining = continues(lines.back().text);
    if (joining) lines.back().text.pop_back();
  }
  return lines;
}

// True when some form of the pattern equals name once both have gone through letters_and_digits.
// Only the first 256 forms are tried, and a pattern with a bracket fault names nothing.
bool names_category(const std::string& pattern, const std::string& name) {
  std::vector<std::string> forms;
  size_t more = 0;
  std::string error;
  if (!expand_quiz_pattern(pattern, 256, &forms, &more, &error)) return false;
  for (const std::string& f : forms)
    if (letters_and_digits(f) == letters_and_digits(name)) return true;
  return false;
}

// A bound of 1 is enough, since the full reading is the first form made. A pattern that is faulty
// or comes out blank is returned as written.
std::string full_reading(const std::string& pattern) {
  std::vector<std::string> forms;
  size_t more = 0;
  std::string error;
  if (!expand_quiz_pattern(pattern, 1, &forms, &more, &error) || forms.empty()) return pattern;
  return forms[0];
}

std::string base_name(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// On a fault *forms and *more are left alone. On success *forms may still be empty, as blank forms
// are dropped after tidying, so callers must test for that before they use forms[0].
bool expand_quiz_pattern(std::string_view pattern, size_t max_forms, std::vector<std::string>* forms,
                         size_t* more, std::string* error) {
  Expansion e;
  if (!PatternReader(pattern, std::max<size_t>(1, max_forms)).read(&e, error)) return false;
  forms->clear();
  for (const std::string& f : e.forms) {
    std::string t = tidy(f);
    if (!t.empty() && std::find(forms->begin(), forms->end(), t) == forms->end())
      forms->push_back(std::move(t));
  }
  *more = e.more;
  return true;
}

// forms[0] goes in whole even when it alone exceeds limit, and it is never put in *cut. Forms
// whose key is empty or already seen are dropped without being reported.
std::string quiz_answer_field(const std::vector<std::string>& forms, size_t limit,
                              std::vector<std::string>* cut) {
  if (forms.empty()) return "";
  std::vector<std::string> rest;
  // Forms with the same letters and digits count once.
  std::vector<std::string> seen{letters_and_digits(forms[0])};
  for (size_t i = 1; i < forms.size(); ++i) {
    const std::string key = letters_and_digits(forms[i]);
    if (key.empty() || std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    rest.push_back(forms[i]);
  }
  // Shortest first lets the most forms fit; the stable sort keeps forms of equal length in the
  // order of the pattern.
  std::stable_sort(rest.begin(), rest.end(), [](const std::string& a, const std::string& b) {
    return nvrt::utf8_characters(a) < nvrt::utf8_characters(b);
  });
  std::string field = forms[0];
  for (std::string& f : rest) {
    std::replace(f.begin(), f.end(), '|', '/');  // "|" separates forms
    // The 1 is the separator: a field of 70 characters takes a form of 8, as 70 + 1 + 8 is 79.
    // Since lengths only rise, every form after the first that fails goes to *cut too.
    if (nvrt::utf8_characters(field) + 1 + nvrt::utf8_characters(f) <= limit) field += "|" + f;
    else cut->push_back(f);
  }
  return field;
}

bool scan_quiz_source(const OpenSource& open, const QuizSelection& pick, const TakeQuestion& take,
                      SourceInfo* info, std::vector<std::string>* errors) {
  // The caller's list may already hold faults; only growth beyond this count makes this scan fail.
  const size_t before = errors->size();
  std::unique_ptr<std::istream> index = open();
  // The subject: an index line whose categories name both picks.
  struct Subject {
    std::string path;
    std::vector<std::string> categories;
    size_t ask = 0, answers = 1;
  };
  Subject subject;
  bool found = false;
  for (const Line& line : logical_lines(*index)) {
    if (line.text.find_first_not_of(" \t") == std::string::npos) continue;
    std::vector<std::string> f = fields_of(line.text);
    if (f.size() < 3) {
      errors->push_back("line " + std::to_string(line.number) +
                        ": an index line names a data file and at least two categories, separated by \":\"");
      continue;
    }
    Subject s{f[0], std::vector<std::string>(f.begin() + 1, f.end())};
    if (!pick.subject.empty() && base_name(s.path) != pick.subject) continue;
    auto find = [&](const std::string& name) -> long {
      for (size_t i = 0; i < s.categories.size(); ++i)
        if (names_category(s.categories[i], name)) return static_cast<long>(i);
      return -1;
    };
    const long ask = pick.ask.empty() ? 0 : find(pick.ask);
    // With no answering category named, the first one not asked is taken: asking category 0 gives
    // 1, asking any other gives 0. Both exist, as a line with fewer than three fields was turned
    // away above.
    const long answers = pick.answers.empty() ? (ask == 0 ? 1 : 0) : find(pick.answers);
    if (ask < 0 || answers < 0 || ask == answers) continue;
    // The first fitting subject wins, but the loop goes on so that malformed index lines further
    // down are reported as well.
    if (!found) {
      subject = s;
      subject.ask = static_cast<size_t>(ask);
      subject.answers = static_cast<size_t>(answers);
      found = true;
    }
  }
  if (errors->size() != before) return false;
  if (!found) {
    std::string wanted = pick.subject.empty() ? "no subject" : "the subject \"" + pick.subject + "\"";
    errors->push_back("line 1: " + wanted + " of the index has the categories asked for" +
                      (pick.ask.empty() ? std::string() : " (asked: \"" + pick.ask + "\"") +
                      (pick.answers.empty() ? std::string() : ", answers: \"" + pick.answers + "\"") +
                      (pick.ask.empty() ? "" : ")"));
    return false;
  }
  std::string path = subject.path;
  if (!path.empty() && path[0] != '/' && !pick.index_dir.empty()) path = pick.index_dir + "/" + path;
  std::ifstream data(path, std::ios::binary);
  if (!data) {
    errors->push_back("line 1: the data file " + subject.path + " cannot be read");
    return false;
  }
  const std::string name = base_name(subject.path);
  const std::string answer_name = full_reading(subject.categories[subject.answers]);
  size_t taken = 0;
  for (const Line& line : logical_lines(data)) {
    if (line.text.find_first_not_of(" \t") == std::string::npos) continue;
    const std::string where = name + " line " + std::to_string(line.number);
    std::vector<std::string> f = fields_of(line.text);
    // Only the fields up to the later of the two categories must be there: asking 0 and answering
    // with 2 needs 3 fields, and whatever else is missing or extra does not matter.
    const size_t need = std::max(subject.ask, subject.answers) + 1;
    if (f.size() < need) {
      errors->push_back(where + ": " + std::to_string(f.size()) + (f.size() == 1 ? " field" : " fields") +
                        ", the categories need " + std::to_string(need));
      continue;
    }
    std::vector<std::string> asked, forms;
    size_t more = 0, asked_more = 0;
    std::string fault;
    // The question shows one form only, so the asked field is read with a bound of 1 and its
    // remaining forms go unmentioned. The answer may have up to 64.
    if (!expand_quiz_pattern(f[subject.ask], 1, &asked, &asked_more, &fault) ||
        !expand_quiz_pattern(f[subject.answers], 64, &forms, &more, &fault)) {
      errors->push_back(where + ": " + fault);
      continue;
    }
    if (asked.empty() || forms.empty()) continue;  // an entry without one of the two
    SourceQuestion q;
    q.where = where;
    q.category = name;
    q.question = "What is the " + answer_name + " of " + asked[0] + "?";
    std::vector<std::string> cut;
    q.answer = quiz_answer_field(forms, 79, &cut);
    if (!cut.empty() || more > 0) {
      const size_t kept = static_cast<size_t>(std::count(q.answer.begin(), q.answer.end(), '|')) + 1;
      std::string note =
          "the answer keeps " + std::to_string(kept) + " forms within 79 characters; left out: ";
      for (size_t i = 0; i < cut.size(); ++i) note += (i ? ", \"" : "\"") + cut[i] + "\"";
      // With one form cut for length and three beyond the bound of 64, the note ends in the cut
      // form in quotes, then ", and 3 more".
      if (more > 0) note += (cut.empty() ? "" : ", and ") + std::to_string(more) + " more";
      q.notes.push_back(note);
    }
    ++taken;
    // After the first fault nothing more is handed over, but reading continues so that every
    // faulty entry is named in one run.
    if (errors->size() == before) take(std::move(q));
  }
  return finish_scan(before, taken, "line 1: the data file " + subject.path + " holds no entries", info,
                     errors);
}

}  // namespace nvqdb
