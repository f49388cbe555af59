// The yes/no prompt over a list editor.
#include <string>

#include "tests/triviant/screens/test_framework_fixture.h"

namespace fwtest {
namespace {

const std::string kBox =
    "\x1b[10;20H<17>\x1b[11;20H<18 Entry>\x1b[12;20H<19>\x1b[13;20H<20>\x1b[14;20H<21>"
    "\x1b[15;20H<22>\x1b[13;46H";

class Confirm : public Framework {
 protected:
  // Opens the editor and presses DEL, which puts up the prompt.
  void ask() {
    open(5);
    editor->confirm_on_delete = true;
    take();
    keys("\x7f");
  }
};

TEST_F(Confirm, DelDrawsTheBoxAndArmsThePrompt) {
  ask();
  EXPECT_EQ(take(), kBox);
  EXPECT_EQ(usrptr->substt, NV_CONFIRM_SUBSTATE);
  EXPECT_EQ(nvrt::mode(channel), 1);
  EXPECT_EQ(usrptr->flags & 0x2001, 0x2001);
}

struct Answer {
  const char* name;
  char key;
  const char* routine;
};
void PrintTo(const Answer& c, std::ostream* os) { *os << c.name; }

class Answers : public Confirm, public ::testing::WithParamInterface<Answer> {};

TEST_P(Answers, RunTheirRoutineAfterTheEcho) {
  ask();
  take();
  keys(std::string(1, GetParam().key));
  const std::string routine = GetParam().routine;
  EXPECT_EQ(prompt_calls, std::vector<std::string>{routine});
  // The echo comes first, in the same transmission as the routine's output.
  EXPECT_EQ(take(), routine == "yes" ? "Yes[yes routine]" : "No[no routine]");
  // The substate is the editor's again, whatever the routine set.
  EXPECT_EQ(usrptr->substt, 500);
  EXPECT_EQ(nvrt::mode(channel), 1);
}

INSTANTIATE_TEST_SUITE_P(Confirm, Answers,
                         ::testing::Values(Answer{"LowerY", 'y', "yes"}, Answer{"UpperY", 'Y', "yes"},
                                           Answer{"LowerN", 'n', "no"}, Answer{"UpperN", 'N', "no"},
                                           Answer{"Enter", '\r', "no"}, Answer{"Esc", '\x1b', "no"},
                                           Answer{"Digit", '7', "no"}),
                         [](const ::testing::TestParamInfo<Answer>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(Confirm, AnEscAnswerDoesNotReachTheEditor) {
  ask();
  keys("\x1b");
  ASSERT_EQ(prompt_calls, std::vector<std::string>{"no"});
  // "[" and "A" now reach the editor as plain keys: the "[" is swallowed
  // and "A" is an ordinary key, not the end of a cursor sequence.
  keys("[A");
  EXPECT_EQ(editor->calls, (std::vector<std::string>{"delete", "key A"}));
  EXPECT_EQ(editor->cur, 0);
}

TEST_F(Confirm, NothingTypedCountsAsNo) {
  ask();
  take();
  curusr(channel);
  confirm_input(nullptr);
  EXPECT_EQ(prompt_calls, std::vector<std::string>{"no"});
  EXPECT_EQ(take(), "No[no routine]");
}

TEST_F(Confirm, EchoTextsAreCutTo15Characters) {
  open(1);
  take();
  curusr(channel);
  ask_confirm("Yes, delete it for good", "No, keep it", ListEditor::confirm_yes, ListEditor::confirm_no);
  keys("y");
  EXPECT_EQ(take(), "Yes, delete it [yes routine]");
}

}  // namespace
}  // namespace fwtest
