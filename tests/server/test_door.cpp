// The native door end to end: `nvhost door` run the way a board runs it,
// with a DOOR32.SYS written by the test, on a terminal and again on an
// inherited socket, against the built host; a telnet caller in the same
// room.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "server/door_wire.h"
#include "tests/server/host_fixture.h"
#include "tests/server/pty_client.h"

namespace {

namespace fs = std::filesystem;
using hosttest::kCallerPassword;
using hosttest::PtyClient;
using hosttest::TelnetClient;

// A DOOR32.SYS: connection type and handle, the alias, minutes left and
// the emulation.
std::string door32(int type, int handle, const std::string& alias, int minutes, int emulation) {
  return std::to_string(type) + "\r\n" + std::to_string(handle) + "\r\n38400\r\nTest Board 1.0\r\n7\r\n" +
         "Real Name\r\n" + alias + "\r\n20\r\n" + std::to_string(minutes) + "\r\n" +
         std::to_string(emulation) + "\r\n2\r\n";
}

// The board's end of a socket that a door inherits: what the door sends.
class BoardSocket {
 public:
  ~BoardSocket() {
    if (fd_ >= 0) close(fd_);
    // A door a failed test left behind (perhaps stopped) does not outlive it.
    if (pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Starts the door with the other end of a socket pair at descriptor
  // number handle.
  bool start(const std::vector<std::string>& argv, int handle) {
    int sv[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(sv[1], handle);  // dup2 leaves the copy open across exec
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      execv(args[0], args.data());
      _exit(127);
    }
    close(sv[1]);
    fd_ = sv[0];
    return pid_ > 0;
  }
  void type(const std::string& bytes) { (void)!write(fd_, bytes.data(), bytes.size()); }
  bool wait_for(const std::string& needle) {
    return hosttest::wait_for_text(&recent_, &last_, needle, [this](int ms) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, ms) <= 0) return false;
      char buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return false;
      recent_.append(buf, static_cast<size_t>(n));
      all_.append(buf, static_cast<size_t>(n));
      return true;
    });
  }
  // Waits for the door's end: its end of the socket closes, then its exit
  // status; -1 when it was still there at the deadline (then killed).
  int wait_exit() {
    char buf[4096];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, hosttest::kWaitMs) <= 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return -1;
      }
      ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      all_.append(buf, static_cast<size_t>(n));
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& all() const { return all_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  std::string recent_, last_, all_;
};

class NvHostDoor : public hosttest::NvHost {
 protected:
  std::string write_drop(const std::string& name, const std::string& text) {
    fs::path node = dir / name;
    fs::create_directories(node);
    std::ofstream(node / "DOOR32.SYS", std::ios::binary) << text;
    return (node / "DOOR32.SYS").string();
  }
  std::vector<std::string> door_args(const std::string& drop) {
    return {NV_BUILD_DIR "/bin/nvhost", "--dir", dir.string(), "door", drop};
  }
};

TEST_F(NvHostDoor, DoorsOnATerminalAndOnASocketPlayWithATelnetCaller) {
  start_host({"--door-tag", "home"});
  struct stat st;
  ASSERT_EQ(stat((dir / "DOOR.SOCK").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0660u);

  TelnetClient caller;
  log_in(&caller, "Player", kCallerPassword);
  caller.line("1");
  ASSERT_TRUE(caller.wait_for("points now]")) << caller.all();

  // On a terminal: ANSI, as the drop file says.
  PtyClient door;
  ASSERT_TRUE(door.start(door_args(write_drop("node1", door32(0, 0, "Zed", 30, 1))), {}));
  ASSERT_TRUE(door.wait_for("In the room: ")) << door.all() << host.log();
  ASSERT_TRUE(door.wait_for("Player")) << door.all();
  ASSERT_TRUE(caller.wait_for("Zed@HOME")) << caller.all();
  ASSERT_TRUE(door.wait_for("points now]")) << door.all();
  EXPECT_NE(door.all().find("\x1b[1;35m"), std::string::npos);  // colours
  door.line("paris");
  ASSERT_TRUE(caller.wait_for("Zed@HOME got it: Paris")) << caller.all();
  ASSERT_TRUE(door.wait_for("Zed@HOME got it: Paris")) << door.all();

  // On the board's telnet socket, plain text: no escape sequences reach it.
  BoardSocket board;
  ASSERT_TRUE(board.start(door_args(write_drop("node2", door32(2, 9, "Yan", 30, 0))), 9));
  ASSERT_TRUE(board.wait_for("In the room: ")) << board.all() << host.log();
  ASSERT_TRUE(caller.wait_for("Yan@HOME")) << caller.all();
  ASSERT_TRUE(board.wait_for("points now]")) << board.all();
  // The host has the board's socket itself: with the door stopped, the
  // caller's keys and the room's answers still come and go. A telnet
  // command from the board's client is no typing.
  ASSERT_EQ(kill(board.pid(), SIGSTOP), 0);
  board.type("\xff\xfb\x18pa\xff\xf1ris\r\n");
  ASSERT_TRUE(caller.wait_for("Yan@HOME got it: Paris")) << caller.all();
  ASSERT_TRUE(board.wait_for("got it")) << board.all();
  ASSERT_EQ(kill(board.pid(), SIGCONT), 0);
  EXPECT_EQ(board.all().find('\x1b'), std::string::npos) << board.all();
  board.type("leave\r\n");
  ASSERT_TRUE(board.wait_for("Back to your board")) << board.all();
  EXPECT_EQ(board.wait_exit(), 0);
  ASSERT_TRUE(caller.wait_for("Yan@HOME")) << caller.all();  // leaves
  door.line("leave");
  EXPECT_EQ(door.wait_exit(), 0) << door.all();
  stop_host();
  EXPECT_EQ(fs::exists(dir / "DOOR.SOCK"), false);
}

// A door of its own on DOOR.SOCK whose hello says a socket is passed when
// none is, or passes a descriptor that is no socket: the host takes none,
// says so, and the caller is relayed on the door's socket as usual.
TEST_F(NvHostDoor, AHelloThatPassesNoSocketIsRelayed) {
  start_host({"--door-tag", "home"});
  const bool kPassAFile[] = {false, true};
  for (bool pass_a_file : kPassAFile) {
    SCOPED_TRACE(pass_a_file ? "a file passed" : "nothing passed");
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = (dir / "DOOR.SOCK").string();
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    nvhost::DoorHello hello{};
    hello.magic = nvhost::kDoorMagic;
    hello.version = nvhost::kDoorVersion;
    hello.ansi = 1;
    hello.flags = nvhost::kDoorSocketPassed;
    hello.minutes_left = 30;
    nvhost::set_wire_text(hello.name, sizeof hello.name, pass_a_file ? "Fay" : "Gus");
    iovec iov{&hello, sizeof hello};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    std::ofstream(dir / "not-a-socket") << "a plain file\n";
    int file = open((dir / "not-a-socket").c_str(), O_RDONLY | O_CLOEXEC);
    if (pass_a_file) {
      ASSERT_GE(file, 0);
      msg.msg_control = control;
      msg.msg_controllen = sizeof control;
      cmsghdr* c = CMSG_FIRSTHDR(&msg);
      c->cmsg_level = SOL_SOCKET;
      c->cmsg_type = SCM_RIGHTS;
      c->cmsg_len = CMSG_LEN(sizeof(int));
      std::memcpy(CMSG_DATA(c), &file, sizeof(int));
    }
    ASSERT_EQ(sendmsg(fd, &msg, 0), static_cast<ssize_t>(sizeof hello));
    if (file >= 0) close(file);
    nvhost::DoorReply reply{};
    ASSERT_EQ(recv(fd, &reply, sizeof reply, MSG_WAITALL), static_cast<ssize_t>(sizeof reply));
    EXPECT_EQ(reply.accepted, 1);
    EXPECT_EQ(reply.flags, 0);
    std::string got;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      char buf[4096];
      ssize_t n = poll(&p, 1, hosttest::kWaitMs) > 0 ? read(fd, buf, sizeof buf) : -1;
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
      if (got.find("In the room: ") != std::string::npos) break;
    }
    EXPECT_NE(got.find("In the room: "), std::string::npos) << got << host.log();
    close(fd);
  }
}

TEST_F(NvHostDoor, TheDoorLeavesWhenItsTimeRunsOut) {
  start_host({"--door-tag", "HOME"});
  PtyClient door;
  // The board gives no time left: the call is over as soon as it is in.
  ASSERT_TRUE(door.start(door_args(write_drop("node1", door32(0, 0, "Zed", 0, 1))), {}));
  ASSERT_TRUE(door.wait_for("Your time on this call is up.")) << door.all() << host.log();
  EXPECT_EQ(door.wait_exit(), 0) << door.all();
  ASSERT_TRUE(host.wait_log("Zed@HOME logged in")) << host.log();
}

TEST_F(NvHostDoor, WithoutARunningHostOrWithABrokenDropFileTheCallerIsTold) {
  PtyClient none;
  ASSERT_TRUE(none.start(door_args(write_drop("node1", door32(0, 0, "Zed", 10, 1))), {}));
  ASSERT_TRUE(none.wait_for("no nvhost is running here")) << none.all();
  EXPECT_EQ(none.wait_exit(), 1);
  PtyClient broken;
  ASSERT_TRUE(broken.start(door_args(write_drop("node2", "2\r\n7\r\n")), {}));
  // The reason, on standard error.
  ASSERT_TRUE(broken.wait_for("line 6 (real name): missing")) << broken.all();
  ASSERT_TRUE(broken.wait_for("cannot read its drop file")) << broken.all();
  EXPECT_EQ(broken.wait_exit(), 1);
}

}  // namespace
