// The native door: the drop file, the caller's connection, the relay to
// the host's door socket (poll on two descriptors).
#include "server/door_client.h"

#include <cstddef>  // size_t, which libtelnet.h uses without including it

#include <fcntl.h>
#include <libtelnet.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "server/door_wire.h"
#include "server/drop_file.h"

namespace nvhost {

namespace {

// Connects one caller, on a terminal, pipe or telnet socket, with the host's Unix socket. run_door
// reads the drop file, wraps the right descriptors in a Caller, connects, sends a DoorHello and
// reads the DoorReply. Once accepted, it copies bytes in relay or, when the host took the caller's
// socket, just waits for the host to finish. Caller keeps telnet out of the relay's sight:
// libtelnet calls on_event, which collects typed data and writes encoded output.
bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// An end of input before size bytes is a failure too, so a reply counts only when it came whole.
bool read_all(int fd, char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::read(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The caller's side: a terminal or pipe on standard input and output, or
// the board's telnet socket.
class Caller {
 public:
  Caller(int in, int out, bool telnet) : in_(in), out_(out) {
    if (telnet) telnet_ = telnet_init(nullptr, &Caller::on_event, 0, this);
    // saved_ is filled before anything changes, and restore_ is set only if raw mode took hold;
    // the destructor thus never applies settings that were not read.
    if (!telnet && isatty(in_) && tcgetattr(in_, &saved_) == 0) {
      termios raw = saved_;
      cfmakeraw(&raw);
      restore_ = tcsetattr(in_, TCSANOW, &raw) == 0;
    }
  }
  ~Caller() {
    if (telnet_ != nullptr) telnet_free(telnet_);
    if (restore_) tcsetattr(in_, TCSANOW, &saved_);
  }
  int in() const { return in_; }
  // Output for the caller; false when the caller is gone.
  bool send(const char* data, size_t size) {
    if (telnet_ == nullptr) return write_all(out_, data, size);
    // libtelnet calls on_event before telnet_send returns, so ok_ already covers this write.
    telnet_send(telnet_, data, size);
    return ok_;
  }
  void say(const std::string& line) { send(line.data(), line.size()); }
  // What the caller typed, with the telnet commands taken out.
  std::string typed(const char* data, size_t size) {
    if (telnet_ == nullptr) return std::string(data, size);
    // Holds this read's data only. The result may be empty, as when the read brought nothing but
    // telnet commands; a command split over two reads is kept in telnet_.
    typed_.clear();
    telnet_recv(telnet_, data, size);
    return typed_;
  }

 private:
  static void on_event(telnet_t*, telnet_event_t* ev, void* self) {
    auto* c = static_cast<Caller*>(self);
    if (ev->type == TELNET_EV_DATA) c->typed_.append(ev->data.buffer, ev->data.size);
    else if (ev->type == TELNET_EV_SEND)
      c->ok_ = write_all(c->out_, ev->data.buffer, ev->data.size) && c->ok_;
  }

  int in_, out_;
  telnet_t* telnet_ = nullptr;
  std::string typed_;
  // Stays false after the first failed write, even if a later one succeeds.
  bool ok_ = true;
  termios saved_{};
  bool restore_ = false;
};

bool is_socket(long handle) {
  struct stat st;
  // The handle is a number from the drop file: its range is checked before the cast to int, and
  // fstat tells whether it is open and a socket.
  return handle >= 0 && handle <= 65535 && fstat(static_cast<int>(handle), &st) == 0 && S_ISSOCK(st.st_mode);
}

int connect_host(const std::string& dir) {
  std::string path = dir + "/" + kDoorSocketName;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The path needs room for its closing NUL: with Linux's 108 bytes, 107 characters fit and 108 do
  // not.
  if (path.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    fd = -1;
  }
  return fd;
}

// The hello, with the caller's socket passed along it when there is one.
bool send_hello(int host, const DoorHello& hello, int caller_socket) {
  if (caller_socket < 0) return write_all(host, reinterpret_cast<const char*>(&hello), sizeof hello);
  iovec iov{const_cast<DoorHello*>(&hello), sizeof hello};
  // Ancillary data must be aligned for cmsghdr, which a plain char array does not promise.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof(int));
  std::memcpy(CMSG_DATA(c), &caller_socket, sizeof(int));
  ssize_t n;
  do {
    n = sendmsg(host, &msg, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return false;
  // The socket went with the first byte; the rest of the hello follows.
  const char* rest = reinterpret_cast<const char*>(&hello) + n;
  // A stream socket may take only part of the hello. The remainder goes out by plain writes,
  // without the control data, so the descriptor is not passed twice.
  return write_all(host, rest, sizeof hello - static_cast<size_t>(n));
}

// The host has the caller: the door waits for the host's end of its socket.
void wait_for_host(int host) {
  char buf[256];
  for (;;) {
    // Bytes from the host are dropped here; its close or a read error ends the wait.
    ssize_t n = read(host, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
  }
}

// Relays until either side ends.
void relay(Caller* caller, int host) {
  char buf[4096];
  for (;;) {
    pollfd p[2] = {{caller->in(), POLLIN, 0}, {host, POLLIN, 0}};
    if (poll(p, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // Any event counts, not just POLLIN: a hang-up or error then reaches read, whose 0 or -1 ends
    // the relay instead of letting poll return at once forever.
    if (p[1].revents != 0) {
      ssize_t n = read(host, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || !caller->send(buf, static_cast<size_t>(n))) return;
    }
    if (p[0].revents != 0) {
      ssize_t n = read(caller->in(), buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      std::string typed = caller->typed(buf, static_cast<size_t>(n));
      // Empty text writes nothing and succeeds, so a read of telnet commands alone does not end
      // the relay.
      if (!write_all(host, typed.data(), typed.size())) return;
    }
  }
}

}  // namespace

int run_door(const std::string& dir, const std::string& drop_path) {
  // A side that is gone ends the relay through its write's error.
  signal(SIGPIPE, SIG_IGN);
  DropInfo drop;
  std::string error;
  bool read = read_drop_file(drop_path, &drop, &error);
  // After a failed read the drop's fields are not looked at, and the caller falls back to standard
  // input and output, where the error can still be told.
  bool on_socket = read && drop.comm_type == 2 && is_socket(drop.handle);
  int fd = on_socket ? static_cast<int>(drop.handle) : -1;
  Caller caller(on_socket ? fd : STDIN_FILENO, on_socket ? fd : STDOUT_FILENO, on_socket);
  if (!read) {
    std::fprintf(stderr, "nvhost door: %s\n", error.c_str());
    caller.say("\r\nThe trivia door cannot read its drop file; please tell the sysop.\r\n");
    return 1;
  }
  int host = connect_host(dir);
  if (host < 0) {
    std::fprintf(stderr, "nvhost door: no nvhost is running on %s (%s/%s: %s)\n", dir.c_str(), dir.c_str(),
                 kDoorSocketName, std::strerror(errno));
    caller.say("\r\nThe trivia room is closed just now: no nvhost is running here.\r\n");
    return 1;
  }
  DoorHello hello{};
  hello.magic = kDoorMagic;
  hello.version = kDoorVersion;
  hello.ansi = drop.ansi ? 1 : 0;
  hello.flags = on_socket ? kDoorSocketPassed : 0;
  hello.minutes_left = static_cast<uint32_t>(drop.minutes_left);
  hello.node = static_cast<uint32_t>(drop.node);
  set_wire_text(hello.name, sizeof hello.name, drop.alias);
  set_wire_text(hello.board, sizeof hello.board,
                drop.kind == DropInfo::Kind::kDoor32 ? "DOOR32.SYS" : "DOOR.SYS");
  DoorReply reply{};
  // The order is fixed: the whole hello, then the whole reply, and no caller bytes until the reply
  // is checked. A host that closes without answering fails in read_all.
  if (!send_hello(host, hello, on_socket ? fd : -1) ||
      !read_all(host, reinterpret_cast<char*>(&reply), sizeof reply) || reply.magic != kDoorMagic) {
    close(host);
    caller.say("\r\nThe trivia room did not answer; please try again later.\r\n");
    return 1;
  }
  if (reply.accepted != 1) {
    close(host);
    caller.say("\r\n" + wire_text(reply.text, sizeof reply.text) + "\r\n");
    return 1;
  }
  // The reply's flag decides, not the hello's: the host may leave the offered socket, and then the
  // door relays it. Once the host has it, reading here too would steal the caller's keys.
  if ((reply.flags & kDoorSocketPassed) != 0) wait_for_host(host);
  else relay(&caller, host);
  close(host);
  return 0;
}

}  // namespace nvhost
