// Reading the mbox files of a host directory's mail.
#include "server/mailbox.h"

#include <fstream>
#include <sstream>

#include "runtime/rt_text.h"

namespace nvhost {

namespace {

bool header_is(std::string_view line, std::string_view name, std::string* value) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (size_t i = 0; i < name.size(); i++) {
    if (ascii_lower(line[i]) != ascii_lower(name[i])) {
      return false;
    }
  }
  std::string_view v = line.substr(name.size() + 1);
  while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
  value->assign(v);
  return true;
}

}  // namespace

std::vector<MailMessage> parse_mbox(std::string_view text) {
  std::vector<MailMessage> out;
  MailMessage* cur = nullptr;
  bool in_headers = false;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    std::string_view line =
        text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.substr(0, 5) == "From ") {
      out.emplace_back();
      cur = &out.back();
      in_headers = true;
      continue;
    }
    if (cur == nullptr) continue;
    if (in_headers) {
      if (line.empty()) {
        in_headers = false;
        continue;
      }
      if (header_is(line, "From", &cur->from) || header_is(line, "To", &cur->to) ||
          header_is(line, "Subject", &cur->subject) || header_is(line, "Date", &cur->date)) {
      }
      continue;
    }
    // mboxrd: a run of ">" before "From " was made one longer by the writer.
    size_t quotes = line.find_first_not_of('>');
    if (quotes != std::string_view::npos && quotes > 0 && line.substr(quotes, 5) == "From ")
      line.remove_prefix(1);
    cur->body.append(line);
    cur->body += '\n';
  }
  // Each message ends with the empty line that separates it from the next.
  for (MailMessage& m : out) {
    if (m.body.size() >= 2 && m.body.compare(m.body.size() - 2, 2, "\n\n") == 0) m.body.pop_back();
    else if (m.body == "\n") m.body.clear();
  }
  return out;
}

std::string mailbox_path(const std::string& dir, const std::string& addressee) {
  return dir + "/MAIL/" + nvrt::ascii_lower(addressee) + ".mbox";
}

std::vector<MailMessage> read_mailbox(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  text << in.rdbuf();
  return parse_mbox(text.str());
}

}  // namespace nvhost
