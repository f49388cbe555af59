// Headless Chromium driven through its DevTools protocol over a pipe
// (--remote-debugging-pipe: JSON messages ended by NUL bytes on the
// browser's file descriptors 3 and 4). One page, opened with open(); the
// test types into it with real key events and reads it with expressions.
#ifndef NV_TESTS_SERVER_BROWSER_H_
#define NV_TESTS_SERVER_BROWSER_H_

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>

namespace hosttest {

class Browser {
 public:
  Browser() = default;
  ~Browser();
  Browser(const Browser&) = delete;
  Browser& operator=(const Browser&) = delete;

  // Starts Chromium with a profile in profile_dir and a page of
  // width x height pixels. False, with the reason in *why, when it cannot
  // start or does not answer.
  bool start(const std::string& profile_dir, int width, int height, std::string* why);
  // Loads url in the page.
  bool open(const std::string& url);
  // A command: its result, or a null value after an error or the deadline.
  nlohmann::json call(const std::string& method, const nlohmann::json& params = nlohmann::json::object(),
                      bool to_page = true);
  // The value of a JavaScript expression in the page (null on error).
  nlohmann::json evaluate(const std::string& expression);
  // The value of an expression that gives a promise, once it settles.
  nlohmann::json evaluate_async(const std::string& expression);
  // One key pressed and let go, as the keyboard sends it: key and code
  // as a browser names them ("t", "KeyT"; "ArrowDown"), its Windows key
  // code, the modifiers (1 Alt, 2 Ctrl, 4 Meta, 8 Shift) and the text it
  // types (empty for none).
  void key(const std::string& key, const std::string& code, int key_code, int modifiers = 0,
           const std::string& text = "");
  // A PNG of the page as shown, base64-encoded; empty on failure.
  std::string screenshot();
  // Types text with key events: each character a key press, "\r" Enter.
  void type(const std::string& text);
  // Evaluates expression (a string) until it holds needle; false after
  // the deadline. *last gets the last value.
  bool wait_for(const std::string& expression, const std::string& needle, std::string* last);
  // Sets the page's size, as resizing the window does.
  bool resize(int width, int height);

 private:
  bool send(const nlohmann::json& message);
  // The next message, within timeout_ms; null when none came.
  nlohmann::json receive(int timeout_ms);

  pid_t pid_ = -1;
  int to_fd_ = -1, from_fd_ = -1;
  int next_id_ = 1;
  std::string pending_;
  std::string session_;
};

}  // namespace hosttest

#endif  // NV_TESTS_SERVER_BROWSER_H_
