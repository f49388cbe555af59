// NV_GenEdit: the screen and the keys shared by the sysop's full-screen
// tools (the import picker, the category editor, the question editor).
//
// Screen layout: rows 1 to 7 hold the title (message title_msg), rows 8 to
// 22 are a window of 15 list lines and the terminal's scroll region (window
// line n is screen row n + 7), row 24 holds the status line. Every status
// text is written between "\x1b[s\x1b[1;%dr\x1b[24;10H" and
// "\x1b[8;22r\x1b[u" (see draw_status).
//
// Output goes to the host's output buffer (prf, prfmsg) for the current
// user: the screens run inside the channel-status routine of the user who
// holds them, so usrnum is the channel and usaptr->scnlen the screen height.
//
// A concrete screen fills the pure slots; NV_ArrEdit fills the positioning
// slots (draw_page, go_home, go_end, move_by) for a counted list.
//
// The layout needs a terminal of 80 columns and 24 rows. On a smaller one
// a redraw shows message 66 (the size needed and the size there is)
// instead of the screen, and the screen waits: only Ctrl-X (leave) and
// Ctrl-L (look again) are taken. The owner calls redraw when the terminal
// changes its size (status event 5), so the screen comes back by itself.
#ifndef TRIVIANT_SCREENS_FRAMEWORK_NV_GENEDIT_H_
#define TRIVIANT_SCREENS_FRAMEWORK_NV_GENEDIT_H_

#include <cstdint>

#include "host/messages.h"

// Bits of esc_state.
enum : int16_t {
  NV_ESC_SEEN = 0x0001,      // an ESC (27) has been received
  NV_BRACKET_SEEN = 0x0002,  // a "[" has followed it
  NV_PARAM_DONE = 0x0004,    // a ";" has ended the sequence's first parameter
  NV_SS3_SEEN = 0x0008,      // an "O" has followed the ESC (application cursor keys)
};

class NV_GenEdit {
 public:
  // Keeps the title message; esc_state starts at 0.
  explicit NV_GenEdit(int32_t title_msg);

  // Virtual operations, in slot order.

  // Full redraw: "\x13", the frame and title, the page, the highlighted
  // line, the status line; on a terminal smaller than 80x24 the size
  // message instead (see above).
  virtual void redraw();
  // Draws the current entry on window line `line` in plain form, from
  // column 1 of screen row line + 7, and leaves the cursor at column 1 of
  // that row. Draws nothing when the list is empty.
  virtual void draw_line(int32_t line) = 0;
  // The same in highlighted form.
  virtual void draw_line_hilite(int32_t line) = 0;
  // Clears the window and draws every entry it shows, each with draw_line.
  virtual void draw_page() = 0;
  // Draws the status line on row 24, restoring the scroll region 8 to 22
  // and the cursor.
  virtual void draw_status() = 0;
  // Makes the first entry current; true when the window moved.
  virtual bool go_home() = 0;
  // Makes the last entry current and sets `line`; true when the page must
  // be redrawn.
  virtual bool go_end() = 0;
  // Moves the current position by n entries (-15, -1, 1 or 15); returns
  // the new window line of the current entry, or 0 when it did not change.
  virtual int32_t move_by(int32_t n) = 0;
  virtual void on_enter() = 0;   // Enter (13)
  virtual void on_delete() = 0;  // DEL (127) and the Delete key (ESC "[3~")
  virtual void on_ctrl_s() = 0;  // Ctrl-S (19)
  // A key the dispatcher does not handle, with esc_state as the dispatcher
  // left it (see dispatch_key).
  virtual void on_key(uint8_t ch) = 0;
  // Back to line mode: scroll region = whole screen, the screen cleared,
  // cursor to the last row, btutrg(channel, 0), event 3 queued, flag bits 0x0001 and 0x2000
  // cleared. A concrete screen's leave calls this first, then appends
  // "\x1b[0;40;1;32m", sets substate 10 and releases its in-use mark.
  virtual void leave();
  // Frees nothing.
  virtual ~NV_GenEdit();
  // The byte 127, which is DEL to some terminals and Backspace to most:
  // on_delete here; a screen that takes typed text takes it back instead
  // while there is some.
  virtual void on_rubout();

  // Enters the screen for the current user: substate, line 1, redraw, the
  // output sent, character mode (btutrg 1, btuxnf 0/19), flag bits 0x0001
  // and 0x2000 set.
  void start(int32_t substate);

  // One status event 4 of the holder: takes the typed characters (btuict)
  // and dispatches the first one; nothing typed gives a full redraw. On a
  // terminal too small for the screen only Ctrl-X and Ctrl-L count. The
  // caller sends the output afterwards.
  void on_input();

  // True when the current user's terminal holds the screen (80x24 or more).
  static bool screen_fits();

  // The key table: Ctrl-C page down, Ctrl-L redraw, Enter, Ctrl-R page up,
  // Ctrl-S, Ctrl-X leave, ESC, and ESC "[" followed by A (up), B (down),
  // G (page down), H (home), I (page up), K (end); DEL. A "[" without ESC
  // is swallowed. Returns false for a key it leaves to on_key: one of the
  // six letters outside a complete ESC "[" (esc_state then 0) or any other
  // byte (esc_state unchanged).
  //
  // The keys of today's terminals come too: after ESC "[" the digits and
  // ";" of a parameter belong to the sequence (they never reach on_key, so
  // a page key does not type a number into the question editor), F is end,
  // and "~" ends the sequence by its first parameter: 1 or 7 home, 4 or 8
  // end, 5 page up, 6 page down, 3 (the Delete key) as DEL, others nothing.
  // A terminal in application cursor mode sends ESC "O" and A (up), B
  // (down), H (home) or F (end); ESC "O" C and D (right, left) do nothing.
  // The byte 127 goes to on_rubout.
  bool dispatch_key(uint8_t ch);

  // Navigation, through slots 1 to 7 only. Each redraws the old line plain
  // and the new one highlighted; down on line 15 scrolls the window with a
  // single "\n"; only moves that shift the window redraw the page.
  void key_up();
  void key_down();
  void key_page_up();
  void key_page_down();
  void key_home();
  void key_end();

  // Clears the screen (scroll region = whole screen) and draws the title,
  // then sets the scroll region 8 to 22 and homes the cursor.
  void draw_frame();
  // Clears screen rows 8 to 22, one "\x1b[%d;1H\x1b[K" each.
  void clear_rows();

  int16_t esc_state;  // NV_ESC_SEEN | NV_BRACKET_SEEN | NV_PARAM_DONE | NV_SS3_SEEN
  int16_t esc_param;  // first parameter of the pending ESC "[" sequence
  int32_t line;       // the highlighted window line, 1 to 15
  int32_t title_msg;  // message number of the title

 protected:
  // The current user's screen height, in rows.
  static int screen_height();

  // Writes message msgnum with its parameters on row 24 from column col
  // (the row cleared from col on first when clear_row): between
  // "\x1b[s\x1b[1;<height>r\x1b[24;<col>H" and "\x1b[8;22r\x1b[u", so that
  // the cursor and the window's scroll region stay as they were.
  template <class... A>
  static void status_message(int col, bool clear_row, int msgnum, const A&... a) {
    begin_status(col, clear_row);
    prfmsg(msgnum, a...);
    end_status();
  }
  static void begin_status(int col, bool clear_row);
  static void end_status();

 private:
  // The whole screen cleared and message 66 with the terminal's size.
  static void draw_size_needed();
};

#endif  // TRIVIANT_SCREENS_FRAMEWORK_NV_GENEDIT_H_
