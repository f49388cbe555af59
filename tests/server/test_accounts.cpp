// Accounts, the directory lock and the mailbox reader of nvhost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "runtime/dirlock.h"
#include "runtime/nvrt.h"
#include "server/accounts.h"
#include "server/mailbox.h"
#include "server/options.h"

namespace {

namespace fs = std::filesystem;
using nvhost::Account;
using nvhost::AccountStore;
using nvhost::TermSetting;

// Checks the account store, the host directory lock, the mailbox parser and the option parsers
// against fixed expectations. The account and lock tests use this fixture, which gives each test a
// new directory under /tmp and removes it afterwards. Its read and write reach the files directly,
// so a test can compare the bytes on disk with what the store reports. The mailbox and option
// tests work on strings alone.
class HostFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/nvhost_acc_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string read(const std::string& name) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(dir + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  void write(const std::string& name, const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the store opens it.
    std::ofstream(dir + "/" + name, std::ios::binary) << text;
  }
  std::string dir;
};

TEST_F(HostFiles, AddedAccountsLogInOnlyWithTheirPassword) {
  AccountStore store(dir);
  std::string error;
  ASSERT_TRUE(store.add("Sysop", "s3cret pass", true, TermSetting::kAuto, &error)) << error;
  ASSERT_TRUE(store.add("Player One", "other", false, TermSetting::kCp437, &error)) << error;

  Account a;
  EXPECT_TRUE(store.verify("sysop", "s3cret pass", &a));  // letter case of the name ignored
  EXPECT_EQ(a.name, "Sysop");
  EXPECT_TRUE(a.sysop);
  EXPECT_TRUE(store.verify("Player One", "other", &a));
  EXPECT_FALSE(a.sysop);
  EXPECT_EQ(a.terminal, TermSetting::kCp437);

  // Only the first letter's case differs: unlike the name, the password is compared exactly.
  EXPECT_FALSE(store.verify("Sysop", "S3cret pass", &a));
  EXPECT_FALSE(store.verify("Sysop", "", &a));
  EXPECT_FALSE(store.verify("Nobody", "s3cret pass", &a));

  // Only hashes are stored, and only the owner may read them.
  std::string text = read("ACCOUNTS.JSON");
  EXPECT_EQ(text.find("s3cret"), std::string::npos);
  // "$y$" is the crypt prefix of a yescrypt hash.
  EXPECT_NE(text.find("$y$"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat((dir + "/ACCOUNTS.JSON").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(HostFiles, RefusedAdditionsChangeNothing) {
  AccountStore store(dir);
  std::string error;
  ASSERT_TRUE(store.add("Sysop", "pw", true, TermSetting::kAuto, &error));
  std::string before = read("ACCOUNTS.JSON");
  // Names that differ only in letter case count as the same account.
  EXPECT_FALSE(store.add("SYSOP", "pw2", false, TermSetting::kAuto, &error));
  EXPECT_NE(error.find("exists"), std::string::npos);
  EXPECT_FALSE(store.add("Caller", "", false, TermSetting::kAuto, &error));
  // The names cover emptiness, outer blanks, path parts, a control character, a leading dash and
  // length; the last one has 32 characters.
  for (const char* bad :
       {"", " lead", "trail ", "../x", "a/b", "tab\tname", "-dash", "an overly long account name here"}) {
    EXPECT_FALSE(store.add(bad, "pw", false, TermSetting::kAuto, &error)) << bad;
  }
  EXPECT_EQ(read("ACCOUNTS.JSON"), before);
}

TEST_F(HostFiles, MalformedAccountFilesAreRefusedAndKept) {
  // The list runs from text that is not JSON to entries with a single bad field. An empty file is
  // refused too, whereas a missing one counts as an empty list.
  const char* files[] = {
      "",
      "{not json",
      "[]",
      "{\"accounts\": {}}",
      "{\"accounts\": [{\"name\": \"x\"}]}",
      "{\"accounts\": [{\"name\": 5, \"hash\": \"h\"}]}",
      "{\"accounts\": [{\"name\": \"x/y\", \"hash\": \"h\"}]}",
      "{\"accounts\": [{\"name\": \"x\", \"hash\": \"h\", \"sysop\": \"yes\"}]}",
      "{\"accounts\": [{\"name\": \"x\", \"hash\": \"h\", \"terminal\": \"vt52\"}]}",
  };
  for (const char* text : files) {
    write("ACCOUNTS.JSON", text);
    AccountStore store(dir);
    std::vector<Account> list;
    std::string error;
    EXPECT_FALSE(store.load(&list, &error)) << text;
    EXPECT_FALSE(error.empty());
    // An addition has to fail as well, since writing a new list would destroy the contents that
    // could not be read.
    EXPECT_FALSE(store.add("New", "pw", false, TermSetting::kAuto, &error)) << text;
    Account a;
    EXPECT_FALSE(store.verify("x", "h", &a));
    EXPECT_EQ(read("ACCOUNTS.JSON"), text);
  }
}

// A reader that has the old file open (the host at a login) must see the
// old list whole, never a half-written one: the new list is written
// beside it and renamed over it, which leaves the old file's inode alone.
TEST_F(HostFiles, AnAdditionReplacesTheFileInsteadOfRewritingIt) {
  AccountStore store(dir);
  std::string error;
  ASSERT_TRUE(store.add("Sysop", "pw one", true, TermSetting::kAuto, &error)) << error;
  std::string before = read("ACCOUNTS.JSON");
  // The hard link keeps the old inode reachable after the rename, so a write in place would show
  // up in OLD.JSON.
  ASSERT_EQ(link((dir + "/ACCOUNTS.JSON").c_str(), (dir + "/OLD.JSON").c_str()), 0);
  struct stat old_st;
  ASSERT_EQ(stat((dir + "/ACCOUNTS.JSON").c_str(), &old_st), 0);

  ASSERT_TRUE(store.add("Player", "pw two", false, TermSetting::kAuto, &error)) << error;
  EXPECT_EQ(read("OLD.JSON"), before) << "the old file was written in place";
  struct stat new_st;
  ASSERT_EQ(stat((dir + "/ACCOUNTS.JSON").c_str(), &new_st), 0);
  // The link also keeps the old inode in use, so its number cannot be given to the new file.
  EXPECT_NE(new_st.st_ino, old_st.st_ino);
  EXPECT_EQ(new_st.st_mode & 0777, 0600u);
  EXPECT_NE(read("ACCOUNTS.JSON").find("Player"), std::string::npos);
  // Nothing is left beside it.
  int files = 0;
  // Each name other than ACCOUNTS.LCK adds 1, so a temporary file left by the write would make the
  // count 3.
  for (const auto& e : fs::directory_iterator(dir)) files += e.path().filename() != "ACCOUNTS.LCK";
  EXPECT_EQ(files, 2);  // ACCOUNTS.JSON and the test's link
}

// True when this process has a flock lock it waits for: /proc/locks shows
// each waiter as a line "N: -> FLOCK ADVISORY WRITE PID ...".
bool waits_for_a_lock() {
  std::ifstream locks("/proc/locks");
  std::string line;
  while (std::getline(locks, line)) {
    std::istringstream words(line);
    std::string number, arrow, kind, advisory, mode, owner;
    words >> number >> arrow >> kind >> advisory >> mode >> owner;
    if (arrow == "->" && kind == "FLOCK" && owner == std::to_string(getpid())) return true;
  }
  return false;
}

// Two writers interleaved: the second starts while the first holds the list
// it loaded. It must wait for the first one's save and add to that list;
// had it loaded or saved in between, one of the two accounts would be lost.
// (The second writer is a thread: a lock taken with flock belongs to the
// open file, which a forked child would share.)
TEST_F(HostFiles, AWriterWaitsForTheListAnotherHasLoadedAndKeepsItsChange) {
  ASSERT_TRUE(std::ifstream("/proc/locks").good());
  AccountStore first(dir);
  std::string error;
  std::atomic<bool> second_done{false};
  bool second_ok = false;
  bool second_ran_between = false;
  std::thread second;
  bool ok = first.with_accounts(
      [&](std::vector<Account>* accounts, std::string*) {
        second = std::thread([&] {
          std::string why;
          second_ok = AccountStore(dir).add_hashed("Second", "$y$two", false, TermSetting::kAuto, &why);
          second_done = true;
        });
        // Go on once the second writer is done or waits for the lock.
        while (!waits_for_a_lock()) {
          if (second_done) {
            second_ran_between = true;
            break;
          }
          std::this_thread::yield();
        }
        Account acc;
        acc.name = "First";
        acc.hash = "$y$one";
        accounts->push_back(acc);
        return AccountStore::Edit::kSave;
      },
      &error);
  second.join();
  ASSERT_TRUE(ok) << error;
  EXPECT_FALSE(second_ran_between) << "the second writer ran while the first held the list";
  EXPECT_TRUE(second_ok);

  std::vector<Account> list;
  ASSERT_TRUE(first.load(&list, &error)) << error;
  std::vector<std::string> names;
  for (const Account& a : list) names.push_back(a.name);
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Second"}));
}

// A change that keeps or refuses the list leaves the file as it was.
TEST_F(HostFiles, AChangeThatKeepsOrRefusesWritesNothing) {
  AccountStore store(dir);
  std::string error;
  ASSERT_TRUE(store.add_hashed("Sysop", "$y$one", true, TermSetting::kAuto, &error)) << error;
  std::string before = read("ACCOUNTS.JSON");
  struct Case {
    AccountStore::Edit edit;
    bool ok;
  };
  for (Case c : {Case{AccountStore::Edit::kKeep, true}, Case{AccountStore::Edit::kRefuse, false}}) {
    error.clear();
    bool ok = store.with_accounts(
        [&](std::vector<Account>* accounts, std::string* why) {
          accounts->clear();
          *why = "refused";
          return c.edit;
        },
        &error);
    EXPECT_EQ(ok, c.ok);
    if (!c.ok) {
      EXPECT_EQ(error, "refused");
    }
    EXPECT_EQ(read("ACCOUNTS.JSON"), before);
  }
}

TEST_F(HostFiles, NoAccountFileIsAnEmptyList) {
  AccountStore store(dir);
  // The list starts with one entry to prove that load clears it and does not merely leave it
  // alone.
  std::vector<Account> list{Account{}};
  std::string error;
  EXPECT_TRUE(store.load(&list, &error));
  EXPECT_TRUE(list.empty());
}

TEST_F(HostFiles, ASecondLockOnADirectoryIsRefused) {
  std::string error;
  int fd = nvrt::lock_host_dir(dir, &error);
  ASSERT_GE(fd, 0) << error;
  // flock locks belong to the open file, so a second open in the same
  // process conflicts just as another process would.
  EXPECT_EQ(nvrt::lock_host_dir(dir, &error), -1);
  // The refusal names the process that holds the lock, which here is the test itself.
  EXPECT_NE(error.find("in use by process " + std::to_string(getpid())), std::string::npos) << error;
  nvrt::unlock_host_dir(fd);
  int again = nvrt::lock_host_dir(dir, &error);
  EXPECT_GE(again, 0) << error;
  nvrt::unlock_host_dir(again);
  EXPECT_EQ(nvrt::lock_host_dir(dir + "/missing", &error), -1);
}

TEST(Mailbox, MessagesHeadersAndQuotedFromLines) {
  // The first message ends its lines with LF, the second with CR LF.
  const std::string text =
      "From Triviant DE30RO Tue Dec 22 12:00:00 2026\n"
      "From: Triviant DE30RO\nTo: Sysop\nSubject: Cannot find question directory\n"
      "Date: Tue, 22 Dec 2026 12:00:00 +0000\n\n"
      "Line one\n>From the module\n>>From a quoted line\n>not quoted\n\n"
      "From x Tue Dec 22 12:01:00 2026\r\n"
      "Subject: second\r\n\r\n"
      "body\r\n\r\n";
  // Text ahead of the first "From " line belongs to no message.
  std::vector<nvhost::MailMessage> m = nvhost::parse_mbox("junk before\n" + text);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].from, "Triviant DE30RO");
  EXPECT_EQ(m[0].to, "Sysop");
  EXPECT_EQ(m[0].subject, "Cannot find question directory");
  // Quoting loses one level: ">>From" becomes ">From" and ">From" becomes "From", while ">not
  // quoted" keeps its mark. The blank line before the next message is not part of the body.
  EXPECT_EQ(m[0].body, "Line one\nFrom the module\n>From a quoted line\n>not quoted\n");
  EXPECT_EQ(m[1].subject, "second");
  // CR LF comes out as LF.
  EXPECT_EQ(m[1].body, "body\n");
  EXPECT_TRUE(nvhost::parse_mbox("").empty());
  // The user's name is lowercased for the file, so any spelling of it leads to one mailbox.
  EXPECT_EQ(nvhost::mailbox_path("/h", "SysOp"), "/h/MAIL/sysop.mbox");
}

TEST(Options, ListenAndDriveForms) {
  std::string host;
  int port = -1;
  EXPECT_TRUE(nvhost::parse_listen("127.0.0.1:2323", &host, &port));
  EXPECT_EQ(host, "127.0.0.1");
  EXPECT_EQ(port, 2323);
  // The brackets keep the address's own colons apart from the one before the port, and are removed
  // from the result. Port 0 is accepted.
  EXPECT_TRUE(nvhost::parse_listen("[::1]:0", &host, &port));
  EXPECT_EQ(host, "::1");
  EXPECT_EQ(port, 0);
  // The refused forms lack a host, port or colon, or have a port that is negative, above 65535 or
  // followed by other characters.
  for (const char* bad :
       {"", "2323", "127.0.0.1", "127.0.0.1:", ":23", "h:65536", "h:-1", "h:2x", "h:123456"}) {
    EXPECT_FALSE(nvhost::parse_listen(bad, &host, &port)) << bad;
  }
  char letter = 0;
  std::string root;
  EXPECT_TRUE(nvrt::parse_drive("d=/srv/quiz", &letter, &root));
  EXPECT_EQ(letter, 'D');
  EXPECT_EQ(root, "/srv/quiz");
  // A drive needs exactly one letter, an equals sign and a root that is not empty; the colon form
  // is refused.
  for (const char* bad : {"", "D", "D=", "DD=/x", "1=/x", "D:/x"}) {
    EXPECT_FALSE(nvrt::parse_drive(bad, &letter, &root)) << bad;
  }
}

}  // namespace
