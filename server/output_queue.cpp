// A connection's output, one write at a time, within its cap.
#include "server/output_queue.h"

#include <algorithm>

namespace nvhost {

namespace {

// A buffer kept between writes for reuse; a bigger one is let go.
constexpr size_t kKeep = 64 << 10;

void let_go(std::vector<char>* v) {
  if (v->capacity() > kKeep) std::vector<char>().swap(*v);
  else v->clear();
}

void release(std::vector<char>* v) { std::vector<char>().swap(*v); }

}  // namespace

size_t OutputQueue::held() const {
  return in_flight_.capacity() + waiting_.capacity() + last_.capacity() + sizeof(req_) + sizeof(last_req_);
}

bool OutputQueue::write(std::string_view bytes) {
  if (overflowed_ || failed_ || stream_ == nullptr) return false;
  if (bytes.empty()) return true;
  if (!gathering_ && !writing_ && !last_writing_ && waiting_.empty()) {
    uv_buf_t buf = uv_buf_init(const_cast<char*>(bytes.data()), static_cast<unsigned>(bytes.size()));
    int n = uv_try_write(stream_, &buf, 1);
    // An error other than a full socket is left to the request below,
    // whose callback reports it as every failed write does.
    if (n > 0) bytes.remove_prefix(static_cast<size_t>(n));
    if (bytes.empty()) return true;
  }
  size_t others = in_flight_.capacity() + last_.capacity() + sizeof(req_) + sizeof(last_req_);
  size_t need = waiting_.size() + bytes.size();
  if (others + need > max_) {
    overflowed_ = true;
    release(&waiting_);
    return false;
  }
  if (need > waiting_.capacity())
    waiting_.reserve(std::min(std::max(need, 2 * waiting_.capacity()), max_ - others));
  waiting_.insert(waiting_.end(), bytes.begin(), bytes.end());
  if (!gathering_) send_waiting();
  return !failed_;
}

void OutputQueue::gather(bool on) {
  gathering_ = on;
  if (!on) send_waiting();
}

// What waits goes into the socket as far as it has room, the rest as a
// request of libuv's.
void OutputQueue::send_waiting() {
  if (writing_ || waiting_.empty() || failed_) return;
  if (!last_writing_) {
    uv_buf_t buf = uv_buf_init(waiting_.data(), static_cast<unsigned>(waiting_.size()));
    int n = uv_try_write(stream_, &buf, 1);
    if (n > 0 && static_cast<size_t>(n) == waiting_.size()) {
      let_go(&waiting_);
      return;
    }
    // The rest goes as a request, from where the socket stopped taking it.
    if (n > 0) {
      start(static_cast<size_t>(n));
      return;
    }
  }
  start();
}

void OutputQueue::start(size_t written) {
  if (waiting_.empty() || failed_) return;
  in_flight_.swap(waiting_);
  let_go(&waiting_);
  in_flight_written_ = written;
  uv_buf_t buf = uv_buf_init(in_flight_.data() + written, static_cast<unsigned>(in_flight_.size() - written));
  req_.data = this;
  if (uv_write(&req_, stream_, &buf, 1, on_written) != 0) {
    failed_ = true;
    let_go(&in_flight_);
    return;
  }
  writing_ = true;
}

void OutputQueue::on_written(uv_write_t* req, int status) {
  auto* q = static_cast<OutputQueue*>(req->data);
  q->writing_ = false;
  q->in_flight_written_ = 0;
  let_go(&q->in_flight_);
  if (status < 0) {
    q->failed_ = true;
    release(&q->waiting_);
    if (q->drained_ && status != UV_ECANCELED) q->drained_();
    return;
  }
  q->send_waiting();
  if (q->drained_ && q->backlog() <= q->low_water_) q->drained_();
}

void OutputQueue::flush_all() {
  if (!writing_) {
    start();
    return;
  }
  if (waiting_.empty() || last_writing_ || failed_) return;
  last_.swap(waiting_);
  let_go(&waiting_);
  uv_buf_t buf = uv_buf_init(last_.data(), static_cast<unsigned>(last_.size()));
  last_req_.data = this;
  if (uv_write(&last_req_, stream_, &buf, 1, on_last_written) == 0) last_writing_ = true;
  else release(&last_);
}

void OutputQueue::on_last_written(uv_write_t* req, int) {
  auto* q = static_cast<OutputQueue*>(req->data);
  q->last_writing_ = false;
  release(&q->last_);
}

}  // namespace nvhost
