// Fuzz target: the RLogin handshake and the window-size records after it,
// as the RLogin listener reads them from a socket, and the board forms of
// the handshake's fields.
//
// The input arrives in reads cut where a 0x00 0xF8 pair stands (the pair
// itself is dropped). Checks: no field is ever longer than the bound, a
// failed handshake takes no byte more, a handshake takes no byte past the
// end of its fourth field, and the data side never gives back more bytes
// than it was given nor a window size of 0.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/board_login.h"
#include "server/rlogin_handshake.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  nvhost::RloginHandshake hs;
  nvhost::RloginStream stream;
  size_t given = 0;
  std::string out;
  size_t at = 0;
  while (at <= input.size()) {
    size_t cut = input.find(std::string_view("\0\xf8", 2), at);
    std::string_view piece =
        input.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at);
    at = cut == std::string_view::npos ? input.size() + 1 : cut + 2;
    if (hs.state() == nvhost::RloginHandshake::State::kReading) {
      size_t used = hs.feed(piece);
      if (used > piece.size()) abort();
      if (hs.state() == nvhost::RloginHandshake::State::kReading && used != piece.size()) abort();
      if (hs.state() == nvhost::RloginHandshake::State::kFailed) break;
      piece.remove_prefix(used);
    }
    if (hs.state() != nvhost::RloginHandshake::State::kDone) continue;
    nvhost::RloginStream::Size s;
    given += piece.size();
    if (stream.receive(piece, &out, &s) && (s.columns <= 0 || s.rows <= 0)) abort();
    if (out.size() > given) abort();
  }
  if (hs.state() == nvhost::RloginHandshake::State::kFailed && hs.feed(std::string_view("\0", 1)) != 0)
    abort();
  if (hs.state() == nvhost::RloginHandshake::State::kDone) {
    const nvhost::RloginHello& h = hs.hello();
    for (const std::string* f : {&h.client_user, &h.server_user, &h.terminal_type})
      if (f->size() > nvhost::RloginHandshake::kMaxField) abort();
    auto claim = nvhost::board_claim(h);
    if (claim) {
      std::string account = nvhost::board_player_account(claim->player, "FUZZ");
      if (account.size() > 29) abort();
    }
    nvhost::door_descriptor(nvhost::door_code(h));
  }
  return 0;
}
