// The scripted host: a recording front end over the runtime, a top level
// that notes returns, and a throw-away host directory.
#include "tests/harness/scripted_host.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/ascii_case.h"
#include "host/modules.h"
#include "runtime/nvrt.h"

namespace fs = std::filesystem;

struct ScriptedHost::Line {
  std::string all;
  // Offset into all up to which output() has already handed bytes out; it never exceeds
  // all.size(), because all only grows until connect replaces the whole record.
  size_t taken = 0;
  std::unique_ptr<Screen> screen;
  int mode = 0;
  int returns = 0;
};

struct ScriptedHost::Recorder : nvrt::FrontEnd {
  std::map<int, Line> lines;
  std::vector<std::string> heard;

  void send(int channel, std::string_view bytes) override {
    Line& l = lines[channel];
    l.all.append(bytes);
    // Bytes may arrive before connect has given the channel a sized screen, so a default one
    // catches them.
    if (!l.screen) l.screen = std::make_unique<Screen>();
    l.screen->feed(bytes);
  }
  void mode_changed(int channel, int mode) override { lines[channel].mode = mode; }
  void log(std::string_view line) override { heard.emplace_back(line); }
};

namespace {

// The module record holds plain function pointers without a context argument, so the top level
// finds its host here. Set by start, cleared by shutdown.
ScriptedHost* current_host = nullptr;

short top_level_input() {
  if (current_host && usrnum >= 0) current_host->note_return(usrnum);
  return 1;
}

module_record top_level = {"Scripted Host", nullptr, top_level_input, nullptr, nullptr,
                           nullptr,         nullptr, nullptr,         nullptr, nullptr};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Months count from 0, so 11 is December, and years from 1900. With tm_isdst at -1 mktime works
// out daylight saving itself; the result is noon local time, so the millisecond value varies with
// the time zone.
int64_t fixed_moment_ms() {
  std::tm tm{};
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 11;
  tm.tm_mday = 22;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&tm)) * 1000;
}

}  // namespace

ScriptedHost::ScriptedHost() : ScriptedHost(HostOptions{}) {}

ScriptedHost::ScriptedHost(HostOptions options)
    : options_(std::move(options)), recorder_(std::make_unique<Recorder>()) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/nvhost-XXXXXX";
  // mkdtemp overwrites the X's in place, so it needs a writable buffer with its own terminating
  // NUL.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    // dir_ stays empty here, which makes start return false and keeps this message in error().
    error_ = "cannot make a temporary host directory";
    return;
  }
  dir_ = buf.data();
  make_dir("D");
  write_file("NV_TRVNT.MDF", "name = Triviant\nlibrary = " + options_.library + "\n");
  write_file("BBSFSD.MDF", "name = FSD Entry\n");
  // Tests whether a text was given, not whether it has content: an empty string writes an empty
  // message file.
  if (options_.message_file) write_file("NV_TRVNT.MCV", *options_.message_file);
  else write_file("NV_TRVNT.MCV", slurp(NV_SOURCE_DIR "/data/NV_TRVNT.MCV"));
  if (options_.game) {
    write_file("NV_TRGAM.MDF", "name = Trivia Game\nlibrary = " NV_BUILD_DIR "/lib/libnv_trgam.so\n");
    write_file("NV_TRGAM.MCV", options_.game_message_file ? *options_.game_message_file
                                                          : slurp(NV_SOURCE_DIR "/data/NV_TRGAM.MCV"));
  }
}

ScriptedHost::~ScriptedHost() {
  // The runtime must stop before the directory it works in is deleted.
  shutdown();
  if (!dir_.empty()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
}

std::string ScriptedHost::path(std::string_view relative) const { return dir_ + "/" + std::string(relative); }

void ScriptedHost::write_file(std::string_view relative, std::string_view content) const {
  fs::path p = path(relative);
  std::error_code ec;
  fs::create_directories(p.parent_path(), ec);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string ScriptedHost::read_file(std::string_view relative) const { return slurp(path(relative)); }

bool ScriptedHost::exists(std::string_view relative) const {
  std::error_code ec;
  return fs::exists(path(relative), ec);
}

void ScriptedHost::make_dir(std::string_view relative) const {
  std::error_code ec;
  fs::create_directories(path(relative), ec);
}

void ScriptedHost::remove(std::string_view relative) const {
  std::error_code ec;
  fs::remove_all(path(relative), ec);
}

bool ScriptedHost::start() {
  if (dir_.empty()) return false;
  if (running_) return true;
  if (current_host && current_host != this) {
    error_ = "another ScriptedHost is running";
    return false;
  }
  nvrt::Settings settings;
  settings.dir = dir_;
  settings.drives['C'] = dir_;
  settings.drives['D'] = dir_ + "/D";
  // Applied after C and D, so an option can replace either. A root "data" becomes dir_ + "/data",
  // while "/srv/x" is used unchanged.
  for (const auto& [letter, root] : options_.drives)
    settings.drives[letter] = !root.empty() && root[0] == '/' ? root : dir_ + "/" + root;
  nvrt::set_clock(fixed_moment_ms());
  nvrt::set_top_level(&top_level);
  nvrt::queue_background(!options_.hold_background);
  if (!nvrt::start(settings, recorder_.get(), &error_)) return false;
  current_host = this;
  // Set before the modules load, because shutdown() does nothing unless running_ is true and a
  // failed load relies on it to stop the runtime.
  running_ = true;
  if (options_.load_module && !nvrt::load_module("NV_TRVNT.MDF", &error_)) {
    shutdown();
    return false;
  }
  if (options_.load_module && options_.game && !nvrt::load_module("NV_TRGAM.MDF", &error_)) {
    shutdown();
    return false;
  }
  return true;
}

int ScriptedHost::module_number() const { return module_number("Triviant"); }

// Searches from 1 because slot 0 is the host's top level, which leaves 0 free to mean not found.
int ScriptedHost::module_number(std::string_view name) const {
  for (int i = 1; i < nmods; ++i)
    if (module[i] && name == module[i]->descrp) return i;
  return 0;
}

int ScriptedHost::connect(int width, int height, bool sysop) {
  account acc{};
  // Shared by every host in the process, so numbering carries on from test to test; look the name
  // up rather than expecting "Caller1".
  static int callers = 0;
  std::string name = sysop ? "Sysop" : "Caller" + std::to_string(++callers);
  std::snprintf(acc.userid, sizeof acc.userid, "%s", name.c_str());
  // The account keeps sizes in 8 bits, so width and height must not exceed 255.
  acc.scnwid = static_cast<uint8_t>(width);
  acc.scnlen = static_cast<uint8_t>(height);
  acc.sysop = sysop ? 1 : 0;
  acc.termkind = ACC_TERM_UTF8;
  int ch = nvrt::connect(acc);
  if (ch >= 0) {
    Line& l = recorder_->lines[ch];
    // Channel numbers can be reused, so the record starts afresh. This also drops anything
    // recorded during the connect call itself.
    l = Line{};
    l.screen = std::make_unique<Screen>(height, width);
  }
  return ch;
}

void ScriptedHost::resize(int channel, int width, int height) {
  // The screen changes first, so that output sent during the runtime's resize is drawn at the new
  // size. Note that Screen takes the height first.
  line_of(channel).screen->resize(height, width);
  nvrt::resize(channel, width, height);
}

void ScriptedHost::enter(int channel, std::string_view line) {
  nvrt::enter_module(channel, module_number(), line);
}

void ScriptedHost::enter_game(int channel, std::string_view line) {
  nvrt::enter_module(channel, module_number("Trivia Game"), line);
}

void ScriptedHost::type(int channel, std::string_view line) { nvrt::line(channel, line); }

void ScriptedHost::keys(int channel, std::string_view bytes) {
  // As nvhost takes a terminal's bytes: once a key has put the channel back
  // into line mode (it left a screen), the bytes after it are the next
  // line, typed ahead.
  bool was_char = nvrt::mode(channel) == 1;
  std::string line;
  for (char c : bytes) {
    // The mode is read again for each byte. With "Xhello\r" in character mode, X goes as a key; if
    // that switches to line mode, "hello" collects and is sent at the return. A channel that began
    // in line mode gets keys throughout.
    if (!was_char || nvrt::mode(channel) == 1) {
      nvrt::key(channel, static_cast<unsigned char>(c));
      continue;
    }
    if (c != '\r' && c != '\n') {
      line.push_back(c);
      continue;
    }
    nvrt::line(channel, line);
    line.clear();
  }
  if (!line.empty()) nvrt::line(channel, line);
}

void ScriptedHost::advance(int seconds) { advance_ms(static_cast<int64_t>(seconds) * 1000); }

void ScriptedHost::advance_ms(int64_t ms) {
  nvrt::advance_ms(ms);
  // Runs after the clock has moved, so jobs started by timers in this step finish before the
  // caller looks.
  if (!options_.hold_background) run_background();
}

size_t ScriptedHost::run_background() { return nvrt::run_background(); }

void ScriptedHost::hangup(int channel) { nvrt::hangup(channel); }

bool ScriptedHost::reload() { return nvrt::reload_module("NV_TRVNT.MDF"); }

void ScriptedHost::cleanup() { nvrt::cleanup(); }

void ScriptedHost::shutdown() {
  if (!running_) return;
  // current_host is still set during this call, so returns to the top level made while stopping
  // are counted. The recorder survives, and output stays readable afterwards.
  nvrt::shutdown();
  running_ = false;
  if (current_host == this) current_host = nullptr;
}

// Never yields a null screen: asking about an unknown channel creates an empty record, even from
// const methods. References stay valid as other channels are added, since map nodes do not move.
ScriptedHost::Line& ScriptedHost::line_of(int channel) const {
  Line& l = recorder_->lines[channel];
  if (!l.screen) l.screen = std::make_unique<Screen>();
  return l;
}

std::string ScriptedHost::output(int channel) {
  Line& l = line_of(channel);
  // With 6 bytes recorded and 4 taken, this returns the last 2; a call with nothing new returns
  // "".
  std::string out = l.all.substr(l.taken);
  l.taken = l.all.size();
  return out;
}

std::string ScriptedHost::all_output(int channel) const { return line_of(channel).all; }

Screen& ScriptedHost::screen(int channel) { return *line_of(channel).screen; }

int ScriptedHost::mode(int channel) const { return line_of(channel).mode; }

int ScriptedHost::returns_to_host(int channel) const { return line_of(channel).returns; }

void ScriptedHost::note_return(int channel) { ++line_of(channel).returns; }

user* ScriptedHost::user_record(int channel) const { return usroff(channel); }

account* ScriptedHost::account_record(int channel) const { return uacoff(channel); }

void* ScriptedHost::raw_symbol(const char* name) const {
  return running_ ? nvrt::module_symbol("NV_TRVNT.MDF", name) : nullptr;
}

std::vector<std::string> ScriptedHost::notices() const { return nvrt::notices(); }

std::string ScriptedHost::mailbox(std::string_view user) const {
  std::string name(user);
  // Mailbox files have lower-case names, so "Sysop" reads MAIL/sysop.mbox; a user without mail
  // gives "".
  for (char& c : name) c = ascii_lower(c);
  return read_file("MAIL/" + name + ".mbox");
}

std::string ScriptedHost::host_log() const { return read_file("NVHOST.LOG"); }

const std::vector<std::string>& ScriptedHost::log_lines() const { return recorder_->heard; }
