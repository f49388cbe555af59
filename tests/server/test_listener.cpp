// The listener every way in shares: what it binds and what it hands over.
#include "server/listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Binds a Listener to loopback names, connects with a plain blocking socket and checks the
// descriptor its callback receives. connect_to() takes family and port from the bound text, so
// listen() must have succeeded first: in [::1]:4000 the bracket picks IPv6 and the last colon, not
// the first, starts the port. Client and libuv loop share one thread; the kernel completes the
// connect from its backlog, and the callback comes once the loop runs.
int connect_to(const std::string& bound) {
  bool v6 = bound[0] == '[';
  int port = std::stoi(bound.substr(bound.rfind(':') + 1));
  int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_storage a{};
  socklen_t len;
  if (v6) {
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&a);
    a6->sin6_family = AF_INET6;
    a6->sin6_port = htons(static_cast<uint16_t>(port));
    a6->sin6_addr = in6addr_loopback;
    len = sizeof(*a6);
  } else {
    auto* a4 = reinterpret_cast<sockaddr_in*>(&a);
    a4->sin_family = AF_INET;
    a4->sin_port = htons(static_cast<uint16_t>(port));
    a4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    len = sizeof(*a4);
  }
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), len) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

struct Accepted {
  int fd;
  std::string peer;
};

// Each host name and address: the bound address as the log shows it, and
// a socket handed over ready for a terminal's keys.
TEST(Listener, BindsNamesAndIpv6AndHandsOverSocketsReadyForKeys) {
  for (const char* host : {"localhost", "127.0.0.1", "::1"}) {
    uv_loop_t loop;
    uv_loop_init(&loop);
    std::vector<Accepted> got;
    {
      nvhost::Listener listener(&loop, "test", [&](int fd, const std::string& peer) {
        got.push_back({fd, peer});
      });
      std::string error;
      // Port 0 lets the kernel pick a free port, so the client reads the real one from bound().
      ASSERT_GT(listener.listen(host, 0, &error), 0) << host << ": " << error;
      const std::string& bound = listener.bound();
      // localhost may resolve to either family, so both forms are accepted for every host.
      EXPECT_TRUE(bound.rfind("127.0.0.1:", 0) == 0 || bound.rfind("[::1]:", 0) == 0) << bound;
      int client = connect_to(bound);
      ASSERT_GE(client, 0) << bound;
      while (got.empty()) uv_run(&loop, UV_RUN_ONCE);
      ASSERT_EQ(got.size(), 1u);
      int fd = got[0].fd;
      EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
      EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
      int nodelay = 0;
      socklen_t len = sizeof(nodelay);
      ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, &len), 0);
      EXPECT_EQ(nodelay, 1) << "an echo would wait for the peer's delayed ack";
      EXPECT_EQ(nvhost::peer_address(got[0].peer), bound[0] == '[' ? "::1" : "127.0.0.1") << got[0].peer;
      EXPECT_EQ(nvhost::peer_name(fd), got[0].peer);
      close(fd);
      close(client);
      listener.close();
      // The close callbacks run here; with a handle still open uv_loop_close() would return
      // UV_EBUSY instead of 0.
      uv_run(&loop, UV_RUN_DEFAULT);
    }
    EXPECT_EQ(uv_loop_close(&loop), 0);
  }
}

TEST(Listener, AnAddressItCannotTakeIsAnError) {
  uv_loop_t loop;
  uv_loop_init(&loop);
  {
    nvhost::Listener listener(&loop, "test", [](int fd, const std::string&) { close(fd); });
    std::string error;
    // The .invalid domain is reserved and never resolves, so the failure does not depend on the
    // network.
    EXPECT_EQ(listener.listen("no-such-host.invalid", 0, &error), -1);
    EXPECT_NE(error.find("no-such-host.invalid"), std::string::npos) << error;
    listener.close();
  }
  uv_run(&loop, UV_RUN_DEFAULT);
  EXPECT_EQ(uv_loop_close(&loop), 0);
}

}  // namespace
