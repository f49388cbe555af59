// The accounts file of a host directory: reading, checking and changing it.
#include "server/accounts.h"

#include <crypt.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/ascii_case.h"
#include "server/boards.h"
#include "server/private_file.h"

namespace nvhost {

namespace {

using nlohmann::json;

bool same_name(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
  }
  return true;
}

// Runs crypt_rn; returns the hash text, or empty on failure.
std::string run_crypt(const std::string& phrase, const char* setting) {
  auto data = std::make_unique<crypt_data>();
  std::memset(data.get(), 0, sizeof(crypt_data));
  const char* out = crypt_rn(phrase.c_str(), setting, data.get(), sizeof(crypt_data));
  if (out == nullptr || out[0] == '*') return {};
  return out;
}

// A hash that matches no password, for the time an unknown name must cost.
const std::string& dummy_hash() {
  static const std::string hash = [] {
    std::string error;
    return hash_password("no account has this password", &error);
  }();
  return hash;
}

}  // namespace

bool valid_account_name(const std::string& name, std::string* why) {
  if (name.empty() || name.size() > 29) {
    *why = "a name has 1 to 29 characters";
    return false;
  }
  for (unsigned char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
              c == '-' || c == '_';
    if (!ok) {
      *why = "a name holds only letters, digits, blanks, \"-\" and \"_\"";
      return false;
    }
  }
  if (name.front() == ' ' || name.front() == '-' || name.front() == '_') {
    *why = "a name starts with a letter or a digit";
    return false;
  }
  if (name.back() == ' ') {
    *why = "a name does not end in a blank";
    return false;
  }
  return true;
}

bool parse_term_setting(const std::string& text, TermSetting* out) {
  if (text == "auto") *out = TermSetting::kAuto;
  else if (text == "utf8") *out = TermSetting::kUtf8;
  else if (text == "cp437") *out = TermSetting::kCp437;
  else return false;
  return true;
}

const char* term_setting_name(TermSetting setting) {
  switch (setting) {
    case TermSetting::kUtf8: return "utf8";
    case TermSetting::kCp437: return "cp437";
    case TermSetting::kAuto: break;
  }
  return "auto";
}

std::string hash_password(const std::string& password, std::string* error) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  if (crypt_gensalt_rn("$y$", 0, nullptr, 0, setting, sizeof(setting)) == nullptr) {
    *error = std::string("cannot make a salt: ") + std::strerror(errno);
    return {};
  }
  std::string hash = run_crypt(password, setting);
  if (hash.empty()) *error = "cannot hash the password";
  return hash;
}

bool check_password(const std::string& password, const std::string& hash) {
  if (hash.empty()) return false;
  std::string again = run_crypt(password, hash.c_str());
  if (again.size() != hash.size() || again.empty()) return false;
  unsigned char diff = 0;
  for (size_t i = 0; i < hash.size(); i++) diff |= static_cast<unsigned char>(again[i] ^ hash[i]);
  return diff == 0;
}

AccountStore::AccountStore(std::string dir) : dir_(std::move(dir)), path_(dir_ + "/ACCOUNTS.JSON") {}

bool AccountStore::load(std::vector<Account>* out, std::string* error) const {
  out->clear();
  struct stat st;
  if (::stat(path_.c_str(), &st) != 0 && errno == ENOENT) return true;
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    *error = "cannot read " + path_;
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  json doc = json::parse(text.str(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("accounts") || !doc["accounts"].is_array()) {
    *error = path_ + " is not an account list";
    return false;
  }
  int index = 0;
  for (const json& item : doc["accounts"]) {
    std::string where = path_ + ": account " + std::to_string(index++);
    if (!item.is_object() || !item.contains("name") || !item["name"].is_string() || !item.contains("hash") ||
        !item["hash"].is_string()) {
      *error = where + " lacks its name or hash";
      return false;
    }
    Account acc;
    acc.name = item["name"].get<std::string>();
    acc.hash = item["hash"].get<std::string>();
    std::string why;
    if (!valid_account_name(acc.name, &why) && !board_player_name(acc.name)) {
      *error = where + ": " + why;
      return false;
    }
    if (item.contains("sysop")) {
      if (!item["sysop"].is_boolean()) {
        *error = where + ": \"sysop\" is true or false";
        return false;
      }
      acc.sysop = item["sysop"].get<bool>();
    }
    if (item.contains("terminal")) {
      if (!item["terminal"].is_string() ||
          !parse_term_setting(item["terminal"].get<std::string>(), &acc.terminal)) {
        *error = where + ": \"terminal\" is \"auto\", \"utf8\" or \"cp437\"";
        return false;
      }
    }
    if (item.contains("signed_up")) {
      if (!item["signed_up"].is_string()) {
        *error = where + ": \"signed_up\" is a time";
        return false;
      }
      acc.signed_up = item["signed_up"].get<std::string>();
    }
    if (item.contains("keys")) {
      bool ok = item["keys"].is_array();
      for (const json& k : ok ? item["keys"] : json::array()) {
        if (!k.is_string()) ok = false;
        else acc.keys.push_back(k.get<std::string>());
      }
      if (!ok) {
        *error = where + ": \"keys\" is a list of key lines";
        return false;
      }
    }
    out->push_back(std::move(acc));
  }
  return true;
}

bool AccountStore::save(const std::vector<Account>& accounts, std::string* error) const {
  json list = json::array();
  for (const Account& a : accounts) {
    json item = {
        {"name", a.name}, {"hash", a.hash}, {"sysop", a.sysop}, {"terminal", term_setting_name(a.terminal)}};
    if (!a.keys.empty()) item["keys"] = a.keys;
    if (!a.signed_up.empty()) item["signed_up"] = a.signed_up;
    list.push_back(std::move(item));
  }
  std::string text = json{{"accounts", list}}.dump(2) + "\n";
  return write_private_file(path_, text, error);
}

bool AccountStore::add(const std::string& name, const std::string& password, bool sysop, TermSetting terminal,
                       std::string* error) {
  if (!valid_account_name(name, error)) return false;
  if (password.empty()) {
    *error = "the password is empty";
    return false;
  }
  std::string hash = hash_password(password, error);
  return !hash.empty() && add_hashed(name, hash, sysop, terminal, error);
}

bool AccountStore::add_hashed(const std::string& name, const std::string& hash, bool sysop,
                              TermSetting terminal, std::string* error, const std::string& signed_up) {
  if (!valid_account_name(name, error)) return false;
  if (hash.empty()) {
    *error = "the password has no hash";
    return false;
  }
  return with_accounts(
      [&](std::vector<Account>* accounts, std::string* why) {
        for (const Account& a : *accounts) {
          if (same_name(a.name, name)) {
            *why = "the account \"" + a.name + "\" exists";
            return Edit::kRefuse;
          }
        }
        Account acc;
        acc.name = name;
        acc.sysop = sysop;
        acc.terminal = terminal;
        acc.hash = hash;
        acc.signed_up = signed_up;
        accounts->push_back(acc);
        return Edit::kSave;
      },
      error);
}

bool AccountStore::with_accounts(const Change& change, std::string* error) {
  return edit_locked_list<Account>(
      dir_ + "/ACCOUNTS.LCK", "the account list in " + dir_,
      [&](std::vector<Account>* accounts, std::string* why) { return load(accounts, why); }, change,
      [&](const std::vector<Account>& accounts, std::string* why) { return save(accounts, why); }, error);
}

bool AccountStore::modify(const std::string& name,
                          const std::function<bool(std::vector<Account>*, size_t, std::string*)>& change,
                          std::string* error) {
  return with_accounts(
      [&](std::vector<Account>* accounts, std::string* why) {
        for (size_t i = 0; i < accounts->size(); ++i) {
          if (same_name((*accounts)[i].name, name)) {
            return change(accounts, i, why) ? Edit::kSave : Edit::kRefuse;
          }
        }
        *why = "there is no account \"" + name + "\"";
        return Edit::kRefuse;
      },
      error);
}

bool board_player_name(const std::string& name) {
  size_t at = name.rfind('@');
  std::string why;
  return at != std::string::npos && name.size() <= 29 && valid_account_name(name.substr(0, at), &why) &&
         valid_board_tag(name.substr(at + 1), &why);
}

bool AccountStore::board_player(const std::string& name, Account* out, std::string* error) {
  if (!board_player_name(name)) {
    *error = "\"" + name + "\" is not the name of a board's player";
    return false;
  }
  Account player;
  bool ok = with_accounts(
      [&](std::vector<Account>* accounts, std::string*) {
        for (const Account& a : *accounts) {
          if (same_name(a.name, name)) {
            player = a;
            return Edit::kKeep;
          }
        }
        player.name = name;
        accounts->push_back(player);
        return Edit::kSave;
      },
      error);
  if (ok) *out = player;
  return ok;
}

bool AccountStore::set_password(const std::string& name, const std::string& password, std::string* error) {
  if (board_player_name(name)) {
    *error = "a board's player has no password";
    return false;
  }
  if (password.empty()) {
    *error = "the password is empty";
    return false;
  }
  return modify(
      name,
      [&](std::vector<Account>* all, size_t i, std::string* why) {
        (*all)[i].hash = hash_password(password, why);
        return !(*all)[i].hash.empty();
      },
      error);
}

namespace {

// "type base64" of a key line, without its comment.
std::string key_body(const std::string& line) {
  size_t sp = line.find(' ');
  if (sp == std::string::npos) return line;
  return line.substr(0, line.find(' ', sp + 1));
}

}  // namespace

bool AccountStore::add_key(const std::string& name, const std::string& key, std::string* error) {
  if (board_player_name(name)) {
    *error = "a board's player has no keys";
    return false;
  }
  return modify(
      name,
      [&](std::vector<Account>* all, size_t i, std::string* why) {
        Account& a = (*all)[i];
        for (const std::string& k : a.keys) {
          if (key_body(k) == key_body(key)) {
            *why = "the account \"" + a.name + "\" has this key already";
            return false;
          }
        }
        a.keys.push_back(key);
        return true;
      },
      error);
}

bool AccountStore::find(const std::string& name, Account* out) const {
  std::vector<Account> accounts;
  std::string error;
  if (!load(&accounts, &error)) return false;
  for (const Account& a : accounts) {
    if (same_name(a.name, name)) {
      *out = a;
      return true;
    }
  }
  return false;
}

bool AccountStore::set_sysop(const std::string& name, bool sysop, std::string* error) {
  return modify(
      name,
      [&](std::vector<Account>* all, size_t i, std::string*) {
        (*all)[i].sysop = sysop;
        return true;
      },
      error);
}

bool AccountStore::remove(const std::string& name, std::string* error) {
  return modify(
      name,
      [](std::vector<Account>* all, size_t i, std::string*) {
        all->erase(all->begin() + static_cast<std::ptrdiff_t>(i));
        return true;
      },
      error);
}

bool AccountStore::verify(const std::string& name, const std::string& password, Account* out) const {
  std::vector<Account> accounts;
  std::string error;
  const Account* found = nullptr;
  if (load(&accounts, &error)) {
    for (const Account& a : accounts) {
      if (same_name(a.name, name)) found = &a;
    }
  }
  if (found == nullptr) {
    check_password(password, dummy_hash());
    return false;
  }
  if (!check_password(password, found->hash)) return false;
  *out = *found;
  return true;
}

}  // namespace nvhost
