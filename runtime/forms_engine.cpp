// The host's full-screen form engine: the form of each channel, the fsd
// calls of host/forms.h, and the engine's own module, which takes the keys
// of a user who is inside a form.
#include "runtime/forms_engine.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/channel.h"
#include "host/forms.h"
#include "host/input.h"
#include "host/keys.h"
#include "host/messages.h"
#include "host/modules.h"
#include "host/output.h"
#include "host/text.h"
#include "host/users.h"
#include "runtime/forms_field.h"
#include "runtime/forms_layout.h"
#include "runtime/nvrt.h"
#include "runtime/rt_state.h"

struct fsdscb_block* fsdscb = nullptr;
struct fsdusr_block* fsdusr = nullptr;

namespace nvrt {

namespace {

constexpr const char* kDefaultName = "FSD Entry";
constexpr int kAnsiTerminal = 1;
constexpr size_t kPresetBudget = 65536;

enum class Esc { kNone, kEsc, kCsi, kSs3 };

// The form of one channel, from fsdroom to its completion.
struct Form {
  bool prepared = false;  // fsdroom succeeded
  bool running = false;   // between fsdego and the completion routine
  FormLayout layout;
  char* area = nullptr;  // the answers (the user's scratch area)
  std::string rendered;  // the last getasc

  int (*check)(int, char*) = nullptr;
  void (*done)(short) = nullptr;
  bool holds_prev = false;  // prev_state and prev_mode are the user's own
  int prev_state = 0;
  int prev_mode = 0;

  FieldState edit;  // the field the user is in
  bool insert = true;
  Esc esc = Esc::kNone;
  std::string csi_params;
  bool csi_spoiled = false;  // the sequence's parameters ran too long
  std::string as_given;      // the answers as the form began (fsdego)
  bool asking = false;       // the abandon question is on the bottom row
  bool noticed = false;      // an engine notice is on the bottom row
};

struct ChannelForms {
  fsdscb_block scb{};
  fsdusr_block usr{};
  Form form;
};

struct Engine {
  module_record record{};
  int modnum = -1;
  bool esc_timer_armed = false;
  std::map<int, ChannelForms> channels;
  ChannelForms standin;
  fsdfld no_field{};
};

Engine& engine() {
  static Engine e;
  return e;
}

void point_at(ChannelForms* c) {
  fsdscb = &c->scb;
  fsdusr = &c->usr;
  if (!c->scb.flddat) c->scb.flddat = &engine().no_field;
}

ChannelForms* channel_forms(int channel) {
  if (channel < 0 || !connected(channel)) return nullptr;
  auto [it, fresh] = engine().channels.try_emplace(channel);
  if (fresh) {
    it->second.usr.ansimode = kAnsiTerminal;
    it->second.scb.flddat = &engine().no_field;
  }
  return &it->second;
}

void log_form(const std::string& text) { host_log("form engine: " + text); }

int screen_rows(int channel) {
  int rows = uacoff(channel)->scnlen;
  return rows > 0 ? rows : 24;
}

char* answer_of(Form& f, int i) { return f.area + f.layout.offset[i]; }

int field_count(const Form& f) { return static_cast<int>(f.layout.flds.size()); }

bool editable(const Form& f, int i) { return !(f.layout.flds[i].flags & FSD_FLD_PROTECTED); }

// The first field from start on, going dir (+1 or -1) around the form, that
// the user may enter; start itself counts only when include_start.
int find_editable(const Form& f, int start, int dir, bool include_start) {
  int n = field_count(f);
  for (int k = include_start ? 0 : 1; k <= n; k++) {
    int i = ((start + dir * k) % n + n) % n;
    if (editable(f, i)) return i;
  }
  return -1;
}

// The columns of the answer that a field shows: the cursor may stand just
// behind the field; where it would go further, the answer is shown from
// further right.
int shown_from(const Form& f, int i, bool current) {
  int width = f.layout.flds[i].width;
  if (!current || f.edit.pos <= width) return 0;
  return f.edit.pos - width;
}

void move_to(int row, int col) { prf("\x1b[%d;%dH", row, col); }

void draw_field(ChannelForms& c, int i) {
  Form& f = c.form;
  move_to(f.layout.flds[i].row, f.layout.flds[i].col);
  std::string image = field_image(f.layout, f.area, i, shown_from(f, i, f.running && i == c.scb.curfld));
  prf("%s", image.c_str());
}

void place_cursor(ChannelForms& c) {
  Form& f = c.form;
  int i = c.scb.curfld;
  if (i < 0 || i >= field_count(f) || !editable(f, i)) return;
  move_to(f.layout.flds[i].row, f.layout.flds[i].col + f.edit.pos - shown_from(f, i, true));
}

// Makes field i the one the user is in, the cursor behind its answer.
void enter_field(ChannelForms& c, int i) {
  Form& f = c.form;
  c.scb.curfld = i;
  f.edit = FieldState{};
  if (i < 0) return;
  f.edit.value = answer_of(f, i);
  f.edit.pos = static_cast<int>(f.edit.value.size());
}

// Writes the edited answer back to the scratch area and shows it.
void store_edit(ChannelForms& c) {
  Form& f = c.form;
  int i = c.scb.curfld;
  stzcpy(answer_of(f, i), f.edit.value.c_str(), static_cast<size_t>(f.layout.room[i]) + 1);
  draw_field(c, i);
  place_cursor(c);
}

void bottom_line(int channel, const std::string& text) {
  prf("\x1b[%d;1H\x1b[0m%s\x1b[0m\x1b[K", screen_rows(channel), text.c_str());
}

void ask_abandon(int channel, ChannelForms& c) {
  c.form.asking = true;
  c.form.noticed = false;
  bottom_line(channel, "\x1b[1;33mAbandon this form without saving? (Y/N) ");
}

// True while every answer is as it was when the form began.
bool unchanged(const Form& f) {
  return f.as_given.size() == static_cast<size_t>(f.layout.size) &&
         memcmp(f.as_given.data(), f.area, f.as_given.size()) == 0;
}

void finish(int channel, ChannelForms& c, short saved);

// ESC on its own: a form the user has not changed ends at once (nothing
// to lose); otherwise the user is asked.
void abandon(int channel, ChannelForms& c) {
  if (unchanged(c.form)) finish(channel, c, 0);
  else ask_abandon(channel, c);
}

void clear_bottom(int channel, ChannelForms& c) {
  c.form.asking = false;
  c.form.noticed = false;
  bottom_line(channel, "");
  place_cursor(c);
}

// The module's check of the field the user leaves. False keeps the user in
// it: the check routine refused the answer (what it wrote on the screen
// stays), or the answer is shorter than the field's MIN.
bool leave_ok(int channel, ChannelForms& c) {
  Form& f = c.form;
  int i = c.scb.curfld;
  int result = f.check ? f.check(i, answer_of(f, i)) : FSD_ACCEPT;
  // The check may change the answer in place (upper case, trimming).
  answer_of(f, i)[f.layout.room[i]] = '\0';
  f.edit.value = answer_of(f, i);
  if (f.edit.pos > static_cast<int>(f.edit.value.size())) f.edit.pos = static_cast<int>(f.edit.value.size());
  draw_field(c, i);
  if (result == FSD_REFUSE) {
    place_cursor(c);
    return false;
  }
  if (static_cast<int>(f.edit.value.size()) < f.layout.flds[i].min) {
    f.noticed = true;
    bottom_line(channel, "\x1b[1;31mThis field needs at least " + std::to_string(f.layout.flds[i].min) +
                             " characters.");
    place_cursor(c);
    return false;
  }
  if (f.noticed) clear_bottom(channel, c);
  return true;
}

void move_field(int channel, ChannelForms& c, int dir) {
  if (c.scb.curfld < 0) return;
  if (!leave_ok(channel, c)) return;
  int next = find_editable(c.form, c.scb.curfld, dir, false);
  enter_field(c, next < 0 ? c.scb.curfld : next);
  draw_field(c, c.scb.curfld);
  place_cursor(c);
}

// Ends the form: the completion routine runs with the user still in the
// engine's module state. Unless it started a form again or moved the user
// elsewhere, the user goes back to the state and mode of before fsdego.
void finish(int channel, ChannelForms& c, short saved) {
  Form& f = c.form;
  if (f.asking || f.noticed) {
    bottom_line(channel, "");
    f.asking = f.noticed = false;
  }
  f.running = false;
  f.esc = Esc::kNone;
  void (*done)(short) = f.done;
  if (done) done(saved);
  if (f.running) return;
  user* u = usroff(channel);
  if (u->state == engine().modnum && f.holds_prev) {
    u->state = f.prev_state;
    btutrg(channel, f.prev_mode);
  }
  f.holds_prev = false;
}

// A form screen is laid out for 80 columns and 24 rows; on a smaller
// terminal the engine says so instead and waits for a larger one.
bool form_fits(int channel) { return uacoff(channel)->scnwid >= 80 && screen_rows(channel) >= 24; }

void draw_size_needed(int channel) {
  prf("\x1b[0m\x1b[r\x1b[2J\x1b[H\x1b[1;33mThis form needs a terminal of 80 x 24 or more; this one is %d x "
      "%d."
      "\r\n\x1b[0;36mMake the window larger and the form comes back.\x1b[0m",
      static_cast<int>(uacoff(channel)->scnwid), screen_rows(channel));
}

void redraw_form(int channel, ChannelForms& c) {
  Form& f = c.form;
  if (!form_fits(channel)) {
    draw_size_needed(channel);
    return;
  }
  prf("\x1b[0m\x1b[2J\x1b[H%s", getasc(c.usr.ansimode));
  for (int i = 0; i < field_count(f); i++) {
    if (!editable(f, i) || i == c.scb.curfld) draw_field(c, i);
  }
  f.asking = f.noticed = false;
  place_cursor(c);
}

void edit_key(ChannelForms& c, unsigned char ch) {
  Form& f = c.form;
  int i = c.scb.curfld;
  if (i < 0) return;
  const FormField& spec = f.layout.spec[i];
  int max = f.layout.flds[i].max;
  bool changed = false;
  if (spec.multichoice) {
    if (ch == ' ') changed = choice_next(&f.edit, spec.alts);
    else if (ch == KEY_BACKSPACE || ch == KEY_DEL) changed = choice_backspace(&f.edit, spec.alts);
    else if (ch >= 32) changed = choice_type(&f.edit, ch, f.layout.room[i], spec.alts);
  } else if (ch == KEY_BACKSPACE || ch == KEY_DEL) {
    changed = field_backspace(&f.edit);
  } else if (ch >= 32) {
    changed = field_type(&f.edit, ch, max, f.insert);
  }
  if (changed) store_edit(c);
}

void move_key(ChannelForms& c, bool (*move)(FieldState*)) {
  Form& f = c.form;
  if (c.scb.curfld < 0 || f.layout.spec[c.scb.curfld].multichoice) return;
  if (move(&f.edit)) {
    draw_field(c, c.scb.curfld);
    place_cursor(c);
  }
}

void delete_key(ChannelForms& c) {
  Form& f = c.form;
  if (c.scb.curfld < 0 || f.layout.spec[c.scb.curfld].multichoice) return;
  if (field_delete(&f.edit)) store_edit(c);
}

// The final byte of ESC [ ... or ESC O ...
void sequence_key(int channel, ChannelForms& c, char final, const std::string& params) {
  switch (final) {
    case 'A':
    case 'Z': move_field(channel, c, -1); break;
    case 'B': move_field(channel, c, 1); break;
    case 'C': move_key(c, field_right); break;
    case 'D': move_key(c, field_left); break;
    case 'H': move_key(c, field_home); break;
    case 'F': move_key(c, field_end); break;
    case '~':
      if (params == "1" || params == "7") move_key(c, field_home);
      else if (params == "4" || params == "8") move_key(c, field_end);
      else if (params == "2") c.form.insert = !c.form.insert;
      else if (params == "3") delete_key(c);
      break;
    default: break;
  }
}

void handle_key(int channel, ChannelForms& c, unsigned char ch) {
  Form& f = c.form;
  if (f.asking) {
    f.esc = Esc::kNone;
    if (ch == 'Y' || ch == 'y') finish(channel, c, 0);
    else clear_bottom(channel, c);
    return;
  }
  switch (f.esc) {
    case Esc::kEsc:
      if (ch == '[') {
        f.esc = Esc::kCsi;
        f.csi_params.clear();
        f.csi_spoiled = false;
      } else if (ch == 'O') {
        f.esc = Esc::kSs3;
      } else if (ch == 'Y' || ch == 'y') {
        finish(channel, c, 0);
      } else if (ch == 'N' || ch == 'n') {
        f.esc = Esc::kNone;
      } else if (ch != 27) {
        f.esc = Esc::kNone;
        abandon(channel, c);
      }
      return;
    case Esc::kCsi:
      // Parameter and intermediate bytes up to the final byte; parameters
      // too long for any key the engine knows spoil only their sequence.
      if (ch >= 0x20 && ch <= 0x3f) {
        if (f.csi_params.size() < 8) f.csi_params.push_back(static_cast<char>(ch));
        else f.csi_spoiled = true;
        return;
      }
      f.esc = Esc::kNone;
      if (ch >= 0x40 && ch <= 0x7e && !f.csi_spoiled)
        sequence_key(channel, c, static_cast<char>(ch), f.csi_params);
      return;
    case Esc::kSs3:
      f.esc = Esc::kNone;
      sequence_key(channel, c, static_cast<char>(ch), "");
      return;
    case Esc::kNone: break;
  }
  switch (ch) {
    case KEY_ESC:
      f.esc = Esc::kEsc;
      if (!engine().esc_timer_armed) {
        engine().esc_timer_armed = true;
        rtkick(1, [] {
          // A lone ESC: nothing followed it within a second, so it was no
          // cursor key. The form ends, or the user is asked whether to
          // abandon it; the completion routine runs as that user's.
          engine().esc_timer_armed = false;
          std::vector<int> waiting;
          for (auto& [ch, forms] : engine().channels) {
            Form& form = forms.form;
            if (!form.running || form.esc != Esc::kEsc || form.asking) continue;
            if (usroff(ch)->state != engine().modnum) continue;
            waiting.push_back(ch);
          }
          const int was = usrnum;
          for (int ch : waiting) {
            ChannelForms* forms = channel_forms(ch);
            if (forms == nullptr || !forms->form.running || forms->form.esc != Esc::kEsc) continue;
            select_user(ch);
            forms->form.esc = Esc::kNone;
            abandon(ch, *forms);
            outprf(ch);
            clrprf();
          }
          if (!waiting.empty()) select_user(was);
        });
      }
      break;
    case KEY_TAB:
    case KEY_ENTER: move_field(channel, c, 1); break;
    case KEY_CTRL_S: finish(channel, c, 1); break;
    case KEY_CTRL_V: f.insert = !f.insert; break;
    case KEY_CTRL_L: redraw_form(channel, c); break;
    default: edit_key(c, ch); break;
  }
}

// A user in the engine's state without a form (the module took it away):
// back where the user came from.
void strayed(int channel, ChannelForms* c) {
  log_form("channel " + std::to_string(channel) + " is in the form engine without a form");
  if (c && c->form.holds_prev) {
    usroff(channel)->state = c->form.prev_state;
    btutrg(channel, c->form.prev_mode);
    c->form.holds_prev = false;
  } else {
    return_to_top(channel);
  }
}

void engine_status() {
  int channel = usrnum;
  if (status == STATUS_RESIZED) {
    ChannelForms* c = channel_forms(channel);
    if (c && c->form.running) redraw_form(channel, *c);
    outprf(channel);
    clrprf();
    return;
  }
  if (status != STATUS_CHAR) {
    dfsthn();
    return;
  }
  char keys[BTUICT_MAX];
  int n = btuict(channel, keys);
  ChannelForms* c = channel_forms(channel);
  if (!c || !c->form.running) {
    strayed(channel, c);
    return;
  }
  if (!form_fits(channel)) {
    // Waiting for a larger terminal: only Ctrl-L, to look again.
    for (int k = 0; k < n; k++)
      if (keys[k] == KEY_CTRL_L) redraw_form(channel, *c);
    outprf(channel);
    clrprf();
    return;
  }
  for (int k = 0; k < n; k++) {
    if (!c->form.running || usroff(channel)->state != engine().modnum) break;
    handle_key(channel, *c, static_cast<unsigned char>(keys[k]));
  }
  outprf(channel);
  clrprf();
}

// Lines typed while the channel is in line mode inside a form are dropped.
// A user who comes in without a form (the engine is a module like the
// others, so a menu may offer it) is handed back to the host at once.
short engine_input() {
  ChannelForms* c = channel_forms(usrnum);
  return c && c->form.running ? 1 : 0;
}

bool prepare(ChannelForms& c, int msgnum, const char* field_list) {
  Form& f = c.form;
  bool holds_prev = f.holds_prev;
  int prev_state = f.prev_state, prev_mode = f.prev_mode;
  f = Form{};
  f.holds_prev = holds_prev;
  f.prev_state = prev_state;
  f.prev_mode = prev_mode;
  c.scb.flddat = &engine().no_field;
  c.scb.numflds = 0;
  c.scb.curfld = 0;

  std::string where = "form screen " + std::to_string(msgnum) + ": ";
  const char* text = getmsg(msgnum);
  std::string error;
  if (!text) {
    error = "no such message";
  } else if (build_form_layout(text, field_list ? field_list : "", &f.layout, &error) &&
             (!vdaptr || f.layout.size > vdasiz)) {
    error = "the answers need " + std::to_string(f.layout.size) +
            " bytes of the user's scratch area, which has " + std::to_string(vdaptr ? vdasiz : 0);
  }
  if (!error.empty()) {
    f.layout = FormLayout{};
    log_form(where + error);
    return false;
  }
  f.area = vdaptr;
  memset(f.area, 0, static_cast<size_t>(f.layout.size));
  f.prepared = true;
  c.scb.flddat = f.layout.flds.data();
  c.scb.numflds = field_count(f);
  return true;
}

ChannelForms* current() { return channel_forms(usrnum); }

}  // namespace

void forms_start() {
  Engine& e = engine();
  const char* name = gmdnam("BBSFSD.MDF");
  stzcpy(e.record.descrp, name && *name ? name : kDefaultName, sizeof e.record.descrp);
  e.record.input = engine_input;
  e.record.status = engine_status;
  e.modnum = register_module(&e.record);
  point_at(&e.standin);
}

void forms_stop() {
  Engine& e = engine();
  e.channels.clear();
  e.modnum = -1;
  e.esc_timer_armed = false;
  point_at(&e.standin);
}

void forms_select_user(int channel) {
  ChannelForms* c = channel_forms(channel);
  point_at(c ? c : &engine().standin);
}

void forms_hangup(int channel) {
  Engine& e = engine();
  auto it = e.channels.find(channel);
  if (it == e.channels.end()) return;
  if (fsdscb == &it->second.scb) point_at(&e.standin);
  e.channels.erase(it);
}

int forms_module_number() { return engine().modnum; }

}  // namespace nvrt

using nvrt::ChannelForms;

int fsdroom(int msgnum, const char* field_list, int flag) {
  (void)flag;
  ChannelForms* c = nvrt::current();
  if (!c) {
    nvrt::log_form("fsdroom without a current user");
    return 0;
  }
  bool ok = nvrt::prepare(*c, msgnum, field_list);
  nvrt::point_at(c);
  return ok ? 1 : 0;
}

void fsdapr(char* area, int size, const char* answers) {
  ChannelForms* c = nvrt::current();
  if (!c || !c->form.prepared) {
    nvrt::log_form("fsdapr without a prepared form");
    return;
  }
  nvrt::Form& f = c->form;
  if (area != f.area) {
    if (!area || size < f.layout.size) {
      nvrt::log_form("fsdapr: the answer area is too small");
      return;
    }
    memcpy(area, f.area, static_cast<size_t>(f.layout.size));
    f.area = area;
  }
  if (answers) nvrt::apply_presets(f.layout, f.area, answers, nvrt::kPresetBudget);
}

const char* getasc(int ansimode) {
  (void)ansimode;
  ChannelForms* c = nvrt::current();
  if (!c || !c->form.prepared) return "";
  c->form.rendered = nvrt::render_form(c->form.layout, c->form.area);
  return c->form.rendered.c_str();
}

void fsdbkg(const char* screen) {
  prf("%s", screen ? screen : "");
  outprf(usrnum);
  clrprf();
}

void fsdego(int (*check)(int field, char* answer), void (*done)(short saved)) {
  ChannelForms* c = nvrt::current();
  if (!c || !c->form.prepared) {
    nvrt::log_form("fsdego without a prepared form");
    return;
  }
  nvrt::Form& f = c->form;
  user* u = usrptr;
  if (u->state != nvrt::engine().modnum) {
    f.holds_prev = true;
    f.prev_state = u->state;
    f.prev_mode = nvrt::mode(usrnum);
  }
  u->state = nvrt::engine().modnum;
  // A form started again by its completion routine (a refused save) keeps
  // the answers it began with: only they make it unchanged.
  if (f.as_given.empty()) f.as_given.assign(f.area, static_cast<size_t>(f.layout.size));
  f.check = check;
  f.done = done;
  f.running = true;
  f.esc = nvrt::Esc::kNone;
  int n = nvrt::field_count(f);
  int start = c->scb.curfld >= 0 && c->scb.curfld < n ? c->scb.curfld : 0;
  nvrt::enter_field(*c, nvrt::find_editable(f, start, 1, true));
  btutrg(usrnum, 1);
  for (int i = 0; i < n; i++) {
    if (!nvrt::editable(f, i)) nvrt::draw_field(*c, i);
  }
  nvrt::place_cursor(*c);
  if (!nvrt::form_fits(usrnum)) nvrt::draw_size_needed(usrnum);
}

char* fsdnan(int i) {
  static char none[1];
  none[0] = '\0';
  ChannelForms* c = nvrt::current();
  if (!c || !c->form.prepared || i < 0 || i >= nvrt::field_count(c->form)) return none;
  return nvrt::answer_of(c->form, i);
}

int fsdmodnum(void) { return nvrt::forms_module_number(); }
