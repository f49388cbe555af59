// Fuzz target: the telnet input path of nvhost, from socket bytes to typed
// lines and keys: option negotiation and subnegotiations (libtelnet), line
// and character modes, hidden input, pauses, and UTF-8 or code page 437
// terminals.
//
// The input is a script: each byte 0xF0 to 0xF7 that follows a 0x00 byte
// switches a mode (see below); every other run of bytes arrives as one read
// from the socket, split where a 0x00 0xF8 pair stands.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/telnet_conn.h"

namespace {

struct Owner : nvhost::TelnetConn::Owner {
  nvhost::TelnetConn* conn = nullptr;
  bool dead = false;
  void write_raw(std::string_view bytes) override { (void)bytes; }
  void typed_line(std::string_view line) override {
    if (dead || line.size() > nvhost::InputEditor::kMaxLine) abort();
  }
  void typed_key(unsigned char key) override {
    (void)key;
    if (dead) abort();
  }
  void resized(int width, int height) override {
    if (width <= 0 || height <= 0) abort();
  }
  void telnet_error(std::string_view message, bool fatal) override {
    (void)message;
    if (fatal) dead = true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Owner owner;
  nvhost::TelnetConn conn(&owner);
  owner.conn = &conn;
  conn.start();
  std::string chunk;
  auto flush = [&] {
    if (!chunk.empty()) conn.receive(chunk);
    chunk.clear();
  };
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0x00 && i + 1 < size && data[i + 1] >= 0xF0 && data[i + 1] <= 0xF8) {
      flush();
      switch (data[++i]) {
        case 0xF0: conn.set_char_mode(true); break;
        case 0xF1: conn.set_char_mode(false); break;
        case 0xF2: conn.set_secret(true); break;
        case 0xF3: conn.set_secret(false); break;
        case 0xF4: conn.set_paused(true); break;
        case 0xF5: conn.set_paused(false); break;
        case 0xF6: conn.set_term_setting(nvhost::TermSetting::kCp437); break;
        case 0xF7: conn.set_term_setting(nvhost::TermSetting::kUtf8); break;
        default: break;  // 0xF8: only the split
      }
      continue;
    }
    chunk.push_back(static_cast<char>(data[i]));
  }
  flush();
  // Output goes the other way through the same connection.
  conn.send(std::string_view(reinterpret_cast<const char*>(data), size < 256 ? size : 256));
  return 0;
}
