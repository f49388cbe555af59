// Mail: a message of the current message file, formatted, delivered into
// the addressee's mbox file under MAIL/ in the host directory.
#include "host/mail.h"

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "host/messages.h"
#include "runtime/rt_format.h"
#include "runtime/rt_state.h"
#include "runtime/rt_text.h"

namespace nvrt {

namespace {

// An addressee names a file: it must be a plain name.
bool plain_name(const std::string& name) {
  if (name.empty() || name[0] == '.' || name.find("..") != std::string::npos) return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == '\r' || c == '\n' || static_cast<unsigned char>(c) < 32) return false;
  return true;
}

// A header value: line ends (which would start new headers) become blanks.
std::string header_value(const char* text) {
  std::string v = text ? text : "";
  for (char& c : v)
    if (c == '\r' || c == '\n') c = ' ';
  return v;
}

}  // namespace

}  // namespace nvrt

extern "C" int NV_msg_send_mailmsg_args(const char* addressee, const char* sender_name, const char* subject,
                                        int msgnum, const struct nv_arg* args, int nargs) {
  using namespace nvrt;
  std::string to = addressee ? addressee : "";
  if (!plain_name(to)) {
    host_log("mail to \"" + header_value(addressee) + "\" refused: not a plain user name");
    return 0;
  }
  const char* body_format = getmsg(msgnum);
  if (!body_format) {
    host_log("mail to " + to + ": message " + std::to_string(msgnum) + " missing; not sent");
    return 0;
  }
  std::string body;
  format_append(&body, body_format, args, nargs);

  std::string from = header_value(sender_name);
  std::string envelope = from.empty() ? "nvhost" : from;
  for (char& c : envelope)
    if (c == ' ' || c == '\t') c = '_';

  std::time_t t = static_cast<std::time_t>(rt().clock_ms / 1000);
  std::tm tm{};
  localtime_r(&t, &tm);
  char ctime_text[64], rfc_text[64];
  std::strftime(ctime_text, sizeof ctime_text, "%a %b %e %H:%M:%S %Y", &tm);
  std::strftime(rfc_text, sizeof rfc_text, "%a, %d %b %Y %H:%M:%S %z", &tm);

  std::string mail = "From " + envelope + " " + ctime_text + "\n";
  mail += "From: " + from + "\n";
  mail += "To: " + header_value(addressee) + "\n";
  mail += "Subject: " + header_value(subject) + "\n";
  mail += std::string("Date: ") + rfc_text + "\n\n";
  size_t pos = 0;
  while (pos < body.size()) {
    size_t nl = body.find('\n', pos);
    std::string line = body.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    // Quoted as mboxrd does: one more ">" before any run of ">" that is
    // followed by "From ", so that the reader can take exactly one away.
    size_t quotes = line.find_first_not_of('>');
    if (quotes != std::string::npos && line.compare(quotes, 5, "From ") == 0) mail += ">";
    mail += line + "\n";
    pos = nl == std::string::npos ? body.size() : nl + 1;
  }
  mail += "\n";

  std::string dir = map_path("MAIL");
  if (dir.empty()) return 0;
  mkdir(dir.c_str(), 0775);
  std::string path = dir + "/" + ascii_lower(to) + ".mbox";
  FILE* f = std::fopen(path.c_str(), "ab");
  bool ok = f && std::fwrite(mail.data(), 1, mail.size(), f) == mail.size();
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) {
    host_log("mail to " + to + ": cannot write " + path);
    return 0;
  }
  return 1;
}
