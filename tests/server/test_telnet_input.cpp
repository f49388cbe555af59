// The keyboard and screen sides of a telnet connection, without sockets:
// byte streams as clients (and broken clients) send them.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "server/output_xlat.h"
#include "server/telnet_conn.h"

namespace {

using nvhost::TelnetConn;

constexpr char IAC = '\xff';
constexpr char SB = '\xfa';
constexpr char SE = '\xf0';
constexpr char WILL = '\xfb';
constexpr char DO = '\xfd';
constexpr char NAWS = '\x1f';
constexpr char TTYPE = '\x18';

struct Recorder : TelnetConn::Owner {
  void write_raw(std::string_view b) override { raw += b; }
  void typed_line(std::string_view l) override {
    lines.emplace_back(l);
    if (on_line) on_line(l);
  }
  void typed_key(unsigned char k) override { keys += static_cast<char>(k); }
  void resized(int w, int h) override { sizes.push_back({w, h}); }
  void telnet_error(std::string_view m, bool f) override {
    errors.emplace_back(m);
    fatal = fatal || f;
  }
  std::function<void(std::string_view)> on_line;  // what the host does with a line
  bool fatal = false;
  std::string raw, keys;
  std::vector<std::string> lines, errors;
  std::vector<std::pair<int, int>> sizes;
};

class TelnetInput : public ::testing::Test {
 protected:
  TelnetInput() : conn(&rec) {
    conn.start();
    rec.raw.clear();
  }
  void feed(std::string_view bytes) { conn.receive(bytes); }
  Recorder rec;
  TelnetConn conn;
};

TEST_F(TelnetInput, LineEndsOfEveryKindCountOnce) {
  feed(std::string("one\r\ntwo\r\0three\nfour\rfive\r", 26));
  feed("\nsix\r\n");
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"one", "two", "three", "four", "five", "six"}));
}

TEST_F(TelnetInput, NulAfterCrNeverReachesTheNextLine) {
  feed(std::string("a\r", 2));
  feed(std::string("\0b\r\0", 4));
  ASSERT_EQ(rec.lines.size(), 2u);
  EXPECT_EQ(rec.lines[1], "b");
}

TEST_F(TelnetInput, CommandsCutBetweenReadsAreTakenOut) {
  feed(std::string("ab") + IAC);
  feed(std::string(1, WILL));
  feed(std::string(1, TTYPE) + "cd" + IAC);
  feed(std::string(1, IAC) + "\r\n");  // IAC IAC is the data byte 255
  ASSERT_EQ(rec.lines.size(), 1u);
  // A UTF-8 terminal cannot have sent a lone byte 255: it becomes "?".
  EXPECT_EQ(rec.lines[0], "abcd?");
}

TEST_F(TelnetInput, SubnegotiationWithoutEndSwallowsItsBytesOnly) {
  feed(std::string{IAC, SB, NAWS, 0, 100} + "hello\r\n");
  EXPECT_TRUE(rec.lines.empty());
  feed(std::string{IAC, SE} + "ok\r\n");
  EXPECT_EQ(rec.lines, std::vector<std::string>{"ok"});
  EXPECT_TRUE(rec.sizes.empty());  // a malformed size changes nothing
  EXPECT_EQ(conn.width(), 80);
}

// libtelnet cannot recover from an overlong subnegotiation; its bytes must
// not turn into typed data, and the connection is given up.
// A doubled 255 inside a subnegotiation is one of its bytes: it neither
// ends the subnegotiation nor its length watch.
TEST_F(TelnetInput, EscapedBytesInAnOverlongSubnegotiationStillCount) {
  std::string flood = std::string{IAC, SB, TTYPE};
  for (int i = 0; i < 35000; ++i) flood += std::string{IAC, IAC, 'x'};
  feed(flood);
  feed(std::string{IAC, SE} + "after\r\n");
  EXPECT_TRUE(rec.lines.empty());
  EXPECT_TRUE(rec.fatal);
}

TEST_F(TelnetInput, OverlongSubnegotiationEndsTheConnection) {
  feed("before\r\n");
  std::string flood = std::string{IAC, SB, TTYPE} + std::string(70000, 'x');
  feed(flood);
  feed(std::string{IAC, SE} + "after\r\n");
  EXPECT_EQ(rec.lines, std::vector<std::string>{"before"});
  EXPECT_FALSE(rec.errors.empty());
  EXPECT_TRUE(rec.fatal);
}

TEST_F(TelnetInput, WindowSizeAndTerminalType) {
  feed(std::string{IAC, SB, NAWS, 0, 120, 0, 40, IAC, SE});
  EXPECT_EQ(conn.width(), 120);
  EXPECT_EQ(conn.height(), 40);
  feed(std::string{IAC, SB, NAWS, 0, 0, 0, 0, IAC, SE});  // "unknown": keep what we had
  EXPECT_EQ(conn.width(), 120);
  feed(std::string{IAC, SB, NAWS, '\x7f', '\x7f', 0, 1, IAC, SE});
  EXPECT_EQ(conn.width(), 255);
  EXPECT_EQ(conn.height(), 5);

  EXPECT_TRUE(conn.utf8());
  feed(std::string{IAC, SB, TTYPE, 0} + "ansi" + std::string{IAC, SE});
  EXPECT_EQ(conn.terminal_type(), "ansi");
  EXPECT_FALSE(conn.utf8());
  conn.set_term_setting(nvhost::TermSetting::kUtf8);  // the account's choice wins
  EXPECT_TRUE(conn.utf8());
}

TEST_F(TelnetInput, TheHostAsksForTypeWhenTheClientOffersIt) {
  feed(std::string{IAC, WILL, TTYPE});
  // DO TTYPE, then SB TTYPE SEND IAC SE.
  EXPECT_NE(rec.raw.find(std::string{IAC, SB, TTYPE, 1, IAC, SE}), std::string::npos);
}

TEST_F(TelnetInput, LineEditing) {
  feed(
      "abd\x7f"
      "c\x1b[D\x1bOPx\x08y\x15"
      "fresh\x01\r\n");
  EXPECT_EQ(rec.lines, std::vector<std::string>{"fresh"});
  rec.lines.clear();
  rec.raw.clear();
  feed(
      "ab\x7f"
      "c\r\n");
  EXPECT_EQ(rec.lines, std::vector<std::string>{"ac"});
  EXPECT_EQ(rec.raw, "ab\b \bc\r\n");
}

// Output that comes while a caller types a line goes above it: the line
// typed so far is wiped, the output written, the line drawn again, and
// typing goes on where it was.
TEST_F(TelnetInput, OutputWhileTypingGoesAboveTheLineTyped) {
  feed("hel");
  rec.raw.clear();
  conn.send("<Bob> hi\n");
  EXPECT_EQ(rec.raw, "\r\x1b[K<Bob> hi\r\nhel");
  feed("lo\r\n");
  EXPECT_EQ(rec.lines, std::vector<std::string>{"hello"});
  // Nothing typed, a password, or a screen in character mode: as it is.
  for (int kind = 0; kind < 3; ++kind) {
    if (kind == 1) conn.set_secret(true);
    if (kind == 2) conn.set_char_mode(true);
    if (kind > 0) feed("pw");
    rec.raw.clear();
    conn.send("text\n");
    EXPECT_EQ(rec.raw, "text\r\n") << kind;
    conn.set_secret(false);
  }
}

// A lone ESC (a caller who presses Escape by mistake) takes nothing with
// it; cursor and function keys still leave nothing behind.
TEST_F(TelnetInput, ALoneEscapeIsDroppedAlone) {
  const struct {
    const char* typed;
    const char* line;
  } cases[] = {
      {"Tir\x1b"
       "ana\r",
       "Tirana"},
      {"a\x1b\x1b"
       "b\r",
       "ab"},
      {"a\x1b[Ab\x1bOCc\x1b[3~d\r", "abcd"},
      {"ab\x1b\x7f"
       "c\r",
       "ac"},
      {"ab\x1b\r", "ab"},
  };
  for (const auto& c : cases) {
    rec.lines.clear();
    feed(c.typed);
    EXPECT_EQ(rec.lines, std::vector<std::string>{c.line}) << c.typed;
  }
}

TEST_F(TelnetInput, SecretLinesAreNotEchoed) {
  conn.set_secret(true);
  feed("hunter2\r\n");
  EXPECT_EQ(rec.lines, std::vector<std::string>{"hunter2"});
  EXPECT_EQ(rec.raw, "\r\n");
}

TEST_F(TelnetInput, LinesAreCutAtTheirLimit) {
  feed(std::string(300, 'z') + "\r\n");
  ASSERT_EQ(rec.lines.size(), 1u);
  EXPECT_EQ(rec.lines[0], std::string(nvhost::InputEditor::kMaxLine, 'z'));
}

TEST_F(TelnetInput, Utf8TypingArrivesAsCodePage437) {
  feed("caf\xc3\xa9 \xe2\x82\xac\r\n");  // e acute is 0x82; the euro sign has no form
  EXPECT_EQ(rec.lines, std::vector<std::string>{"caf\x82 ?"});
  conn.set_term_setting(nvhost::TermSetting::kCp437);
  feed("caf\x82\r\n");
  EXPECT_EQ(rec.lines.back(), "caf\x82");
}

TEST_F(TelnetInput, CharacterModeDeliversEachKeyOnce) {
  conn.set_char_mode(true);
  feed(std::string("a\r\n\x1b[A\r\0b", 9));
  EXPECT_EQ(rec.keys, std::string("a\r\x1b[A\rb"));
  EXPECT_TRUE(rec.lines.empty());
  EXPECT_TRUE(rec.raw.empty());  // keys are not echoed

  // A line begun before the switch does not come back with line mode.
  conn.set_char_mode(false);
  feed("stale");
  conn.set_char_mode(true);
  conn.set_char_mode(false);
  feed("new\r\n");
  EXPECT_EQ(rec.lines, std::vector<std::string>{"new"});
}

TEST_F(TelnetInput, PausedInputIsDropped) {
  feed("half");
  conn.set_paused(true);
  feed("typed ahead\r\n");
  conn.set_paused(false);
  feed("name\r\n");
  EXPECT_EQ(rec.lines, std::vector<std::string>{"name"});
}

TEST_F(TelnetInput, APauseTakenOnALineDropsTheRestOfTheSameRead) {
  // A failed login: echo comes back on and typing pauses. What the client
  // sent behind the password in the same packet is neither taken nor echoed.
  conn.set_secret(true);
  rec.on_line = [this](std::string_view) {
    conn.set_secret(false);
    conn.set_paused(true);
  };
  feed("wrong1\r\nann\r\nsecret2\r\n");
  EXPECT_EQ(rec.lines, std::vector<std::string>{"wrong1"});
  EXPECT_EQ(rec.raw.find("ann"), std::string::npos);
  EXPECT_EQ(rec.raw.find("secret2"), std::string::npos);
}

// Whatever bytes arrive, a module only ever sees lines of printable bytes
// within the limit, and no byte 255 unless the client sent IAC IAC.
TEST_F(TelnetInput, RandomBytesNeverReachAModuleAsCommands) {
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> byte(0, 255), len(1, 64);
  for (int round = 0; round < 2000; round++) {
    std::string chunk;
    int n = len(rng);
    for (int i = 0; i < n; i++) {
      int b = byte(rng);
      if (b == 255 && (rng() & 1)) chunk += std::string{IAC, IAC};  // escaped data
      chunk += static_cast<char>(b);
    }
    feed(chunk);
  }
  feed(std::string{IAC, SE} + "\r\n");
  ASSERT_FALSE(rec.lines.empty());
  for (const std::string& l : rec.lines) {
    EXPECT_LE(l.size(), nvhost::InputEditor::kMaxLine);
    for (unsigned char c : l) EXPECT_GE(c, 32) << "control byte in a line";
  }
}

TEST(OutputTranslator, LineEndsAndCharacterSets) {
  nvhost::OutputTranslator out;
  EXPECT_EQ(out.translate("a\nb\r\nc"), "a\r\nb\r\nc");
  EXPECT_EQ(out.translate("end\r"), "end\r");
  EXPECT_EQ(out.translate("\nnext"), "\nnext");  // the pair split between two pieces
  EXPECT_EQ(out.translate("\x1b[1;37m\xc4\xc4\xff"), "\x1b[1;37m\xe2\x94\x80\xe2\x94\x80\xc2\xa0");
  out.set_utf8(false);
  EXPECT_EQ(out.translate("\xc4\xff\n"), "\xc4\xff\r\n");
}

TEST(TelnetOutput, ByteTwoFiftyFiveIsEscapedForACodePage437Terminal) {
  Recorder rec;
  TelnetConn conn(&rec);
  conn.set_term_setting(nvhost::TermSetting::kCp437);
  conn.send(
      "A\xff"
      "B");
  EXPECT_EQ(rec.raw, std::string("A\xff\xff"
                                 "B"));
}

TEST(TerminalTypes, CodePage437Names) {
  for (const char* t : {"ANSI", "ansi-bbs", "PCANSI", "syncterm", "IBM437", "cp437"}) {
    EXPECT_TRUE(nvhost::cp437_terminal_type(t)) << t;
  }
  for (const char* t : {"XTERM", "xterm-256color", "VT100", "", "ANSI-COLOR-X"}) {
    EXPECT_FALSE(nvhost::cp437_terminal_type(t)) << t;
  }
}

// The host holds a terminal whose output backs up in the middle of a read:
// the rest is kept, in order, and taken when it is released; a pause
// (a failed login) drops what was kept.
TEST_F(TelnetInput, HeldInputIsKeptInOrderAndTakenOnRelease) {
  rec.on_line = [this](std::string_view line) {
    if (line == "one") conn.set_held(true);
  };
  feed("one\r\ntwo\r\nthr");
  feed("ee\r\n");  // a later read while held
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"one"}));
  conn.set_held(false);
  EXPECT_EQ(rec.lines, (std::vector<std::string>{"one", "two", "three"}));

  conn.set_held(true);
  feed("four\r\n");
  conn.set_paused(true);
  conn.set_paused(false);
  conn.set_held(false);
  feed("five\r\n");
  EXPECT_EQ(rec.lines.back(), "five");
  EXPECT_EQ(rec.lines.size(), 4u);
}

}  // namespace
