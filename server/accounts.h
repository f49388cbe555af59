// Accounts of a host directory: who may log in, as what.
//
// The accounts live in the file ACCOUNTS.JSON of the host directory:
//
//   {"accounts": [{"name": "Sysop", "hash": "$y$...", "sysop": true,
//                  "terminal": "auto", "keys": ["ssh-ed25519 AAAA... me"]}, ...]}
//
// "keys" (optional) holds the public keys that may log in to the account
// over SSH, each as one line of an authorized_keys file: type, base64 and
// an optional comment. "signed_up" (optional) is the time, in UTC as
// "2027-01-02 10:57", when a caller made the account at the login prompt.
//
// A password is kept only as its yescrypt hash. The file is written whole
// into a temporary file and renamed over the old one, with mode 0600, so a
// reader sees the old list or the new one and nobody else can read the
// hashes. Writers serialise on the lock file ACCOUNTS.LCK. The host reads
// the file at every login, so an account added while it runs counts at once.
#ifndef NV_SERVER_ACCOUNTS_H_
#define NV_SERVER_ACCOUNTS_H_

#include <functional>
#include <string>
#include <vector>

#include "server/private_file.h"

namespace nvhost {

// The terminal kinds an account may ask for: "auto" follows the terminal
// type the client reports; "utf8" and "cp437" force one.
enum class TermSetting { kAuto, kUtf8, kCp437 };

struct Account {
  std::string name;
  std::string hash;  // yescrypt hash of the password
  bool sysop = false;
  TermSetting terminal = TermSetting::kAuto;
  std::vector<std::string> keys;  // authorized SSH public keys
  std::string signed_up;          // when a caller made it; empty: the sysop did
};

// True when name can name an account: 1 to 29 characters, letters, digits,
// blanks, "-" and "_", starting with a letter or a digit, not ending in a
// blank. Otherwise false with the reason in *why.
bool valid_account_name(const std::string& name, std::string* why);

// True when name is the account of a trusted board's player: "Name@TAG",
// Name a valid account name and TAG a board's tag (boards.h). Such an
// account has no password and no keys: it comes in only through its
// board.
bool board_player_name(const std::string& name);

// "auto", "utf8", "cp437" to a setting; false for anything else.
bool parse_term_setting(const std::string& text, TermSetting* out);
const char* term_setting_name(TermSetting setting);

// A new yescrypt hash of password with a fresh random salt; empty on
// failure, with the reason in *error.
std::string hash_password(const std::string& password, std::string* error);
// True when password matches hash.
bool check_password(const std::string& password, const std::string& hash);

class AccountStore {
 public:
  explicit AccountStore(std::string dir);

  // Reads every account. A missing file is an empty list. A file that is
  // not a valid account list gives false and the reason; nothing is lost.
  bool load(std::vector<Account>* out, std::string* error) const;

  // Adds an account. Refuses an invalid name, an empty password, a name
  // that exists (letter case ignored) and an unreadable file.
  bool add(const std::string& name, const std::string& password, bool sysop, TermSetting terminal,
           std::string* error);
  // The same with the password's hash made beforehand (hash_password);
  // signed_up names the time of a caller's own sign-up.
  bool add_hashed(const std::string& name, const std::string& hash, bool sysop, TermSetting terminal,
                  std::string* error, const std::string& signed_up = "");

  // Adds a public key line (checked by the caller) to an account's
  // authorized keys. Refuses an unknown account and a key it holds already
  // (the same type and base64).
  bool add_key(const std::string& name, const std::string& key, std::string* error);

  // The account of a board's player (board_player_name), made without a
  // password when it is not there yet.
  bool board_player(const std::string& name, Account* out, std::string* error);

  // The account of a name (letter case ignored); false when there is none
  // or the file cannot be read.
  bool find(const std::string& name, Account* out) const;

  // Checks a login. True with the account when the name exists (letter case
  // ignored) and the password matches. An unknown name costs as much time
  // as a wrong password, so the answer tells nothing about which it was.
  bool verify(const std::string& name, const std::string& password, Account* out) const;

  // Change one account, found by name (letter case ignored): a new
  // password (not empty), sysop rights on or off, or removal. False with
  // the reason for an unknown name or an unreadable file; nothing changes.
  // A board's player gets no password and no key.
  bool set_password(const std::string& name, const std::string& password, std::string* error);
  bool set_sysop(const std::string& name, bool sysop, std::string* error);
  bool remove(const std::string& name, std::string* error);

  // What a change of the list asks for (private_file.h).
  using Edit = ListEdit;
  using Change = std::function<Edit(std::vector<Account>* accounts, std::string* why)>;

  // The one way the file is changed. Takes the writers' lock ACCOUNTS.LCK
  // and holds it from before the list is loaded until after it is saved, so
  // two writers never lose each other's change; loads the list, lets change
  // alter it and saves it when change asks. False with the reason when the
  // lock, the load, the change or the save fails; the file is then as it
  // was. change must not call another writer of this directory: it would
  // wait for the lock its caller holds.
  bool with_accounts(const Change& change, std::string* error);

  const std::string& path() const { return path_; }

 private:
  bool save(const std::vector<Account>& accounts, std::string* error) const;
  // with_accounts for one account, found by name (letter case ignored):
  // change alters the list, given the account's index, and the list is
  // saved when it agrees. Refuses an unknown name.
  bool modify(const std::string& name,
              const std::function<bool(std::vector<Account>*, size_t, std::string*)>& change,
              std::string* error);

  std::string dir_;
  std::string path_;
};

}  // namespace nvhost

#endif  // NV_SERVER_ACCOUNTS_H_
