// Background jobs: at once, queued for the tests, or on libuv's thread pool.
#include "host/background.h"

#include <uv.h>

#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>

#include "host/users.h"
#include "runtime/nvrt.h"
#include "runtime/rt_state.h"

namespace nvrt {

namespace {

enum class Mode { kAtOnce, kQueued, kPool };

struct Job {
  void (*work)(void*);
  void (*done)(void*);
  void* arg;
  uv_work_t request{};
  bool worked = false;    // on the pool guarded by Pool::mutex
  bool finished = false;  // done was called (host's thread only)
};

// The jobs on the pool, oldest first, kept until libuv hands each back.
struct Pool {
  uv_loop_t* loop = nullptr;
  std::list<Job> jobs;
  std::mutex mutex;
  std::condition_variable worked;
};

Mode way = Mode::kAtOnce;
bool with_timers = false;
std::deque<Job> queued;
Pool pool;

// done on the host's thread, as a timer routine runs.
void finish(Job& job) {
  job.finished = true;
  if (job.done == nullptr) return;
  select_user(-1);
  job.done(job.arg);
  deliver_events();
}

// A queued job: its work unless that ran already, then its done.
void run_now(const Job& job) {
  Job copy = job;
  if (copy.work != nullptr && !copy.worked) copy.work(copy.arg);
  finish(copy);
}

// A job run inside nv_rtbackground: the caller's current user comes back
// after done, and the events it queued wait for the caller's own delivery.
void run_inside(const Job& job) {
  const int caller = usrnum;
  if (job.work != nullptr) job.work(job.arg);
  if (job.done != nullptr) {
    select_user(-1);
    job.done(job.arg);
    select_user(caller);
  }
}

void on_work(uv_work_t* request) {
  Job* job = static_cast<Job*>(request->data);
  if (job->work != nullptr) job->work(job->arg);
  std::lock_guard<std::mutex> hold(pool.mutex);
  job->worked = true;
  pool.worked.notify_all();
}

void on_after_work(uv_work_t* request, int status) {
  (void)status;  // jobs are never cancelled
  Job* job = static_cast<Job*>(request->data);
  const bool ran_done = job->finished;
  if (!ran_done) finish(*job);
  for (auto it = pool.jobs.begin(); it != pool.jobs.end(); ++it) {
    if (&*it != job) continue;
    pool.jobs.erase(it);
    break;
  }
  if (!ran_done && rt().front_end != nullptr) rt().front_end->background_done();
}

}  // namespace

void run_background_on(uv_loop_s* loop) {
  way = Mode::kPool;
  pool.loop = loop;
}

void queue_background(bool at_timers) {
  way = Mode::kQueued;
  with_timers = at_timers;
}

void after_timer() {
  if (way == Mode::kQueued && with_timers) run_background();
}

size_t run_background_work() {
  size_t ran = 0;
  for (Job& job : queued) {
    if (job.worked) continue;
    if (job.work != nullptr) job.work(job.arg);
    job.worked = true;
    ++ran;
  }
  return ran;
}

size_t run_background() {
  std::deque<Job> now;
  now.swap(queued);
  for (const Job& job : now) run_now(job);
  return now.size();
}

void finish_background() {
  // Jobs on the pool: each one's work is waited for, then its done runs;
  // libuv hands the request back later (or never, when the loop does not
  // run again), and then it only goes.
  for (;;) {
    Job* next = nullptr;
    for (Job& job : pool.jobs) {
      if (!job.finished) {
        next = &job;
        break;
      }
    }
    if (next == nullptr) break;
    {
      std::unique_lock<std::mutex> hold(pool.mutex);
      pool.worked.wait(hold, [next] { return next->worked; });
    }
    finish(*next);
  }
  while (!queued.empty()) run_background();
  way = Mode::kAtOnce;
  with_timers = false;
}

}  // namespace nvrt

extern "C" void nv_rtbackground(void (*work)(void*), void (*done)(void*), void* arg) {
  using namespace nvrt;
  if (work == nullptr && done == nullptr) return;
  const Job job{work, done, arg};
  switch (way) {
    case Mode::kAtOnce: run_inside(job); return;
    case Mode::kQueued: queued.push_back(job); return;
    case Mode::kPool: break;
  }
  Job& on_pool = pool.jobs.emplace_back(job);
  on_pool.request.data = &on_pool;
  if (uv_queue_work(pool.loop, &on_pool.request, on_work, on_after_work) != 0) {
    pool.jobs.pop_back();
    run_inside(job);
  }
}
