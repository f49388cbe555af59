// Login checks and password hashing on libuv's thread pool.
#include "server/login_check.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <uv.h>

#include <cstring>
#include <vector>

#include "server/duration_text.h"

namespace nvhost {

struct LoginCheck::Job {
  uv_work_t req{};
  LoginCheck* owner = nullptr;
  std::shared_ptr<bool> alive;  // false once the owner is gone
  uint64_t ticket = 0;
  std::string dir;
  LoginAttempt attempt;
  bool hash_only = false;
  bool started = false;
  bool skip = false;  // refused: nothing to check
  bool cancelled = false;
  // Results, written by the pool's thread.
  bool ok = false;
  Account account;
  std::string hash, error;
  int64_t refused_ms = 0;
  Done done;
  HashDone hash_done;
};

namespace {

// The pool's threads hash at a lower priority than the loop's thread, so
// that a crowd of logins does not take the CPU from the echo of the users
// already in.
void lower_priority_once() {
  thread_local bool lowered = false;
  if (lowered) return;
  lowered = true;
  setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
}

void wipe(std::string* secret) {
  if (!secret->empty()) explicit_bzero(secret->data(), secret->size());
  secret->clear();
}

}  // namespace

LoginCheck::LoginCheck(uv_loop_s* loop, std::string dir, LoginGuard* guard, Clock clock, Log log)
    : loop_(loop),
      dir_(std::move(dir)),
      guard_(guard),
      clock_(std::move(clock)),
      log_(std::move(log)),
      alive_(std::make_shared<bool>(true)) {}

LoginCheck::~LoginCheck() {
  *alive_ = false;
  // The jobs on the pool delete themselves when they come back.
  for (auto& [ticket, job] : jobs_) {
    if (!job->started) {
      wipe(&job->attempt.password);
      wipe(&job->attempt.new_password);
      delete job;
    }
  }
}

uint64_t LoginCheck::check(LoginAttempt attempt, Done done) {
  auto* job = new Job;
  job->owner = this;
  job->alive = alive_;
  job->ticket = next_ticket_++;
  job->dir = dir_;
  job->attempt = std::move(attempt);
  job->done = std::move(done);
  jobs_[job->ticket] = job;
  queues_[job->attempt.address].waiting.push_back(job);
  start_next(job->attempt.address);
  return job->ticket;
}

void LoginCheck::hash(std::string password, HashDone done) {
  auto* job = new Job;
  job->owner = this;
  job->alive = alive_;
  job->ticket = next_ticket_++;
  job->hash_only = true;
  job->started = true;
  job->attempt.password = std::move(password);
  job->hash_done = std::move(done);
  jobs_[job->ticket] = job;
  job->req.data = job;
  uv_queue_work(loop_, &job->req, work, after_work);
}

void LoginCheck::start_next(const std::string& address) {
  auto it = queues_.find(address);
  if (it == queues_.end() || it->second.busy) return;
  if (it->second.waiting.empty()) {
    queues_.erase(it);
    return;
  }
  Job* job = it->second.waiting.front();
  it->second.waiting.pop_front();
  it->second.busy = true;
  job->started = true;
  job->refused_ms = guard_->address_refused_ms(address, clock_());
  job->skip = job->refused_ms > 0;
  if (job->skip) {
    wipe(&job->attempt.password);
    wipe(&job->attempt.new_password);
  }
  job->req.data = job;
  uv_queue_work(loop_, &job->req, work, after_work);
}

void LoginCheck::work(uv_work_s* req) {
  Job* job = static_cast<Job*>(req->data);
  lower_priority_once();
  if (job->hash_only) {
    job->hash = hash_password(job->attempt.password, &job->error);
  } else if (!job->skip) {
    AccountStore store(job->dir);
    const LoginAttempt& a = job->attempt;
    switch (a.kind) {
      case LoginAttempt::Kind::kLogin: job->ok = store.verify(a.name, a.password, &job->account); break;
      case LoginAttempt::Kind::kChange:
        job->ok = store.verify(a.name, a.password, &job->account);
        if (job->ok && !store.set_password(job->account.name, a.new_password, &job->error)) job->ok = false;
        break;
      case LoginAttempt::Kind::kSignUp: {
        Account taken;
        if (store.find(a.name, &taken)) break;  // not ok, no error: the name is taken
        std::string hash = hash_password(a.password, &job->error);
        job->ok =
            !hash.empty() && store.add_hashed(a.name, hash, false, TermSetting::kAuto, &job->error, a.when);
        if (job->ok) job->ok = store.find(a.name, &job->account);
        else if (job->error.empty()) job->error = "the account could not be made";
        break;
      }
    }
  }
  wipe(&job->attempt.password);
  wipe(&job->attempt.new_password);
}

void LoginCheck::after_work(uv_work_s* req, int) {
  Job* job = static_cast<Job*>(req->data);
  if (!*job->alive) {
    delete job;
    return;
  }
  job->owner->finish(job);
}

void LoginCheck::finish(Job* job) {
  jobs_.erase(job->ticket);
  std::unique_ptr<Job> owned(job);
  if (job->hash_only) {
    if (!job->cancelled) job->hash_done(job->hash, job->error);
    return;
  }
  const std::string& address = job->attempt.address;
  LoginVerdict verdict;
  if (job->skip) {
    verdict.kind = LoginVerdict::Kind::kRefused;
    verdict.refused_ms = job->refused_ms;
    log_("refused a login from " + address + ": under penalty for " + duration_text(job->refused_ms));
  } else if (job->ok) {
    verdict.kind = LoginVerdict::Kind::kAccepted;
    verdict.account = job->account;
    if (job->attempt.kind == LoginAttempt::Kind::kSignUp) {
      verdict.refused_ms = guard_->signed_up(address, clock_());
      log_("new account " + job->account.name + " signed up from " + address);
    }
  } else if (!job->error.empty()) {
    verdict.kind = LoginVerdict::Kind::kFailed;
    verdict.error = job->error;
    log_("cannot change the accounts for " + address + ": " + job->error);
  } else {
    verdict.kind = LoginVerdict::Kind::kWrong;
    verdict.refused_ms = count(address, job->attempt.name);
  }
  if (verdict.refused_ms > 0) verdict.refusal = refusal_line(verdict.refused_ms);
  queues_[address].busy = false;
  start_next(address);
  if (!job->cancelled && job->done) job->done(verdict);
}

void LoginCheck::cancel(uint64_t ticket) {
  auto it = jobs_.find(ticket);
  if (it == jobs_.end()) return;
  Job* job = it->second;
  if (job->started) {
    job->cancelled = true;  // its result still counts when it comes back
    return;
  }
  jobs_.erase(it);
  auto q = queues_.find(job->attempt.address);
  if (q != queues_.end()) {
    std::erase(q->second.waiting, job);
    if (!q->second.busy && q->second.waiting.empty()) queues_.erase(q);
  }
  wipe(&job->attempt.password);
  wipe(&job->attempt.new_password);
  delete job;
}

void LoginCheck::cancel_all() {
  std::vector<uint64_t> tickets;
  for (const auto& [ticket, job] : jobs_) tickets.push_back(ticket);
  for (uint64_t t : tickets) cancel(t);
}

int64_t LoginCheck::count(const std::string& address, const std::string& name) {
  int64_t now = clock_();
  int64_t ms = guard_->failed(address, name, now);
  if (ms > 0) {
    log_("login penalty: " + address + " refused for " + duration_text(ms) + " after " +
         std::to_string(guard_->address_failures(address, now)) + " failed logins");
  }
  return ms;
}

std::string LoginCheck::count_failure(const std::string& address, const std::string& name) {
  int64_t ms = count(address, name);
  return ms > 0 ? refusal_line(ms) : std::string();
}

std::string LoginCheck::refusal(const std::string& address) {
  int64_t ms = guard_->address_refused_ms(address, clock_());
  if (ms <= 0) return {};
  log_("refused a connection from " + address + ": under penalty for " + duration_text(ms));
  return refusal_line(ms);
}

std::string LoginCheck::refusal_line(int64_t ms) const {
  return "Too many failed logins from your address. Please try again in " + duration_text(ms) + ".";
}

}  // namespace nvhost
