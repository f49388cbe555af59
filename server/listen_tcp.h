// Addresses of the listeners: a libuv TCP listener on "HOST:PORT" (SSH's),
// and the names of the peers every listener logs.
#ifndef NV_SERVER_LISTEN_TCP_H_
#define NV_SERVER_LISTEN_TCP_H_

#include <uv.h>

#include <string>

namespace nvhost {

// Binds and listens; returns the port bound (port 0 takes a free one), or
// -1 with the reason in *error (the handle is then closed).
int listen_tcp(uv_loop_t* loop, uv_tcp_t* handle, const std::string& host, int port,
               uv_connection_cb on_connection, std::string* error);

// "HOST:PORT" of a connected handle's peer ("?:0" when unknown).
std::string peer_name(uv_tcp_t* handle);
// The HOST of a peer_name.
std::string peer_address(const std::string& peer);

// "HOST:PORT" for the log, with brackets around an IPv6 address.
std::string shown_address(const std::string& host, int port);

}  // namespace nvhost

#endif  // NV_SERVER_LISTEN_TCP_H_
