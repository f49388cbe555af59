// The host's own top level, module 0 of the runtime: the login, the
// callers' sign-up and change of password, the main menu and the mail
// reader.
//
// Every connected user starts here, with the board's greeting (its texts
// and rules are the BoardSettings, server/board.h). The top level asks for the
// account name and the password (not echoed) and has the host check them
// against the accounts off the loop; the channel takes no input until the
// answer comes.
// A failed try is answered after a pause that doubles with every failure;
// after the third failure the connection is hung up, and so it is at once
// when the failure put the caller's address under a penalty. A logged-in user sees
// the main menu: the modules that the user may enter (only sysops see the
// question module itself, and nobody the host's full-screen entry module),
// reading mail, and logging off. Choosing a module puts the user into it
// with the choosing line, so "1F" enters module 1 and hands it the "F" as
// well; when the module hands the user back, the menu shows again.
//
// "new" at the name prompt signs up, while the board allows it: a name
// (valid_account_name, not "new"), a password of the board's length typed
// twice; the account is made off the loop as a login is checked, with the
// same penalties (server/login_check.h), and the caller is logged in.
// Enter on an empty name goes back to the login. "P" on the main menu
// changes the caller's password: the current one, then the new one twice;
// a wrong current password counts as a failed login.
#ifndef NV_SERVER_TOP_LEVEL_H_
#define NV_SERVER_TOP_LEVEL_H_

#include <string>
#include <vector>

#include "server/accounts.h"
#include "server/board.h"
#include "server/login_check.h"

namespace nvhost {

// What the top level needs of the connection side of the host.
class TopLevelHost {
 public:
  virtual ~TopLevelHost() = default;
  // Secret typing on a channel: the line is not echoed.
  virtual void set_secret(int channel, bool on) = 0;
  // Drops what the channel types for ms milliseconds, then calls
  // TopLevel::resume(channel).
  virtual void pause_input(int channel, int ms) = 0;
  // Hangs the channel up once what was sent to it has gone out.
  virtual void drop(int channel) = 0;
  // Checks a login, makes an account or changes a password (LoginCheck;
  // the host fills in the address) while the channel takes no input; the
  // verdict comes back later through top_level::login_checked.
  virtual void check_login(int channel, LoginAttempt attempt) = 0;
  // The account that logged in on a channel (its terminal setting).
  virtual void logged_in(int channel, const Account& account) = 0;
  // Where a channel's connection comes from, for the log.
  virtual std::string peer(int channel) = 0;
  // An operator line (stderr, time-stamped).
  virtual void log(const std::string& line) = 0;
};

struct TopLevelSettings {
  std::string dir;            // the host directory
  BoardSettings board;        // the name, the sign-up rules, the texts
  int login_delay_ms = 1000;  // the pause after the first failed login
  int max_login_tries = 3;
  // The names of the modules that only sysops see in the menu (their
  // descriptors say "menu = sysop").
  std::vector<std::string> sysop_modules;
};

namespace top_level {

// Registers the top level as module 0. Call before any module is loaded.
void install(TopLevelHost* host, const TopLevelSettings& settings);

// Takes the board's settings anew (SIGHUP); the next screens show them.
void set_board(const BoardSettings& board);

// A new connection: shows the greeting and asks for the name.
void greet(int channel);
// A new connection whose transport logged the account in already (SSH):
// shows the greeting and the main menu.
void greet_account(int channel, const Account& account);
// A caller whom a trusted board vouches for (RLogin, the native door):
// shows the greeting, and puts the caller straight into the module of the
// descriptor (when it is loaded), where leaving the module hangs up so
// that the board's own menu takes over; without a descriptor, or when its
// module is not loaded, the main menu.
void greet_board(int channel, const Account& account, const std::string& descriptor);
// The pause after a failed login is over: asks for the name again.
void resume(int channel);
// The verdict on the login that the channel asked for (check_login): the
// main menu, another try after a pause, or the refusal and the hang-up.
void login_checked(int channel, const LoginVerdict& verdict);
// Runs a module entry that a menu choice asked for. The host calls this
// after every call into the runtime, so that a module is never entered from
// inside the top level's own input routine.
void run_pending();

// The account name logged in on a channel, empty before login.
std::string user_of(int channel);

}  // namespace top_level

}  // namespace nvhost

#endif  // NV_SERVER_TOP_LEVEL_H_
