// Message files: the format, refusal of malformed files with line and
// reason, the selection stack, and options read fresh from disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string_view>

#include "host/messages.h"
#include "host/output.h"
#include "host/text.h"
#include "runtime/msgfile.h"
#include "runtime/nvrt.h"
#include "tests/runtime/rt_fixture.h"

namespace {

using ::testing::HasSubstr;

// Backslashes are doubled for C++, so the parser sees \e, \s and \x41. The text covers an option
// value with trailing spaces, an empty one, a body line that is an escaped brace, a closing brace
// followed by CR LF, and an empty message.
const char* kGood =
    "; options\n"
    "option 2 number -1 32767 = -1\n"
    "option 4 yesno = YES\n"
    "option 6 text = D:\\TRIVIA  \n"
    "option 8 text =\n"
    "\n"
    "message 10 {\n"
    "\\e[1;32mTriviant\\e[0m (? for help):\\s\n"
    "}\n"
    "message 11 {\n"
    "  two lines,\\tone tab\n"
    "\\}\n"
    "\n"
    "}\r\n"
    "message 12 {\n"
    "}\n"
    "message 13 {\n"
    "\\x41\\\\n %s=%d\n"
    "}\n";

// Calls the parser directly on a string, with no file and no runtime. Entries are fetched with
// at(), which throws for an absent number, so an entry the parser dropped fails the test and
// cannot pass as an empty one.
TEST(MessageParser, ReadsOptionsAndBodies) {
  nvrt::MsgContent c;
  int line = 0;
  std::string reason;
  ASSERT_TRUE(nvrt::parse_messages(kGood, &c, &line, &reason)) << line << ": " << reason;
  EXPECT_EQ(c.entries.at(2).number, -1);
  // A yesno option is kept as a number: YES in capitals gives 1.
  EXPECT_EQ(c.entries.at(4).number, 1);
  EXPECT_EQ(c.entries.at(6).text, "D:\\TRIVIA  ");
  EXPECT_EQ(c.entries.at(8).text, "");
  // The newline before the closing brace is not part of the text, and \s keeps the blank at the
  // end of the line visible in the file.
  EXPECT_EQ(c.entries.at(10).text, "\x1b[1;32mTriviant\x1b[0m (? for help): ");
  // Three body lines joined by two newlines: the text line, the escaped brace, and an empty line,
  // which is why the result ends in a newline.
  EXPECT_EQ(c.entries.at(11).text, "  two lines,\tone tab\n}\n");
  EXPECT_EQ(c.entries.at(12).text, "");
  // \x41 gives A, then the doubled backslash gives one backslash, so the n after it stays a plain
  // letter. The % conversions pass through untouched.
  EXPECT_EQ(c.entries.at(13).text, "A\\n %s=%d");
}

class MessageFileTest : public RuntimeTest {
 protected:
  // Returns a message as a user would receive it, formatted with "x" and n. The output buffer is
  // cleared before, so older text cannot leak in, and after, because outprf leaves its content
  // there. The channel exists just for this call and is hung up again.
  std::string format(int msgnum, int n) {
    clrprf();
    prfmsg(msgnum, "x", n);
    account acc{};
    int ch = nvrt::connect(acc);
    outprf(ch);
    clrprf();
    std::string out = front.take(ch);
    nvrt::hangup(ch);
    return out;
  }
};

TEST_F(MessageFileTest, OpnmsgSelectsTheFileAndFindsItByAnyCase) {
  write("nv_trvnt.mcv", kGood);
  HMCVFILE h = opnmsg("NV_TRVNT.MCV");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(format(13, 5), "A\\n x=5");
  EXPECT_STREQ(getmsg(10), "\x1b[1;32mTriviant\x1b[0m (? for help): ");
  // A missing number gives a null pointer from getmsg, but a visible marker from prfmsg, plus a
  // log line that names the file as opnmsg was given it, not as it is spelled on disk.
  EXPECT_EQ(getmsg(99), nullptr);
  EXPECT_EQ(format(99, 0), "<?msg 99>");
  EXPECT_TRUE(front.heard("message 99 missing in NV_TRVNT.MCV"));
  clsmsg(h);
  EXPECT_EQ(getmsg(10), nullptr);
}

// A host's file from an older release lacks the newer messages: they come
// from the shipped file of the same name, the host's own texts and options
// stay, and the log names the missing numbers once.
TEST_F(MessageFileTest, AMessageTheFileLacksComesFromTheShippedFile) {
  // The directory of shipped files is part of the settings handed to start, so the runtime is
  // stopped and started again with it.
  nvrt::shutdown();
  write("shipped/OLD.MCV",
        "option 4 yesno = yes\nmessage 1 {\nnew one\n}\nmessage 2 {\nnew two %s\n}\n"
        "message 3 {\nnew three\n}\n");
  write("old.mcv", "option 5 number 1 9 = 7\nmessage 1 {\nold one\n}\n");
  settings.shipped_messages = dir + "/shipped";
  std::string error;
  ASSERT_TRUE(nvrt::start(settings, &front, &error)) << error;
  ASSERT_NE(opnmsg("OLD.MCV"), nullptr);
  EXPECT_STREQ(getmsg(1), "old one");
  EXPECT_EQ(format(2, 0), "new two x");
  EXPECT_STREQ(getmsg(3), "new three");
  EXPECT_EQ(numopt(5, 1, 9), 7);
  // The shipped file says yes for option 4, so a 0 here proves that options are not filled in from
  // it as messages are.
  EXPECT_EQ(ynopt(4), 0);  // an option the file lacks has its default
  EXPECT_EQ(getmsg(4), nullptr);
  EXPECT_EQ(format(9, 0), "<?msg 9>");
  const std::string said = "OLD.MCV lacks message(s) 2, 3: the texts shipped with this release are taken";
  ASSERT_TRUE(front.heard(said));
  const std::string log = read("NVHOST.LOG");
  // The first and the last occurrence are at the same place, so the line was logged once although
  // several missing messages were fetched.
  EXPECT_EQ(log.find(said), log.rfind(said));
}

TEST_F(MessageFileTest, AMalformedFileIsRefusedAndLogged) {
  write("BAD.MCV", "message 1 {\nfine\n}\nmessage 2 {\nbad \\q\n}\n");
  EXPECT_EQ(opnmsg("BAD.MCV"), nullptr);
  EXPECT_TRUE(front.heard("BAD.MCV line 5: bad escape \\q"));
  EXPECT_THAT(read("NVHOST.LOG"), HasSubstr("BAD.MCV line 5: bad escape \\q\n"));
  EXPECT_EQ(opnmsg("MISSING.MCV"), nullptr);
  EXPECT_TRUE(front.heard("MISSING.MCV: cannot be read"));
  EXPECT_EQ(getmsg(1), nullptr);  // nothing was selected
}

TEST_F(MessageFileTest, SetmbkAndRstmbkFormAStack) {
  write("A.MCV", "message 1 {\nA\n}\n");
  write("B.MCV", "message 1 {\nB\n}\n");
  HMCVFILE a = opnmsg("A.MCV");
  HMCVFILE b = opnmsg("B.MCV");
  ASSERT_TRUE(a && b);
  EXPECT_STREQ(getmsg(1), "B");
  // The last opened file, B, is selected. Each setmbk saves the current selection and each rstmbk
  // brings one back, so three calls leave B, A, B to be restored in that order.
  setmbk(a);
  setmbk(b);
  setmbk(a);
  EXPECT_STREQ(getmsg(1), "A");
  rstmbk();
  EXPECT_STREQ(getmsg(1), "B");
  rstmbk();
  EXPECT_STREQ(getmsg(1), "A");
  rstmbk();
  EXPECT_STREQ(getmsg(1), "B");
  // Selections of a closed file are dropped.
  setmbk(a);
  // Closing the selected file leaves nothing selected. The B saved by setmbk comes back only with
  // the matching rstmbk, so the calls must still pair up.
  clsmsg(a);
  EXPECT_EQ(getmsg(1), nullptr);
  rstmbk();
  EXPECT_STREQ(getmsg(1), "B");
}

TEST_F(MessageFileTest, OptionsAreReadFromDiskAtEachCall) {
  // Option 6 has two blanks after the equals sign: the first belongs to the separator, the second
  // and the trailing ones to the value.
  write("OPT.MCV", "option 2 number -1 32767 = 300\noption 4 yesno = no\noption 6 text =  d:\\trivia  \n");
  ASSERT_NE(opnmsg("OPT.MCV"), nullptr);
  EXPECT_EQ(numopt(2, -1, 32767), 300);
  EXPECT_EQ(numopt(2, 0, 100), 100);  // clamped into the caller's range
  EXPECT_EQ(numopt(2, 500, 1000), 500);
  EXPECT_EQ(ynopt(4), 0);
  char* text = stgopt(6);
  EXPECT_STREQ(text, " d:\\trivia  ");
  // The caller owns the text from stgopt and must release it with galfree, also when it is empty.
  galfree(text);

  // The file is rewritten without a new opnmsg, so the new values can come only from a fresh read.
  write("OPT.MCV", "option 2 number -1 32767 = 7\noption 4 yesno = Yes\n");
  EXPECT_EQ(numopt(2, -1, 32767), 7);
  EXPECT_EQ(ynopt(4), 1);
  text = stgopt(6);  // gone from the file: empty
  EXPECT_STREQ(text, "");
  galfree(text);
  EXPECT_EQ(numopt(6, 3, 9), 3);  // missing: the floor, logged
  EXPECT_TRUE(front.heard("option 6: no number option; 3 taken"));

  // A file broken on disk meanwhile: the copy read at opnmsg answers.
  write("OPT.MCV", "option 2 number -1 32767 = 8\nmessage 3 {\nopen\n");
  // The answer is 300 from opnmsg, not the 7 of the later good read, and not the 8, although that
  // line itself is well formed: one unclosed message rejects the whole file.
  EXPECT_EQ(numopt(2, -1, 32767), 300);
  EXPECT_TRUE(front.heard("OPT.MCV line 2: message 3 has no closing \"}\""));
}

// One bad option line costs that option only: the file opens, its messages
// and its other options are read, the bad option is clamped or takes the
// reader's default, and the log names file, line and fault. The same holds
// when the file is edited after opnmsg (a reload reads it afresh).
TEST_F(MessageFileTest, ABadOptionValueCostsOnlyThatOption) {
  struct Bad {
    const char* line;  // the option line under test (line 3 of the file)
    int number;        // numopt(5, 1, 20) or ynopt(4) afterwards
    const char* logged;
  };
  // A readable number outside the range goes to the nearer end, so 30 and 40000 give 20 and 0
  // gives 1. A line that cannot be understood gives the reader's floor, 1, or no for a yesno
  // option.
  const Bad cases[] = {
      {"option 5 number 1 20 = 30", 20, "line 3: option 5: value 30 outside 1..20, 20 taken"},
      {"option 5 number 1 20 = 0", 1, "line 3: option 5: value 0 outside 1..20, 1 taken"},
      {"option 5 number 1 20 = 5s", 1, "line 3: option 5: bad number \"5s\"; 1 taken"},
      {"option 5 number 1 20 =", 1, "line 3: option 5: bad number \"\"; 1 taken"},
      {"option 5 number 1 20 = 40000", 20, "line 3: option 5: value 40000 outside 1..20, 20 taken"},
      {"option 5 number 20 1 = 5", 1, "line 3: option 5: bad range (number MIN MAX expected); 1 taken"},
      {"option 5 numbr 1 20 = 5", 1, "line 3: option 5: unknown kind \"numbr\"; 1 taken"},
      {"option 5 number 1 20 5", 1, "line 3: option 5: missing \"= \"; 1 taken"},
      {"option 4 yesno = Y", 0, "line 3: option 4: yes or no expected, \"Y\" found; no taken"},
      {"option 4 yesno =", 0, "line 3: option 4: yes or no expected, \"\" found; no taken"},
  };
  const std::string head = "; options\noption 2 number -1 32767 = 300\n";
  const std::string tail = "\noption 7 yesno = yes\nmessage 13 {\nconfig\n}\n";
  const std::string good = head + "option 5 number 1 20 = 7\noption 4 yesno = yes" + tail;
  for (bool at_reload : {false, true}) {
    for (const Bad& b : cases) {
      SCOPED_TRACE(std::string(b.line) + (at_reload ? " (reload)" : " (start)"));
      write("OPT.MCV", at_reload ? good : head + b.line + tail);
      HMCVFILE h = opnmsg("OPT.MCV");
      ASSERT_NE(h, nullptr);
      if (at_reload) write("OPT.MCV", head + b.line + tail);
      // Cleared after opnmsg, so the single line expected below must come from reading the option,
      // in both rounds.
      front.logged.clear();
      int got = std::string_view(b.line).starts_with("option 5") ? numopt(5, 1, 20) : ynopt(4);
      EXPECT_EQ(got, b.number);
      ASSERT_EQ(front.logged.size(), 1u);
      EXPECT_THAT(front.logged[0], HasSubstr(std::string("OPT.MCV ") + b.logged));
      EXPECT_EQ(numopt(2, -1, 32767), 300);
      EXPECT_EQ(ynopt(7), 1);
      EXPECT_STREQ(getmsg(13), "config");
      clsmsg(h);
    }
  }
}

TEST_F(MessageFileTest, MalformedFilesAreRefusedWithLineAndReason) {
  struct Bad {
    std::string_view text;
    int line;
    const char* reason;
  };
  // Messages and options share one set of numbers. An unclosed message is reported at its opening
  // line, and a brace followed by a blank does not close it. A bad option number refuses the file,
  // unlike a bad option value. The text with a zero byte needs its length, 20, spelled out, or it
  // would end at that byte.
  const Bad cases[] = {
      {"; fine\nmessag 3 {\n}\n", 2, "unknown keyword \"messag\""},
      {"message x {\n}\n", 1, "bad number \"x\""},
      {"message -3 {\n}\n", 1, "bad number \"-3\""},
      {"message 100000 {\n}\n", 1, "bad number \"100000\""},
      {"message 3 {\n}\noption 3 yesno = no\n", 3, "number 3 used twice"},
      {"message 3\n}\n", 1, "message 3: \"{\" expected"},
      {"\n\nmessage 3 {\nopen\n} \n", 3, "message 3 has no closing \"}\""},
      {"message 3 {\nbad \\q escape\n}\n", 2, "bad escape \\q"},
      {"message 3 {\nok\ncut \\\n}\n", 3, "backslash at the end of a line"},
      {"message 3 {\n\\x4\n}\n", 2, "bad escape \\x"},
      {"message 3 {\n\\x00\n}\n", 2, "bad escape \\x00"},
      {"option x yesno = no\n", 1, "bad number \"x\""},
      {"\x7f"
       "ELF\x02\x01\x01\n",
       1,
       "unknown keyword \"\x7f"
       "ELF"},
      {std::string_view("message 1 {\nab\0cd\n}\n", 20), 2, "a zero byte"},
      {"message 1 {\r\nok\r\n}\r\nmessage 1 {\r\n}\r\n", 4, "number 1 used twice"},
  };
  for (const Bad& b : cases) {
    write("BAD.MCV", std::string(b.text));
    // Emptied for each case, so the count of one below cannot include lines of earlier cases.
    front.logged.clear();
    EXPECT_EQ(opnmsg("BAD.MCV"), nullptr) << b.text;
    ASSERT_EQ(front.logged.size(), 1u) << b.text;
    EXPECT_THAT(front.logged[0], HasSubstr("BAD.MCV line " + std::to_string(b.line) + ": " + b.reason))
        << b.text;
  }
  EXPECT_EQ(getmsg(1), nullptr);
}

}  // namespace
