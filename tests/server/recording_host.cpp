// The test's host: channels for every caller, the keys recorded.
#include "tests/server/recording_host.h"

#include <chrono>

namespace hosttest {

RecordingHost::RecordingHost(uv_loop_t* loop) : loop_(loop) { uv_timer_init(loop, &answer_); }

std::string RecordingHost::keys() {
  std::lock_guard<std::mutex> lock(mu_);
  return keys_;
}

bool RecordingHost::wait_keys(const std::string& want) {
  std::unique_lock<std::mutex> lock(mu_);
  // The keys must match exactly: with "abc" recorded, a wait for "ab" fails.
  return cv_.wait_for(lock, std::chrono::seconds(15), [&] { return keys_ == want; });
}

// uv_close only asks: the loop must turn once more before this object, which holds the handle, is
// destroyed.
void RecordingHost::close() { uv_close(reinterpret_cast<uv_handle_t*>(&answer_), nullptr); }

// Accepted on the next turn, as the thread pool answers.
uint64_t RecordingHost::check_password(nvhost::LoginAttempt attempt, nvhost::LoginCheck::Done done) {
  done_ = std::move(done);
  name_ = attempt.name;
  answer_.data = this;
  // A timeout of 0 fires on a later turn of the loop, so the caller has its number back before
  // done_ runs.
  uv_timer_start(
      &answer_,
      [](uv_timer_t* t) {
        auto* self = static_cast<RecordingHost*>(t->data);
        nvhost::LoginVerdict v;
        v.kind = nvhost::LoginVerdict::Kind::kAccepted;
        v.account.name = self->name_;
        self->done_(v);
      },
      0, 0);
  return 1;
}

int RecordingHost::attach(nvhost::Connection* conn, int, int, const nvhost::Account*) {
  conn->session()->set_char_mode(true);
  conn->session()->send("ready> ");
  // The index is the channel number, so lost clears a slot and never removes it; removal would
  // renumber the later callers.
  conns_.push_back(conn);
  return static_cast<int>(conns_.size()) - 1;
}

void RecordingHost::lost(int channel) {
  if (channel >= 0 && channel < static_cast<int>(conns_.size()))
    conns_[static_cast<size_t>(channel)] = nullptr;
}

void RecordingHost::typed_key(int channel, unsigned char key) {
  {
    // Released before on_key runs, so that on_key may call keys() without blocking on itself.
    std::lock_guard<std::mutex> lock(mu_);
    keys_.push_back(static_cast<char>(key));
  }
  cv_.notify_all();
  nvhost::Connection* conn = channel >= 0 && channel < static_cast<int>(conns_.size())
                                 ? conns_[static_cast<size_t>(channel)]
                                 : nullptr;
  if (on_key && conn != nullptr) on_key(conn, key);
}

}  // namespace hosttest
