// Checks a name and a password against the accounts on libuv's thread
// pool, so that the slow password hash never holds up the loop.
//
// The transports that take a password themselves (SSH) check it here; the
// answer comes back on the loop's thread. The password is wiped from the
// request's memory once checked.
#ifndef NV_SERVER_LOGIN_CHECK_H_
#define NV_SERVER_LOGIN_CHECK_H_

#include <uv.h>

#include <functional>
#include <string>

#include "server/accounts.h"

namespace nvhost {

// done(true, account) for a name and password that match, done(false, {})
// otherwise. done runs on the loop's thread, always exactly once.
void check_login(uv_loop_t* loop, const std::string& dir, const std::string& name,
                 std::string password, std::function<void(bool ok, const Account& account)> done);

}  // namespace nvhost

#endif  // NV_SERVER_LOGIN_CHECK_H_
