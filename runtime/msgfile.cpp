// Message file parsing.
#include "runtime/msgfile.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "runtime/rt_text.h"

namespace nvrt {

namespace {

// The text of the "bad number" reason in parse_messages repeats this limit, so the two must change
// together.
constexpr int kMaxNumber = 99999;

bool blank(char c) { return c == ' ' || c == '\t'; }

// Splits off the next word of s (leading blanks go; the end of s is kept
// as it is, since an option value keeps its trailing blanks).
std::string_view word(std::string_view* s) {
  while (!s->empty() && blank(s->front())) s->remove_prefix(1);
  size_t n = 0;
  while (n < s->size() && !blank((*s)[n])) ++n;
  std::string_view w = s->substr(0, n);
  s->remove_prefix(n);
  return w;
}

// Takes an optional sign and decimal digits only; *value is written on success alone. Twenty
// characters are enough for a sign and the 19 digits of the largest long long.
bool parse_integer(std::string_view w, long long* value) {
  w = trim(w);
  if (w.empty() || w.size() > 20) return false;
  std::string t(w);
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i == t.size()) return false;
  // strtoll would skip leading blanks and stop quietly at a stray character, so every digit is
  // checked first.
  for (size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  // strtoll sets errno on overflow but does not clear it on success. Twenty digits can still
  // overflow: 99999999999999999999 passes the digit check and is refused as ERANGE.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (errno == ERANGE || *end) return false;
  *value = v;
  return true;
}

// Refuses any sign, even "+5" or "-0". parse_integer runs first and rejects an empty word, which
// makes reading w[0] valid. Leading zeros pass, so "007" and "7" are the same entry.
bool parse_entry_number(std::string_view w, int* n) {
  long long v;
  if (!parse_integer(w, &v) || w[0] == '-' || w[0] == '+' || v > kMaxNumber) return false;
  *n = static_cast<int>(v);
  return true;
}

int hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Resolves the escapes of one body line into out.
bool unescape(std::string_view line, std::string* out, std::string* reason) {
  // Appends to out, which already holds the earlier lines of the same body.
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c != '\\') {
      out->push_back(c);
      continue;
    }
    if (++i >= line.size()) {
      *reason = "backslash at the end of a line";
      return false;
    }
    switch (line[i]) {
      case 'e': out->push_back('\x1b'); break;
      case 'n': out->push_back('\n'); break;
      case 'r': out->push_back('\r'); break;
      case 't': out->push_back('\t'); break;
      case 's': out->push_back(' '); break;
      case '\\': out->push_back('\\'); break;
      // Lets a body hold a line that is just "}": the end of a message is tested on the raw line,
      // where "\}" does not match.
      case '}': out->push_back('}'); break;
      case 'x': {
        // A digit beyond the end of the line counts as -1, so a short "\x4" fails like a wrong
        // digit.
        int hi = i + 1 < line.size() ? hex(line[i + 1]) : -1;
        int lo = i + 2 < line.size() ? hex(line[i + 2]) : -1;
        if (hi < 0 || lo < 0) {
          *reason = "bad escape \\x (two hexadecimal digits expected)";
          return false;
        }
        if (hi == 0 && lo == 0) {
          *reason = "bad escape \\x00 (a zero byte cannot be part of a text)";
          return false;
        }
        // "\x1b" gives 1 * 16 + 11 = 27. At this point i is on the "x"; adding 2 puts it on the
        // last digit, and the loop steps past that.
        out->push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        break;
      }
      default: *reason = std::string("bad escape \\") + line[i]; return false;
    }
  }
  return true;
}

// Reads the declaration and value of an option line into e. A fault of
// the line is kept in e (fault, usable) instead of refusing the file.
void parse_option(int n, std::string_view rest, MsgEntry* e) {
  std::string name = "option " + std::to_string(n) + ": ";
  auto broken = [&](std::string reason) {
    e->fault = name + reason;
    e->usable = false;
  };
  // The first "= " splits the line, so a value may contain "= " itself. Blanks after that one
  // separator belong to the value.
  size_t eq = rest.find("= ");
  std::string_view value;
  std::string_view decl;
  if (eq != std::string_view::npos) {
    decl = rest.substr(0, eq);
    value = rest.substr(eq + 2);
  } else if (!trim(rest).empty() && trim(rest).back() == '=') {
    decl = trim(rest);
    decl.remove_suffix(1);  // "= " at the end of the line: an empty value
    value = {};
  } else {
    return broken("missing \"= \"");
  }
  std::string_view kind = word(&decl);
  // Stored raw, without resolving escapes, and before the kind is known, so that the fault
  // messages below can quote it.
  e->text = std::string(value);
  if (kind == "number") {
    e->kind = MsgEntry::kNumber;
    // Each word() call takes its word off decl, so the order of these tests is the order MIN, MAX,
    // then nothing more.
    if (!parse_integer(word(&decl), &e->min) || !parse_integer(word(&decl), &e->max) || !trim(decl).empty() ||
        e->min > e->max) {
      return broken("bad range (number MIN MAX expected)");
    }
    if (!parse_integer(value, &e->number)) return broken("bad number \"" + e->text + "\"");
    // With a range of 1 to 10, a value of 25 becomes 10. The fault is set but usable stays true,
    // unlike after broken().
    if (e->number < e->min || e->number > e->max) {
      long long clamped = e->number < e->min ? e->min : e->max;
      e->fault = name + "value " + std::to_string(e->number) + " outside " + std::to_string(e->min) + ".." +
                 std::to_string(e->max) + ", " + std::to_string(clamped) + " taken";
      e->number = clamped;
    }
  } else if (kind == "yesno") {
    e->kind = MsgEntry::kYesNo;
    std::string v = ascii_lower(std::string(trim(value)));
    if (!trim(decl).empty() || (v != "yes" && v != "no")) {
      return broken("yes or no expected, \"" + e->text + "\" found");
    }
    e->number = v == "yes";
  } else if (kind == "text") {
    e->kind = MsgEntry::kText;
    if (!trim(decl).empty()) return broken("unexpected \"" + std::string(trim(decl)) + "\"");
  } else {
    broken("unknown kind \"" + std::string(kind) + "\"");
  }
}

}  // namespace

bool parse_messages(std::string_view text, MsgContent* content, int* line, std::string* reason) {
  // These views point into text, which must outlive the parse; the entries get copies.
  std::vector<std::string_view> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    size_t end = nl == std::string_view::npos ? text.size() : nl;
    std::string_view l = text.substr(pos, end - pos);
    // Without this, the "}" line of a file with CR LF line ends would never match.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    lines.push_back(l);
    pos = end + 1;
  }
  content->entries.clear();
  // Runs over the whole file before any entry is read, so a zero byte is reported ahead of other
  // faults, even from a comment line.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find('\0') != std::string_view::npos) {
      *line = static_cast<int>(i + 1);
      *reason = "a zero byte (a text cannot hold one)";
      return false;
    }
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    *line = static_cast<int>(i + 1);
    std::string_view rest = lines[i];
    std::string_view kw = word(&rest);
    // Applies between entries only; inside a message body, blank lines and lines starting with ";"
    // are text.
    if (kw.empty() || kw[0] == ';') continue;
    int n = 0;
    std::string_view num = word(&rest);
    if (kw != "option" && kw != "message") {
      *reason = "unknown keyword \"" + std::string(kw) + "\"";
      return false;
    }
    if (!parse_entry_number(num, &n)) {
      *reason = "bad number \"" + std::string(num) + "\" (0 to 99999 expected)";
      return false;
    }
    // Options and messages share one set of numbers.
    if (content->entries.count(n)) {
      *reason = "number " + std::to_string(n) + " used twice";
      return false;
    }
    MsgEntry e;
    e.line = *line;
    if (kw == "option") {
      parse_option(n, rest, &e);
    } else {
      if (trim(rest) != "{") {
        *reason = "message " + std::to_string(n) + ": \"{\" expected after the number";
        return false;
      }
      size_t open = i;
      bool closed = false;
      bool first = true;
      // Advances the outer loop's i, which is left on the "}" line, so parsing resumes on the line
      // after it.
      while (++i < lines.size()) {
        if (lines[i] == "}") {
          closed = true;
          break;
        }
        // Line ends go between lines, not after the last: "a" and "b" give "a\nb". A flag is used
        // rather than a test for empty text, so that a blank first line keeps its line end.
        if (!first) e.text.push_back('\n');
        first = false;
        if (!unescape(lines[i], &e.text, reason)) {
          *line = static_cast<int>(i + 1);
          return false;
        }
      }
      // Reported at the line that opened the message, since the search has run to the end of the
      // file.
      if (!closed) {
        *line = static_cast<int>(open + 1);
        *reason = "message " + std::to_string(n) + " has no closing \"}\"";
        return false;
      }
    }
    content->entries[n] = std::move(e);
  }
  return true;
}

bool load_messages(const std::string& path, MsgContent* content, int* line, std::string* reason) {
  std::ifstream in(path, std::ios::binary);
  if (path.empty() || !in) {
    *line = 0;
    *reason = "cannot be read";
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  // The temporary string lives until the call returns, long enough for the views taken into it.
  return parse_messages(all.str(), content, line, reason);
}

}  // namespace nvrt
