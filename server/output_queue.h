// A connection's output on its way into the socket, in bounded memory.
//
// While nothing waits, bytes go straight into the socket (one write(2),
// no request of libuv's: a completed request costs the loop a callback on
// its next turn and a change of the socket's epoll interest, which with a
// crowd typing was one more system call a key). What the socket does not
// take waits: at most one write is handed to libuv at a time, and whatever
// comes while it is on its way gathers in one buffer and goes out as the
// next write, so a screen of many small pieces costs one request, not one
// per piece, however slowly its terminal reads. held()
// is the memory that waiting output really takes: the capacity of both
// buffers and the write request. A write that would make it exceed the
// cap is refused and the waiting output is let go: a terminal that stops
// reading costs at most the cap, and its owner hangs it up. An owner that
// stops reading its peer while much output waits (on_drained) keeps a
// terminal that types but does not read from making it work for nothing.
//
// The stream must outlive the queue's last write: libuv calls every
// write's callback before the stream's close callback, so a queue that
// lives as long as its connection is safe.
#ifndef NV_SERVER_OUTPUT_QUEUE_H_
#define NV_SERVER_OUTPUT_QUEUE_H_

#include <uv.h>

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace nvhost {

class OutputQueue {
 public:
  static constexpr size_t kDefaultMax = 4 << 20;

  explicit OutputQueue(size_t max = kDefaultMax) : max_(max) {}
  OutputQueue(const OutputQueue&) = delete;
  OutputQueue& operator=(const OutputQueue&) = delete;

  // The stream to write to; another one may follow once nothing waits.
  void attach(uv_stream_t* stream) { stream_ = stream; }

  // Queues bytes. False when they would take the queue past its cap (the
  // waiting output is dropped then, and every later write is refused too)
  // or when the socket has failed.
  bool write(std::string_view bytes);
  // Hands everything that waits to libuv now (before a shutdown, which
  // sends only what libuv holds).
  void flush_all();
  // While gathering, written bytes wait; when it ends they go out together
  // (as one write(2) when the socket has room). An owner gathers around
  // one read of its peer, so that the echoes of many keys typed ahead are
  // one write, not one a key.
  void gather(bool on);
  bool gathering() const { return gathering_; }

  // Calls drained once the output waiting falls to low bytes or fewer
  // (after a write completes), so that its owner can read again, and when
  // a write fails (the peer is gone).
  void on_drained(size_t low, std::function<void()> drained) {
    low_water_ = low;
    drained_ = std::move(drained);
  }

  // Bytes of output handed over and not yet written.
  size_t backlog() const { return in_flight_.size() - in_flight_written_ + waiting_.size() + last_.size(); }
  size_t held() const;
  bool overflowed() const { return overflowed_; }
  bool failed() const { return failed_; }
  size_t max() const { return max_; }

 private:
  static void on_written(uv_write_t* req, int status);
  static void on_last_written(uv_write_t* req, int status);
  // Hands what waits to libuv, but for its first written bytes, which the
  // socket has taken already.
  void start(size_t written = 0);
  void send_waiting();

  size_t max_;
  uv_stream_t* stream_ = nullptr;
  uv_write_t req_{};
  uv_write_t last_req_{};
  // vector, not string: its reserve() takes exactly what it is asked for.
  std::vector<char> in_flight_, waiting_, last_;
  size_t in_flight_written_ = 0;  // the bytes of in_flight_ in the socket before its request
  bool writing_ = false;
  bool gathering_ = false;
  bool last_writing_ = false;
  bool overflowed_ = false;
  bool failed_ = false;
  size_t low_water_ = 0;
  std::function<void()> drained_;
};

}  // namespace nvhost

#endif  // NV_SERVER_OUTPUT_QUEUE_H_
