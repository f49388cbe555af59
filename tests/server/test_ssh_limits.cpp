// nvhost's SSH way in as a client that does not behave like OpenSSH's sees
// it: libssh's client, blocking, in the test's own process, against the
// built host on 127.0.0.1.
#include <gtest/gtest.h>
#include <libssh/libssh.h>
#include <libssh/server.h>  // ssh_send_keepalive, a round trip for the client too

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/server/host_fixture.h"

namespace {

using hosttest::kCallerPassword;

class SshClient {
 public:
  SshClient() : s_(ssh_new()) {}
  ~SshClient() {
    if (channel_ != nullptr) ssh_channel_free(channel_);
    ssh_disconnect(s_);
    ssh_free(s_);
  }
  // Connects and exchanges keys; kex names the exchanges offered (null:
  // libssh's own list).
  bool connect(int port, const char* kex = nullptr) {
    int verbosity = SSH_LOG_NOLOG;
    unsigned int p = static_cast<unsigned int>(port);
    long timeout = 10;
    ssh_options_set(s_, SSH_OPTIONS_HOST, "127.0.0.1");
    ssh_options_set(s_, SSH_OPTIONS_PORT, &p);
    ssh_options_set(s_, SSH_OPTIONS_LOG_VERBOSITY, &verbosity);
    ssh_options_set(s_, SSH_OPTIONS_TIMEOUT, &timeout);
    if (kex != nullptr) ssh_options_set(s_, SSH_OPTIONS_KEY_EXCHANGE, kex);
    return ssh_connect(s_) == SSH_OK;
  }
  int password(const std::string& user, const std::string& pw) {
    return ssh_userauth_password(s_, user.c_str(), pw.c_str());
  }
  bool open_session() {
    channel_ = ssh_channel_new(s_);
    if (channel_ != nullptr && ssh_channel_open_session(channel_) == SSH_OK) return true;
    if (channel_ != nullptr) ssh_channel_free(channel_);
    channel_ = nullptr;
    return false;
  }
  // Reads the socket itself until the host closes it (true), for at most
  // the tests' wait.
  bool closed_by_host() {
    // libssh may have met the end itself (and closed its socket) while it
    // read the last answer.
    if (ssh_is_connected(s_) == 0) return true;
    int fd = ssh_get_fd(s_);
    if (fd < 0) return true;
    char buf[4096];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, hosttest::kWaitMs) <= 0) return false;
      ssize_t n = recv(fd, buf, sizeof(buf), MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return true;
    }
  }
  ssh_session session() { return s_; }
  ssh_channel channel() { return channel_; }

 private:
  ssh_session s_;
  ssh_channel channel_ = nullptr;
};

class NvHostSshLimits : public hosttest::NvHost {
 protected:
  void start_ssh_host(std::vector<std::string> extra = {}) {
    extra.insert(extra.begin(), {"--ssh-listen", "127.0.0.1:0"});
    start_host(extra);
    ssh_port = logged_port("SSH listening on ");
    ASSERT_NE(ssh_port, 0) << host.log();
  }
  int ssh_port = 0;
};

// The big Diffie-Hellman groups cost the host's loop a hundred
// milliseconds a connection: they are not offered.
TEST_F(NvHostSshLimits, OnlyKeyExchangesThatCostLittleAreOffered) {
  start_ssh_host();
  for (const char* costly : {"diffie-hellman-group16-sha512", "diffie-hellman-group18-sha512",
                             "diffie-hellman-group14-sha256", "diffie-hellman-group-exchange-sha256"}) {
    SshClient c;
    EXPECT_FALSE(c.connect(ssh_port, costly)) << costly;
  }
  SshClient c;
  ASSERT_TRUE(c.connect(ssh_port, "curve25519-sha256")) << host.log();
  EXPECT_EQ(c.password("Player", kCallerPassword), SSH_AUTH_SUCCESS);
  stop_host();
}

// Data sent on a channel before the caller has a terminal is not taken in
// without limit: the channel's window closes and stays closed.
TEST_F(NvHostSshLimits, DataBeforeTheShellIsBoundedByTheWindow) {
  start_ssh_host();
  SshClient c;
  ASSERT_TRUE(c.connect(ssh_port));
  ASSERT_EQ(c.password("Player", kCallerPassword), SSH_AUTH_SUCCESS);
  ASSERT_TRUE(c.open_session());
  const std::string block(32 << 10, 'x');
  size_t sent = 0;
  // Until the window is used up, and once more after a round trip (the
  // host's window adjustments for what it took have then come back).
  for (int round = 0; round < 2; round++) {
    while (sent < (64u << 20) && ssh_channel_window_size(c.channel()) > 0) {
      uint32_t n = std::min<uint32_t>(ssh_channel_window_size(c.channel()), block.size());
      ASSERT_GT(ssh_channel_write(c.channel(), block.data(), n), 0);
      sent += n;
    }
    ASSERT_EQ(ssh_send_keepalive(c.session()), SSH_OK);
  }
  EXPECT_LT(sent, 4u << 20) << "the host took " << sent << " bytes before a shell";
  EXPECT_EQ(ssh_channel_window_size(c.channel()), 0u);
  stop_host();
}

// Asking whether a listed key may log in is not logging in with it: that
// takes the signature of its private key.
TEST_F(NvHostSshLimits, AListedKeyWithoutItsPrivateKeyDoesNotLogIn) {
  std::string key = (dir / "id_ed25519").string();
  std::string out;
  ASSERT_EQ(hosttest::run({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", key}, "", &out), 0)
      << out;
  ASSERT_EQ(hosttest::run({NV_BUILD_DIR "/bin/nvhost", "--dir", dir.string(), "user", "key", "add", "Player",
                           key + ".pub"},
                          "", &out),
            0)
      << out;
  start_ssh_host();
  ssh_key pub = nullptr;
  ASSERT_EQ(ssh_pki_import_pubkey_file((key + ".pub").c_str(), &pub), SSH_OK);
  SshClient c;
  ASSERT_TRUE(c.connect(ssh_port));
  EXPECT_EQ(ssh_userauth_try_publickey(c.session(), "Player", pub), SSH_AUTH_SUCCESS);  // "it may"
  ssh_key_free(pub);
  EXPECT_FALSE(c.open_session());
  EXPECT_EQ(host.log().find("authenticated by key"), std::string::npos) << host.log();
  stop_host();
}

// A failure that puts the address under a penalty ends the connection
// then, though it has tries left.
TEST_F(NvHostSshLimits, APenaltyEndsTheConnection) {
  start_ssh_host({"--penalty-after", "1", "--login-tries", "5"});
  SshClient c;
  ASSERT_TRUE(c.connect(ssh_port));
  EXPECT_EQ(c.password("Player", "wrong"), SSH_AUTH_DENIED);  // the free one
  EXPECT_EQ(c.password("Player", "wrong again"), SSH_AUTH_DENIED);
  EXPECT_TRUE(c.closed_by_host()) << host.log();
  EXPECT_TRUE(host.wait_log("login penalty: 127.0.0.1 refused")) << host.log();
  stop_host();
}

// The limit of tries is the host's setting, on SSH as on telnet.
TEST_F(NvHostSshLimits, TheLimitOfTriesIsTheConfiguredOne) {
  start_ssh_host({"--login-tries", "2", "--penalty-after", "10"});
  SshClient c;
  ASSERT_TRUE(c.connect(ssh_port));
  EXPECT_EQ(c.password("Player", "wrong"), SSH_AUTH_DENIED);
  EXPECT_EQ(c.password("Player", "wrong again"), SSH_AUTH_DENIED);
  EXPECT_TRUE(c.closed_by_host()) << host.log();
  EXPECT_TRUE(host.wait_log("too many failed logins from 127.0.0.1")) << host.log();
  EXPECT_NE(host.log().find("(2 of 2)"), std::string::npos) << host.log();
  stop_host();
}

}  // namespace
