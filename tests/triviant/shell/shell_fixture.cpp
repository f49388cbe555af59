// The module on the scripted host, for the shell's tests.
#include "tests/triviant/shell/shell_fixture.h"

#include <map>

#include "triviant/store/nv_crqdb.h"
#include "triviant/store/nv_qdbfile.h"

namespace shelltest {

// Builds the message file text and drives a scripted host with it, so that tests can compare
// output exactly. The text goes from message_file() through HostOptions into the host that start()
// creates, and the other helpers act on that one shared host. start() or start_shipped() therefore
// has to come first, then the databases and packs, then the delayed open.
std::string message_file(const Options& options) {
  // The parameters of each message with parameters; the rest take none.
  static const std::map<int, std::string> params = {
      {13, "%d|%s|%d|%s|%s"},
      {16, "%s"},
      {18, "%s"},
      {26, "%s|%s|%s|%s|%s"},
      {27, "%s|%s|%s|%s|%s"},
      {28, "%d"},
      {31, "%s|%s|%s|%s|%s|%s|%s"},
      {36, "%d"},
      {38, "%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s"},
      {39, "%s"},
      {42, "%d"},
      {43, "%s|%s|%s"},
      {44, "%s|%s|%s"},
      {45, "%s"},
      {46, "%s"},
      {47, "%s"},
      {52, "%ld|%s|%ld|%s"},
      {53, "%ld|%s|%ld|%s"},
      {54, "%s"},
      {55, "%s"},
      {56, "%s"},
      {64, "%s"},
      {65, "%s|%s"},
  };
  std::string text = "option 2 number -1 32767 = " + options.entry_value + "\n" +
                     "option 4 yesno = " + (options.notices ? "yes" : "no") + "\n" +
                     "option 5 number 1 20 = 5\n" + "option 6 text = " + options.directory + "\n" +
                     "option 7 yesno = yes\n";
  // A message is written only if its number stands here; an entry in params alone adds nothing.
  static const int numbers[] = {9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 25, 26,
                                27, 28, 29, 30, 31, 32, 34, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45,
                                46, 47, 48, 49, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 64, 65};
  for (int n : numbers) {
    // With parameters 16 becomes "[16:%s]"; without, 9 becomes plain "[9]".
    auto p = params.find(n);
    text += "message " + std::to_string(n) + " {\n[" + std::to_string(n) +
            (p != params.end() ? ":" + p->second : "") + "]\n}\n";
  }
  return text;
}

void ShellTest::start(const Options& options) {
  HostOptions host_options;
  host_options.message_file = message_file(options);
  // The new host is constructed before the assignment destroys an old one, so a test that starts
  // twice resets host first.
  host = std::make_unique<ScriptedHost>(host_options);
  // A failed ASSERT leaves only this helper; the calling test runs on.
  ASSERT_TRUE(host->start()) << host->error();
}

void ShellTest::make_database(const std::string& dos_path) {
  ASSERT_EQ(create_question_file(dos_path.c_str(), "", "", "", "", "", ""), 1) << dos_path;
}

void ShellTest::start_shipped() {
  host = std::make_unique<ScriptedHost>();
  ASSERT_TRUE(host->start()) << host->error();
}

void ShellTest::make_pack(const std::string& dos_path, int questions) {
  ASSERT_EQ(create_question_file(dos_path.c_str(), "Title", "Sports", "Short", "Long", "", ""), 1);
  NV_CrQDB pack(dos_path.c_str());
  // Numbers must come back as 1, 2, 3 and so on, which needs a pack without earlier questions.
  for (int i = 1; i <= questions; ++i)
    ASSERT_EQ(pack.add_question(0, "What is the question?", "ANSWER", i), static_cast<uint32_t>(i));
}

int ShellTest::sysop_at_menu() {
  int ch = host->connect();
  host->enter(ch, "T");
  // Drops the entry text, so that the next output() holds only replies to later keys.
  host->output(ch);
  return ch;
}

bool ShellTest::module_active() {
  auto active = host->symbol<short (*)()>("NV_trvnt_active");
  // A symbol that is not found counts as inactive.
  return active != nullptr && active() == 1;
}

}  // namespace shelltest
