// The installed forms: a tree installed under a prefix and copied elsewhere,
// run with the build tree out of sight; the Debian package's files, control
// fields and service entries; the systemd unit's checks; and a module built
// from the installed tree alone, loaded into the installed nvhost.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/server/host_process.h"

namespace {

namespace fs = std::filesystem;
using hosttest::HostProcess;
using hosttest::TelnetClient;

// The tree as installed, and a copy of it that the tests run with the
// build tree and the first place hidden.
const fs::path kInstalledAt = NV_INSTALL_TEST_DIR "/prefix";
const fs::path kPrefix = NV_INSTALL_TEST_DIR "/moved";
const fs::path kDebDir = NV_INSTALL_TEST_DIR "/deb";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a shell command line; its exit code, with its output in *out.
int sh(const std::string& line, std::string* out) {
  out->clear();
  return hosttest::run({"/bin/sh", "-c", line}, "", out);
}

std::string shq(const std::string& s) { return "'" + s + "'"; }

// The command words that run a program with the build tree's programs,
// libraries and data hidden under empty file systems, when this machine
// lets a test make a mount namespace; none otherwise (the copied prefix
// and its run paths then show the same on their own).
std::vector<std::string> without_build_tree() {
  std::string out;
  const std::string probe = "unshare -m /bin/sh -c 'mount -t tmpfs none \"" NV_BUILD_DIR "/bin\"'";
  if (sh(probe + " 2>/dev/null && command -v unshare", &out) != 0) return {};
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return {out,
          "-m",
          "/bin/sh",
          "-c",
          "for d in bin lib share install-test/prefix; do mount -t tmpfs none \"$0/$d\" || exit 9; done; "
          "exec \"$@\"",
          NV_BUILD_DIR};
}

class Installed : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kPrefix / "bin/nvhost")) << "the install fixture did not run";
    char tmpl[] = "/tmp/nv_install_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    tmp = tmpl;
    dir = tmp / "host";
  }
  void TearDown() override {
    if (host.port() != 0) host.stop(SIGKILL);
    fs::remove_all(tmp);
  }

  // nvhost init and a sysop, with the installed programs.
  void prepare_host() {
    std::string out;
    ASSERT_EQ(hosttest::run({bin("nvhost"), "--dir", dir.string(), "init"}, "", &out), 0) << out;
    ASSERT_EQ(hosttest::run({bin("nvhost"), "--dir", dir.string(), "user", "add", "Sysop", "--sysop"},
                            "sysop pass 1\n", &out),
              0)
        << out;
  }

  void start_host() {
    std::vector<std::string> command = without_build_tree();
    command.push_back(bin("nvhost"));
    host.set_command(command);
    ASSERT_TRUE(host.start({"--dir", dir.string(), "--listen", "127.0.0.1:0", "--login-delay-ms", "20"}))
        << host.log();
  }

  static std::string bin(const char* name) { return (kPrefix / "bin" / name).string(); }

  fs::path tmp, dir;
  HostProcess host;
};

// The libraries are the package's own, in its private lib/triviant: the
// programs find them there, the libraries each other beside themselves.
TEST_F(Installed, EveryProgramAndLibraryFindsItsLibrariesBesideItself) {
  const std::pair<const char*, const char*> files[] = {{"bin/nvhost", "$ORIGIN/../lib/triviant"},
                                                       {"bin/nvqdb", "$ORIGIN/../lib/triviant"},
                                                       {"lib/triviant/libnvhost.so", "$ORIGIN"},
                                                       {"lib/triviant/libnv_trvnt.so", "$ORIGIN"},
                                                       {"lib/triviant/libnv_trgam.so", "$ORIGIN"}};
  for (const auto& [f, runpath] : files) {
    std::string out;
    ASSERT_EQ(sh("readelf -d " + shq((kPrefix / f).string()), &out), 0) << out;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex("R(UN)?PATH\\)[^\\[]*\\[([^\\]]*)\\]"))) << f << out;
    EXPECT_EQ(m[2].str(), runpath) << f;
  }
  std::string out;
  ASSERT_EQ(sh("ldd " + shq(bin("nvhost")), &out), 0) << out;
  EXPECT_NE(out.find("libnvhost.so => " + (kPrefix / "bin/../lib/triviant/libnvhost.so").string()),
            std::string::npos)
      << out;
  ASSERT_EQ(sh("ldd " + shq((kPrefix / "lib/triviant/libnv_trvnt.so").string()), &out), 0) << out;
  EXPECT_NE(out.find("libnvhost.so => " + (kPrefix / "lib/triviant/libnvhost.so").string()),
            std::string::npos)
      << out;
}

TEST_F(Installed, VersionsAndAHostRunWithoutTheBuildTree) {
  std::string out;
  std::vector<std::string> hidden = without_build_tree();
  for (const char* tool : {"nvhost", "nvqdb"}) {
    std::vector<std::string> argv = hidden;
    argv.push_back(bin(tool));
    argv.push_back("--version");
    ASSERT_EQ(hosttest::run(argv, "", &out), 0) << out;
    EXPECT_EQ(out, std::string(tool) + " " NV_VERSION "\n");
    out.clear();
  }
  prepare_host();
  // The descriptors name the installed modules, not the build tree's.
  EXPECT_EQ(slurp(dir / "NV_TRVNT.MDF"),
            "name = Triviant\nlibrary = " + (kPrefix / "lib/triviant/libnv_trvnt.so").string() +
                "\norder = 1\nservice = question\nactive = NV_trvnt_active\nmenu = sysop\n");
  EXPECT_EQ(slurp(dir / "NV_TRGAM.MDF"),
            "name = Trivia Game\nlibrary = " + (kPrefix / "lib/triviant/libnv_trgam.so").string() + "\n");
  for (const char* f : {"NV_TRVNT.MCV", "NV_TRGAM.MCV", "NV_TRGAM.ALS", "BBSFSD.MDF"})
    EXPECT_EQ(slurp(dir / f), slurp(kPrefix / "share/triviant" / f)) << f;
  start_host();
  ASSERT_TRUE(host.wait_log("question service active")) << host.log();
  EXPECT_NE(host.log().find("loaded NV_TRGAM.MDF (Trivia Game)"), std::string::npos) << host.log();
  TelnetClient c;
  ASSERT_TRUE(c.connect_to(host.port()));
  ASSERT_TRUE(c.wait_for("Name: ")) << c.all();
  c.line("Sysop");
  ASSERT_TRUE(c.wait_for("Password: ")) << c.all();
  c.line("sysop pass 1");
  ASSERT_TRUE(c.wait_for("Your choice: ")) << c.all();
  c.line("1");
  ASSERT_TRUE(c.wait_for("Triviant")) << c.all();
  EXPECT_EQ(host.stop(SIGTERM), 0) << host.log();
}

TEST_F(Installed, InitRefusesAHostDirectoryAndWhatIsNoDirectory) {
  prepare_host();
  std::string before = slurp(dir / "ACCOUNTS.JSON");
  std::string out;
  EXPECT_EQ(hosttest::run({bin("nvhost"), "--dir", dir.string(), "init"}, "", &out), 1);
  EXPECT_NE(out.find("holds a host already"), std::string::npos) << out;
  EXPECT_EQ(slurp(dir / "ACCOUNTS.JSON"), before);

  // One file of a host, in another letter case, is enough to refuse.
  fs::create_directory(tmp / "half");
  std::ofstream(tmp / "half" / "accounts.json") << "{}";
  out.clear();
  EXPECT_EQ(hosttest::run({bin("nvhost"), "--dir", (tmp / "half").string(), "init"}, "", &out), 1);
  EXPECT_NE(out.find("accounts.json"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(tmp / "half" / "NV_TRVNT.MDF"));

  std::ofstream(tmp / "plain") << "x";
  out.clear();
  EXPECT_EQ(hosttest::run({bin("nvhost"), "--dir", (tmp / "plain").string(), "init"}, "", &out), 1);
  EXPECT_NE(out.find("is not a directory"), std::string::npos) << out;
}

// Under journald the journal stamps the lines: nvhost's own stamp goes.
TEST_F(Installed, UnderJournaldTheOperatorLinesCarryNoStamp) {
  prepare_host();
  const std::string run_host =
      shq(bin("nvhost")) + " --dir " + shq(dir.string()) + " --listen no-such-host.invalid:2323 2>&1";
  std::string out;
  EXPECT_EQ(sh(run_host, &out), 1);
  EXPECT_TRUE(std::regex_search(out, std::regex("(^|\n)[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} notice NV: ")))
      << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("\n[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} cannot listen on ")))
      << out;
  EXPECT_EQ(sh("JOURNAL_STREAM=$(stat -L -c %d:%i /proc/self/fd/2) exec " + run_host, &out), 1);
  EXPECT_TRUE(std::regex_search(out, std::regex("(^|\n)notice NV: Triviant DE30RO v2.10: Initializing!\n")))
      << out;
  EXPECT_TRUE(std::regex_search(out, std::regex("\ncannot listen on no-such-host.invalid: "))) << out;
}

// The overall exposure that systemd-analyze security --offline gives a unit.
double exposure(const std::string& unit, const std::string& extra, std::string* out) {
  if (sh("systemd-analyze security --offline=yes " + extra + " " + shq(unit) + " 2>&1", out) != 0) return 99;
  std::smatch m;
  if (!std::regex_search(*out, m, std::regex("Overall exposure level for nvhost.service: ([0-9.]+)")))
    return 99;
  return std::stod(m[1]);
}

bool have_systemd_analyze() {
  std::string out;
  return sh("systemd-analyze --version", &out) == 0;
}

TEST_F(Installed, TheUnitVerifiesAndIsHardened) {
  if (!have_systemd_analyze()) GTEST_SKIP() << "no systemd-analyze (scripts/deps.sh installs systemd)";
  const std::string unit = (kInstalledAt / "lib/systemd/system/nvhost.service").string();
  std::string text = slurp(unit);
  const std::string program = (kInstalledAt / "bin/nvhost").string();
  EXPECT_NE(text.find("\nExecStart=" + program + " --dir /var/lib/nvhost "), std::string::npos) << text;
  EXPECT_NE(text.find("\nReadWritePaths=/var/lib/nvhost\n"), std::string::npos);
  std::string out;
  EXPECT_EQ(sh("systemd-analyze verify " + shq(unit) + " 2>&1", &out), 0) << out;
  EXPECT_EQ(out, "");
  double score = exposure(unit, "", &out);
  EXPECT_LE(score, 2.5) << out;
}

class Package : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& e : fs::directory_iterator(kDebDir)) {
      if (e.path().extension() == ".deb") deb = e.path().string();
    }
    ASSERT_FALSE(deb.empty()) << "the package fixture did not run";
    char tmpl[] = "/tmp/nv_deb_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root = tmpl;
  }
  void TearDown() override { fs::remove_all(root); }
  std::string deb;
  fs::path root;
};

TEST_F(Package, ControlFieldsAndDependenciesFromTheLibraries) {
  std::string out, arch;
  ASSERT_EQ(sh("dpkg --print-architecture", &arch), 0);
  ASSERT_EQ(sh("dpkg-deb -f " + shq(deb) + " Package Version Architecture Section", &out), 0) << out;
  EXPECT_EQ(out, "Package: triviant\nVersion: " NV_VERSION "\nArchitecture: " + arch + "Section: net\n");
  ASSERT_EQ(sh("dpkg-deb -f " + shq(deb) + " Depends", &out), 0) << out;
  // Found by dpkg-shlibdeps in what the programs link, not written by hand.
  for (const char* lib : {"libc6 (>=", "libsqlite3-0", "libuv1", "libtelnet2", "libcrypt1", "libstdc++6"}) {
    EXPECT_NE(out.find(lib), std::string::npos) << lib << " in " << out;
  }
  ASSERT_EQ(sh("dpkg-deb -I " + shq(deb), &out), 0) << out;
  for (const char* f : {" postinst", " postrm", " conffiles", " md5sums"}) {
    EXPECT_NE(out.find(f), std::string::npos) << f << " in " << out;
  }
}

TEST_F(Package, HoldsTheProgramsLibrariesDataUnitAndServiceEntries) {
  std::string out;
  ASSERT_EQ(sh("dpkg-deb -c " + shq(deb), &out), 0) << out;
  for (const char* f : {"./usr/bin/nvhost",
                        "./usr/bin/nvqdb",
                        "./usr/lib/triviant/libnvhost.so",
                        "./usr/lib/triviant/libnv_trvnt.so",
                        "./usr/lib/triviant/libnv_trgam.so",
                        "./usr/share/triviant/NV_TRVNT.MCV",
                        "./usr/share/triviant/NV_TRGAM.MCV",
                        "./usr/share/triviant/NV_TRGAM.ALS",
                        "./usr/share/triviant/BBSFSD.MDF",
                        "./usr/share/triviant/questions.csv",
                        "./usr/share/triviant/packs/SPACE.csv",
                        "./lib/systemd/system/nvhost.service",
                        "./usr/lib/sysusers.d/nvhost.conf",
                        "./usr/lib/tmpfiles.d/nvhost.conf",
                        "./usr/include/triviant/nv_trvnt.h",
                        "./usr/include/triviant/host/host.h",
                        "./usr/" NV_INSTALL_PCDIR "/nvhost.pc",
                        "./usr/share/doc/triviant/copyright",
                        "./usr/share/man/man8/nvhost.8.gz",
                        "./usr/share/man/man1/nvqdb.1.gz",
                        "./etc/logrotate.d/nvhost",
                        "./usr/share/doc/triviant/OPERATOR.md"}) {
    EXPECT_TRUE(std::regex_search(out, std::regex(std::string(" ") + f + "\n"))) << f;
  }
  EXPECT_TRUE(std::regex_search(out, std::regex("-rwxr-xr-x root/root [^\n]* ./usr/bin/nvhost\n"))) << out;
}

// lintian, on the package packed as make deb packs it: no error, no warning.
TEST_F(Package, LintianFindsNothing) {
  std::string out;
  if (sh("command -v lintian", &out) != 0) GTEST_SKIP() << "no lintian (scripts/deps.sh installs it)";
  std::string release;
  for (const auto& e : fs::directory_iterator(NV_INSTALL_TEST_DIR "/release-deb"))
    if (e.path().extension() == ".deb") release = e.path().string();
  ASSERT_FALSE(release.empty()) << "the release package fixture did not run";
  const int code = sh("lintian --tag-display-limit 0 " + shq(release) + " 2>&1", &out);
  std::string found;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) found += line + "\n";
  EXPECT_EQ(found, "");
  EXPECT_EQ(code, 0) << out;
}

// The manual pages hold what --help says, every subcommand's too.
TEST_F(Installed, TheManualPagesAreTheHelp) {
  const std::pair<const char*, const char*> pages[] = {{"nvhost", "share/man/man8/nvhost.8.gz"},
                                                       {"nvqdb", "share/man/man1/nvqdb.1.gz"}};
  for (const auto& [tool, page] : pages) {
    std::string text, help;
    ASSERT_EQ(sh("MANWIDTH=200 man -l " + shq((kPrefix / page).string()) + " 2>&1", &text), 0) << text;
    ASSERT_EQ(hosttest::run({bin(tool), "--help"}, "", &help), 0);
    // Every option and subcommand line of the help begins a line of the page.
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("  ", 0) != 0) continue;
      const std::string word = line.substr(2, line.find(' ', 2) - 2);
      EXPECT_NE(text.find("\n         " + word), std::string::npos) << tool << ": " << word;
    }
  }
  std::string text;
  ASSERT_EQ(sh("MANWIDTH=200 man -l " + shq((kPrefix / "share/man/man1/nvqdb.1.gz").string()), &text), 0);
  EXPECT_NE(text.find("Usage: nvqdb categories [OPTIONS] DIR|FILE"), std::string::npos) << text;
  ASSERT_EQ(sh("MANWIDTH=200 man -l " + shq((kPrefix / "share/man/man8/nvhost.8.gz").string()), &text), 0);
  EXPECT_NE(text.find("Usage: nvhost user add"), std::string::npos) << text;
}

// What the package's maintainer script does on a real machine, done here
// under a scratch root: the sysusers entry makes the user, the tmpfiles
// entry its directory, and the unit at /usr/bin/nvhost checks out.
TEST_F(Package, ServiceEntriesMakeTheUserAndTheHostDirectory) {
  if (!have_systemd_analyze()) GTEST_SKIP() << "no systemd tools (scripts/deps.sh installs systemd)";
  std::string out;
  ASSERT_EQ(sh("dpkg-deb -x " + shq(deb) + " " + shq(root.string()), &out), 0) << out;
  fs::create_directories(root / "etc");
  ASSERT_EQ(sh("systemd-sysusers --root=" + shq(root.string()) + " 2>&1", &out), 0) << out;
  std::string passwd = slurp(root / "etc/passwd");
  EXPECT_TRUE(std::regex_search(
      passwd, std::regex("(^|\n)nvhost:x:[0-9]+:[0-9]+:nvhost telnet host:/var/lib/nvhost:")))
      << passwd;
  ASSERT_EQ(sh("systemd-tmpfiles --root=" + shq(root.string()) + " --create 2>&1", &out), 0) << out;
  struct stat st {};
  ASSERT_EQ(stat((root / "var/lib/nvhost").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0750u);

  const std::string unit = (root / "lib/systemd/system/nvhost.service").string();
  EXPECT_NE(slurp(unit).find("\nExecStart=/usr/bin/nvhost --dir /var/lib/nvhost "), std::string::npos);
  double score = exposure(unit, "--root=" + shq(root.string()), &out);
  EXPECT_LE(score, 2.5) << out;
}

// A module of someone else's, built against the installed tree alone: it
// draws a question through the question service once the service is up
// and posts it as a notice.
const char kProbeModule[] = R"(// A tiny module that draws one question.
#include <string>

#include "host/host.h"
#include "nv_trvnt.h"

static struct module_record probe_record = {"Probe", nullptr, nullptr, nullptr, nullptr,
                                            nullptr, nullptr, nullptr, nullptr, nullptr};

static void draw() {
  if (!NV_trvnt_active()) {
    rtkick(1, draw);
    return;
  }
  nv_trvnt_question q = NV_trvnt_get_random_question("GENERAL");
  std::string text = "drew question " + std::to_string(q.qnum) + ", answer " + q.answer;
  shocst("Probe", text.c_str());
}

extern "C" void init__nv_probe(void) {
  register_module(&probe_record);
  rtkick(1, draw);
}
)";

TEST_F(Installed, AModuleBuiltFromTheInstalledTreeDrawsAQuestion) {
  prepare_host();
  std::string out;
  const fs::path csv = tmp / "one.csv";
  std::ofstream(csv)
      << "category,question,answer,points\nSPACE,Which planet has the Great Red Spot?,Jupiter,5\n";
  ASSERT_EQ(hosttest::run({bin("nvqdb"), "--dir", dir.string(), "import-main", csv.string(), "--general"}, "",
                          &out),
            0)
      << out;
  std::ofstream(tmp / "probe.cpp") << kProbeModule;
  const std::string pc = "PKG_CONFIG_PATH=" + shq((kPrefix / NV_INSTALL_PCDIR).string()) + " ";
  ASSERT_EQ(sh(pc + "pkg-config --cflags --libs nvhost", &out), 0) << out;
  EXPECT_NE(out.find("-lnvhost"), std::string::npos) << out;
  // Every folder it names lies in the installed tree.
  std::istringstream words(out);
  for (std::string w; words >> w;) {
    if (w.rfind("-I", 0) != 0 && w.rfind("-L", 0) != 0) continue;
    std::string folder = fs::weakly_canonical(w.substr(2)).string();
    EXPECT_EQ(folder.rfind(kPrefix.string(), 0), 0u) << w;
  }
  ASSERT_EQ(sh("cd " + shq(tmp.string()) + " && g++ -std=c++20 -Wall -Wextra -Werror -shared -fPIC -o " +
                   shq((dir / "libnv_probe.so").string()) + " probe.cpp $(" + pc +
                   "pkg-config --cflags --libs nvhost) 2>&1",
               &out),
            0)
      << out;
  // A relative library path is taken from the host directory.
  std::ofstream(dir / "NV_PROBE.MDF") << "name = Probe\nlibrary = libnv_probe.so\n";
  start_host();
  ASSERT_TRUE(host.wait_log("notice Probe: drew question 1, answer Jupiter")) << host.log();
  EXPECT_NE(host.log().find("loaded NV_PROBE.MDF (Probe)"), std::string::npos) << host.log();
  EXPECT_EQ(host.stop(SIGTERM), 0) << host.log();
}

// The example of docs/MODULES.md, taken from the page as it stands: its
// module source, built with the page's compiler line against the installed
// tree, named by the page's descriptor, entered from the menu over telnet.
// Each line comes back once, the menu key is no typed line, X leaves.
struct ModulePage {
  std::string source;      // the first ```cpp block
  std::string compile;     // the indented command that runs g++, continuation lines joined
  std::string descriptor;  // the indented name = / library = lines
};

ModulePage read_module_page() {
  ModulePage page;
  std::istringstream in(slurp(NV_SOURCE_DIR "/docs/MODULES.md"));
  bool in_code = false, code_done = false;
  for (std::string line; std::getline(in, line);) {
    if (!code_done && line == "```cpp") {
      in_code = true;
    } else if (in_code && line == "```") {
      in_code = false;
      code_done = true;
    } else if (in_code) {
      page.source += line + "\n";
    } else if (line.rfind("    g++ ", 0) == 0 && page.compile.empty()) {
      page.compile = line.substr(4);
      while (!page.compile.empty() && page.compile.back() == '\\' && std::getline(in, line)) {
        page.compile.pop_back();
        page.compile += line.substr(line.find_first_not_of(' '));
      }
    } else if (line.rfind("    name = ", 0) == 0 || line.rfind("    library = ", 0) == 0) {
      if (page.descriptor.find(line.substr(4, 4)) == std::string::npos)
        page.descriptor += line.substr(4) + "\n";
    }
  }
  return page;
}

TEST_F(Installed, TheExampleModuleOfTheModulesPageWorksAsPrinted) {
  const ModulePage page = read_module_page();
  ASSERT_NE(page.source.find("init__nv_probe"), std::string::npos) << page.source;
  ASSERT_NE(page.compile.find("-o libnv_probe.so probe.cpp"), std::string::npos) << page.compile;
  ASSERT_EQ(page.descriptor, "name = Probe\nlibrary = libnv_probe.so\n");
  prepare_host();
  std::ofstream(dir / "probe.cpp") << page.source;
  std::string out;
  const std::string pc = "PKG_CONFIG_PATH=" + shq((kPrefix / NV_INSTALL_PCDIR).string());
  ASSERT_EQ(sh("cd " + shq(dir.string()) + " && export " + pc + " && " + page.compile + " 2>&1", &out), 0)
      << page.compile << "\n"
      << out;
  EXPECT_EQ(out, "") << "the compiler warned";
  std::ofstream(dir / "NV_PROBE.MDF") << page.descriptor;
  start_host();
  TelnetClient c;
  ASSERT_TRUE(c.connect_to(host.port()));
  ASSERT_TRUE(c.wait_for("Name: ")) << c.all();
  c.line("Sysop");
  ASSERT_TRUE(c.wait_for("Password: ")) << c.all();
  c.line("sysop pass 1");
  ASSERT_TRUE(c.wait_for("Your choice: ")) << c.all();
  std::smatch key;
  const std::string menu = std::regex_replace(c.last(), std::regex("\x1b\\[[0-9;]*m"), "");
  ASSERT_TRUE(std::regex_search(menu, key, std::regex("([1-9]) +Probe\\s"))) << menu;
  c.line(key[1]);
  ASSERT_TRUE(c.wait_for("Type a line, or X to leave.")) << c.all();
  c.line("hello");
  ASSERT_TRUE(c.wait_for("You typed: hello")) << c.all();
  c.line("again");
  ASSERT_TRUE(c.wait_for("You typed: again")) << c.all();
  c.line("X");
  ASSERT_TRUE(c.wait_for("Your choice: ")) << c.all();
  const std::string seen = c.all();
  for (const char* once : {"Probe here.", "You typed: hello", "You typed: again"}) {
    const size_t first = seen.find(once);
    EXPECT_EQ(seen.find(once, first + 1), std::string::npos) << once << " came twice:\n" << seen;
  }
  EXPECT_EQ(seen.find("You typed: " + key[1].str()), std::string::npos) << seen;
  EXPECT_EQ(host.stop(SIGTERM), 0) << host.log();
}

}  // namespace
