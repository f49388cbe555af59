// Whole forms on the scripted host: a test module prepares a form for its
// user, the keys go through the runtime to the form engine, and the screen
// shows what the user sees.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "runtime/forms_engine.h"
#include "runtime/nvrt.h"
#include "tests/harness/scripted_host.h"

namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;

const char* kScreens =
    "message 1 {\n"
    "\\e[2;1HName: {NAME______}\n"
    "\\e[3;1HKind: {KIND:5} end\n"
    "\\e[4;1HCode: {CODE:4}\n"
    "}\n"
    "message 2 {\n"
    "\\e[2;1HName: {NAME\n"
    "}\n"
    "message 3 {\n"
    "{NAME:0}{KIND}{CODE}\n"
    "}\n"
    "message 4 {\n"
    "{NAME}\n"
    "}\n";

const char* kSpec = "NAME(MIN=0) KIND(ALT=RED ALT=GREEN ALT=BLUE MULTICHOICE) CODE(MIN=2 MAX=4)";

// What the form engine called back.
struct Calls {
  std::vector<std::pair<int, std::string>> checks;
  std::vector<short> done;
  int refuse_field = -1;
  int state_in_done = -1;
  int channel_in_done = -1;
  std::string name_in_done;
  std::function<void(short)> on_done;
};
Calls* calls = nullptr;

int check_field(int field, char* answer) {
  calls->checks.emplace_back(field, answer);
  if (field == calls->refuse_field) {
    prf("\x1b[s\x1b[20;1HREFUSED %d\x1b[u", field);
    return FSD_REFUSE;
  }
  return FSD_ACCEPT;
}

void form_done(short saved) {
  calls->done.push_back(saved);
  calls->state_in_done = usrptr->state;
  calls->channel_in_done = usrnum;
  calls->name_in_done = fsdnan(0);
  if (calls->on_done) calls->on_done(saved);
}

short test_input() { return 1; }
module_record make_test_module() {
  module_record r{};
  stzcpy(r.descrp, "Form Test", sizeof r.descrp);
  r.input = test_input;
  return r;
}
module_record test_module = make_test_module();

HostOptions bare_host() {
  HostOptions o;
  o.load_module = false;
  o.message_file = kScreens;
  return o;
}

class Forms : public ::testing::Test {
 protected:
  void SetUp() override {
    calls = &record;
    ASSERT_TRUE(host.start()) << host.error();
    modnum = register_module(&test_module);
    dclvda(2048);
    ASSERT_NE(opnmsg("NV_TRVNT.MCV"), nullptr);
    ch = host.connect();
    host.user_record(ch)->state = modnum;
  }
  void TearDown() override { calls = nullptr; }

  // Prepares, presets, shows and starts a form as a module does.
  bool open(int msgnum, const char* spec, std::vector<std::pair<std::string, std::string>> presets,
            bool protect_first = false) {
    curusr(ch);
    if (!fsdroom(msgnum, spec, 1)) return false;
    std::string list;
    for (auto& [name, value] : presets) list += name + "=" + value + std::string(1, '\0');
    list.push_back('\0');
    memcpy(vdatmp, list.data(), list.size());
    fsdapr(vdaptr, vdasiz, vdatmp);
    fsdbkg(getasc(fsdusr->ansimode));
    if (protect_first) fsdscb->flddat[0].flags |= FSD_FLD_PROTECTED;
    fsdego(check_field, form_done);
    outprf(ch);
    clrprf();
    return true;
  }
  bool open_default(bool protect_first = false) {
    return open(1, kSpec, {{"NAME", "Ada"}, {"KIND", "GREEN"}, {"CODE", "12"}}, protect_first);
  }

  std::string answer(int i) {
    curusr(ch);
    return fsdnan(i);
  }
  Screen& screen() {
    host.output(ch);
    return host.screen(ch);
  }
  std::pair<int, int> cursor() { return {screen().cursor_row(), screen().cursor_col()}; }

  Calls record;
  ScriptedHost host{bare_host()};
  int modnum = 0;
  int ch = -1;
};

TEST_F(Forms, ShowsThePresetsInTheirFieldsAndHandsTheUserToTheEngine) {
  ASSERT_TRUE(open_default());
  EXPECT_EQ(screen().row(2), "Name: Ada");
  EXPECT_EQ(screen().row(3), "Kind: GREEN end");
  EXPECT_EQ(screen().row(4), "Code: 12");
  EXPECT_EQ(screen().bg(2, 7), 4);   // the field's colours
  EXPECT_EQ(screen().bg(2, 18), 4);  // all 12 columns of it
  EXPECT_NE(screen().bg(2, 19), 4);
  EXPECT_EQ(cursor(), std::make_pair(2, 10));  // behind the answer of the first field

  curusr(ch);
  ASSERT_EQ(fsdscb->numflds, 3);
  const fsdfld& kind = fsdscb->flddat[1];
  EXPECT_STREQ(kind.name, "KIND");
  EXPECT_EQ(kind.row, 3);
  EXPECT_EQ(kind.col, 7);
  EXPECT_EQ(kind.width, 5);
  EXPECT_EQ(kind.nalts, 3);
  EXPECT_EQ(fsdscb->flddat[2].min, 2);
  EXPECT_EQ(fsdscb->flddat[2].max, 4);
  EXPECT_EQ(fsdscb->flddat[0].max, 12);  // no MAX: the width

  EXPECT_EQ(host.user_record(ch)->state, nvrt::forms_module_number());
  EXPECT_STREQ(module[host.user_record(ch)->state]->descrp, "FSD Entry");
  EXPECT_EQ(host.mode(ch), 1);
}

TEST_F(Forms, EditsTheAnswerWithTheCursorKeys) {
  ASSERT_TRUE(open_default());
  host.keys(ch, "\x1b[D\x1b[DX");  // insert
  host.keys(ch, "\x16Y");          // Ctrl-V: overwrite
  host.keys(ch, "\x7f");           // backspace
  host.keys(ch, "\x1b[3~");        // delete under the cursor
  EXPECT_EQ(answer(0), "AX");
  EXPECT_EQ(screen().row(2), "Name: AX");
  EXPECT_EQ(cursor(), std::make_pair(2, 9));
  host.keys(ch, "\x16\x1b[H!\x1b[F?");  // insert again
  EXPECT_EQ(answer(0), "!AX?");
  // CODE holds at most 4 characters.
  host.keys(ch,
            "\t\t\x16"
            "3456");
  EXPECT_EQ(answer(2), "1234");
  EXPECT_EQ(screen().row(4), "Code: 1234");
  EXPECT_TRUE(record.done.empty());
}

TEST_F(Forms, LeavingAFieldAsksTheCheckRoutineWhichMayKeepTheUserThere) {
  ASSERT_TRUE(open_default());
  host.keys(ch, "\t");
  EXPECT_THAT(record.checks, ElementsAre(Pair(0, "Ada")));
  EXPECT_EQ(cursor(), std::make_pair(3, 12));

  record.refuse_field = 1;
  host.keys(ch, "\r");
  host.keys(ch, "\x1b[A");
  EXPECT_EQ(record.checks.size(), 3u);
  EXPECT_EQ(cursor(), std::make_pair(3, 12));  // still in KIND
  EXPECT_EQ(screen().row(20), "REFUSED 1");    // what the check wrote stays
  EXPECT_EQ(screen().row(24), "");             // the cursor keys asked nothing

  record.refuse_field = -1;
  host.keys(ch, "\x1b[B");
  EXPECT_EQ(cursor(), std::make_pair(4, 9));
  host.keys(ch, "\t");  // around to the first field
  EXPECT_EQ(cursor(), std::make_pair(2, 10));
  host.keys(ch, "\x1b[Z");  // Shift-Tab back to the last
  EXPECT_EQ(cursor(), std::make_pair(4, 9));
  EXPECT_THAT(record.checks.back(), Pair(0, "Ada"));
}

TEST_F(Forms, ACheckRoutineMayChangeTheAnswerInPlace) {
  ASSERT_TRUE(open_default());
  record.on_done = nullptr;
  host.keys(ch, "\x7f\x7f\x7fmixed Case");
  // The test's check routine upper-cases nothing; this one does.
  static auto upper = [](int, char* a) -> int {
    strupr(a);
    return FSD_ACCEPT;
  };
  curusr(ch);
  fsdego(upper, form_done);
  host.keys(ch, "\t");
  EXPECT_EQ(answer(0), "MIXED CASE");
  EXPECT_EQ(screen().row(2), "Name: MIXED CASE");
}

TEST_F(Forms, AFieldShorterThanItsMinimumIsRefusedWithANotice) {
  ASSERT_TRUE(open_default());
  host.keys(ch, "\t\t\x7f");
  EXPECT_EQ(answer(2), "1");
  host.keys(ch, "\t");
  EXPECT_THAT(screen().row(24), HasSubstr("at least 2 characters"));
  EXPECT_EQ(cursor(), std::make_pair(4, 8));
  host.keys(ch, "9\t");
  EXPECT_EQ(screen().row(24), "");
  EXPECT_EQ(cursor(), std::make_pair(2, 10));
}

TEST_F(Forms, AChoiceFieldCyclesAndFollowsTheTypedStart) {
  ASSERT_TRUE(open_default());
  host.keys(ch, "\t ");
  EXPECT_EQ(answer(1), "BLUE");
  EXPECT_EQ(screen().row(3), "Kind: BLUE  end");
  host.keys(ch, " ");
  EXPECT_EQ(answer(1), "RED");
  host.keys(ch, "g");
  EXPECT_EQ(answer(1), "GREEN");
  host.keys(ch, "x");
  EXPECT_EQ(answer(1), "gx");  // no choice begins so: left to the check routine
  host.keys(ch, "\x7f");
  EXPECT_EQ(answer(1), "GREEN");
  host.keys(ch, "\x1b[D\x1b[3~");  // the cursor keys do not edit a choice
  EXPECT_EQ(answer(1), "GREEN");
}

TEST_F(Forms, SavingCallsTheCompletionRoutineInsideTheEngine) {
  ASSERT_TRUE(open_default());
  host.keys(ch, "!\x13");
  EXPECT_THAT(record.done, ElementsAre(1));
  EXPECT_EQ(record.state_in_done, nvrt::forms_module_number());
  EXPECT_EQ(record.channel_in_done, ch);
  EXPECT_EQ(record.name_in_done, "Ada!");
  // The routine did not move the user: back where the form began.
  EXPECT_EQ(host.user_record(ch)->state, modnum);
  EXPECT_EQ(host.mode(ch), 0);
  host.keys(ch, "zz");
  EXPECT_EQ(answer(0), "Ada!");
}

TEST_F(Forms, ACompletionRoutineMayStartTheSameFormAgain) {
  ASSERT_TRUE(open_default());
  record.on_done = [](short) {
    if (calls->done.size() == 1) fsdego(check_field, form_done);
  };
  host.keys(ch, "\x13");
  EXPECT_EQ(host.user_record(ch)->state, nvrt::forms_module_number());
  EXPECT_EQ(host.mode(ch), 1);
  host.keys(ch, "?");
  EXPECT_EQ(answer(0), "Ada?");  // the answers and the field stayed
  host.keys(ch, "\x13");
  EXPECT_THAT(record.done, ElementsAre(1, 1));
  EXPECT_EQ(host.user_record(ch)->state, modnum);
}

TEST_F(Forms, EscapeAsksBeforeAChangedFormIsAbandoned) {
  ASSERT_TRUE(open_default());
  host.keys(ch, "!");
  host.keys(ch, "\x1bn");  // taken back at once
  EXPECT_EQ(screen().row(24), "");
  host.keys(ch, "\x1b");
  EXPECT_EQ(screen().row(24), "");  // a cursor key may still follow
  host.advance(1);
  EXPECT_EQ(screen().row(24), "Abandon this form without saving? (Y/N)");
  host.keys(ch, "x");
  EXPECT_EQ(screen().row(24), "");
  EXPECT_EQ(cursor(), std::make_pair(2, 11));
  host.keys(ch, "\x1bq");  // any other key asks at once
  EXPECT_EQ(screen().row(24), "Abandon this form without saving? (Y/N)");
  EXPECT_TRUE(record.done.empty());
  host.keys(ch, "y");
  EXPECT_THAT(record.done, ElementsAre(0));
  EXPECT_EQ(host.user_record(ch)->state, modnum);
  EXPECT_EQ(answer(0), "Ada!");
}

// Nothing to lose: ESC leaves a form whose answers are as they began, also
// after a change that was taken back, without a question.
TEST_F(Forms, EscapeLeavesAnUnchangedFormAtOnce) {
  for (const char* keys : {"", "!\x7f"}) {
    SCOPED_TRACE(keys);
    record.done.clear();
    ASSERT_TRUE(open_default());
    host.keys(ch, keys);
    host.keys(ch, "\x1b");
    EXPECT_TRUE(record.done.empty());  // a cursor key may still follow
    host.advance(1);
    EXPECT_THAT(record.done, ElementsAre(0));
    EXPECT_EQ(screen().row(24), "");
    EXPECT_EQ(host.user_record(ch)->state, modnum);
  }
  record.done.clear();
  ASSERT_TRUE(open_default());
  host.keys(ch, "\x1bq");
  EXPECT_THAT(record.done, ElementsAre(0));
}

// A save that the completion routine refused started the form again: its
// answers differ from those it began with, so ESC still asks.
TEST_F(Forms, AFormStartedAgainAfterARefusedSaveStillAsks) {
  ASSERT_TRUE(open_default());
  record.on_done = [](short) {
    if (calls->done.size() == 1) fsdego(check_field, form_done);
  };
  host.keys(ch, "!\x13");
  ASSERT_EQ(host.user_record(ch)->state, nvrt::forms_module_number());
  host.keys(ch, "\x1bq");
  EXPECT_EQ(screen().row(24), "Abandon this form without saving? (Y/N)");
  EXPECT_THAT(record.done, ElementsAre(1));
}

// A form on a terminal below 80x24 says what it needs and takes no key
// but Ctrl-L; a resize brings it back with its answers, and Ctrl-L draws
// it again.
TEST_F(Forms, BelowEightyByTwentyFourTheFormWaitsForALargerTerminal) {
  ASSERT_TRUE(open_default());
  host.resize(ch, 80, 20);
  EXPECT_THAT(screen().text(),
              ::testing::HasSubstr("This form needs a terminal of 80 x 24 or more; this one is 80 x 20."));
  host.keys(ch, "zz\x13");
  EXPECT_EQ(answer(0), "Ada");
  EXPECT_TRUE(record.done.empty());
  host.resize(ch, 80, 24);
  EXPECT_EQ(screen().row(24), "");
  EXPECT_EQ(cursor(), std::make_pair(2, 10));
  EXPECT_THAT(screen().text(), ::testing::Not(::testing::HasSubstr("This form needs")));
  const std::string drawn = screen().text();
  screen().feed("\x1b[2J");
  host.keys(ch, "\x0c");
  EXPECT_EQ(screen().text(), drawn);
  host.keys(ch, "!");
  EXPECT_EQ(answer(0), "Ada!");
}

TEST_F(Forms, MalformedKeySequencesChangeNothing) {
  ASSERT_TRUE(open_default());
  host.keys(ch, std::string("\x00\x02\x05\x7f", 4));  // controls; one backspace
  EXPECT_EQ(answer(0), "Ad");
  host.keys(ch, "\x1b[123456789012345678D");  // too long: no key, nothing typed
  host.keys(ch, "\x1b[\x01z");                // cut short by a control byte
  host.keys(ch, "\x1b[99~\x1b[>5c");          // unknown keys
  EXPECT_EQ(answer(0), "Adz");
  EXPECT_EQ(cursor(), std::make_pair(2, 10));
  host.keys(ch, "\x1b\x1b[B");  // a second ESC starts the sequence again
  EXPECT_EQ(cursor(), std::make_pair(3, 12));
  host.keys(ch, "\x1bOA");  // the other cursor-key form
  EXPECT_EQ(cursor(), std::make_pair(2, 10));
  EXPECT_EQ(screen().row(24), "");
  host.keys(ch, "\x82\x13");  // a code page 437 letter, then save
  EXPECT_THAT(record.done, ElementsAre(1));
  EXPECT_EQ(record.name_in_done, "Adz\x82");
}

TEST_F(Forms, EscapeFollowedByYesAbandonsAtOnce) {
  ASSERT_TRUE(open_default());
  host.keys(ch, "\x1bY");
  EXPECT_THAT(record.done, ElementsAre(0));
  EXPECT_TRUE(record.checks.empty());
}

TEST_F(Forms, AProtectedFieldIsShownButNeverEntered) {
  ASSERT_TRUE(open_default(true));
  EXPECT_EQ(cursor(), std::make_pair(3, 12));
  EXPECT_EQ(screen().fg(2, 7), 6);  // drawn in the shown-only colour
  host.keys(ch, "\x1b[A");
  EXPECT_EQ(cursor(), std::make_pair(4, 9));  // around, past NAME
  host.keys(ch, "\t");
  EXPECT_EQ(cursor(), std::make_pair(3, 12));
  // The fields left were checked; the protected one never was.
  EXPECT_THAT(record.checks, ElementsAre(Pair(1, "GREEN"), Pair(2, "12")));
}

TEST_F(Forms, PresetsNeverReachTheTerminalAsControlBytes) {
  ASSERT_TRUE(open(1, kSpec, {{"NAME", "A\x1b[2JB"}, {"UNKNOWN", "x"}, {"CODE", "123456"}}));
  EXPECT_EQ(screen().row(2), "Name: A?[2JB");
  EXPECT_EQ(answer(0), "A\x1b[2JB");
  EXPECT_EQ(answer(1), "");
  EXPECT_EQ(answer(2), "1234");  // cut to the field's length
  EXPECT_EQ(answer(3), "");      // no such field
}

TEST_F(Forms, AnUnusableScreenOrSpecificationIsRefusedAndLogged) {
  const struct {
    int msgnum;
    const char* spec;
    const char* logged;
  } cases[] = {
      {99, kSpec, "form screen 99: no such message"},
      {2, kSpec, "form screen 2: field marker not closed at row 2 column 7"},
      {3, kSpec, "form screen 3: bad field width"},
      {4, kSpec, "the screen marks 1 fields, the field list has 3"},
      {1, "NAME KIND SIZE", "no marker for field SIZE"},
      {1, "NAME(MIN=a) KIND CODE", "field list: bad number"},
      {1, "NAME(MAX=4000) KIND CODE", "scratch area"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(open(c.msgnum, c.spec, {})) << c.logged;
    EXPECT_THAT(host.host_log(), HasSubstr(c.logged));
    curusr(ch);
    EXPECT_EQ(fsdscb->numflds, 0);
    fsdego(check_field, form_done);  // nothing to start
    EXPECT_EQ(host.user_record(ch)->state, modnum);
  }
}

TEST_F(Forms, AHangUpInsideAFormDropsItWithoutTheCompletionRoutine) {
  ASSERT_TRUE(open_default());
  host.keys(ch, "zz");
  host.hangup(ch);
  EXPECT_TRUE(record.done.empty());
  int again = host.connect();
  curusr(again);
  EXPECT_EQ(fsdscb->numflds, 0);
  EXPECT_STREQ(fsdnan(0), "");
  EXPECT_EQ(host.user_record(again)->state, 0);
}

TEST_F(Forms, CtrlLDrawsTheWholeFormAgain) {
  ASSERT_TRUE(open_default());
  host.keys(ch, "\t ");
  curusr(ch);
  prf("\x1b[2J");
  outprf(ch);
  clrprf();
  EXPECT_EQ(screen().row(3), "");
  host.keys(ch, "\x0c");
  EXPECT_EQ(screen().row(2), "Name: Ada");
  EXPECT_EQ(screen().row(3), "Kind: BLUE  end");
  EXPECT_EQ(cursor(), std::make_pair(3, 11));
}

TEST_F(Forms, AUserWhoEntersTheEngineWithoutAFormIsHandedBack) {
  nvrt::enter_module(ch, nvrt::forms_module_number(), "");
  EXPECT_EQ(host.returns_to_host(ch), 1);
  EXPECT_EQ(host.user_record(ch)->state, 0);
}

}  // namespace
