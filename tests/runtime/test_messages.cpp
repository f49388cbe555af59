// Message files: the format, refusal of malformed files with line and
// reason, the selection stack, and options read fresh from disk.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string_view>

#include "host/messages.h"
#include "host/output.h"
#include "host/text.h"
#include "runtime/msgfile.h"
#include "tests/runtime/rt_fixture.h"

namespace {

using ::testing::HasSubstr;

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

TEST(MessageParser, ReadsOptionsAndBodies) {
  nvrt::MsgContent c;
  int line = 0;
  std::string reason;
  ASSERT_TRUE(nvrt::parse_messages(kGood, &c, &line, &reason)) << line << ": " << reason;
  EXPECT_EQ(c.entries.at(2).number, -1);
  EXPECT_EQ(c.entries.at(4).number, 1);
  EXPECT_EQ(c.entries.at(6).text, "D:\\TRIVIA  ");
  EXPECT_EQ(c.entries.at(8).text, "");
  EXPECT_EQ(c.entries.at(10).text, "\x1b[1;32mTriviant\x1b[0m (? for help): ");
  EXPECT_EQ(c.entries.at(11).text, "  two lines,\tone tab\n}\n");
  EXPECT_EQ(c.entries.at(12).text, "");
  EXPECT_EQ(c.entries.at(13).text, "A\\n %s=%d");
}

class MessageFileTest : public RuntimeTest {
 protected:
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
  EXPECT_EQ(getmsg(99), nullptr);
  EXPECT_EQ(format(99, 0), "<?msg 99>");
  EXPECT_TRUE(front.heard("message 99 missing in NV_TRVNT.MCV"));
  clsmsg(h);
  EXPECT_EQ(getmsg(10), nullptr);
}

TEST_F(MessageFileTest, AMalformedFileIsRefusedAndLogged) {
  write("BAD.MCV", "message 1 {\nfine\n}\noption 2 number 0 9 = 10\n");
  EXPECT_EQ(opnmsg("BAD.MCV"), nullptr);
  EXPECT_TRUE(front.heard("BAD.MCV line 4: option 2: value 10 outside 0..9"));
  EXPECT_THAT(read("NVHOST.LOG"), HasSubstr("BAD.MCV line 4: option 2: value 10 outside 0..9\n"));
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
  clsmsg(a);
  EXPECT_EQ(getmsg(1), nullptr);
  rstmbk();
  EXPECT_STREQ(getmsg(1), "B");
}

TEST_F(MessageFileTest, OptionsAreReadFromDiskAtEachCall) {
  write("OPT.MCV",
        "option 2 number -1 32767 = 300\noption 4 yesno = no\noption 6 text =  d:\\trivia  \n");
  ASSERT_NE(opnmsg("OPT.MCV"), nullptr);
  EXPECT_EQ(numopt(2, -1, 32767), 300);
  EXPECT_EQ(numopt(2, 0, 100), 100);     // clamped into the caller's range
  EXPECT_EQ(numopt(2, 500, 1000), 500);
  EXPECT_EQ(ynopt(4), 0);
  char* text = stgopt(6);
  EXPECT_STREQ(text, " d:\\trivia  ");
  galfree(text);

  write("OPT.MCV", "option 2 number -1 32767 = 7\noption 4 yesno = Yes\n");
  EXPECT_EQ(numopt(2, -1, 32767), 7);
  EXPECT_EQ(ynopt(4), 1);
  text = stgopt(6);  // gone from the file: empty
  EXPECT_STREQ(text, "");
  galfree(text);
  EXPECT_EQ(numopt(6, 3, 9), 3);  // missing: the floor, logged
  EXPECT_TRUE(front.heard("option 6: no number option; 3 taken"));

  // A file broken on disk meanwhile: the copy read at opnmsg answers.
  write("OPT.MCV", "option 2 number -1 32767 = 99999\n");
  EXPECT_EQ(numopt(2, -1, 32767), 300);
  EXPECT_TRUE(front.heard("OPT.MCV line 1: option 2: value 99999 outside -1..32767"));
}

TEST_F(MessageFileTest, MalformedFilesAreRefusedWithLineAndReason) {
  struct Bad {
    std::string_view text;
    int line;
    const char* reason;
  };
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
      {"option 5 number 1 20 = 21\n", 1, "option 5: value 21 outside 1..20"},
      {"option 5 number 1 20 = 0\n", 1, "option 5: value 0 outside 1..20"},
      {"option 5 number 1 20 = five\n", 1, "option 5: bad number \"five\""},
      {"option 5 number 20 1 = 5\n", 1, "option 5: bad range"},
      {"option 5 number 1 = 5\n", 1, "option 5: bad range"},
      {"option 4 yesno = maybe\n", 1, "option 4: yes or no expected"},
      {"option 4 colour = red\n", 1, "option 4: unknown kind \"colour\""},
      {"option 6 text D:\\TRIVIA\n", 1, "option 6: missing \"= \""},
      {"\x7f" "ELF\x02\x01\x01\n", 1, "unknown keyword \"\x7f" "ELF"},
      {std::string_view("message 1 {\nab\0cd\n}\n", 20), 2, "a zero byte"},
      {"message 1 {\r\nok\r\n}\r\nmessage 1 {\r\n}\r\n", 4, "number 1 used twice"},
  };
  for (const Bad& b : cases) {
    write("BAD.MCV", std::string(b.text));
    front.logged.clear();
    EXPECT_EQ(opnmsg("BAD.MCV"), nullptr) << b.text;
    ASSERT_EQ(front.logged.size(), 1u) << b.text;
    EXPECT_THAT(front.logged[0], HasSubstr("BAD.MCV line " + std::to_string(b.line) + ": " + b.reason))
        << b.text;
  }
  EXPECT_EQ(getmsg(1), nullptr);
}

}  // namespace
