#include "server/options.h"

#include <climits>
#include <cstdlib>
#include <CLI/CLI.hpp>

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

bool parse_drive(const std::string& text, char* letter, std::string* root) {
  if (text.size() < 3 || text[1] != '=') return false;
  char c = text[0];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (c < 'A' || c > 'Z') return false;
  *letter = c;
  *root = text.substr(2);
  return true;
}

int parse_options(int argc, char** argv, Options* out) {
  CLI::App app{"nvhost: the telnet host for sysops and callers"};
  std::string dir, listen = "127.0.0.1:2323";
  std::vector<std::string> drives;
  app.add_option("--dir", dir, "the host directory")->required();
  app.add_option("--listen", listen, "address and port to listen on (HOST:PORT)");
  app.add_option("--drive", drives, "root of a drive letter of the module paths (D=/srv/quiz)");
  app.add_option("--max-channels", out->server.max_channels, "the most users at once")
      ->check(CLI::Range(1, 250));
  app.add_option("--login-delay-ms", out->server.login_delay_ms,
                 "pause after the first failed login (doubles with each failure)")
      ->check(CLI::Range(0, 60000));
  std::string ssh_listen, web_listen;
  app.add_option("--ssh-listen", ssh_listen, "address and port for SSH (HOST:PORT); off without it");
  app.add_option("--web-listen", web_listen, "address and port for the web terminal (HOST:PORT); off without it");
  app.add_option("--web-root", out->server.web_root, "the web terminal's files (default: share/nvhost/web beside bin)");
  app.add_option("--web-origin", out->server.web_origins,
                 "a site whose pages may open the web terminal besides its own (https://bbs.example.org)");
  app.require_subcommand(0, 1);
  CLI::App* user = app.add_subcommand("user", "manage the accounts");
  user->require_subcommand(1);
  CLI::App* add = user->add_subcommand("add", "add an account; the password comes from standard input");
  add->add_option("name", out->user_name, "the account name")->required();
  add->add_flag("--sysop", out->user_sysop, "a sysop account (may enter the question module)");
  std::string terminal = "auto";
  add->add_option("--terminal", terminal, "auto, utf8 or cp437")
      ->check(CLI::IsMember({"auto", "utf8", "cp437"}));
  CLI::App* list = user->add_subcommand("list", "list the accounts");
  CLI::App* key = user->add_subcommand("key", "manage an account's SSH keys");
  key->require_subcommand(1);
  CLI::App* key_add = key->add_subcommand("add", "let a public key (an id_*.pub file) log in to an account");
  key_add->add_option("name", out->user_name, "the account name")->required();
  key_add->add_option("file", out->key_file, "the public key file; - for standard input")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? 0 : 2;
  }
  char* real = realpath(dir.c_str(), nullptr);
  if (real == nullptr) {
    std::fprintf(stderr, "nvhost: the host directory %s does not exist\n", dir.c_str());
    return 2;
  }
  out->server.dir = real;
  std::free(real);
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
  for (const Listen& l : {Listen{ssh_listen, "--ssh-listen", &out->server.ssh_host, &out->server.ssh_port},
                          Listen{web_listen, "--web-listen", &out->server.web_host, &out->server.web_port}}) {
    if (!l.text.empty() && !parse_listen(l.text, l.host, l.port)) {
      std::fprintf(stderr, "nvhost: %s wants HOST:PORT, not \"%s\"\n", l.flag, l.text.c_str());
      return 2;
    }
  }
  for (const std::string& d : drives) {
    char letter;
    std::string root;
    if (!parse_drive(d, &letter, &root)) {
      std::fprintf(stderr, "nvhost: --drive wants LETTER=ROOT, not \"%s\"\n", d.c_str());
      return 2;
    }
    out->server.drives[letter] = root;
  }
  parse_term_setting(terminal, &out->user_terminal);
  if (add->parsed()) out->command = Options::Command::kUserAdd;
  else if (list->parsed()) out->command = Options::Command::kUserList;
  else if (key_add->parsed()) out->command = Options::Command::kKeyAdd;
  return -1;
}

}  // namespace nvhost
