// DOOR32.SYS and DOOR.SYS as boards write them, and malformed ones; the
// plain-text output of a door whose drop file asks for no colours.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "server/door_conn.h"
#include "server/drop_file.h"

namespace {

namespace fs = std::filesystem;
using nvhost::DropInfo;
using nvhost::parse_drop_file;

const char kDoor32[] =
    "2\r\n7\r\n38400\r\nMystic BBS 1.12\r\n12\r\nRobert Smith\r\nBob\r\n20\r\n42\r\n1\r\n3\r\n";

// A DOOR.SYS of n lines: the fields read filled in, the others dummies.
std::string door_sys(int n, const std::string& graphics = "GR", const std::string& alias = "Bobby") {
  std::string text;
  // Counting from 1 keeps i equal to the line numbers in the parser's messages. These lines end in
  // a bare newline where kDoor32 has CR LF, so both endings get parsed.
  for (int i = 1; i <= n; ++i) {
    std::string line = "X";
    if (i == 1) line = "COM0:";
    if (i == 4) line = "2";
    if (i == 10) line = "Robert Smith";
    if (i == 19) line = "15";
    if (i == 20) line = graphics;
    if (i == 36) line = alias;
    text += line + "\n";
  }
  return text;
}

TEST(DropFile, ReadsDoor32) {
  DropInfo d;
  std::string error;
  ASSERT_TRUE(parse_drop_file(kDoor32, DropInfo::Kind::kDoor32, "DOOR32.SYS", &d, &error)) << error;
  EXPECT_EQ(d.comm_type, 2);
  EXPECT_EQ(d.handle, 7);
  EXPECT_EQ(d.real_name, "Robert Smith");
  EXPECT_EQ(d.alias, "Bob");
  EXPECT_EQ(d.minutes_left, 42);
  EXPECT_TRUE(d.ansi);
  EXPECT_EQ(d.node, 3);
  std::string plain = kDoor32;
  plain.replace(plain.find("\r\n1\r\n3"), 6, "\r\n0\r\n3");
  ASSERT_TRUE(parse_drop_file(plain, DropInfo::Kind::kDoor32, "DOOR32.SYS", &d, &error)) << error;
  EXPECT_FALSE(d.ansi);
}

TEST(DropFile, ReadsDoorSysLongAndShort) {
  DropInfo d;
  std::string error;
  ASSERT_TRUE(parse_drop_file(door_sys(52), DropInfo::Kind::kDoorSys, "DOOR.SYS", &d, &error)) << error;
  EXPECT_EQ(d.comm_type, 0);
  EXPECT_EQ(d.real_name, "Robert Smith");
  EXPECT_EQ(d.alias, "Bobby");
  EXPECT_EQ(d.minutes_left, 15);
  EXPECT_TRUE(d.ansi);
  EXPECT_EQ(d.node, 2);
  ASSERT_TRUE(parse_drop_file(door_sys(20, "NG"), DropInfo::Kind::kDoorSys, "DOOR.SYS", &d, &error)) << error;
  EXPECT_EQ(d.alias, "Robert Smith");  // no alias line: the name
  EXPECT_FALSE(d.ansi);
  ASSERT_TRUE(parse_drop_file(door_sys(52, "GR", " "), DropInfo::Kind::kDoorSys, "DOOR.SYS", &d, &error));
  EXPECT_EQ(d.alias, "Robert Smith");  // an empty alias: the name
}

// Each message must name the line and its field. A line of blanks counts as empty, which is told
// apart from a missing one.
TEST(DropFile, RefusesMalformedFilesNamingTheLine) {
  std::string d32 = kDoor32;
  struct Case {
    std::string text;
    DropInfo::Kind kind;
    const char* says;
  };
  // Steps over n - 1 newlines to the start of line n and replaces up to its carriage return. It
  // works only on CR LF text: with no carriage return to find, the replacement would swallow the
  // rest of the text.
  auto with_line = [](std::string text, int n, const std::string& value) {
    size_t at = 0;
    for (int i = 1; i < n; ++i) at = text.find('\n', at) + 1;
    text.replace(at, text.find('\r', at) - at, value);
    return text;
  };
  const Case cases[] = {
      {"", DropInfo::Kind::kDoor32, "line 1 (connection type): missing"},
      {d32.substr(0, d32.find("3\r\n", 60)), DropInfo::Kind::kDoor32, "line 11 (node): missing"},
      {with_line(d32, 1, "3"), DropInfo::Kind::kDoor32, "line 1 (connection type)"},
      {with_line(d32, 2, "-1"), DropInfo::Kind::kDoor32, "line 2 (handle)"},
      {with_line(d32, 6, " "), DropInfo::Kind::kDoor32, "line 6 (real name): empty"},
      {with_line(d32, 7, "B\x1b[2Job"), DropInfo::Kind::kDoor32, "line 7 (alias): holds a control"},
      {with_line(d32, 9, "4x"), DropInfo::Kind::kDoor32, "line 9 (minutes left)"},
      {with_line(d32, 9, "99999999999"), DropInfo::Kind::kDoor32, "line 9 (minutes left)"},
      {with_line(d32, 10, "5"), DropInfo::Kind::kDoor32, "line 10 (emulation)"},
      {door_sys(19), DropInfo::Kind::kDoorSys, "line 20 (graphics mode): missing"},
      {door_sys(52, "XX"), DropInfo::Kind::kDoorSys, "line 20 (graphics mode)"},
      {"LPT1:\n" + door_sys(52).substr(6), DropInfo::Kind::kDoorSys, "line 1 (port)"},
      {std::string(nvhost::kMaxDropFile + 1, '1'), DropInfo::Kind::kDoor32, "larger than 64 KiB"},
  };
  for (const Case& c : cases) {
    DropInfo d;
    // Set beforehand to show that a failed parse leaves the caller's DropInfo as it was.
    d.real_name = "kept";
    std::string error;
    EXPECT_FALSE(parse_drop_file(c.text, c.kind, "DOOR32.SYS", &d, &error)) << c.says;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    EXPECT_EQ(d.real_name, "kept");
  }
}

// The kind comes from the name, which may be in lower case, and an unreadable file is named in the
// error.
TEST(DropFile, TheFilesNameGivesItsKind) {
  char tmpl[] = "/tmp/nv_drop_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  std::ofstream(dir + "/door32.sys") << kDoor32;
  std::ofstream(dir + "/DOOR.SYS") << door_sys(52);
  DropInfo d;
  std::string error;
  ASSERT_TRUE(nvhost::read_drop_file(dir + "/door32.sys", &d, &error)) << error;
  EXPECT_EQ(d.kind, DropInfo::Kind::kDoor32);
  ASSERT_TRUE(nvhost::read_drop_file(dir + "/DOOR.SYS", &d, &error)) << error;
  EXPECT_EQ(d.kind, DropInfo::Kind::kDoorSys);
  EXPECT_FALSE(nvhost::read_drop_file(dir + "/MISSING.SYS", &d, &error));
  EXPECT_NE(error.find("MISSING.SYS"), std::string::npos);
  fs::remove_all(dir);
}

// A plain-text door gets the output without its escape sequences, however
// a sequence is cut between writes.
TEST(DoorOutput, PlainTextLosesEscapeSequencesCutAnywhere) {
  // The literal is split after the escape because a hex escape takes in every hex digit that
  // follows: "\x1b7" would be read as one number. ESC 7 is there as a sequence without a bracket.
  const std::string out =
      "\x1b[1;35mThe room\x1b[0m: \x1b"
      "7hi\x1b[2J!";
  // Both ends are included, so either part may be empty. With cut at 1 the first part is a lone
  // escape, and only the state carried over tells the second call that "[1;35m" is no text.
  for (size_t cut = 0; cut <= out.size(); ++cut) {
    int state = 0;
    std::string got = nvhost::strip_ansi(out.substr(0, cut), &state);
    got += nvhost::strip_ansi(out.substr(cut), &state);
    EXPECT_EQ(got, "The room: hi!") << cut;
  }
}

}  // namespace
