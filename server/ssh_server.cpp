// SshServer: the host key, the listening socket, and the connections.
#include "server/ssh_server.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include "server/listen_tcp.h"
#include "server/oplog.h"
#include "server/ssh_conn.h"
#include "server/ssh_keys.h"

namespace nvhost {

// Takes SSH connections in on the host's libuv loop and hands each one to libssh. start() readies
// the host key and the bind before it opens the listener, since accept_one() needs the bind. From
// there libuv calls on_connection(), and accept_one() duplicates the socket, asks the host to
// admit the address and gives the duplicate to a new SshConn, which conns_ owns. An admitted
// address is released in forget(), or at once when libssh cannot take the socket.
SshServer::SshServer(RemoteHost* host, SshSettings settings) : host_(host), settings_(std::move(settings)) {}

SshServer::~SshServer() {
  conns_.clear();
  if (bind_ != nullptr) ssh_bind_free(bind_);
}

bool SshServer::start() {
  bool made = false;
  std::string error;
  ssh_key key = load_host_key(settings_.dir, &made, &error);
  if (key == nullptr) {
    oplog("SSH: " + error);
    return false;
  }
  oplog(std::string("SSH host key ") + key_fingerprint(key) + (made ? " (made SSH_HOST_ED25519_KEY)" : ""));
  bind_ = ssh_bind_new();
  // The bind takes the key over.
  if (bind_ == nullptr || ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_IMPORT_KEY, key) != SSH_OK) {
    ssh_key_free(key);
    oplog("SSH: cannot use the host key");
    return false;
  }
  listener_.data = this;
  int port = listen_tcp(host_->loop(), &listener_, settings_.host, settings_.port, on_connection, &error);
  if (port < 0) {
    oplog("SSH: " + error);
    return false;
  }
  listening_ = true;
  oplog("SSH listening on " + shown_address(settings_.host, port));
  return true;
}

void SshServer::stop() {
  // A second uv_close on the same handle would abort in libuv, so a repeated call ends here.
  if (stopped_) return;
  stopped_ = true;
  if (listening_) uv_close(reinterpret_cast<uv_handle_t*>(&listener_), nullptr);
  // Closing a connection may bring it back to forget(), which erases from conns_, so the loop
  // walks a list of its own.
  std::vector<SshConn*> open;
  for (auto& c : conns_) open.push_back(c.get());
  for (SshConn* c : open) c->close_now();
}

// Destroys conn, so the caller must not touch it afterwards; its address is read for the release
// before the erase.
void SshServer::forget(SshConn* conn) {
  host_->release(conn->address());
  conns_.erase(
      std::remove_if(conns_.begin(), conns_.end(), [conn](const auto& p) { return p.get() == conn; }),
      conns_.end());
}

void SshServer::on_connection(uv_stream_t* listener, int status) {
  auto* self = static_cast<SshServer*>(listener->data);
  if (status < 0) {
    oplog(std::string("SSH: accept failed: ") + uv_strerror(status));
    return;
  }
  self->accept_one();
}

void SshServer::accept_one() {
  // libuv accepts; libssh gets its own copy of the socket, and the handle
  // that accepted it closes.
  auto* tcp = new uv_tcp_t;
  uv_tcp_init(host_->loop(), tcp);
  auto close_tcp = [tcp] {
    uv_close(reinterpret_cast<uv_handle_t*>(tcp),
             [](uv_handle_t* h) { delete reinterpret_cast<uv_tcp_t*>(h); });
  };
  if (uv_accept(reinterpret_cast<uv_stream_t*>(&listener_), reinterpret_cast<uv_stream_t*>(tcp)) != 0) {
    close_tcp();
    return;
  }
  uv_tcp_nodelay(tcp, 1);
  std::string peer = peer_name(tcp);
  uv_os_fd_t fd = -1;
  // The duplicate keeps the connection open when uv_close closes the handle's own descriptor. -1
  // stands for a failed uv_fileno as well as a failed fcntl.
  int copy = uv_fileno(reinterpret_cast<uv_handle_t*>(tcp), &fd) == 0 ? fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
  close_tcp();
  if (copy < 0) return;
  std::string address = peer_address(peer);
  std::string refusal;
  if (stopped_ || !host_->admit(address, &refusal)) {
    // Before the key exchange there is no way to tell the client why.
    ::close(copy);
    return;
  }
  ssh_session session = ssh_new();
  if (session == nullptr || ssh_bind_accept_fd(bind_, session, copy) != SSH_OK) {
    oplog("SSH: cannot take the connection from " + peer +
          (session != nullptr ? std::string(": ") + ssh_get_error(bind_) : ""));
    if (session != nullptr) ssh_free(session);
    ::close(copy);
    host_->release(address);
    return;
  }
  auto conn = std::make_unique<SshConn>(this, session, copy, address, peer);
  SshConn* raw = conn.get();
  // Stored before start(), so that forget() finds the connection should it end in there.
  conns_.push_back(std::move(conn));
  host_->begin();
  raw->start();
  host_->end();
}

}  // namespace nvhost
