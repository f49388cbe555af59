// Fuzz target: the input path of the SSH and web callers, from the bytes of
// an SSH channel or a WebSocket's binary frames to typed lines and keys:
// the terminal type the client reports, line and character modes, hidden
// input, pauses, and UTF-8 or code page 437 terminals.
//
// The input is a script. The first byte's low bit makes the stream UTF-8
// only (as the web page's is); the second byte is the length (up to 31) of
// the terminal type that follows it. After that each byte 0xF0 to 0xF7
// that follows a 0x00 byte switches a mode as in the telnet target, and
// every other run of bytes arrives as one read, split where a 0x00 0xF8
// pair stands.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "server/terminal_stream.h"

namespace {

// The modes as the script last set them.
struct Modes {
  bool char_mode = false;
  bool paused = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool utf8_only = (data[0] & 1) != 0;
  const size_t type_len = data[1] % 32;
  if (size < 2 + type_len) return 0;
  Modes modes;
  nvhost::TerminalStream term(
      nvhost::TerminalStream::Sink{
          [](std::string_view bytes) { (void)bytes; },
          [&](std::string_view line) {
            if (modes.char_mode || modes.paused || line.size() > nvhost::InputEditor::kMaxLine) abort();
          },
          [&](unsigned char key) {
            (void)key;
            if (!modes.char_mode || modes.paused) abort();
          },
      },
      utf8_only);
  term.set_terminal_type(std::string_view(reinterpret_cast<const char*>(data + 2), type_len));
  if (utf8_only && !term.utf8()) abort();

  std::string chunk;
  auto flush = [&] {
    if (!chunk.empty()) term.receive(chunk);
    chunk.clear();
  };
  for (size_t i = 2 + type_len; i < size; ++i) {
    if (data[i] == 0x00 && i + 1 < size && data[i + 1] >= 0xF0 && data[i + 1] <= 0xF8) {
      flush();
      switch (data[++i]) {
        case 0xF0: term.set_char_mode(modes.char_mode = true); break;
        case 0xF1: term.set_char_mode(modes.char_mode = false); break;
        case 0xF2: term.set_secret(true); break;
        case 0xF3: term.set_secret(false); break;
        case 0xF4: term.set_paused(modes.paused = true); break;
        case 0xF5: term.set_paused(modes.paused = false); break;
        case 0xF6: term.set_term_setting(nvhost::TermSetting::kCp437); break;
        case 0xF7: term.set_term_setting(nvhost::TermSetting::kUtf8); break;
        default: break;  // 0xF8: only the split
      }
      // The web page's terminal knows no other character set.
      if (utf8_only && !term.utf8()) abort();
      continue;
    }
    chunk.push_back(static_cast<char>(data[i]));
  }
  flush();
  // Output goes the other way through the same stream.
  term.send(std::string_view(reinterpret_cast<const char*>(data), size < 256 ? size : 256));
  return 0;
}
