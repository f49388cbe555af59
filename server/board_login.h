// How a trusted board's RLogin handshake names the board, its player, its
// secret and the door the player wants, and the check of that claim.
//
// The forms taken, in this order:
//   client user "[TAG]Name", server user the secret (the door servers'
//     usual form);
//   server user "[TAG]Name", client user the secret (the same, swapped);
//   either user "[TAG]Name:SECRET" (for a client that sets one field only,
//     such as rlogin's -l).
// A handshake whose users hold no "[" first is an ordinary caller, who logs
// in with a password.
//
// The door: a terminal type or a server user "xtrn=CODE" (letter case
// ignored); the trivia room's codes are "trivia" and "trv". The terminal
// type of such a handshake names no terminal; the board's callers are then
// taken to have ANSI terminals in code page 437.
#ifndef NV_SERVER_BOARD_LOGIN_H_
#define NV_SERVER_BOARD_LOGIN_H_

#include <optional>
#include <string>
#include <vector>

#include "server/boards.h"
#include "server/rlogin_handshake.h"

namespace nvhost {

struct BoardClaim {
  std::string tag;
  std::string player;                // as the board sent it
  std::vector<std::string> secrets;  // the candidates the forms allow
};

// The board's claim in a handshake; empty for an ordinary caller.
std::optional<BoardClaim> board_claim(const RloginHello& hello);

// The door code of a handshake ("trivia"), lower case; empty when none.
std::string door_code(const RloginHello& hello);
// The module descriptor that a door code names; empty for an unknown code.
std::string door_descriptor(const std::string& code);

// The account name of a board's player: "Name@TAG". Characters that an
// account name may not hold become "_", blanks at the ends go, and the
// name starts at its first letter or digit and is cut so that the whole
// fits 29 characters. Empty when nothing of
// the name is left.
std::string board_player_account(const std::string& player, const std::string& tag);

struct BoardVerdict {
  enum class Kind { kAccepted, kUnknownBoard, kWrongAddress, kWrongSecret, kBadName };
  Kind kind = Kind::kUnknownBoard;
  std::string account;     // kAccepted: "Name@TAG"
  std::string board_name;  // the board's name, when known
  std::string line;        // not kAccepted: the one line for the caller
  std::string log;         // not kAccepted: why, for the operator log
};

// Checks a claim from address (no port) against the boards. Every secret
// candidate is compared, in constant time each.
BoardVerdict check_board(const BoardClaim& claim, const std::string& address, const BoardStore& boards);

}  // namespace nvhost

#endif  // NV_SERVER_BOARD_LOGIN_H_
