// nvhost: the host for sysops and callers (telnet, SSH, the web, RLogin,
// native doors).
#include <termios.h>
#include <unistd.h>
#include <uv.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "runtime/dirlock.h"
#include "server/accounts.h"
#include "server/board.h"
#include "server/boards.h"
#include "server/door_client.h"
#include "server/host_init.h"
#include "server/login_check.h"
#include "server/oplog.h"
#include "server/options.h"
#include "server/server.h"
#include "server/ssh_keys.h"

namespace {

using namespace nvhost;

bool read_line(std::string* out) {
  if (!std::getline(std::cin, *out)) return false;
  if (!out->empty() && out->back() == '\r') out->pop_back();
  return true;
}

// One password line from standard input; on a terminal typed twice, unechoed.
bool read_password(std::string* out) {
  if (!isatty(STDIN_FILENO)) return read_line(out);
  termios old{};
  tcgetattr(STDIN_FILENO, &old);
  termios quiet = old;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  std::string again;
  std::fprintf(stderr, "Password: ");
  bool ok = read_line(out);
  std::fprintf(stderr, "\nAgain: ");
  ok = ok && read_line(&again);
  std::fprintf(stderr, "\n");
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
  if (ok && *out != again) {
    std::fprintf(stderr, "nvhost: the two passwords differ\n");
    return false;
  }
  return ok;
}

// The board's password rule, from the host directory's NVHOST.MCV.
bool password_rule(const Options& o, const std::string& password, std::string* why) {
  BoardSettings board;
  std::vector<std::string> warnings;
  if (!load_board(o.server.dir, &board, why, &warnings)) return false;
  for (const std::string& w : warnings) std::fprintf(stderr, "nvhost: %s\n", w.c_str());
  return acceptable_password(password, board.min_password, true, why);
}

int init(const Options& o) {
  std::vector<std::string> made;
  std::string error, name = o.init_name;
  if (!o.board_name_given && isatty(STDIN_FILENO)) {
    std::fprintf(stderr, "The board's name [%s]: ", kDefaultBoardName);
    if (!read_line(&name)) name.clear();
  }
  if (o.board_name_given && name.empty()) {
    std::fprintf(stderr, "nvhost: --name wants the board's name\n");
    return 2;
  }
  // The shipped NVHOST.MCV with the name put in; a name that cannot be a
  // board's is refused before anything is made.
  InstallPaths paths = installed_paths();
  std::string board;
  if (!name.empty()) {
    std::ifstream in(paths.data_dir + "/" + kBoardFile, std::ios::binary);
    std::stringstream shipped;
    shipped << in.rdbuf();
    if (!in) {
      std::fprintf(stderr, "nvhost: the data file %s/%s is missing\n", paths.data_dir.c_str(), kBoardFile);
      return 1;
    }
    if (!board_file_with_name(shipped.str(), name, &board, &error)) {
      std::fprintf(stderr, "nvhost: %s\n", error.c_str());
      return 1;
    }
  }
  if (!init_host_dir(o.server.dir, paths, board, &made, &error)) {
    std::fprintf(stderr, "nvhost: %s\n", error.c_str());
    return 1;
  }
  for (const std::string& f : made) std::printf("made %s/%s\n", o.server.dir.c_str(), f.c_str());
  std::printf("Add a sysop next: nvhost --dir %s user add NAME --sysop\n", o.server.dir.c_str());
  return 0;
}

int user_add(const Options& o) {
  std::string password;
  if (!read_password(&password)) {
    std::fprintf(stderr, "nvhost: no password on standard input\n");
    return 1;
  }
  std::string error;
  if (!valid_account_name(o.user_name, &error) || !password_rule(o, password, &error)) {
    std::fprintf(stderr, "nvhost: cannot add %s: %s\n", o.user_name.c_str(), error.c_str());
    return 1;
  }
  // The hash is made as the host makes every hash: on the loop's thread pool.
  uv_loop_t loop;
  uv_loop_init(&loop);
  std::string hash;
  {
    LoginGuard unused_guard;
    LoginCheck check(
        &loop, o.server.dir, &unused_guard, [] { return int64_t{0}; }, [](const std::string&) {});
    check.hash(std::move(password), [&](const std::string& h, const std::string& e) {
      hash = h;
      error = e;
    });
    uv_run(&loop, UV_RUN_DEFAULT);
  }
  uv_loop_close(&loop);
  AccountStore store(o.server.dir);
  if (hash.empty() || !store.add_hashed(o.user_name, hash, o.user_sysop, o.user_terminal, &error)) {
    std::fprintf(stderr, "nvhost: cannot add %s: %s\n", o.user_name.c_str(), error.c_str());
    return 1;
  }
  std::printf("added %s%s\n", o.user_name.c_str(), o.user_sysop ? " (sysop)" : "");
  return 0;
}

int user_list(const Options& o) {
  AccountStore store(o.server.dir);
  std::vector<Account> accounts;
  std::string error;
  if (!store.load(&accounts, &error)) {
    std::fprintf(stderr, "nvhost: %s\n", error.c_str());
    return 1;
  }
  for (const Account& a : accounts) {
    if (o.list_new && a.signed_up.empty()) continue;
    if (a.signed_up.empty()) {
      std::printf("%-29s %-5s %s\n", a.name.c_str(), a.sysop ? "sysop" : "-", term_setting_name(a.terminal));
    } else {
      std::printf("%-29s %-5s %-5s signed up %s\n", a.name.c_str(), a.sysop ? "sysop" : "-",
                  term_setting_name(a.terminal), a.signed_up.c_str());
    }
  }
  return 0;
}

// passwd, del and sysop: one change to one account.
int user_change(const Options& o) {
  AccountStore store(o.server.dir);
  std::string error, password;
  bool ok = false;
  const char* done = "";
  switch (o.command) {
    case Options::Command::kUserPasswd:
      if (!read_password(&password)) {
        std::fprintf(stderr, "nvhost: no password on standard input\n");
        return 1;
      }
      if (!password_rule(o, password, &error)) break;
      ok = store.set_password(o.user_name, password, &error);
      done = "new password for";
      break;
    case Options::Command::kUserDel:
      ok = store.remove(o.user_name, &error);
      done = "removed";
      break;
    default:
      ok = store.set_sysop(o.user_name, o.user_sysop, &error);
      done = o.user_sysop ? "sysop rights for" : "no sysop rights for";
      break;
  }
  if (!ok) {
    std::fprintf(stderr, "nvhost: %s: %s\n", o.user_name.c_str(), error.c_str());
    return 1;
  }
  std::printf("%s %s\n", done, o.user_name.c_str());
  return 0;
}

int key_add(const Options& o) {
  std::string text;
  if (o.key_file == "-") {
    std::getline(std::cin, text, '\0');
  } else {
    std::ifstream in(o.key_file);
    if (!in) {
      std::fprintf(stderr, "nvhost: cannot read %s\n", o.key_file.c_str());
      return 1;
    }
    std::getline(in, text, '\0');
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  std::string line, error;
  if (text.find('\n') != std::string::npos || !parse_key_line(text, &line, &error)) {
    if (error.empty()) error = "one key line is wanted, as in id_ed25519.pub";
    std::fprintf(stderr, "nvhost: %s: %s\n", o.key_file.c_str(), error.c_str());
    return 1;
  }
  AccountStore store(o.server.dir);
  if (!store.add_key(o.user_name, line, &error)) {
    std::fprintf(stderr, "nvhost: cannot add the key: %s\n", error.c_str());
    return 1;
  }
  std::printf("added a key to %s\n", o.user_name.c_str());
  return 0;
}

int board_add(const Options& o) {
  BoardStore store(o.server.dir);
  std::string secret, error;
  if (!store.add(o.board_tag, o.board_name, o.board_from, &secret, &error)) {
    std::fprintf(stderr, "nvhost: cannot add the board: %s\n", error.c_str());
    return 1;
  }
  Board b;
  store.find(o.board_tag, &b);
  std::printf("added the board %s (%s)\nits secret, shown only now: %s\n", b.tag.c_str(), b.name.c_str(),
              secret.c_str());
  return 0;
}

int board_list(const Options& o) {
  BoardStore store(o.server.dir);
  std::vector<Board> boards;
  std::string error;
  if (!store.load(&boards, &error)) {
    std::fprintf(stderr, "nvhost: %s\n", error.c_str());
    return 1;
  }
  for (const Board& b : boards) {
    std::string from;
    for (const AddressNet& net : b.from) {
      if (!from.empty()) from.push_back(' ');
      from.append(net.text());
    }
    std::printf("%-8s %-30s %s\n", b.tag.c_str(), b.name.c_str(), from.c_str());
  }
  return 0;
}

int board_del(const Options& o) {
  BoardStore store(o.server.dir);
  std::string error;
  if (!store.remove(o.board_tag, &error)) {
    std::fprintf(stderr, "nvhost: %s\n", error.c_str());
    return 1;
  }
  std::printf("removed the board %s\n", o.board_tag.c_str());
  return 0;
}

// The door runs as nvhost-door beside this program, which loads none of
// the host's libraries; in this process when that is missing.
int door(const Options& o) {
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string path(exe, static_cast<size_t>(n));
    path = path.substr(0, path.rfind('/') + 1) + "nvhost-door";
    execl(path.c_str(), path.c_str(), "--dir", o.server.dir.c_str(), o.drop_file.c_str(), nullptr);
  }
  return run_door(o.server.dir, o.drop_file);
}

int serve(const Options& o) {
  std::string error;
  int lock = nvrt::lock_host_dir(o.server.dir, &error);
  if (lock < 0) {
    oplog("nvhost: " + error);
    return 1;
  }
  int rc = run_server(o.server);
  nvrt::unlock_host_dir(lock);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  int rc = parse_options(argc, argv, &o);
  if (rc >= 0) return rc;
  switch (o.command) {
    case Options::Command::kInit: return init(o);
    case Options::Command::kUserAdd: return user_add(o);
    case Options::Command::kUserList: return user_list(o);
    case Options::Command::kUserPasswd:
    case Options::Command::kUserDel:
    case Options::Command::kUserSysop: return user_change(o);
    case Options::Command::kKeyAdd: return key_add(o);
    case Options::Command::kBoardAdd: return board_add(o);
    case Options::Command::kBoardList: return board_list(o);
    case Options::Command::kBoardDel: return board_del(o);
    case Options::Command::kDoor: return door(o);
    case Options::Command::kServe: break;
  }
  return serve(o);
}
