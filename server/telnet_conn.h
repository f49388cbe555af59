// One telnet connection, without the socket: the telnet protocol
// (libtelnet) around the caller's terminal (TerminalStream: the keyboard
// side and the screen side).
//
// At start the host offers to echo and to suppress go-ahead (so the client
// sends each key as it is typed and shows nothing itself), offers and asks
// for binary transmission, and asks for the window size (NAWS) and the
// terminal type. Telnet commands, however malformed or cut between reads,
// never come through as typed data: libtelnet takes them out of the stream
// and every data byte it hands over goes through the InputEditor.
//
// The character set of the terminal is UTF-8 unless the terminal type names
// a code page 437 terminal ("ANSI", "ANSI-BBS", "PCANSI", "SYNCTERM" or a
// name holding "437"), or the account asks for one kind.
#ifndef NV_SERVER_TELNET_CONN_H_
#define NV_SERVER_TELNET_CONN_H_

#include <cstddef>  // size_t, which libtelnet.h uses without including it

#include <libtelnet.h>

#include <string>
#include <string_view>

#include "server/accounts.h"
#include "server/session.h"
#include "server/terminal_size.h"
#include "server/terminal_stream.h"

namespace nvhost {

class TelnetConn final : public Session {
 public:
  class Owner {
   public:
    virtual ~Owner() = default;
    // Bytes for the socket.
    virtual void write_raw(std::string_view bytes) = 0;
    // A finished line (line mode) or a key (character mode), code page 437.
    virtual void typed_line(std::string_view line) = 0;
    virtual void typed_key(unsigned char key) = 0;
    // The window size changed.
    virtual void resized(int width, int height) {
      (void)width;
      (void)height;
    }
    // A protocol error; after a fatal one the connection reads nothing more
    // and its owner hangs it up.
    virtual void telnet_error(std::string_view message, bool fatal) {
      (void)message;
      (void)fatal;
    }
  };

  explicit TelnetConn(Owner* owner);
  ~TelnetConn();
  TelnetConn(const TelnetConn&) = delete;
  TelnetConn& operator=(const TelnetConn&) = delete;

  // Sends the option negotiation.
  void start();
  // Bytes from the socket.
  void receive(std::string_view raw);
  // Output of the host or a module (ANSI, code page 437, "\n" line ends).
  void send(std::string_view bytes) override;

  // Line mode or character mode (btutrg).
  void set_char_mode(bool on) override { stream_.set_char_mode(on); }
  // Secret typing: the line is not echoed.
  void set_secret(bool on) override { stream_.set_secret(on); }
  // While paused every typed byte is dropped (the pause after a failed login).
  void set_paused(bool on) override { stream_.set_paused(on); }
  // While held, typed bytes are kept (TerminalStream::set_held).
  void set_held(bool on) { stream_.set_held(on); }
  // The account's choice of character set.
  void set_term_setting(TermSetting setting) override { stream_.set_term_setting(setting); }

  bool utf8() const override { return stream_.utf8(); }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& terminal_type() const { return stream_.terminal_type(); }

 private:
  static void on_event(telnet_t* t, telnet_event_t* ev, void* self);
  void handle(telnet_event_t* ev);
  bool watch_subnegotiations(std::string_view raw);

  // The longest subnegotiation taken (window size and terminal type need
  // a few bytes).
  static constexpr size_t kMaxSubnegotiation = 512;
  enum class SbState { kData, kIac, kSub, kSubIac };

  Owner* owner_;
  telnet_t* telnet_ = nullptr;
  TerminalStream stream_;
  int width_ = kDefaultTerminalSize.width;
  int height_ = kDefaultTerminalSize.height;
  bool broken_ = false;  // after a protocol error nothing more is read
  SbState sb_state_ = SbState::kData;
  size_t sb_length_ = 0;
};

}  // namespace nvhost

#endif  // NV_SERVER_TELNET_CONN_H_
