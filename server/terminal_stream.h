// A caller's terminal over a byte stream that has no protocol of its own
// left in it (an SSH channel, the web page's WebSocket): the keyboard side
// (InputEditor) and the screen side (OutputTranslator), as telnet has them
// without the telnet commands.
//
// The character set follows the terminal type the transport reports, as
// with telnet: UTF-8 unless it names a code page 437 terminal, or the
// account asks for one kind. A stream made UTF-8 only (the web page, whose
// terminal knows no other) stays UTF-8 whatever the account asks.
#ifndef NV_SERVER_TERMINAL_STREAM_H_
#define NV_SERVER_TERMINAL_STREAM_H_

#include <functional>
#include <string>
#include <string_view>

#include "server/input_editor.h"
#include "server/output_xlat.h"
#include "server/session.h"

namespace nvhost {

class TerminalStream final : public Session {
 public:
  struct Sink {
    std::function<void(std::string_view bytes)> write;  // bytes for the transport
    std::function<void(std::string_view line)> line;    // a finished line (code page 437)
    std::function<void(unsigned char key)> key;         // a key in character mode
  };

  TerminalStream(Sink sink, bool utf8_only);

  // Bytes the caller typed. While paused they are dropped; a line that
  // starts the pause drops the rest of the same piece as well.
  void receive(std::string_view bytes);
  // While held, typed bytes are kept instead of taken, from the middle of a
  // piece on, and taken in order when it is released (the host holds a
  // terminal whose output backs up). A pause drops what was kept.
  void set_held(bool on);
  void set_terminal_type(std::string_view type);
  const std::string& terminal_type() const { return ttype_; }

  // The host's output. While a line is half typed (line mode, not secret),
  // the output is shown in its place and the line typed so far after it,
  // as chat clients do.
  void send(std::string_view bytes) override;
  void set_char_mode(bool on) override { editor_.set_char_mode(on); }
  void set_secret(bool on) override { editor_.set_secret(on); }
  void set_paused(bool on) override;
  void set_term_setting(TermSetting setting) override;
  bool utf8() const override { return out_.utf8(); }

 private:
  void update_charset();
  // Bytes to the screen as they are: the echo, and the host's output.
  void write_out(std::string_view bytes);

  Sink sink_;
  InputEditor editor_;
  OutputTranslator out_;
  bool utf8_only_;
  TermSetting setting_ = TermSetting::kAuto;
  std::string ttype_;
  bool paused_ = false;
  bool held_ = false;
  std::string kept_;  // typed while held
};

// True when a terminal type names a code page 437 terminal ("ANSI",
// "ANSI-BBS", "PCANSI", "PC-ANSI", "SYNCTERM" or a name holding "437",
// letter case ignored).
bool cp437_terminal_type(std::string_view type);

}  // namespace nvhost

#endif  // NV_SERVER_TERMINAL_STREAM_H_
