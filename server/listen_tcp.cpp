// listen_tcp and peer_name: address handling of the listeners.
#include "server/listen_tcp.h"

namespace nvhost {

int listen_tcp(uv_loop_t* loop, uv_tcp_t* handle, const std::string& host, int port,
               uv_connection_cb on_connection, std::string* error) {
  sockaddr_storage addr{};
  bool v6 = host.find(':') != std::string::npos;
  int rc = v6 ? uv_ip6_addr(host.c_str(), port, reinterpret_cast<sockaddr_in6*>(&addr))
              : uv_ip4_addr(host.c_str(), port, reinterpret_cast<sockaddr_in*>(&addr));
  if (rc != 0) {
    *error = "cannot listen on " + host + ": not an address";
    return -1;
  }
  uv_tcp_init(loop, handle);
  rc = uv_tcp_bind(handle, reinterpret_cast<sockaddr*>(&addr), 0);
  if (rc == 0) rc = uv_listen(reinterpret_cast<uv_stream_t*>(handle), 64, on_connection);
  if (rc != 0) {
    *error = "cannot listen on " + shown_address(host, port) + ": " + uv_strerror(rc);
    uv_close(reinterpret_cast<uv_handle_t*>(handle), nullptr);
    return -1;
  }
  sockaddr_storage bound{};
  int len = sizeof(bound);
  uv_tcp_getsockname(handle, reinterpret_cast<sockaddr*>(&bound), &len);
  return ntohs(v6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                  : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

std::string peer_name(uv_tcp_t* handle) {
  sockaddr_storage addr{};
  int len = sizeof(addr);
  char host[INET6_ADDRSTRLEN] = "?";
  int port = 0;
  if (uv_tcp_getpeername(handle, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return "?:0";
  if (addr.ss_family == AF_INET6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
    uv_ip6_name(a, host, sizeof(host));
    port = ntohs(a->sin6_port);
  } else {
    auto* a = reinterpret_cast<sockaddr_in*>(&addr);
    uv_ip4_name(a, host, sizeof(host));
    port = ntohs(a->sin_port);
  }
  return std::string(host) + ":" + std::to_string(port);
}

std::string peer_address(const std::string& peer) { return peer.substr(0, peer.rfind(':')); }

std::string shown_address(const std::string& host, int port) {
  return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace nvhost
