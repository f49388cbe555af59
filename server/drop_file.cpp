// DOOR32.SYS and DOOR.SYS, line by line.
#include "server/drop_file.h"

#include <strings.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

namespace nvhost {

namespace {

// Turns a board's drop file into a DropInfo, or into one error line saying where it failed.
// read_drop_file loads the bytes and picks the format from the file's name; parse_drop_file checks
// the size, and one of two parsers fetches fixed line numbers through a Reader. Those numbers
// count from 1, so blank lines are kept here: "2\r\n\r\nX" gives "2", "" and "X", while a final
// newline adds no line. The parsers fill a scratch DropInfo, which reaches the caller only when
// the whole file passed.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(at, end - at));
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
      line.pop_back();
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

// Numbered access to the lines. Each getter returns false after writing the reason to *error_, so
// a parser can chain getters with || and stop at the first bad line. The error string belongs to
// the caller and must outlive the Reader.
class Reader {
 public:
  Reader(std::string_view text, const std::string& name, std::string* error)
      : lines_(split_lines(text)), name_(name), error_(error) {}

  // Line n (from 1), or fails naming what was wanted there.
  bool line(size_t n, const char* what, std::string* out) {
    if (n > lines_.size())
      return fail(n, what, "missing (the file has " + std::to_string(lines_.size()) + " lines)");
    *out = lines_[n - 1];
    return true;
  }
  bool number(size_t n, const char* what, long min, long max, long* out) {
    std::string text;
    if (!line(n, what, &text)) return false;
    // std::stol throws on text without digits or out of range, so the shape is checked first: at
    // most ten characters, digits only, with a minus sign allowed only in front and not alone.
    // "-5" passes here and then fails a minimum of 0; "1-2" and "" never reach stol.
    bool ok = !text.empty() && text.size() <= 10 &&
              text.find_first_not_of("-0123456789") == std::string::npos &&
              text.find('-', 1) == std::string::npos && text != "-";
    if (ok) *out = std::stol(text);
    if (!ok || *out < min || *out > max)
      return fail(
          n, what,
          "\"" + text + "\" is not a number from " + std::to_string(min) + " to " + std::to_string(max));
    return true;
  }
  bool name(size_t n, const char* what, std::string* out) {
    if (!line(n, what, out)) return false;
    size_t first = out->find_first_not_of(" \t");
    if (first == std::string::npos) return fail(n, what, "empty");
    for (unsigned char c : *out)
      if (c < 32 || c == 127) return fail(n, what, "holds a control character");
    *out = out->substr(first);
    return true;
  }
  // Returns false in every case, so callers can write `return fail(...)`.
  bool fail(size_t n, const char* what, const std::string& why) {
    *error_ = name_ + " line " + std::to_string(n) + " (" + what + "): " + why;
    return false;
  }
  size_t count() const { return lines_.size(); }

 private:
  std::vector<std::string> lines_;
  std::string name_;
  std::string* error_;
};

bool parse_door32(Reader* r, DropInfo* out) {
  long comm = 0, handle = 0, minutes = 0, emulation = 0, node = 0;
  if (!r->number(1, "connection type", 0, 2, &comm) || !r->number(2, "handle", 0, 0x7fffffff, &handle) ||
      !r->name(6, "real name", &out->real_name) || !r->name(7, "alias", &out->alias) ||
      !r->number(9, "minutes left", 0, 100000, &minutes) || !r->number(10, "emulation", 0, 4, &emulation) ||
      !r->number(11, "node", 0, 100000, &node))
    return false;
  out->comm_type = static_cast<int>(comm);
  out->handle = handle;
  out->minutes_left = static_cast<int>(minutes);
  out->ansi = emulation != 0;
  out->node = static_cast<int>(node);
  return true;
}

bool parse_doorsys(Reader* r, DropInfo* out) {
  std::string port, graphics;
  long node = 0, minutes = 0;
  if (!r->line(1, "port", &port)) return false;
  if (port.size() < 4 || strncasecmp(port.c_str(), "COM", 3) != 0)
    return r->fail(1, "port", "\"" + port + "\" is not COM0: to COM9:");
  if (!r->number(4, "node", 0, 100000, &node) || !r->name(10, "user's name", &out->real_name) ||
      !r->number(19, "minutes left", 0, 100000, &minutes) || !r->line(20, "graphics mode", &graphics))
    return false;
  if (graphics != "GR" && graphics != "NG" && graphics != "7E")
    return r->fail(20, "graphics mode", "\"" + graphics + "\" is not GR, NG or 7E");
  // An empty alias line means the user has none.
  std::string alias;
  out->alias = out->real_name;
  if (r->count() >= 36 && r->line(36, "alias", &alias) &&
      alias.find_first_not_of(" \t") != std::string::npos && !r->name(36, "alias", &out->alias))
    return false;
  out->comm_type = port.compare(0, 5, "COM0:") == 0 || port == "COM0" ? 0 : 1;
  out->handle = -1;
  out->node = static_cast<int>(node);
  out->minutes_left = static_cast<int>(minutes);
  out->ansi = graphics == "GR";
  return true;
}

}  // namespace

bool parse_drop_file(std::string_view text, DropInfo::Kind kind, const std::string& name, DropInfo* out,
                     std::string* error) {
  if (text.size() > kMaxDropFile) {
    *error = name + " is larger than " + std::to_string(kMaxDropFile / 1024) + " KiB: not a drop file";
    return false;
  }
  // Parsing into a local keeps *out as the caller had it when a later line fails.
  DropInfo info;
  info.kind = kind;
  Reader reader(text, name, error);
  bool ok = kind == DropInfo::Kind::kDoor32 ? parse_door32(&reader, &info) : parse_doorsys(&reader, &info);
  if (ok) *out = std::move(info);
  return ok;
}

bool read_drop_file(const std::string& path, DropInfo* out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot read the drop file " + path + ": " + std::strerror(errno);
    return false;
  }
  // One byte more than the limit is asked for, so that an oversized file shows: 65537 bytes read
  // exceed 65536 and parse_drop_file refuses them, without the rest being loaded.
  std::string text(kMaxDropFile + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  // Cuts the buffer to what was read; otherwise its NUL filling would count as text and every file
  // would look too large.
  text.resize(static_cast<size_t>(in.gcount()));
  size_t slash = path.rfind('/');
  std::string base = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // Only the last path component decides: "/bbs/node1/door32.sys" is read as DOOR32.SYS, whatever
  // the folders are called.
  DropInfo::Kind kind =
      strcasecmp(base.c_str(), "DOOR32.SYS") == 0 ? DropInfo::Kind::kDoor32 : DropInfo::Kind::kDoorSys;
  return parse_drop_file(text, kind, path, out, error);
}

}  // namespace nvhost
