// The scripted host: a whole host for module tests, driven by hand.
//
// A ScriptedHost makes a fresh host directory in a temporary folder (removed
// again by the destructor) holding the module descriptors NV_TRVNT.MDF
// ("Triviant", the built libnv_trvnt.so) and BBSFSD.MDF ("FSD Entry"), and
// the message file NV_TRVNT.MCV: the shipped one unless the test gives its
// own text. Drive C: is the host directory, drive D: its folder "D"
// (created empty). The clock stands at 2026-12-22 12:00:00 local time and
// moves only when the test advances it.
//
// Typical use:
//
//   ScriptedHost host;
//   host.make_dir("D/TRIVIA");                 // files before the module loads
//   ASSERT_TRUE(host.start()) << host.error();
//   int ch = host.connect();                  // a sysop on 80x24
//   host.enter(ch, "F");                      // into the module with a line
//   host.advance(1);                          // the delayed open
//   EXPECT_THAT(host.output(ch), HasSubstr("..."));
//   EXPECT_EQ(host.screen(ch).row(1), "...");
//
// One ScriptedHost may run at a time in a process (the runtime is one).
#ifndef NV_TESTS_HARNESS_SCRIPTED_HOST_H_
#define NV_TESTS_HARNESS_SCRIPTED_HOST_H_

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/users.h"
#include "tests/harness/screen.h"

struct HostOptions {
  // The text of NV_TRVNT.MCV; empty optional: a copy of the shipped file.
  std::optional<std::string> message_file;
  // The module library that NV_TRVNT.MDF names.
  std::string library = NV_BUILD_DIR "/lib/libnv_trvnt.so";
  // false: start the runtime without loading the module (runtime tests).
  bool load_module = true;
  // Further drive letters (upper case) and their roots; relative roots are
  // taken inside the host directory.
  std::map<char, std::string> drives;
  // true: the trivia game too (NV_TRGAM.MDF naming the built libnv_trgam.so,
  // and its message file NV_TRGAM.MCV: the shipped one unless given), loaded
  // after the module (with load_module false only the files are written).
  bool game = false;
  std::optional<std::string> game_message_file;
  // Background jobs (host/background.h) wait until the test runs them:
  // false, after every timer routine and at the end of every advance (as
  // if the workers took no time); true, only at run_background (a test
  // that looks between a job's start and its work).
  bool hold_background = false;
};

class ScriptedHost {
 public:
  ScriptedHost();
  explicit ScriptedHost(HostOptions options);
  ~ScriptedHost();
  ScriptedHost(const ScriptedHost&) = delete;
  ScriptedHost& operator=(const ScriptedHost&) = delete;

  // The host directory and paths inside it (relative, with "/").
  const std::string& dir() const { return dir_; }
  std::string path(std::string_view relative) const;
  // Files in the host directory, before or after start.
  void write_file(std::string_view relative, std::string_view content) const;
  std::string read_file(std::string_view relative) const;  // "" when missing
  bool exists(std::string_view relative) const;
  void make_dir(std::string_view relative) const;  // with its parents
  void remove(std::string_view relative) const;

  // Starts the runtime and loads the module. False with error() set when
  // either fails (a module that does not load is a failed start).
  bool start();
  const std::string& error() const { return error_; }
  bool running() const { return running_; }
  // The module number that the module registered (0 before it did), or
  // that the module of that name registered.
  int module_number() const;
  int module_number(std::string_view name) const;

  // A new channel with an account on a width x height terminal; a sysop
  // account is named "Sysop", others "Caller<n>". Returns the channel.
  int connect(int width = 80, int height = 24, bool sysop = true);
  // The channel's terminal takes a new size (its screen too), as a
  // telnet window-size report brings it.
  void resize(int channel, int width, int height);
  // Puts the user into the module with that line, as the top menu does.
  void enter(int channel, std::string_view line = "");
  // The same for the trivia game (HostOptions::game).
  void enter_game(int channel, std::string_view line = "");
  // A finished line (in character mode: each byte as one key).
  void type(int channel, std::string_view line);
  // One key event per byte ("\x1b[A" is three keys). When a key of a
  // channel in character mode puts it into line mode, the bytes after it
  // are typed ahead as lines (a rest without Enter as a line of its own).
  void keys(int channel, std::string_view bytes);
  void advance(int seconds);
  void advance_ms(int64_t ms);
  // Runs the background jobs started so far (see HostOptions); returns how
  // many ran.
  size_t run_background();
  void hangup(int channel);
  // Calls the module's reload export; false when it has none.
  bool reload();
  // The host's periodic clean-up: every module's clean-up routine.
  void cleanup();
  // Shuts the runtime down (also done by the destructor).
  void shutdown();

  // Output of a channel: the bytes since the last output() call, and all.
  std::string output(int channel);
  std::string all_output(int channel) const;
  // The channel's screen (the size given at connect).
  Screen& screen(int channel);
  // The channel's input mode as the module last set it (0 line, 1 character).
  int mode(int channel) const;
  // How often the user came back to the host's top level (the module's
  // input routine returned 0, or the user was handed back otherwise).
  int returns_to_host(int channel) const;

  // The channel's user and account records.
  user* user_record(int channel) const;
  account* account_record(int channel) const;

  // An export of the module, or null.
  template <class T>
  T symbol(const char* name) const {
    return reinterpret_cast<T>(raw_symbol(name));
  }
  void* raw_symbol(const char* name) const;

  // Operator notices ("title: text"), oldest first; kept after shutdown.
  std::vector<std::string> notices() const;
  // The content of a user's mailbox (MAIL/<user in lower case>.mbox).
  std::string mailbox(std::string_view user = "Sysop") const;
  // The host log: the file NVHOST.LOG, and the lines the front end heard.
  std::string host_log() const;
  const std::vector<std::string>& log_lines() const;

  // Called by the host's top level (module 0) when a user comes back.
  void note_return(int channel);

 private:
  struct Recorder;
  struct Line;

  Line& line_of(int channel) const;

  HostOptions options_;
  std::string dir_;
  std::string error_;
  bool running_ = false;
  std::unique_ptr<Recorder> recorder_;
};

#endif  // NV_TESTS_HARNESS_SCRIPTED_HOST_H_
