// The shared screen and key handling of the sysop's full-screen tools.
#include "triviant/screens/framework/nv_genedit.h"

#include "host/channel.h"
#include "host/input.h"
#include "host/key_sequence.h"
#include "host/keys.h"
#include "host/messages.h"
#include "host/output.h"
#include "host/users.h"
#include "triviant/core/nv_msgnums.h"

namespace {

// The line input buffer of on_input: more than the host ever delivers.
constexpr int kInputBufferSize = 34;
static_assert(kInputBufferSize >= BTUICT_MAX, "btuict buffer too small");

constexpr int32_t kWindowLines = 15;
constexpr int32_t kCharModeFlags = USR_FLAG_CHARMODE | USR_FLAG_FULLSCREEN;

// A key that came as an escape sequence: the list's move, or DEL for the
// Delete key; the others (right, left, Insert, back tab) do nothing here.
void list_key(NV_GenEdit& e, SeqKey key) {
  switch (key) {
    case SeqKey::kUp: e.key_up(); break;
    case SeqKey::kDown: e.key_down(); break;
    case SeqKey::kPageUp: e.key_page_up(); break;
    case SeqKey::kPageDown: e.key_page_down(); break;
    case SeqKey::kHome: e.key_home(); break;
    case SeqKey::kEnd: e.key_end(); break;
    case SeqKey::kDelete: e.on_delete(); break;
    default: break;
  }
}

}  // namespace

NV_GenEdit::NV_GenEdit(int32_t title) : esc_state(0), esc_param(0), line(1), title_msg(title) {}

NV_GenEdit::~NV_GenEdit() = default;

void NV_GenEdit::on_rubout() { on_delete(); }

void NV_GenEdit::begin_status(int col, bool clear_row) {
  // Row 24 lies outside the region 8 to 22, so the region is opened to the whole screen first.
  // Setting a region also homes the cursor, which is why the position is saved before it.
  prf("\x1b[s\x1b[1;%dr\x1b[24;%dH%s", screen_height(), col, clear_row ? "\x1b[K" : "");
}

// The restore comes last because resetting the region moves the cursor.
void NV_GenEdit::end_status() { prf("\x1b[8;22r\x1b[u"); }

int NV_GenEdit::screen_height() { return usaptr->scnlen; }

bool NV_GenEdit::screen_fits() {
  return usaptr->scnwid >= SCREEN_MIN_COLS && usaptr->scnlen >= SCREEN_MIN_ROWS;
}

void NV_GenEdit::draw_size_needed() {
  prf("\x13\x1b[1;%dr\x1b[0m\x1b[2J\x1b[H", screen_height());
  prfmsg(MSG_SCREEN_TOO_SMALL, static_cast<int>(usaptr->scnwid), static_cast<int>(usaptr->scnlen));
}

void NV_GenEdit::start(int32_t substate) {
  usrptr->substt = substate;
  // redraw highlights this line, so it must agree with the entry the caller made current;
  // NV_ArrEdit::start sets cur to 0 beforehand.
  line = 1;
  redraw();
  outprf(usrnum);
  clrprf();
  btutrg(usrnum, 1);
  btuxnf(usrnum, 0, 19);
  usrptr->flags |= kCharModeFlags;
}

void NV_GenEdit::redraw() {
  if (!screen_fits()) {
    draw_size_needed();
    return;
  }
  prf("\x13");
  draw_frame();
  draw_page();
  draw_line_hilite(line);
  draw_status();
}

void NV_GenEdit::draw_frame() {
  prf("\x1b[1;%dr\x1b[H\x1b[0;1;37m\x1b[2J", screen_height());
  prfmsg(title_msg);
  prf("\x1b[8;22r\x1b[1;1H");
}

void NV_GenEdit::clear_rows() {
  for (int row = 8; row <= 22; ++row) prf("\x1b[%d;1H\x1b[K", row);
}

void NV_GenEdit::on_input() {
  char buffer[kInputBufferSize] = {};
  const int n = btuict(usrnum, buffer);
  if (n <= 0) {
    redraw();
    return;
  }
  const uint8_t first = static_cast<uint8_t>(buffer[0]);
  if (!screen_fits()) {
    // Waiting for a larger terminal: nothing draws into the message.
    esc_state = 0;
    if (first == KEY_CTRL_X) leave();
    else if (first == KEY_CTRL_L) redraw();
    return;
  }
  if (!dispatch_key(first)) on_key(first);
}

bool NV_GenEdit::dispatch_key(uint8_t ch) {
  if (esc_state & NV_SS3_SEEN) {
    esc_state = 0;
    const SeqKey key = ss3_key(ch);
    if (key != SeqKey::kNone) {
      list_key(*this, key);
      return true;
    }
    // No key of ours: the byte counts on its own.
  }
  const bool in_sequence = (esc_state & (NV_ESC_SEEN | NV_BRACKET_SEEN)) == (NV_ESC_SEEN | NV_BRACKET_SEEN);
  switch (ch) {
    case KEY_CTRL_C:
      esc_state = 0;
      key_page_down();
      return true;
    case KEY_CTRL_L:
      esc_state = 0;
      redraw();
      return true;
    case KEY_ENTER:
      esc_state = 0;
      on_enter();
      return true;
    case KEY_CTRL_R:
      esc_state = 0;
      key_page_up();
      return true;
    case KEY_CTRL_S:
      esc_state = 0;
      on_ctrl_s();
      return true;
    case KEY_CTRL_X:
      esc_state = 0;
      leave();
      return true;
    case KEY_ESC:
      esc_state = NV_ESC_SEEN;
      esc_param = 0;
      return true;
    case '[':
      if (esc_state & NV_ESC_SEEN) esc_state |= NV_BRACKET_SEEN;
      else esc_state = 0;
      return true;
    case 'A':
    case 'B':
    case 'F':
    case 'G':
    case 'H':
    case 'I':
    case 'K':
      esc_state = 0;
      if (!in_sequence) return false;
      list_key(*this, csi_key(ch, 0));
      return true;
    case 'O':
      if (esc_state != NV_ESC_SEEN) return false;
      esc_state |= NV_SS3_SEEN;
      return true;
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
    case ';':
      if (!in_sequence) return false;
      // Only the first parameter matters; later ones (modifiers) are
      // swallowed with it.
      if (ch == ';') esc_state |= NV_PARAM_DONE;
      else if (!(esc_state & NV_PARAM_DONE) && esc_param < 1000)
        esc_param = static_cast<int16_t>(esc_param * 10 + (ch - '0'));
      return true;
    case '~':
      if (!in_sequence) return false;
      esc_state = 0;
      list_key(*this, csi_key(ch, esc_param));
      return true;
    case KEY_DEL: on_rubout(); return true;
    default: return false;
  }
}

void NV_GenEdit::key_up() {
  // Must come before move_by: draw_line draws the current entry, which still belongs to the old
  // line here.
  draw_line(line);
  const int32_t n = move_by(-1);
  if (n != 0) {
    if (line == 1) draw_page();
    else line = n;
  }
  draw_line_hilite(line);
}

void NV_GenEdit::key_down() {
  draw_line(line);
  const int32_t n = move_by(1);
  if (n != 0) {
    // The cursor stands at column 1 of the bottom row of the scroll region:
    // one line feed scrolls the window up by a line.
    if (line == kWindowLines) prf("\n");
    else line = n;
  }
  draw_line_hilite(line);
}

void NV_GenEdit::key_page_down() {
  draw_line(line);
  const int32_t n = move_by(kWindowLines);
  if (n != 0) {
    line = n;
    clear_rows();
    draw_page();
  }
  draw_line_hilite(line);
}

void NV_GenEdit::key_page_up() {
  draw_line(line);
  const int32_t n = move_by(-kWindowLines);
  if (n != 0) {
    line = n;
    clear_rows();
    draw_page();
  }
  draw_line_hilite(line);
}

void NV_GenEdit::key_home() {
  draw_line(line);
  if (go_home()) draw_page();
  line = 1;
  draw_line_hilite(1);
}

void NV_GenEdit::key_end() {
  draw_line(line);
  if (go_end()) draw_page();
  // When go_end returns false, line is unchanged and this puts back the highlight removed above.
  draw_line_hilite(line);
}

void NV_GenEdit::leave() {
  const int height = screen_height();
  // The menu that follows starts on a clear screen, from the last row.
  prf("\x1b[1;%dr\x1b[2J\x1b[%d;1H", height, height);
  btutrg(usrnum, 0);
  btuinj(usrnum, STATUS_REPROMPT);
  usrptr->flags &= ~kCharModeFlags;
}
