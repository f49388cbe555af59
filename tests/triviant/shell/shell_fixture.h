// The module on the scripted host, with a message file whose texts show
// their number and parameters ("[16:D:\TRIVIA]"), so that the tests can
// compare what a user is sent byte for byte.
#ifndef NV_TESTS_TRIVIANT_SHELL_SHELL_FIXTURE_H_
#define NV_TESTS_TRIVIANT_SHELL_SHELL_FIXTURE_H_

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/harness/scripted_host.h"

namespace shelltest {

struct Options {
  std::string entry_value = "-1";  // option 2
  bool notices = true;             // option 4
  std::string directory;           // option 6, raw
};

// The message file: the options, and every message the module shows as
// "[N]" or "[N:p1|p2...]".
std::string message_file(const Options& options);

class ShellTest : public ::testing::Test {
 protected:
  // Starts the host on message_file(options) without running the delayed
  // open yet; databases and packs may be made before open().
  void start(const Options& options = Options());
  // The same on the shipped message file.
  void start_shipped();
  // A question database (with its header record) at a DOS path.
  void make_database(const std::string& dos_path);
  // A pack of the category "Sports" with that many questions.
  void make_pack(const std::string& dos_path, int questions);
  // Runs the one-second timer of the start-up: the delayed open.
  void open() { host->advance(1); }
  // A sysop at the main menu, with the entry output taken away.
  int sysop_at_menu();
  bool module_active();
  // The diagnostic log of the module.
  std::string log() { return host->read_file("NV_LOG.LOG"); }

  std::unique_ptr<ScriptedHost> host;
};

}  // namespace shelltest

#endif  // NV_TESTS_TRIVIANT_SHELL_SHELL_FIXTURE_H_
