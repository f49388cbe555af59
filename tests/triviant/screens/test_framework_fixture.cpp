// The bare host of the list framework's tests.
#include "tests/triviant/screens/test_framework_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace fwtest {

// Runs one editor on one connected channel. A byte given to keys() raises an event, top_status
// passes it to the editor or, in the prompt's substate, to confirm_input, and the output ends up
// in the recorder, from which take() moves it out. The runtime calls plain functions with no test
// object, so current and current_editor carry that link; SetUp sets the first and open() the
// second, and TearDown clears both.
Framework* current = nullptr;
ListEditor* current_editor = nullptr;
std::vector<std::string> prompt_calls;

void ListEditor::confirm_yes() {
  prompt_calls.push_back("yes");
  prf("[yes routine]");
  usrptr->substt = 77;  // must not last
}

void ListEditor::confirm_no() {
  prompt_calls.push_back("no");
  prf("[no routine]");
}

namespace {

short top_input() { return 1; }

void top_status() {
  if (status != 4) {
    current->events.push_back(status);
    return;
  }
  if (usrptr->substt == NV_CONFIRM_SUBSTATE) {
    confirm_input(nullptr);
    return;
  }
  current_editor->on_input();
  outprf(usrnum);
  clrprf();
}

module_record top_level = {"Top",   nullptr, top_input, top_status, nullptr,
                           nullptr, nullptr, nullptr,   nullptr,    nullptr};

}  // namespace

void Framework::SetUp() {
  char pattern[] = "/tmp/nv_framework_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir = pattern;
  std::ofstream(dir / "T.MCV") << kMessages;

  nvrt::Settings settings;
  settings.dir = dir.string();
  std::string error;
  ASSERT_TRUE(nvrt::start(settings, &front, &error)) << error;
  nvrt::set_top_level(&top_level);
  account acc{};
  strcpy(acc.userid, "Sysop");
  acc.scnwid = 80;
  acc.scnlen = 24;
  acc.sysop = 1;
  channel = nvrt::connect(acc);
  ASSERT_GE(channel, 0);
  curusr(channel);
  ASSERT_NE(opnmsg("T.MCV"), nullptr);
  current = this;
  prompt_calls.clear();
}

void Framework::TearDown() {
  editor.reset();
  current_editor = nullptr;
  current = nullptr;
  nvrt::shutdown();
  // With an error code, remove_all reports a failure instead of throwing during teardown.
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

void Framework::open(int n) {
  // start() draws from this list, so its length must be set first.
  list.set(n);
  editor = std::make_unique<ListEditor>(list);
  current_editor = editor.get();
  curusr(channel);
  editor->start(500);
}

void Framework::keys(std::string_view bytes) {
  // Taken as unsigned so that bytes above 127 do not turn negative.
  for (unsigned char b : bytes) nvrt::key(channel, b);
  curusr(channel);
}

std::string Framework::take() {
  std::string out;
  out.swap(front.sent);
  return out;
}

std::string Framework::flush() {
  curusr(channel);
  outprf(channel);
  clrprf();
  return take();
}

}  // namespace fwtest
