// The end-to-end tests' host directory and nvhost fixture.
#include "tests/server/host_fixture.h"

#include <signal.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "runtime/nvrt.h"
#include "triviant/store/nv_crqdb.h"
#include "triviant/store/nv_qdbfile.h"

namespace hosttest {

const std::string kSysopPassword = "correct horse 7";
const std::string kCallerPassword = "caller pass 3";

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void save_base64(const std::string& base64, const fs::path& path) {
  static const std::string kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : base64) {
    size_t v = kDigits.find(c);
    if (v == std::string::npos) continue;  // padding, line ends
    bits = (bits << 6) | static_cast<unsigned>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFF));
    }
  }
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << out;
}

namespace {

struct QuietFrontEnd : nvrt::FrontEnd {
  void send(int, std::string_view) override {}
};

}  // namespace

void write_question_file(const fs::path& dir, const char* name, const char* title, const char* category,
                         const std::vector<std::tuple<const char*, const char*, int>>& questions) {
  QuietFrontEnd front_end;
  nvrt::Settings settings;
  settings.dir = dir.string();
  std::string error;
  ASSERT_TRUE(nvrt::start(settings, &front_end, &error)) << error;
  std::string path = (dir / name).string();
  ASSERT_EQ(create_question_file(path.c_str(), title, category, "", "", "", ""), 1) << path;
  {
    NV_CrQDB db(path.c_str());
    for (const auto& [text, answer, points] : questions) {
      ASSERT_NE(db.add_question(0, text, answer, points), 0u) << text;
    }
  }
  nvrt::shutdown();
}

void NvHost::SetUp() {
  char tmpl[] = "/tmp/nvhost_e2e_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  dir = tmpl;
  // The shipped message file, with two distinctive option values that
  // the configuration display (menu key F) shows.
  std::string mcv = slurp(NV_SOURCE_DIR "/data/NV_TRVNT.MCV");
  mcv = std::regex_replace(mcv, std::regex("(\noption 2 number [^=]*= )[^\n]*"), "$014321");
  std::ofstream(dir / "NV_TRVNT.MCV", std::ios::binary) << mcv;
  fs::copy_file(NV_SOURCE_DIR "/data/BBSFSD.MDF", dir / "BBSFSD.MDF");
  // The shipped descriptor (load order, service, menu), on the built library.
  std::string mdf = slurp(NV_SOURCE_DIR "/data/NV_TRVNT.MDF");
  mdf = std::regex_replace(mdf, std::regex("library = [^\n]*"),
                           "library = " NV_BUILD_DIR "/lib/libnv_trvnt.so");
  std::ofstream(dir / "NV_TRVNT.MDF") << mdf;
  std::ofstream(dir / "NV_TRGAM.MDF")
      << "name = Trivia Game\nlibrary = " NV_BUILD_DIR "/lib/libnv_trgam.so\n";
  // The trivia game's, with a pause of one second between questions.
  std::string game = slurp(NV_SOURCE_DIR "/data/NV_TRGAM.MCV");
  game = std::regex_replace(game, std::regex("(\noption 5 number [^=]*= )[^\n]*"), "$011");
  std::ofstream(dir / "NV_TRGAM.MCV", std::ios::binary) << game;

  write_question_file(dir, "NV_TRQDB.DAT", "Test questions", "",
                      {{"What is the capital of France?", "Paris", 10}});
  write_question_file(dir, "SPACE.QDB", "Space and Astronomy", "SPACE",
                      {{"Which planet is the farthest from the Sun?", "Neptune", 20}});

  add_user("Sysop", kSysopPassword, true);
  add_user("Player", kCallerPassword, false);
  add_user("Player2", kCallerPassword, false);
}

void NvHost::TearDown() {
  if (host.port() != 0) host.stop(SIGKILL);
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (ec) fs::remove_all(dir, ec);  // a helper process's last file, once more
}

void NvHost::add_user(const std::string& name, const std::string& password, bool sysop) {
  std::vector<std::string> args = {NV_BUILD_DIR "/bin/nvhost", "--dir", dir.string(), "user", "add", name};
  if (sysop) args.push_back("--sysop");
  std::string out;
  ASSERT_EQ(run(args, password + "\n", &out), 0) << out;
}

void NvHost::start_host(std::vector<std::string> extra, const char* ready) {
  std::vector<std::string> args = {"--dir",       dir.string(),       "--listen",
                                   "127.0.0.1:0", "--login-delay-ms", "20"};
  args.insert(args.end(), extra.begin(), extra.end());
  ASSERT_TRUE(host.start(args)) << host.log();
  // The question module opens its database a second after it starts.
  ASSERT_TRUE(host.wait_log(ready)) << host.log();
}

void NvHost::log_in(TelnetClient* c, const std::string& name, const std::string& password) {
  ASSERT_TRUE(c->connect_to(host.port()));
  ASSERT_TRUE(c->wait_for("Name: ")) << c->all();
  c->line(name);
  ASSERT_TRUE(c->wait_for("Password: ")) << c->all();
  c->line(password);
  ASSERT_TRUE(c->wait_for("Your choice: ")) << c->all();
}

void NvHost::stop_host() {
  EXPECT_EQ(host.stop(SIGTERM), 0) << host.log();
  EXPECT_NE(host.log().find("Shutting down!"), std::string::npos) << host.log();
  EXPECT_NE(host.log().find("stopped"), std::string::npos);
}

int NvHost::logged_port(const std::string& what) const {
  std::smatch m;
  std::regex re(what + "127\\.0\\.0\\.1:([0-9]+)\n");
  return std::regex_search(host.log(), m, re) ? std::stoi(m[1]) : 0;
}

}  // namespace hosttest
