// The forms of a board's handshake, and the check of the board's claim.
#include "server/board_login.h"

#include "runtime/rt_text.h"
#include "server/board_secret.h"

namespace nvhost {

namespace {

// "[TAG]rest" into tag and rest; false when text is not that form.
bool split_tag(const std::string& text, std::string* tag, std::string* rest) {
  // The outputs are written only when both brackets are found, so board_claim() can try the second
  // field after a failure on the first. "[ABC]Joe" gives the tag "ABC" and the rest "Joe".
  if (text.empty() || text[0] != '[') return false;
  size_t close = text.find(']');
  if (close == std::string::npos) return false;
  *tag = text.substr(1, close - 1);
  *rest = text.substr(close + 1);
  return true;
}

bool name_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '-' ||
         c == '_';
}

}  // namespace

std::optional<BoardClaim> board_claim(const RloginHello& hello) {
  BoardClaim claim;
  std::string rest;
  const std::string* other = nullptr;
  if (split_tag(hello.client_user, &claim.tag, &rest)) other = &hello.server_user;
  else if (split_tag(hello.server_user, &claim.tag, &rest)) other = &hello.client_user;
  else return std::nullopt;
  claim.player = rest;
  // The order matters to check_board(): index 0 is the other user field, index 1 the text after
  // the last colon. "[ABC]Joe:xyz" keeps "Joe:xyz" as the player for now, since it isn't yet known
  // which candidate is the secret.
  claim.secrets.push_back(*other);
  size_t colon = rest.rfind(':');
  if (colon != std::string::npos) claim.secrets.push_back(rest.substr(colon + 1));
  return claim;
}

std::string door_code(const RloginHello& hello) {
  // The terminal type is looked at first, so it wins when both fields name a door.
  for (const std::string* field : {&hello.terminal_type, &hello.server_user}) {
    std::string text = nvrt::ascii_lower(*field);
    if (text.rfind("xtrn=", 0) == 0) return text.substr(5);
  }
  return {};
}

std::string door_descriptor(const std::string& code) {
  // The comparison is exact and relies on door_code() having lowered the letters.
  if (code == "trivia" || code == "trv") return "NV_TRGAM.MDF";
  return {};
}

std::string board_player_account(const std::string& player, const std::string& tag) {
  std::string name;
  // The replacement goes byte by byte, so a character of several bytes becomes several
  // underscores.
  for (unsigned char c : player) name.push_back(name_char(c) ? static_cast<char>(c) : '_');
  // An account name starts with a letter or a digit.
  size_t first = name.find_first_not_of(" -_");
  // Underscores made from replaced characters are skipped here too: "*Joe" becomes "_Joe" and then
  // "Joe", while "***" leaves nothing.
  if (first == std::string::npos) return {};
  name = name.substr(first);
  // One of the 29 characters is for the "@". A tag of three leaves 25 for the name, and blanks
  // that the cut leaves at the end are dropped afterwards.
  size_t room = 29 - 1 - tag.size();
  if (name.size() > room) name.resize(room);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return {};
  return name + "@" + nvrt::ascii_upper(tag);
}

BoardVerdict check_board(const BoardClaim& claim, const std::string& address, const BoardStore& boards) {
  BoardVerdict v;
  Board board;
  std::string why;
  // The tag is checked for form before it is looked up. The log line leaves out the tag the caller
  // sent.
  if (!valid_board_tag(claim.tag, &why) || !boards.find(claim.tag, &board)) {
    v.kind = BoardVerdict::Kind::kUnknownBoard;
    v.line = "No board of that tag may send callers here.";
    v.log = "unknown board tag from " + address;
    return v;
  }
  v.board_name = board.name;
  if (!board.allows(address)) {
    v.kind = BoardVerdict::Kind::kWrongAddress;
    v.line = "This board may not connect from your address.";
    v.log = "board " + board.tag + " from an address not its own, " + address;
    return v;
  }
  // Compare every candidate, so the time tells nothing about which form
  // matched or whether the first one did.
  int matched = -1;
  // The comparison stands left of the &&, so it runs even after a match; swapping the two would
  // skip it. The lowest matching index is kept.
  for (size_t i = 0; i < claim.secrets.size(); ++i)
    if (board_secret_matches(claim.secrets[i], board.secret_hash) && matched < 0)
      matched = static_cast<int>(i);
  if (matched < 0) {
    v.kind = BoardVerdict::Kind::kWrongSecret;
    v.line = "The board's secret is wrong.";
    v.log = "board " + board.tag + " with a wrong secret from " + address;
    return v;
  }
  std::string player = claim.player;
  // Only a match on the second candidate proves that the text after the last colon was the secret,
  // so only then is it cut off: "Joe:xyz" becomes "Joe". Otherwise the colon belongs to the name
  // and becomes an underscore.
  if (matched == 1) player = player.substr(0, player.rfind(':'));
  v.account = board_player_account(player, board.tag);
  if (v.account.empty()) {
    v.kind = BoardVerdict::Kind::kBadName;
    v.line = "The board sent no name that can be used here.";
    v.log = "board " + board.tag + " sent an empty player name from " + address;
    return v;
  }
  v.kind = BoardVerdict::Kind::kAccepted;
  return v;
}

}  // namespace nvhost
