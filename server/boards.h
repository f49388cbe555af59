// The trusted boards of a host directory: other bulletin boards that send
// their callers in (over RLogin) without the callers' passwords.
//
// They live in the file BOARDS.JSON of the host directory, written whole
// with mode 0600 like the accounts (writers serialise on BOARDS.LCK):
//
//   {"boards": [{"tag": "ALPHA", "name": "Alpha BBS",
//                "from": ["192.0.2.0/24", "2001:db8::/32"],
//                "secret": "sha256:..."}]}
//
// A board's tag is 2 to 8 letters and digits, kept in upper case and
// matched without regard to case; its players are the accounts "Name@TAG".
// "from" lists the addresses and networks the board may connect from (at
// least one). The secret is kept only as its hash (board_secret.h); it is
// shown once, when the board is added, and never logged. The host reads
// the file at every board login, so a change counts at once.
#ifndef NV_SERVER_BOARDS_H_
#define NV_SERVER_BOARDS_H_

#include <functional>
#include <string>
#include <vector>

#include "server/address_net.h"

#include "server/private_file.h"

namespace nvhost {

struct Board {
  std::string tag;
  std::string name;
  std::vector<AddressNet> from;
  std::string secret_hash;

  // True when address (no port) is one the board may come from.
  bool allows(const std::string& address) const;
};

// True when tag can be a board's tag; else false with the reason.
bool valid_board_tag(const std::string& tag, std::string* why);

class BoardStore {
 public:
  explicit BoardStore(std::string dir);

  // Reads every board. A missing file is an empty list; a file that is
  // not a board list gives false and the reason.
  bool load(std::vector<Board>* out, std::string* error) const;
  // The board of a tag (letter case ignored); false when none or the file
  // cannot be read.
  bool find(const std::string& tag, Board* out) const;

  // Adds a board with a fresh secret, given in *secret. Refuses an invalid
  // tag, an empty name, no or a malformed address, and a tag in use.
  bool add(const std::string& tag, const std::string& name, const std::vector<std::string>& from,
           std::string* secret, std::string* error);
  // Removes a board (its players' accounts and scores stay).
  bool remove(const std::string& tag, std::string* error);

  const std::string& path() const { return path_; }

 private:
  bool save(const std::vector<Board>& boards, std::string* error) const;
  // Every change of the file: the list loaded, changed and saved under
  // the writers' lock BOARDS.LCK (edit_locked_list).
  bool edit(const std::function<ListEdit(std::vector<Board>*, std::string*)>& change, std::string* error);

  std::string dir_;
  std::string path_;
};

}  // namespace nvhost

#endif  // NV_SERVER_BOARDS_H_
