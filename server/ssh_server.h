// nvhost's SSH listener (libssh, on the host's libuv loop).
//
// The listening socket is a libuv TCP handle; each accepted socket is
// handed to libssh (non-blocking) and watched by a uv_poll (SshConn). The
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

#include "server/remote_host.h"

namespace nvhost {

struct SshSettings {
  std::string host = "127.0.0.1";
  int port = 2222;  // 0: any free port
  std::string dir;  // the host directory: the host key, the accounts
};

class SshConn;

class SshServer {
 public:
  SshServer(RemoteHost* host, SshSettings settings);
  ~SshServer();
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  // Loads or makes the host key and listens. False with the reason logged.
  bool start();
  // Closes the listener and every connection still logging in (the host
  // hangs up the others). The loop must run on until their handles are
  // closed before the server is destroyed.
  void stop();

  // For the connections.
  RemoteHost* host() { return host_; }
  const SshSettings& settings() const { return settings_; }
  void forget(SshConn* conn);

 private:
  static void on_connection(uv_stream_t* listener, int status);
  void accept_one();

  RemoteHost* host_;
  SshSettings settings_;
  ssh_bind bind_ = nullptr;
  uv_tcp_t listener_{};
  bool listening_ = false;
  std::vector<std::unique_ptr<SshConn>> conns_;
  bool stopped_ = false;
};

}  // namespace nvhost

#endif  // NV_SERVER_SSH_SERVER_H_
