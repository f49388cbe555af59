// check_login: AccountStore::verify on libuv's thread pool.
#include "server/login_check.h"

#include <algorithm>

namespace nvhost {

namespace {

struct LoginWork {
  uv_work_t req{};
  std::string dir, name, password;
  bool ok = false;
  Account account;
  std::function<void(bool, const Account&)> done;
};

void run_check(uv_work_t* req) {
  auto* w = static_cast<LoginWork*>(req->data);
  w->ok = AccountStore(w->dir).verify(w->name, w->password, &w->account);
  std::fill(w->password.begin(), w->password.end(), '\0');
}

void after_check(uv_work_t* req, int status) {
  auto* w = static_cast<LoginWork*>(req->data);
  bool ok = status == 0 && w->ok;
  w->done(ok, ok ? w->account : Account{});
  delete w;
}

}  // namespace

void check_login(uv_loop_t* loop, const std::string& dir, const std::string& name,
                 std::string password, std::function<void(bool ok, const Account& account)> done) {
  auto* w = new LoginWork;
  w->req.data = w;
  w->dir = dir;
  w->name = name;
  w->password = std::move(password);
  w->done = std::move(done);
  if (uv_queue_work(loop, &w->req, run_check, after_check) != 0) {
    std::fill(w->password.begin(), w->password.end(), '\0');
    w->done(false, Account{});
    delete w;
  }
}

}  // namespace nvhost
