// The keys that arrive in character mode (status 4, taken with btuict):
// control characters, named by the letter typed with Ctrl, and the
// parameters of the VT220 editing keys ("ESC [ n ~"). The form engine and
// the module's screens share these names.
#ifndef NV_HOST_KEYS_H_
#define NV_HOST_KEYS_H_

enum {
  KEY_CTRL_A = 1,     // add
  KEY_CTRL_C = 3,     // page down
  KEY_BACKSPACE = 8,  // Ctrl-H
  KEY_TAB = 9,        // Ctrl-I
  KEY_CTRL_L = 12,    // redraw
  KEY_ENTER = 13,     // carriage return, Ctrl-M
  KEY_CTRL_R = 18,    // page up
  KEY_CTRL_S = 19,    // save
  KEY_CTRL_T = 20,    // next order
  KEY_CTRL_V = 22,    // insert mode
  KEY_CTRL_X = 24,    // leave
  KEY_ESC = 27,       // the start of a cursor key's sequence, or alone
  KEY_DEL = 127,      // rubout
};

// "ESC [ n ~": n for Home and End (in both numberings terminals use),
// Insert, Delete, Page Up and Page Down.
enum {
  VT_KEY_HOME = 1,
  VT_KEY_INSERT = 2,
  VT_KEY_DELETE = 3,
  VT_KEY_END = 4,
  VT_KEY_PAGE_UP = 5,
  VT_KEY_PAGE_DOWN = 6,
  VT_KEY_HOME_ALT = 7,
  VT_KEY_END_ALT = 8,
};

#endif  // NV_HOST_KEYS_H_
