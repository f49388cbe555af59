// The RLogin protocol (RFC 1282) as a server reads it, without the socket.
//
// A client opens with four NUL-terminated fields: an empty one, the user's
// name on the client, the name to log in as on the server, and the
// terminal type with its speed ("ansi-bbs/38400"). The server answers one
// NUL byte. RloginHandshake takes the bytes as they arrive, cut anywhere
// between reads, and says when the four fields are in; what follows them in
// the same read is the caller's typing. Each field holds at most kMaxField
// bytes and the first must be empty: anything else fails the handshake,
// and nothing more is read.
//
// Once the server has asked for the window size (the urgent byte 0x80),
// the client puts window-size records into its stream: 0xFF 0xFF 's' 's'
// and four 16-bit numbers in network order (rows, columns, then the sizes
// in pixels). RloginStream takes them out of the typed bytes, however they
// are cut between reads, and passes every other byte on unchanged.
#ifndef NV_SERVER_RLOGIN_HANDSHAKE_H_
#define NV_SERVER_RLOGIN_HANDSHAKE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace nvhost {

// What the client said in its handshake.
struct RloginHello {
  std::string client_user;
  std::string server_user;
  std::string terminal_type;  // before the "/"
  std::string speed;          // after the "/", if any
};

class RloginHandshake {
 public:
  static constexpr size_t kMaxField = 256;
  enum class State { kReading, kDone, kFailed };

  // Takes bytes of the stream; returns how many belong to the handshake.
  // Once the state is kDone the rest of bytes is typed data.
  size_t feed(std::string_view bytes);

  State state() const { return state_; }
  // The fields, once kDone.
  const RloginHello& hello() const { return hello_; }
  // Why the handshake failed, once kFailed.
  const std::string& error() const { return error_; }

 private:
  void finish_field();

  State state_ = State::kReading;
  int field_ = 0;  // 0: the empty one, 1: client user, 2: server user, 3: terminal
  std::string current_;
  RloginHello hello_;
  std::string error_;
};

// One window-size record of the client, in the order and the byte layout
// it travels in.
struct RloginWindowRecord {
  uint8_t magic[4];  // 0xFF 0xFF 's' 's'
  uint8_t rows[2];   // network order, as are the rest
  uint8_t columns[2];
  uint8_t x_pixels[2];
  uint8_t y_pixels[2];
};
static_assert(sizeof(RloginWindowRecord) == 12);
static_assert(offsetof(RloginWindowRecord, rows) == 4);
static_assert(offsetof(RloginWindowRecord, columns) == 6);

// The server's request for the window size, sent as urgent data.
constexpr unsigned char kRloginWindowRequest = 0x80;

class RloginStream {
 public:
  struct Size {
    int columns = 0;
    int rows = 0;
  };

  // Takes typed bytes after the handshake: the data goes to *data, and
  // *size holds the last window size found (rows and columns above 0)
  // with the return true. A record cut at the end of bytes, or bytes that
  // may start one, are kept for the next call.
  bool receive(std::string_view bytes, std::string* data, Size* size);

 private:
  std::string pending_;  // the start of a possible record, at most 11 bytes
};

}  // namespace nvhost

#endif  // NV_SERVER_RLOGIN_HANDSHAKE_H_
