// The board's own name, rules and screens: the host directory's NVHOST.MCV,
// a message file (docs/MESSAGES.md) that the sysop edits.
//
//   option 1 text     the board's name
//   option 2 yesno    callers may sign up ("new" at the login prompt)
//   option 3 number   the fewest characters of a password
//   message 10        the greeting before the login (parameter: the name)
//   message 11        the goodbye (parameter: the caller's name)
//   message 12        the sign-up hint, shown after the greeting when on
//
// nvhost reads the file at start and on SIGHUP; "nvhost user add" and
// "user passwd" read it for the password rule. A host directory without
// the file (made before it existed) has the defaults below. Texts are code
// page 437, as the file is.
#ifndef NV_SERVER_BOARD_H_
#define NV_SERVER_BOARD_H_

#include <string>
#include <vector>

namespace nvhost {

inline constexpr const char kBoardFile[] = "NVHOST.MCV";
inline constexpr const char kDefaultBoardName[] = "Norvane BBS";

struct BoardSettings {
  std::string name = kDefaultBoardName;
  bool sign_up = true;
  int min_password = 8;
  std::string greeting = "\x1b[0m\n\x1b[1;36m%s\x1b[0m\n\n";
  std::string goodbye = "\nGoodbye, %s. Call again!\n";
  std::string sign_up_hint = "Type your name to log in, or \x1b[1;33mnew\x1b[0m to make an account.\n";
};

// Reads dir/NVHOST.MCV into *out (defaults where the file is missing).
// A file that is not a message file gives false with "NVHOST.MCV line N:
// reason" in *error, and *out untouched. A faulty option keeps its default
// and adds a line to *warnings; so does an empty name.
bool load_board(const std::string& dir, BoardSettings* out, std::string* error,
                std::vector<std::string>* warnings);

// The board's name in UTF-8, for the web page's title and SSH's banner.
std::string board_name_utf8(const BoardSettings& board);

// True when password may be an account's password under the board's rule:
// at least min_length characters (of UTF-8 when utf8, as the command line
// gives it; else bytes of code page 437, as a terminal's line arrives).
// Otherwise false with the reason.
bool acceptable_password(const std::string& password, int min_length, bool utf8, std::string* why);

// The text of a message file for a new host directory: template (the
// shipped NVHOST.MCV) with option 1 set to name. False with the reason
// when the name is empty, longer than 40 characters, holds a control
// character or a character without a code page 437 form (name is UTF-8).
bool board_file_with_name(const std::string& templ, const std::string& name, std::string* out,
                          std::string* error);

}  // namespace nvhost

#endif  // NV_SERVER_BOARD_H_
