// Parsing nvhost's command line.
#include "server/options.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "runtime/nvrt.h"
#include "runtime/rt_text.h"
#include "server/boards.h"

namespace nvhost {

bool parse_listen(const std::string& text, std::string* host, int* port) {
  size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 >= text.size()) return false;
  std::string h = text.substr(0, colon);
  std::string p = text.substr(colon + 1);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  if (h.empty() || p.size() > 5) return false;
  for (char c : p) {
    if (c < '0' || c > '9') return false;
  }
  int n = std::stoi(p);
  if (n > 65535) return false;
  *host = h;
  *port = n;
  return true;
}

namespace {

// The account name of a user verb: CLI11 takes "-bad" for an option, so
// the name is checked here and a missing or mistaken one named.
bool take_account_name(CLI::App* verb, const std::string& name) {
  if (!verb->parsed() || !name.empty()) return true;
  std::vector<std::string> rest = verb->remaining();
  if (!rest.empty()) {
    std::string why;
    valid_account_name(rest.front(), &why);
    std::fprintf(stderr, "nvhost: \"%s\" is not an account name: %s\n", rest.front().c_str(), why.c_str());
  } else {
    std::fprintf(stderr, "nvhost: user %s needs an account name\n", verb->get_name().c_str());
  }
  return false;
}

}  // namespace

int parse_options(int argc, char** argv, Options* out) {
  CLI::App app{"nvhost: the telnet host for sysops and callers"};
  app.set_version_flag("--version", std::string("nvhost ") + NV_VERSION);
  std::string dir, listen = "127.0.0.1:2323";
  std::vector<std::string> drives;
  app.add_option("--dir", dir, "the host directory");
  app.add_option("--listen", listen, "address and port to listen on (HOST:PORT, [::1]:PORT)");
  app.add_option("--drive", drives, "root of a drive letter of the module paths (D=/srv/quiz)");
  app.add_option("--max-channels", out->server.max_channels, "the most users at once")
      ->check(CLI::Range(1, 250));
  app.add_option("--login-delay-ms", out->server.login_delay_ms,
                 "pause after the first failed login (doubles with each failure)")
      ->check(CLI::Range(0, 60000));
  int login_timeout_s = 60, idle_timeout_min = 30;
  int penalty_base_s = 10, penalty_max_s = 3600, penalty_window_s = 600;
  app.add_option("--login-timeout", login_timeout_s,
                 "seconds a connection may take to log in before it is hung up (0: no limit)")
      ->check(CLI::Range(0, 86400));
  app.add_option("--idle-timeout", idle_timeout_min,
                 "minutes without input before a user is logged off (0: never)")
      ->check(CLI::Range(0, 10080));
  app.add_option("--max-per-address", out->server.max_per_address,
                 "connections at once from one address (0: no cap)")
      ->check(CLI::Range(0, 250));
  app.add_option("--max-connections", out->server.max_connections,
                 "connections at once, every way in together (logged in or not)")
      ->check(CLI::Range(1, 1000000));
  app.add_option("--login-tries", out->server.max_login_tries,
                 "failed logins of one connection before it is closed")
      ->check(CLI::Range(1, 100));
  app.add_option("--penalty-after", out->server.penalties.free_failures,
                 "failed logins of an address or name before it is refused for a while")
      ->check(CLI::Range(1, 1000));
  app.add_option("--penalty-base", penalty_base_s, "seconds of the first refusal (doubles with each failure)")
      ->check(CLI::Range(1, 86400));
  app.add_option("--penalty-max", penalty_max_s, "seconds of the longest refusal")
      ->check(CLI::Range(1, 604800));
  app.add_option("--penalty-window", penalty_window_s,
                 "seconds of good behaviour that forgive one failed login")
      ->check(CLI::Range(1, 604800));
  std::string ssh_listen, web_listen;
  app.add_option("--ssh-listen", ssh_listen, "address and port for SSH (HOST:PORT); off without it");
  app.add_option("--web-listen", web_listen,
                 "address and port for the web terminal (HOST:PORT); off without it");
  app.add_option("--web-root", out->server.web_root,
                 "the web terminal's files (default: share/triviant/web beside bin)");
  app.add_option("--web-origin", out->server.web_origins,
                 "a site whose pages may open the web terminal besides its own (https://bbs.example.org)");
  std::string rlogin_listen;
  app.add_option("--rlogin-listen", rlogin_listen,
                 "address and port for RLogin from trusted boards (HOST:PORT); off without it");
  app.add_option("--door-tag", out->server.door_tag,
                 "the board tag of native door players (Name@TAG); the door socket is off without it");
  app.require_subcommand(0, 1);
  CLI::App* init = app.add_subcommand("init", "prepare a new host directory");
  CLI::Option* name_opt =
      init->add_option("--name", out->init_name, "the board's name (asked for on a terminal without it)");
  CLI::App* user = app.add_subcommand("user", "manage the accounts");
  user->require_subcommand(1);
  CLI::App* add = user->add_subcommand("add", "add an account; the password comes from standard input");
  add->add_option("name", out->user_name, "the account name");
  add->add_flag("--sysop", out->user_sysop, "a sysop account (may enter the question module)");
  std::string terminal = "auto";
  add->add_option("--terminal", terminal, "auto, utf8 or cp437")
      ->check(CLI::IsMember({"auto", "utf8", "cp437"}));
  CLI::App* list = user->add_subcommand("list", "list the accounts");
  list->add_flag("--new", out->list_new, "only the accounts that callers made by signing up, oldest first");
  CLI::App* passwd = user->add_subcommand("passwd", "a new password; it comes from standard input");
  passwd->add_option("name", out->user_name, "the account name");
  CLI::App* del = user->add_subcommand("del", "remove an account");
  del->add_option("name", out->user_name, "the account name");
  CLI::App* sysop = user->add_subcommand("sysop", "sysop rights on or off");
  std::string rights;
  sysop->add_option("name", out->user_name, "the account name");
  sysop->add_option("on|off", rights, "on or off")->required()->check(CLI::IsMember({"on", "off"}));
  for (CLI::App* verb : {add, passwd, del, sysop}) verb->allow_extras();
  CLI::App* key = user->add_subcommand("key", "manage an account's SSH keys");
  key->require_subcommand(1);
  CLI::App* key_add = key->add_subcommand("add", "let a public key (an id_*.pub file) log in to an account");
  key_add->add_option("name", out->user_name, "the account name")->required();
  key_add->add_option("file", out->key_file, "the public key file; - for standard input")->required();
  CLI::App* board = app.add_subcommand("board", "manage the trusted boards (RLogin)");
  board->require_subcommand(1);
  CLI::App* board_add = board->add_subcommand("add", "trust a board; prints its new secret once");
  board_add->add_option("tag", out->board_tag, "2 to 8 letters and digits")->required();
  board_add->add_option("name", out->board_name, "the board's name")->required();
  board_add->add_option("--from", out->board_from, "an address or network it connects from (192.0.2.0/24)")
      ->required();
  CLI::App* board_list = board->add_subcommand("list", "list the trusted boards");
  CLI::App* board_del = board->add_subcommand("del", "stop trusting a board");
  board_del->add_option("tag", out->board_tag, "the board's tag")->required();
  CLI::App* door = app.add_subcommand("door", "relay one caller of a board on this machine to the room");
  door->add_option("dropfile", out->drop_file, "DOOR32.SYS or DOOR.SYS")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ExtrasError& e) {
    // A word where a command belongs: name it.
    std::vector<std::string> rest = app.remaining();
    if (rest.empty() || rest.front().empty() || rest.front()[0] == '-' || user->parsed()) {
      return app.exit(e) == 0 ? 0 : 2;
    }
    std::fprintf(stderr, "nvhost: unknown command \"%s\" (the commands: init, user, board, door)\n",
                 rest.front().c_str());
    return 2;
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  for (CLI::App* verb : {add, passwd, del, sysop}) {
    if (!take_account_name(verb, out->user_name)) return 2;
    if (verb->parsed() && !verb->remaining().empty()) {
      std::fprintf(stderr, "nvhost: user %s: unexpected \"%s\"\n", verb->get_name().c_str(),
                   verb->remaining().front().c_str());
      return 2;
    }
  }
  if (dir.empty()) {
    std::fprintf(stderr, "nvhost: --dir DIR is required (the host directory)\n");
    return 2;
  }
  if (init->parsed()) {
    out->server.dir = std::filesystem::absolute(dir).lexically_normal().string();  // made when missing
  } else {
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0) {
      std::fprintf(stderr, "nvhost: the host directory %s does not exist\n", dir.c_str());
      return 2;
    }
    if (!S_ISDIR(st.st_mode)) {
      std::fprintf(stderr, "nvhost: the host directory %s is not a directory\n", dir.c_str());
      return 2;
    }
    char* real = realpath(dir.c_str(), nullptr);
    if (real == nullptr) {
      std::fprintf(stderr, "nvhost: the host directory %s cannot be opened\n", dir.c_str());
      return 2;
    }
    out->server.dir = real;
    std::free(real);
  }
  if (!parse_listen(listen, &out->server.listen_host, &out->server.listen_port)) {
    std::fprintf(stderr, "nvhost: --listen wants HOST:PORT, not \"%s\"\n", listen.c_str());
    return 2;
  }
  struct Listen {
    const std::string& text;
    const char* flag;
    std::string* host;
    int* port;
  };
  for (const Listen& l :
       {Listen{ssh_listen, "--ssh-listen", &out->server.ssh_host, &out->server.ssh_port},
        Listen{web_listen, "--web-listen", &out->server.web_host, &out->server.web_port},
        Listen{rlogin_listen, "--rlogin-listen", &out->server.rlogin_host, &out->server.rlogin_port}}) {
    if (!l.text.empty() && !parse_listen(l.text, l.host, l.port)) {
      std::fprintf(stderr, "nvhost: %s wants HOST:PORT, not \"%s\"\n", l.flag, l.text.c_str());
      return 2;
    }
  }
  for (const std::string& d : drives) {
    char letter;
    std::string root;
    if (!nvrt::parse_drive(d, &letter, &root)) {
      std::fprintf(stderr, "nvhost: --drive wants LETTER=ROOT, not \"%s\"\n", d.c_str());
      return 2;
    }
    out->server.drives[letter] = root;
  }
  std::string why;
  if (!out->server.door_tag.empty() && !valid_board_tag(out->server.door_tag, &why)) {
    std::fprintf(stderr, "nvhost: --door-tag: %s\n", why.c_str());
    return 2;
  }
  out->server.door_tag = nvrt::ascii_upper(out->server.door_tag);
  out->server.timeouts.login_ms = login_timeout_s * 1000LL;
  out->server.timeouts.idle_ms = idle_timeout_min * 60'000LL;
  out->server.penalties.base_ms = penalty_base_s * 1000LL;
  out->server.penalties.max_ms = std::max(penalty_max_s, penalty_base_s) * 1000LL;
  out->server.penalties.window_ms = penalty_window_s * 1000LL;
  parse_term_setting(terminal, &out->user_terminal);
  out->board_name_given = name_opt->count() > 0;
  out->user_sysop = out->user_sysop || rights == "on";
  if (init->parsed()) out->command = Options::Command::kInit;
  else if (add->parsed()) out->command = Options::Command::kUserAdd;
  else if (list->parsed()) out->command = Options::Command::kUserList;
  else if (passwd->parsed()) out->command = Options::Command::kUserPasswd;
  else if (del->parsed()) out->command = Options::Command::kUserDel;
  else if (sysop->parsed()) out->command = Options::Command::kUserSysop;
  else if (key_add->parsed()) out->command = Options::Command::kKeyAdd;
  else if (board_add->parsed()) out->command = Options::Command::kBoardAdd;
  else if (board_list->parsed()) out->command = Options::Command::kBoardList;
  else if (board_del->parsed()) out->command = Options::Command::kBoardDel;
  else if (door->parsed()) out->command = Options::Command::kDoor;
  return -1;
}

}  // namespace nvhost
