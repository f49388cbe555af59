// NVHOST.MCV: reading the board's settings, and writing a new one's name.
#include "server/board.h"

#include <sys/stat.h>

#include <cerrno>

#include "runtime/cp437.h"
#include "runtime/msgfile.h"
#include "runtime/utf8.h"

namespace nvhost {

namespace {

// These numbers are the option and message numbers in the board file, so changing one here makes
// existing files lose that setting. kName must also agree with the "option 1" text searched for in
// board_file_with_name().
constexpr int kName = 1, kSignUp = 2, kMinPassword = 3;
constexpr int kGreeting = 10, kGoodbye = 11, kSignUpHint = 12;
constexpr size_t kMaxName = 40;

// The entry n of the file when it is an option of kind and usable; else
// null, with a warning when the file has a faulty one.
const nvrt::MsgEntry* option(const nvrt::MsgContent& c, int n, nvrt::MsgEntry::Kind kind,
                             std::vector<std::string>* warnings) {
  auto it = c.entries.find(n);
  if (it == c.entries.end()) return nullptr;
  const nvrt::MsgEntry& e = it->second;
  // An entry of the wrong kind may carry no fault of its own, so the warning then gets a general
  // reason.
  if (e.kind != kind || !e.usable) {
    std::string why = e.fault.empty() ? "not the kind of option wanted" : e.fault;
    warnings->push_back(std::string(kBoardFile) + " line " + std::to_string(e.line) + ": option " +
                        std::to_string(n) + ": " + why + "; the default taken");
    return nullptr;
  }
  // A usable entry can still have a fault: it is reported, but its value is taken.
  if (!e.fault.empty()) {
    warnings->push_back(std::string(kBoardFile) + " line " + std::to_string(e.line) + ": option " +
                        std::to_string(n) + ": " + e.fault);
  }
  // The pointer leads into c.entries, so it holds only while the caller keeps the content
  // unchanged.
  return &e;
}

// A missing message, or an entry of another kind, leaves *out with its default and gives no
// warning.
void take_message(const nvrt::MsgContent& c, int n, std::string* out) {
  auto it = c.entries.find(n);
  if (it != c.entries.end() && it->second.kind == nvrt::MsgEntry::kMessage) *out = it->second.text;
}

}  // namespace

bool load_board(const std::string& dir, BoardSettings* out, std::string* error,
                std::vector<std::string>* warnings) {
  std::string path = dir + "/" + kBoardFile;
  struct stat st {};
  // Only a missing file means defaults. Any other stat failure goes on to load_messages(), so that
  // an existing file which can't be examined isn't silently passed over.
  if (stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    *out = BoardSettings{};
    return true;
  }
  nvrt::MsgContent content;
  int line = 0;
  std::string reason;
  if (!nvrt::load_messages(path, &content, &line, &reason)) {
    *error = std::string(kBoardFile) + " line " + std::to_string(line) + ": " + reason;
    return false;
  }
  // The settings are gathered in a local that starts with the defaults, and *out is assigned only
  // at the end, after everything that can fail.
  BoardSettings b;
  if (const nvrt::MsgEntry* e = option(content, kName, nvrt::MsgEntry::kText, warnings)) {
    if (e->text.empty()) {
      warnings->push_back(std::string(kBoardFile) + " line " + std::to_string(e->line) +
                          ": option 1: the board's name is empty; " + kDefaultBoardName + " taken");
    } else {
      b.name = e->text;
    }
  }
  if (const nvrt::MsgEntry* e = option(content, kSignUp, nvrt::MsgEntry::kYesNo, warnings))
    b.sign_up = e->number != 0;
  // The number is brought into 1 to 128 without a warning: 0 becomes 1 and 500 becomes 128. The
  // lower bound also keeps the cast to size_t in acceptable_password() from seeing a negative
  // length.
  if (const nvrt::MsgEntry* e = option(content, kMinPassword, nvrt::MsgEntry::kNumber, warnings))
    b.min_password = static_cast<int>(e->number < 1 ? 1 : e->number > 128 ? 128 : e->number);
  take_message(content, kGreeting, &b.greeting);
  take_message(content, kGoodbye, &b.goodbye);
  take_message(content, kSignUpHint, &b.sign_up_hint);
  *out = std::move(b);
  return true;
}

std::string board_name_utf8(const BoardSettings& board) {
  std::string out;
  // The unsigned type matters: with a signed char, bytes from 128 up would be negative and be
  // dropped by the test for control characters.
  for (unsigned char c : board.name) {
    if (c < 32 || c == 127) continue;  // nothing of a terminal's control in a title
    nvrt::cp437_append_utf8(std::string_view(reinterpret_cast<const char*>(&c), 1), &out);
  }
  return out;
}

bool acceptable_password(const std::string& password, int min_length, bool utf8, std::string* why) {
  // A letter that takes two bytes in UTF-8 counts once when utf8 is set, just as its single code
  // page 437 byte does at a terminal.
  const size_t count = utf8 ? nvrt::utf8_characters(password) : password.size();
  if (count >= static_cast<size_t>(min_length)) return true;
  *why = "a password has at least " + std::to_string(min_length) + " characters";
  return false;
}

bool board_file_with_name(const std::string& templ, const std::string& name, std::string* out,
                          std::string* error) {
  nvrt::Cp437Conversion conv = nvrt::utf8_to_cp437(name);
  if (!conv.ok) {
    *error = "the board's name holds a character that code page 437 lacks";
    return false;
  }
  // The limits apply to the converted text, where one byte is one character, so 40 accented
  // letters fit although their UTF-8 form is longer.
  const std::string& text = conv.text;
  if (text.empty() || text.size() > kMaxName) {
    *error = "the board's name has 1 to " + std::to_string(kMaxName) + " characters";
    return false;
  }
  for (unsigned char c : text) {
    if (c < 32 || c == 127) {
      *error = "the board's name holds a control character";
      return false;
    }
  }
  // The leading newline ties the match to the start of a line, so the same words further along a
  // line are not taken for the option.
  const std::string key = "\noption 1 text = ";
  size_t at = templ.find(key);
  if (at == std::string::npos) {
    *error = std::string("the shipped ") + kBoardFile + " has no option 1";
    return false;
  }
  size_t begin = at + key.size();
  // The old value ends before the newline, which stays with the rest of the template. When the
  // option is the last line and has no newline, one is added.
  size_t end = templ.find('\n', begin);
  *out = templ.substr(0, begin) + text + (end == std::string::npos ? "\n" : templ.substr(end));
  return true;
}

}  // namespace nvhost
