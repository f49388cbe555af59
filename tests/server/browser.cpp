// Browser: Chromium's DevTools protocol over its debugging pipe.
#include "tests/server/browser.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "tests/server/host_process.h"

namespace hosttest {

namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

int ms_left(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

constexpr const char* kChromium = "/usr/bin/chromium";

}  // namespace

Browser::~Browser() {
  if (to_fd_ >= 0) close(to_fd_);
  if (from_fd_ >= 0) close(from_fd_);
  if (pid_ > 0) {
    // The browser's helpers (renderer, network service) share its process
    // group; none may go on writing into the profile once this returns.
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool Browser::start(const std::string& profile_dir, int width, int height, std::string* why) {
  if (access(kChromium, X_OK) != 0) {
    *why = std::string(kChromium) + " is not installed";
    return false;
  }
  int to[2], from[2];
  if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0) {
    *why = "no pipes";
    return false;
  }
  std::vector<std::string> args = {kChromium,
                                   "--headless=new",
                                   "--disable-gpu",
                                   "--disable-dev-shm-usage",
                                   "--no-first-run",
                                   "--no-default-browser-check",
                                   "--disable-extensions",
                                   "--disable-background-networking",
                                   "--remote-debugging-pipe",
                                   "--user-data-dir=" + profile_dir,
                                   "--window-size=" + std::to_string(width) + "," + std::to_string(height),
                                   "about:blank"};
  // Chromium's sandbox cannot run as root; as anybody else it stays on.
  if (geteuid() == 0) args.insert(args.begin() + 2, "--no-sandbox");
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    // The browser reads commands on descriptor 3 and answers on 4.
    dup2(to[0], 3);
    dup2(from[1], 4);
    int null_fd = ::open("/dev/null", O_RDWR);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(to[0]);
  close(from[1]);
  to_fd_ = to[1];
  from_fd_ = from[0];
  if (pid_ < 0) {
    *why = "cannot fork";
    return false;
  }
  json version = call("Browser.getVersion", json::object(), false);
  if (version.is_null()) {
    *why = "Chromium did not answer on its debugging pipe";
    return false;
  }
  json target = call("Target.createTarget", {{"url", "about:blank"}}, false);
  if (target.is_null()) {
    *why = "Chromium opened no page";
    return false;
  }
  json attached = call("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}}, false);
  if (attached.is_null()) {
    *why = "cannot attach to the page";
    return false;
  }
  session_ = attached["sessionId"].get<std::string>();
  call("Emulation.setFocusEmulationEnabled", {{"enabled", true}});
  return resize(width, height);
}

bool Browser::send(const json& message) {
  std::string text = message.dump();
  text.push_back('\0');
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = write(to_fd_, text.data() + done, text.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

json Browser::receive(int timeout_ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    size_t end = pending_.find('\0');
    if (end != std::string::npos) {
      std::string text = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return json::parse(text, nullptr, false);
    }
    pollfd p{from_fd_, POLLIN, 0};
    if (poll(&p, 1, ms_left(deadline)) <= 0) return nullptr;
    char buf[65536];
    ssize_t n = read(from_fd_, buf, sizeof(buf));
    if (n <= 0) return nullptr;
    pending_.append(buf, static_cast<size_t>(n));
  }
}

json Browser::call(const std::string& method, const json& params, bool to_page) {
  if (to_fd_ < 0) return nullptr;
  int id = next_id_++;
  json message = {{"id", id}, {"method", method}, {"params", params}};
  if (to_page && !session_.empty()) message["sessionId"] = session_;
  if (!send(message)) return nullptr;
  auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
  while (ms_left(deadline) > 0) {
    json reply = receive(ms_left(deadline));
    if (reply.is_null() || reply.is_discarded()) return nullptr;
    if (!reply.contains("id") || reply["id"] != id) continue;  // an event
    if (reply.contains("error") || !reply.contains("result")) return nullptr;
    return reply["result"];
  }
  return nullptr;
}

bool Browser::open(const std::string& url) { return !call("Page.navigate", {{"url", url}}).is_null(); }

json Browser::evaluate(const std::string& expression) {
  json r = call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}});
  if (r.is_null() || r.contains("exceptionDetails") || !r.contains("result")) return nullptr;
  const json& v = r["result"];
  return v.contains("value") ? v["value"] : json(nullptr);
}

json Browser::evaluate_async(const std::string& expression) {
  json r =
      call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}});
  if (r.is_null() || r.contains("exceptionDetails") || !r.contains("result")) return nullptr;
  const json& v = r["result"];
  return v.contains("value") ? v["value"] : json(nullptr);
}

void Browser::key(const std::string& key, const std::string& code, int key_code, int modifiers,
                  const std::string& text) {
  json down = {{"type", text.empty() ? "rawKeyDown" : "keyDown"},
               {"key", key},
               {"code", code},
               {"windowsVirtualKeyCode", key_code},
               {"nativeVirtualKeyCode", key_code},
               {"modifiers", modifiers}};
  if (!text.empty()) down["text"] = text;
  call("Input.dispatchKeyEvent", down);
  call("Input.dispatchKeyEvent", {{"type", "keyUp"},
                                  {"key", key},
                                  {"code", code},
                                  {"windowsVirtualKeyCode", key_code},
                                  {"nativeVirtualKeyCode", key_code},
                                  {"modifiers", modifiers}});
}

std::string Browser::screenshot() {
  json shot = call("Page.captureScreenshot", {{"format", "png"}});
  return shot.is_object() && shot.contains("data") ? shot["data"].get<std::string>() : std::string();
}

void Browser::type(const std::string& text) {
  for (char c : text) {
    if (c == '\r') {
      json enter = {
          {"type", "keyDown"},          {"key", "Enter"}, {"code", "Enter"}, {"windowsVirtualKeyCode", 13},
          {"nativeVirtualKeyCode", 13}, {"text", "\r"}};
      call("Input.dispatchKeyEvent", enter);
      call("Input.dispatchKeyEvent",
           {{"type", "keyUp"}, {"key", "Enter"}, {"code", "Enter"}, {"windowsVirtualKeyCode", 13}});
      continue;
    }
    call("Input.dispatchKeyEvent", {{"type", "char"}, {"text", std::string(1, c)}});
  }
}

bool Browser::wait_for(const std::string& expression, const std::string& needle, std::string* last) {
  auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
  while (ms_left(deadline) > 0) {
    json v = evaluate(expression);
    if (v.is_string()) {
      *last = v.get<std::string>();
      if (last->find(needle) != std::string::npos) return true;
    }
    // The page changes as the host's output comes in: look again shortly.
    receive(50);
  }
  return false;
}

bool Browser::resize(int width, int height) {
  json metrics = {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}};
  return !call("Emulation.setDeviceMetricsOverride", metrics).is_null();
}

}  // namespace hosttest
