// Trusted boards: their networks, their file, the secret and the forms a
// handshake may take.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "server/address_net.h"
#include "server/board_login.h"
#include "server/board_secret.h"
#include "server/boards.h"

namespace {

namespace fs = std::filesystem;
using namespace nvhost;

TEST(AddressNet, MatchesAddressesInsideThePrefixOnly) {
  struct Case {
    const char* net;
    const char* address;
    bool inside;
  };
  const Case cases[] = {
      {"192.0.2.0/24", "192.0.2.200", true},
      {"192.0.2.0/24", "192.0.3.1", false},
      {"192.0.2.128/25", "192.0.2.127", false},
      {"192.0.2.128/25", "192.0.2.128", true},
      {"192.0.2.7", "192.0.2.7", true},
      {"192.0.2.7", "192.0.2.70", false},
      {"192.0.2.0/24", "::ffff:192.0.2.9", true},
      {"2001:db8::/32", "2001:db8:ffff::1", true},
      {"2001:db8::/32", "2001:db9::1", false},
      {"2001:db8::/33", "2001:db8:8000::1", false},
      {"::1", "::1", true},
      {"::1", "127.0.0.1", false},
      {"0.0.0.0/0", "203.0.113.5", true},
      {"0.0.0.0/0", "2001:db8::1", false},
  };
  for (const Case& c : cases) {
    std::string why;
    auto net = parse_address_net(c.net, &why);
    ASSERT_TRUE(net) << c.net << ": " << why;
    EXPECT_EQ(net->contains(c.address), c.inside) << c.net << " " << c.address;
  }
}

TEST(AddressNet, RefusesMalformedNetworks) {
  for (const char* bad : {"", "192.0.2", "192.0.2.0/33", "192.0.2.1/24", "2001:db8::/129", "host.example",
                          "192.0.2.0/", "192.0.2.0/-1", "192.0.2.0/2x"}) {
    std::string why;
    EXPECT_FALSE(parse_address_net(bad, &why)) << bad;
    EXPECT_FALSE(why.empty()) << bad;
  }
}

TEST(BoardSecret, IsKeptHashedAndComparedWhole) {
  std::string secret = make_board_secret();
  ASSERT_EQ(secret.size(), 32u);
  EXPECT_NE(secret, make_board_secret());
  std::string stored = hash_board_secret(secret);
  EXPECT_EQ(stored.find(secret), std::string::npos);
  EXPECT_TRUE(board_secret_matches(secret, stored));
  // One character short or one too many both fail, so neither a prefix of the secret nor an
  // extension of it will do.
  EXPECT_FALSE(board_secret_matches(secret.substr(0, 31), stored));
  EXPECT_FALSE(board_secret_matches(secret + "0", stored));
  EXPECT_FALSE(constant_time_equal("abc", "abd"));
  EXPECT_FALSE(constant_time_equal("abc", "ab"));
  EXPECT_TRUE(constant_time_equal("abc", "abc"));
}

// Each test gets an empty directory of its own, so no BOARDS.JSON carries over from one test to
// the next.
class BoardsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array, and dir_ can
    // be set only after the call.
    char tmpl[] = "/tmp/nv_boards_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Gives the raw bytes, not parsed entries, so a test can search them for a secret. A file that
  // cannot be opened gives an empty string.
  std::string file_text() {
    std::ifstream in(dir_ + "/BOARDS.JSON");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir_;
};

TEST_F(BoardsTest, AddListAndRemoveKeepOnlyTheSecretsHash) {
  BoardStore store(dir_);
  std::string secret, error;
  ASSERT_TRUE(store.add("alpha", "Alpha BBS", {"192.0.2.0/24", "2001:db8::/32"}, &secret, &error)) << error;
  // The tag differs only in case and still counts as taken. This call is handed the same secret
  // variable, so a refused add must leave it alone: the match against b.secret_hash below needs
  // the first board's secret.
  EXPECT_FALSE(store.add("ALPHA", "Again", {"192.0.2.1"}, &secret, &error));
  EXPECT_NE(error.find("exists"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat(store.path().c_str(), &st), 0);
  // The mask drops the file type bits; what is left must be read and write for the owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(file_text().find(secret), std::string::npos);
  Board b;
  ASSERT_TRUE(store.find("Alpha", &b));
  EXPECT_EQ(b.tag, "ALPHA");
  EXPECT_TRUE(b.allows("2001:db8::5"));
  EXPECT_FALSE(b.allows("198.51.100.1"));
  EXPECT_TRUE(board_secret_matches(secret, b.secret_hash));
  ASSERT_TRUE(store.remove("alpha", &error)) << error;
  EXPECT_FALSE(store.find("ALPHA", &b));
  EXPECT_FALSE(store.remove("alpha", &error));
}

// Tags of one letter, of ten letters or with a dash are refused, as are an empty name, an empty
// address list and an address that does not parse. None of these refusals may create the file.
TEST_F(BoardsTest, RefusesBadEntriesAndBrokenFiles) {
  BoardStore store(dir_);
  std::string secret, error;
  EXPECT_FALSE(store.add("A", "One letter", {"192.0.2.1"}, &secret, &error));
  EXPECT_FALSE(store.add("TOOLONGTAG", "Nine", {"192.0.2.1"}, &secret, &error));
  EXPECT_FALSE(store.add("A-B", "Dash", {"192.0.2.1"}, &secret, &error));
  EXPECT_FALSE(store.add("AB", "", {"192.0.2.1"}, &secret, &error));
  EXPECT_FALSE(store.add("AB", "No address", {}, &secret, &error));
  EXPECT_FALSE(store.add("AB", "Bad address", {"192.0.2.300"}, &secret, &error));
  EXPECT_FALSE(fs::exists(store.path()));
  // In turn: no JSON at all, a number where the list belongs, an entry without "from", and one
  // whose "from" holds no address. A single bad entry fails the whole load.
  for (const char* broken :
       {"not json", "{\"boards\": 3}",
        "{\"boards\": [{\"tag\": \"AB\", \"name\": \"x\", \"secret\": \"s\"}]}",
        "{\"boards\": [{\"tag\": \"AB\", \"name\": \"x\", \"secret\": \"s\", \"from\": [\"x\"]}]}"}) {
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before load reads it.
    std::ofstream(store.path()) << broken;
    std::vector<Board> boards;
    EXPECT_FALSE(store.load(&boards, &error)) << broken;
    EXPECT_NE(error.find("BOARDS.JSON"), std::string::npos) << error;
    // CD is a valid entry, so only the broken file can be the cause of this refusal.
    EXPECT_FALSE(store.add("CD", "Other", {"192.0.2.1"}, &secret, &error)) << broken;
    std::ifstream in(store.path());
    std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, broken);  // nothing is lost
  }
}

TEST_F(BoardsTest, AHandshakeNamesTheBoardInEachForm) {
  BoardStore store(dir_);
  std::string secret, error;
  ASSERT_TRUE(store.add("ALPHA", "Alpha BBS", {"127.0.0.0/8"}, &secret, &error)) << error;
  struct Case {
    RloginHello hello;
    const char* address;
    BoardVerdict::Kind kind;
    const char* account;
  };
  // The tag and name come in the first field with the secret in the second, the other way round,
  // or both in the second as [TAG]name:secret. The rows for a wrong address, an unknown board and
  // a blank name carry the right secret, which alone is not enough. A dot in a name becomes an
  // underscore, as in Dr_Who.
  const Case cases[] = {
      {{"[ALPHA]Bob", secret, "ansi", ""}, "127.0.0.1", BoardVerdict::Kind::kAccepted, "Bob@ALPHA"},
      {{secret, "[alpha]Bob Jones", "ansi", ""},
       "127.0.0.1",
       BoardVerdict::Kind::kAccepted,
       "Bob Jones@ALPHA"},
      {{"root", "[ALPHA]Bob:" + secret, "ansi", ""}, "127.0.0.1", BoardVerdict::Kind::kAccepted, "Bob@ALPHA"},
      {{"[ALPHA]Dr.Who", secret, "ansi", ""}, "127.0.0.1", BoardVerdict::Kind::kAccepted, "Dr_Who@ALPHA"},
      {{"[ALPHA]Bob", secret, "ansi", ""}, "192.0.2.1", BoardVerdict::Kind::kWrongAddress, ""},
      {{"[ALPHA]Bob", secret.substr(1), "ansi", ""}, "127.0.0.1", BoardVerdict::Kind::kWrongSecret, ""},
      {{"[ALPHA]Bob", "", "ansi", ""}, "127.0.0.1", BoardVerdict::Kind::kWrongSecret, ""},
      {{"root", "[ALPHA]Bob:", "ansi", ""}, "127.0.0.1", BoardVerdict::Kind::kWrongSecret, ""},
      {{"[BETA]Bob", secret, "ansi", ""}, "127.0.0.1", BoardVerdict::Kind::kUnknownBoard, ""},
      {{"[ALPHA]  ", secret, "ansi", ""}, "127.0.0.1", BoardVerdict::Kind::kBadName, ""},
  };
  for (const Case& c : cases) {
    // board_claim only takes the hello apart, so an unknown tag or an empty secret still makes a
    // claim; check_board then refuses it against the store.
    auto claim = board_claim(c.hello);
    ASSERT_TRUE(claim) << c.hello.client_user;
    BoardVerdict v = check_board(*claim, c.address, store);
    EXPECT_EQ(v.kind, c.kind) << c.hello.client_user << " " << c.hello.server_user;
    EXPECT_EQ(v.account, c.account);
    if (c.kind != BoardVerdict::Kind::kAccepted) {
      EXPECT_FALSE(v.line.empty());
      // Most of these hellos carry the full secret, and the text meant for the log must not repeat
      // it.
      EXPECT_EQ(v.log.find(secret), std::string::npos);
    }
  }
  EXPECT_FALSE(board_claim({"root", "bob", "xterm", "38400"}));  // an ordinary caller
}

TEST(BoardLogin, DoorCodesAndAccountNames) {
  // The code is what follows XTRN= in the third field, in lower case; the prefix itself may be in
  // either case.
  EXPECT_EQ(door_code({"a", "b", "XTRN=Trivia", ""}), "trivia");
  EXPECT_EQ(door_code({"a", "xtrn=trv", "ansi", ""}), "trv");
  EXPECT_EQ(door_code({"a", "b", "ansi-bbs", ""}), "");
  EXPECT_EQ(door_descriptor("trivia"), "NV_TRGAM.MDF");
  EXPECT_EQ(door_descriptor("trv"), "NV_TRGAM.MDF");
  EXPECT_EQ(door_descriptor("trivial"), "");
  EXPECT_EQ(board_player_account("  Ann Lee ", "ab"), "Ann Lee@AB");
  // Only the name is cut, never the tag: 23 of the 40 x's and the 6 characters of @ALPHA make 29.
  std::string longest = board_player_account(std::string(40, 'x'), "ALPHA");
  EXPECT_EQ(longest.size(), 29u);
  EXPECT_EQ(longest.substr(23), "@ALPHA");
  // A control byte after the name becomes an underscore, while underscores and control bytes
  // before it are dropped. When nothing is left of the name the whole account is empty, without a
  // bare @AB.
  EXPECT_EQ(board_player_account("\x01_Ann\x02", "AB"), "Ann_@AB");
  EXPECT_EQ(board_player_account("\x01\x02", "AB"), "");
  EXPECT_EQ(board_player_account("   ", "AB"), "");
}

}  // namespace
