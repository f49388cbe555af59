// The keyboard side of a connection: turns the data bytes a terminal sends
// (telnet commands already taken out) into finished lines or single keys.
//
// Line mode: the host edits the line. Printable characters are added and
// echoed; backspace and delete take the last character back; Ctrl-U clears
// the line; escape sequences (cursor keys, function keys) and other control
// bytes are dropped (host/key_sequence.h says where a sequence ends). An
// ESC that no "[" or "O" follows is dropped alone: the key after it is
// taken as typed. A line ends with CR, LF, CR LF or CR NUL, however the
// client sends them; the ending byte pair counts once. A line holds at most
// 255 characters; more are dropped. In secret mode (passwords) nothing is
// echoed.
//
// Character mode: every byte is one key, unechoed; the LF or NUL that
// follows a CR is dropped, so Enter is one key whatever the client sends.
//
// A UTF-8 terminal's characters are turned into code page 437 bytes, the
// character set of the modules; with a code page 437 terminal bytes pass
// as they are. No byte ever reaches a module as a telnet command: the
// telnet layer has taken those out before.
#ifndef NV_SERVER_INPUT_EDITOR_H_
#define NV_SERVER_INPUT_EDITOR_H_

#include <functional>
#include <string>
#include <string_view>

#include "host/key_sequence.h"
#include "runtime/cp437.h"

namespace nvhost {

class InputEditor {
 public:
  struct Sink {
    std::function<void(std::string_view cp437)> echo;  // text to show (code page 437)
    std::function<void(std::string_view line)> line;   // a finished line (code page 437)
    std::function<void(unsigned char key)> key;        // a key in character mode
  };

  static constexpr size_t kMaxLine = 255;

  explicit InputEditor(Sink sink) : sink_(std::move(sink)) {}

  // Feeds data bytes. The sink's routines may change the mode, the secret
  // flag or the character set in between; each byte is taken as they stand
  // when it comes.
  void feed(std::string_view bytes);

  // Switching modes drops the line typed so far.
  void set_char_mode(bool on);
  void set_secret(bool on) { secret_ = on; }
  void set_utf8(bool on);
  bool char_mode() const { return char_mode_; }
  bool secret() const { return secret_; }
  // Drops the line typed so far and any half-read sequence.
  void clear();

  const std::string& partial() const { return line_; }

 private:
  void feed_line_mode(unsigned char byte);
  void add_char(unsigned char byte);
  void finish_line();

  Sink sink_;
  std::string line_;
  bool char_mode_ = false;
  bool secret_ = false;
  bool utf8_ = true;
  bool after_cr_ = false;
  KeySequence keys_;  // the escape sequence being typed
  nvrt::Utf8Decoder decoder_;
};

}  // namespace nvhost

#endif  // NV_SERVER_INPUT_EDITOR_H_
