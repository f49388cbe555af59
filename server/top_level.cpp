// The host's top level: login, the main menu and the mail reader.
#include "server/top_level.h"

#include <cctype>
#include <cstring>
#include <map>
#include <vector>

#include "host/host.h"
#include "runtime/nvrt.h"
#include "runtime/rt_text.h"
#include "server/mailbox.h"

namespace nvhost {

namespace {

// Keeps a small state machine per channel. A line for the top level arrives in top_input, which
// picks a handler by the channel's Phase; the handlers print into the runtime's shared buffer, and
// the entry point that called them flushes it to the channel. Two steps leave the machine and come
// back later: a password goes to the host and returns through login_checked, and a module choice
// is queued in g_pending until run_pending enters it. install comes before all else, since the
// rest relies on g_host and g_settings.
enum class Phase { kName, kPassword, kChecking, kPaused, kMenu, kInModule, kMailList, kMailRead, kGone };

// A sysop's list mixes two mailboxes, so each message keeps the box it came from; show_mail_list
// names the box when it is not the user's own.
struct MailItem {
  std::string box;  // the mailbox's addressee
  MailMessage msg;
};

struct Chan {
  Phase phase = Phase::kName;
  std::string name;  // the name typed at the prompt
  // Survives the return to the name prompt, so trying another name does not start the count anew;
  // only a login or a new greeting clears it.
  int failures = 0;
  Account account;
  // The numbers in the mail list index into this copy, so they hold until load_mail runs again.
  std::vector<MailItem> mail;
  bool door = false;  // came for one module: leaving it hangs up
};

struct Entry {
  int number;  // module number
  std::string name;
};

// A menu choice waiting for run_pending. module_number is the index into module[], not the key
// that was typed.
struct PendingEntry {
  int channel = -1;
  int module_number = 0;
  std::string line;
};

TopLevelHost* g_host = nullptr;
TopLevelSettings g_settings;
// A map keeps its elements in place, so a Chan pointer stays good while other channels are added
// or erased.
std::map<int, Chan> g_chans;
std::vector<PendingEntry> g_pending;
module_record g_record;

// The text goes in as an argument, not as the format, so a percent sign in a subject or a name
// prints as it is.
void say(const std::string& text) { prf("%s", text.c_str()); }

// The print buffer belongs to no channel, so it is emptied here before another channel's text can
// follow.
void flush(int channel) {
  outprf(channel);
  clrprf();
}

bool same(const std::string& a, const std::string& b) { return sameas(a.c_str(), b.c_str()) != 0; }

bool sysop_only(const std::string& name) {
  for (const std::string& m : g_settings.sysop_modules) {
    if (!m.empty() && same(name, m)) return true;
  }
  return false;
}

// The modules that a user may enter, in module order.
std::vector<Entry> enterable(bool sysop) {
  // The full-screen entry module is known by the name in its descriptor; when that name comes back
  // empty, nothing is filtered by it.
  std::string fsd = gmdnam("BBSFSD.MDF");
  std::vector<Entry> out;
  // Slot 0 is the top level itself.
  for (int n = 1; n < nmods; n++) {
    if (module[n] == nullptr) continue;
    // strnlen stops at the end of the array when descrp fills it without a terminating zero.
    std::string name(module[n]->descrp, strnlen(module[n]->descrp, sizeof(module[n]->descrp)));
    if (name.empty()) continue;
    if (!fsd.empty() && same(name, fsd)) continue;
    if (!sysop && sysop_only(name)) continue;
    // The slot number is kept because skipped modules shift the keys: if slot 1 is filtered out,
    // key 1 stands for slot 2.
    out.push_back({n, name});
  }
  return out;
}

// Reads the user's own box and, for a sysop, the box "Sysop" too. An account itself named Sysop
// gets it once, not twice.
void load_mail(Chan* c) {
  c->mail.clear();
  std::vector<std::string> boxes = {c->account.name};
  if (c->account.sysop && !same(c->account.name, "Sysop")) boxes.push_back("Sysop");
  for (const std::string& box : boxes) {
    for (MailMessage& m : read_mailbox(mailbox_path(g_settings.dir, box))) {
      c->mail.push_back({box, std::move(m)});
    }
  }
}

void ask_name() { say("Name: "); }

// Sets the phase itself, so a handler returns to the menu just by calling this; the caller still
// has to flush. The mail is read again so that the count is current.
void show_menu(Chan* c) {
  load_mail(c);
  say("\n\x1b[1;36m" + g_settings.bbs_name + "\x1b[0m main menu\n\n");
  int key = 1;
  for (const Entry& e : enterable(c->account.sysop)) {
    // Choices are single digits, so modules after the ninth get no key here and menu_input accepts
    // none for them.
    if (key > 9) break;
    say("  \x1b[1;33m" + std::to_string(key++) + "\x1b[0m  " + e.name + "\n");
  }
  size_t n = c->mail.size();
  say("  \x1b[1;33mM\x1b[0m  Read mail (" + std::to_string(n) + (n == 1 ? " message)\n" : " messages)\n"));
  say("  \x1b[1;33mG\x1b[0m  Goodbye (log off)\n\nYour choice: ");
  c->phase = Phase::kMenu;
}

// Works from the mail already loaded. With none, it goes on to the menu, which sets the phase
// instead.
void show_mail_list(Chan* c) {
  if (c->mail.empty()) {
    say("\nNo mail.\n");
    show_menu(c);
    return;
  }
  say("\nMail\n\n");
  for (size_t i = 0; i < c->mail.size(); i++) {
    const MailItem& m = c->mail[i];
    std::string line = "  \x1b[1;33m" + std::to_string(i + 1) + "\x1b[0m  " + m.msg.subject + "\n";
    line += "     from " + m.msg.from;
    if (m.box != c->account.name) line += " to " + m.box;
    line += ", " + m.msg.date + "\n";
    say(line);
  }
  say("\nNumber to read, Enter for the menu: ");
  c->phase = Phase::kMailList;
}

// The phase changes only on a valid number or on leaving, so after a wrong entry the next line is
// taken as another try.
void mail_list_input(Chan* c, const std::string& line) {
  std::string t(nvrt::trim(line));
  if (t.empty() || same(t, "Q") || same(t, "X")) {
    show_menu(c);
    return;
  }
  size_t k = 0;
  // At most five digits reach stoul, which keeps it from throwing on a huge number. Anything else
  // leaves k at 0 and is refused below: with three messages, "2" opens mail[1], while "0", "4" and
  // "2x" get the refusal.
  bool digits = !t.empty() && t.size() < 6;
  for (char ch : t) digits = digits && std::isdigit(static_cast<unsigned char>(ch));
  if (digits) k = std::stoul(t);
  if (k < 1 || k > c->mail.size()) {
    say("There is no message " + t + ".\nNumber to read, Enter for the menu: ");
    return;
  }
  const MailMessage& m = c->mail[k - 1].msg;
  say("\nFrom:    " + m.from + "\nTo:      " + m.to + "\nDate:    " + m.date + "\nSubject: " + m.subject +
      "\n\n");
  say(m.body);
  // The reset ends any colour that the message body left on.
  say("\n\x1b[0mPress Enter for the mail list: ");
  c->phase = Phase::kMailRead;
}

// Overwrites the runtime's typed line and the words split from it, so that the password does not
// stay in those buffers.
void forget_line() {
  std::memset(input, 0, sizeof(input));
  for (int i = 0; i < margc && i < 64; i++) {
    if (margv[i] != nullptr) std::memset(margv[i], 0, std::strlen(margv[i]));
  }
}

// Works on its own copy of the password, since forget_line wipes the input first. The phase is set
// before the check is asked for, because login_checked ignores a verdict in any other phase.
void password_input(int channel, Chan* c, std::string password) {
  forget_line();
  g_host->set_secret(channel, false);
  c->phase = Phase::kChecking;
  g_host->check_login(channel, std::string(nvrt::trim(c->name)), std::move(password));
}

// A caller who came for one module leaves it: back to the board.
void leave_door(int channel, Chan* c) {
  say("\x1b[0m\nBack to your board. Goodbye, " + c->account.name + ".\n");
  c->phase = Phase::kGone;
  g_host->log("channel " + std::to_string(channel) + ": " + c->account.name + " left the door");
  g_host->drop(channel);
}

// Copies the name and sysop flag into the runtime's own records as well, where modules find them.
// With menu false the phase is left as it was, and the caller must set the next one.
void logged_in(int channel, Chan* c, const Account& acc, bool menu = true) {
  c->account = acc;
  c->failures = 0;
  account* rec = uacoff(channel);
  stzcpy(rec->userid, acc.name.c_str(), sizeof(rec->userid));
  rec->sysop = acc.sysop ? 1 : 0;
  user* u = usroff(channel);
  stzcpy(u->userid, acc.name.c_str(), sizeof(u->userid));
  g_host->logged_in(channel, acc);
  g_host->log("channel " + std::to_string(channel) + ": " + acc.name + " logged in from " +
              g_host->peer(channel));
  say("\nWelcome, " + acc.name + ".\n");
  if (menu) show_menu(c);
}

// A refusal text in the verdict hangs up at once, whatever the count; otherwise the count decides
// between another try and the hang-up.
void login_failed(int channel, Chan* c, const LoginVerdict& verdict) {
  c->failures++;
  g_host->log("channel " + std::to_string(channel) + ": failed login from " + g_host->peer(channel) + " (" +
              std::to_string(c->failures) + " of " + std::to_string(g_settings.max_login_tries) + ")");
  if (!verdict.refusal.empty()) {
    say("\nLogin incorrect.\n" + verdict.refusal + "\n");
  } else if (c->failures >= g_settings.max_login_tries) {
    say("\nLogin incorrect. Too many failed tries: goodbye.\n");
  } else {
    say("\nLogin incorrect.\n");
    c->phase = Phase::kPaused;
    // failures is at least 1 here, so the shift starts at 0: with a delay of 1000 ms the first
    // failure waits 1000 ms and the second 2000 ms.
    g_host->pause_input(channel, g_settings.login_delay_ms << (c->failures - 1));
    return;
  }
  c->phase = Phase::kGone;
  g_host->drop(channel);
}

void menu_input(int channel, Chan* c, const std::string& line) {
  std::string t(nvrt::trim(line));
  if (t.empty()) {
    show_menu(c);
    return;
  }
  char key = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
  if (key >= '1' && key <= '9') {
    // Built anew with the same filter and order as in show_menu, so key '3' is index 2 of what was
    // shown. A digit past the end falls through to the prompt at the bottom.
    std::vector<Entry> list = enterable(c->account.sysop);
    size_t k = static_cast<size_t>(key - '1');
    if (k < list.size()) {
      // Only queued here: the module is entered after top_input has returned.
      c->phase = Phase::kInModule;
      g_pending.push_back({channel, list[k].number, t});
      return;
    }
  } else if (key == 'M') {
    load_mail(c);
    show_mail_list(c);
    return;
  } else if (key == 'G') {
    say("\nGoodbye, " + c->account.name + ". Call again!\n");
    c->phase = Phase::kGone;
    g_host->log("channel " + std::to_string(channel) + ": " + c->account.name + " logged off");
    g_host->drop(channel);
    return;
  }
  say("Please choose one of the keys shown.\nYour choice: ");
}

short top_input() {
  int channel = usrnum;
  Chan& c = g_chans[channel];
  // Copied before any handler runs, because password_input wipes the runtime's buffer.
  std::string line(input);
  switch (c.phase) {
    case Phase::kName:
      c.name = nvrt::trim(line);
      if (c.name.empty()) {
        ask_name();
        break;
      }
      c.phase = Phase::kPassword;
      g_host->set_secret(channel, true);
      say("Password: ");
      break;
    case Phase::kPassword: password_input(channel, &c, line); break;
    // Lines in these phases are dropped; the verdict, the end of the pause or the hang-up moves
    // the channel on.
    case Phase::kChecking:
    case Phase::kPaused:
    case Phase::kGone: break;
    case Phase::kInModule:
      // The module handed the user back.
      if (c.door) {
        leave_door(channel, &c);
        break;
      }
      // Undoes the colour and scroll region a module may have left and goes to the last screen
      // row, so the menu scrolls in from the bottom.
      say("\x1b[0m\x1b[r\x1b[" + std::to_string(uacoff(channel)->scnlen) + ";1H\n");
      show_menu(&c);
      break;
    case Phase::kMenu: menu_input(channel, &c, line); break;
    case Phase::kMailList: mail_list_input(&c, line); break;
    case Phase::kMailRead: show_mail_list(&c); break;
  }
  flush(channel);
  return 1;
}

void show_banner() { say("\x1b[0m\n\x1b[1;36m" + g_settings.bbs_name + "\x1b[0m\n\n"); }

// Once the entry is gone, a late resume or login_checked finds no channel and does nothing.
void top_hangup() { g_chans.erase(usrnum); }

}  // namespace

namespace top_level {

// Keeps the host pointer without owning it but copies the settings. Callers' state from an earlier
// install is dropped.
void install(TopLevelHost* host, const TopLevelSettings& settings) {
  g_host = host;
  g_settings = settings;
  g_chans.clear();
  g_pending.clear();
  std::memset(&g_record, 0, sizeof(g_record));
  stzcpy(g_record.descrp, settings.bbs_name.c_str(), sizeof(g_record.descrp));
  g_record.input = top_input;
  g_record.hangup = top_hangup;
  nvrt::set_top_level(&g_record);
}

void greet(int channel) {
  Chan& c = g_chans[channel];
  // A fresh Chan, so nothing of an earlier caller on the same channel number remains.
  c = Chan{};
  clrprf();
  show_banner();
  ask_name();
  flush(channel);
}

void greet_account(int channel, const Account& account) {
  Chan& c = g_chans[channel];
  c = Chan{};
  clrprf();
  show_banner();
  logged_in(channel, &c, account);
  flush(channel);
}

void greet_board(int channel, const Account& account, const std::string& descriptor) {
  Chan& c = g_chans[channel];
  c = Chan{};
  clrprf();
  show_banner();
  logged_in(channel, &c, account, descriptor.empty());
  std::string wanted = descriptor.empty() ? std::string() : gmdnam(descriptor.c_str());
  // Filtered as for a plain user even when the account is a sysop, so a sysop-only module is not
  // entered this way and the main menu shows instead.
  for (const Entry& e : wanted.empty() ? std::vector<Entry>{} : enterable(false)) {
    if (!same(e.name, wanted)) continue;
    c.door = true;
    c.phase = Phase::kInModule;
    g_pending.push_back({channel, e.number, ""});
    break;
  }
  // logged_in showed no menu when a descriptor was given, so without this the caller would have no
  // screen and no proper phase.
  if (!descriptor.empty() && !c.door) {
    g_host->log("channel " + std::to_string(channel) + ": " + descriptor +
                " is not loaded; the main menu instead");
    show_menu(&c);
  }
  flush(channel);
}

// The caller may have hung up during the pause, hence the look-up and the phase check.
void resume(int channel) {
  auto it = g_chans.find(channel);
  if (it == g_chans.end() || it->second.phase != Phase::kPaused) return;
  it->second.phase = Phase::kName;
  clrprf();
  ask_name();
  flush(channel);
}

void login_checked(int channel, const LoginVerdict& verdict) {
  auto it = g_chans.find(channel);
  if (it == g_chans.end() || it->second.phase != Phase::kChecking || !nvrt::connected(channel)) return;
  Chan* c = &it->second;
  // This runs outside an input routine, so the runtime's current user has to be set first.
  curusr(channel);
  clrprf();
  switch (verdict.kind) {
    case LoginVerdict::Kind::kAccepted: logged_in(channel, c, verdict.account); break;
    case LoginVerdict::Kind::kWrong: login_failed(channel, c, verdict); break;
    case LoginVerdict::Kind::kRefused:
      say("\n" + verdict.refusal + "\n");
      c->phase = Phase::kGone;
      g_host->drop(channel);
      break;
  }
  flush(channel);
}

void run_pending() {
  while (!g_pending.empty()) {
    PendingEntry p = g_pending.front();
    // Taken off the queue before the module runs, so an entry added meanwhile simply joins the end
    // and is handled in this same loop.
    g_pending.erase(g_pending.begin());
    if (!nvrt::connected(p.channel)) continue;
    nvrt::enter_module(p.channel, p.module_number, p.line);
    // Looked up only after the module ran, since a hang-up in there erases the Chan.
    auto it = g_chans.find(p.channel);
    // A module that hands the user back at once leaves the user in state 0.
    if (it != g_chans.end() && it->second.phase == Phase::kInModule && nvrt::connected(p.channel) &&
        usroff(p.channel)->state == 0) {
      curusr(p.channel);
      clrprf();
      if (it->second.door) leave_door(p.channel, &it->second);
      else show_menu(&it->second);
      flush(p.channel);
    }
  }
}

std::string user_of(int channel) {
  // find, not [], so that asking about an unknown channel does not create an entry for it.
  auto it = g_chans.find(channel);
  return it == g_chans.end() ? std::string() : it->second.account.name;
}

}  // namespace top_level

}  // namespace nvhost
