// nvhost's command line.
//
//   nvhost --dir DIR [--listen HOST:PORT] [--drive D=ROOT ...]
//          [--max-channels N] [--login-delay-ms MS] [--login-timeout S]
//          [--idle-timeout MIN] [--max-per-address N] [--max-connections N]
//          [--login-tries N] [--penalty-after N]
//          [--penalty-base S] [--penalty-max S] [--penalty-window S]
//          [--ssh-listen HOST:PORT] [--web-listen HOST:PORT]
//          [--web-root DIR] [--web-origin ORIGIN ...]
//          [--rlogin-listen HOST:PORT] [--door-tag TAG]
//   nvhost --dir DIR init
//   nvhost --dir DIR user add NAME [--sysop] [--terminal auto|utf8|cp437]
//   nvhost --dir DIR user list
//   nvhost --dir DIR user passwd NAME
//   nvhost --dir DIR user del NAME
//   nvhost --dir DIR user sysop NAME on|off
//   nvhost --dir DIR user key add NAME FILE
//   nvhost --dir DIR board add TAG NAME --from ADDR[/BITS] ...
//   nvhost --dir DIR board list
//   nvhost --dir DIR board del TAG
//   nvhost --dir DIR door DROPFILE
//   nvhost --version
//
// "user add" and "user passwd" read the password from standard input: one
// line, or, on a terminal, typed twice without echo. For "init" the
// directory need not exist yet; every other command wants it.
#ifndef NV_SERVER_OPTIONS_H_
#define NV_SERVER_OPTIONS_H_

#include <string>
#include <vector>

#include "server/accounts.h"
#include "server/server.h"

namespace nvhost {

struct Options {
  enum class Command {
    kServe,
    kInit,
    kUserAdd,
    kUserList,
    kUserPasswd,
    kUserDel,
    kUserSysop,
    kKeyAdd,
    kBoardAdd,
    kBoardList,
    kBoardDel,
    kDoor
  } command = Command::kServe;
  ServerSettings server;
  std::string user_name;
  bool user_sysop = false;
  TermSetting user_terminal = TermSetting::kAuto;
  std::string key_file;                 // user key add: the public key file ("-": standard input)
  std::string board_tag;                // board add, board del
  std::string board_name;               // board add
  std::vector<std::string> board_from;  // board add: addresses and networks
  std::string drop_file;                // door
};

// Splits "HOST:PORT" ("[::1]:2323" for IPv6). False when it is not that form.
bool parse_listen(const std::string& text, std::string* host, int* port);

// Parses argv. Returns -1 when the command should run, else the exit code
// for main (0 after --help, 2 after an error; the message is printed).
int parse_options(int argc, char** argv, Options* out);

}  // namespace nvhost

#endif  // NV_SERVER_OPTIONS_H_
