// nvhost's SSH listener (libssh, on the host's libuv loop).
//
// The listening socket is a Listener; each accepted socket is admitted by
// the host and handed to libssh (non-blocking) and watched by a uv_poll
// (SshConn). Only key exchanges that cost the loop little are offered
// (kKeyExchanges: elliptic curves, never the big Diffie-Hellman groups).
// The
// host key is the host directory's SSH_HOST_ED25519_KEY, made on the first
// start; its fingerprint goes to the operator log with the address:
//
//   SSH host key SHA256:... (SSH_HOST_ED25519_KEY)
//   SSH listening on 127.0.0.1:2222
#ifndef NV_SERVER_SSH_SERVER_H_
#define NV_SERVER_SSH_SERVER_H_

#include <libssh/server.h>
#include <uv.h>

#include <memory>
#include <string>
#include <vector>

#include "server/connection.h"
#include "server/listener.h"

namespace nvhost {

// The key exchanges offered, the client's first choice that is here wins.
constexpr const char* kKeyExchanges =
    "curve25519-sha256,curve25519-sha256@libssh.org,ecdh-sha2-nistp256,ecdh-sha2-nistp384,ecdh-sha2-nistp521";

struct SshSettings {
  std::string host = "127.0.0.1";
  int port = 2222;  // 0: any free port
  std::string dir;  // the host directory: the host key, the accounts
};

class SshConn;

class SshServer {
 public:
  SshServer(ConnectionHost* host, SshSettings settings);
  ~SshServer();
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  // Loads or makes the host key and listens. False with the reason logged.
  bool start();
  // Closes the listener and every connection still logging in (the host
  // hangs up the others). The loop must run on until their handles are
  // closed before the server is destroyed.
  void stop();

  // The port listened on (after start).
  int port() const { return port_; }

  // For the connections.
  ConnectionHost* host() { return host_; }
  const SshSettings& settings() const { return settings_; }
  void forget(SshConn* conn);

 private:
  void accepted(int fd, const std::string& peer);

  ConnectionHost* host_;
  SshSettings settings_;
  ssh_bind bind_ = nullptr;
  Listener listener_;
  int port_ = -1;
  std::vector<std::unique_ptr<SshConn>> conns_;
  bool stopped_ = false;
};

}  // namespace nvhost

#endif  // NV_SERVER_SSH_SERVER_H_
