// SshServer: the host key, the listening socket, and the connections.
#include "server/ssh_server.h"

#include <unistd.h>

#include <algorithm>

#include "server/oplog.h"
#include "server/ssh_conn.h"
#include "server/ssh_keys.h"

namespace nvhost {

// Takes SSH clients in. start() loads the host key, hands it to a libssh bind and opens the
// listener, whose callback accepted() asks the host to admit the address, gives the socket to a
// libssh session and wraps both in an SshConn. conns_ owns the connections until forget() drops
// them. An admitted address is released in forget(), or in accepted() when libssh cannot take the
// socket.
SshServer::SshServer(ConnectionHost* host, SshSettings settings)
    : host_(host),
      settings_(std::move(settings)),
      listener_(host->loop(), "SSH", [this](int fd, const std::string& peer) { accepted(fd, peer); }) {}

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
    // Reached when the bind could not be made or did not take the key, so the key is still owned
    // here. After a successful import it belongs to the bind and must not be freed.
    ssh_key_free(key);
    oplog("SSH: cannot use the host key");
    return false;
  }
  if (ssh_bind_options_set(bind_, SSH_BIND_OPTIONS_KEY_EXCHANGE, kKeyExchanges) != SSH_OK) {
    oplog("SSH: cannot set the key exchanges");
    return false;
  }
  port_ = listener_.listen(settings_.host, settings_.port, &error);
  if (port_ < 0) {
    oplog("SSH: " + error);
    return false;
  }
  oplog("SSH listening on " + listener_.bound());
  return true;
}

void SshServer::stop() {
  if (stopped_) return;
  stopped_ = true;
  listener_.close();
  std::vector<SshConn*> open;
  for (auto& c : conns_) open.push_back(c.get());
  for (SshConn* c : open) c->close_now();
}

void SshServer::forget(SshConn* conn) {
  // The address is read before the erase, which destroys conn.
  host_->release(conn->address());
  conns_.erase(
      std::remove_if(conns_.begin(), conns_.end(), [conn](const auto& p) { return p.get() == conn; }),
      conns_.end());
}

void SshServer::accepted(int copy, const std::string& peer) {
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
    // No SshConn exists yet that could reach forget(), so the admission is given back here.
    host_->release(address);
    return;
  }
  auto conn = std::make_unique<SshConn>(this, session, copy, address, peer);
  SshConn* raw = conn.get();
  // Stored before start(), so that a forget() during that call finds it; raw is not used
  // afterwards.
  conns_.push_back(std::move(conn));
  host_->begin();
  raw->start();
  host_->end();
}

}  // namespace nvhost
