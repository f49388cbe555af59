// Screen rendering through libvterm.
#include "tests/harness/screen.h"

#include <vterm.h>

#include "runtime/cp437.h"
#include "runtime/utf8.h"

// Bytes enter through feed, which adapts them to what libvterm understands, and the other methods
// read the resulting cells back. Positions are 1-based for callers and 0-based in libvterm, so
// each one is shifted on the way. The screen layer belongs to vt_, and freeing vt_ releases both.
Screen::Screen(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

Screen::~Screen() { vterm_free(vt_); }

void Screen::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
}

void Screen::feed(std::string_view bytes) {
  // Only ESC and ESC [ are held back, the two beginnings of the three-byte sequences replaced
  // below. Other cut sequences pass on, since libvterm's parser keeps its state between writes.
  std::string in = held_;
  in += bytes;
  held_.clear();
  // A sequence cut at the end of this piece waits for the next one.
  if (!in.empty() && in.back() == '\x1b') {
    held_.assign(1, '\x1b');
    in.pop_back();
  } else if (in.size() >= 2 && in.compare(in.size() - 2, 2, "\x1b[") == 0) {
    held_.assign("\x1b[", 2);
    in.resize(in.size() - 2);
  }
  std::string cooked;
  cooked.reserve(in.size() + 16);
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    // Save and restore the cursor in the ANSI.SYS form, which terminals
    // take like ESC 7 and ESC 8 but libvterm does not know.
    if (c == '\x1b' && i + 2 < in.size() && in[i + 1] == '[' && (in[i + 2] == 's' || in[i + 2] == 'u')) {
      // The literals are split because a hex escape takes every hex digit after it: "\x1b7" would
      // be read as one number.
      cooked += in[i + 2] == 's' ? "\x1b"
                                   "7"
                                 : "\x1b"
                                   "8";
      i += 2;
      last_cr_ = false;
      continue;
    }
    // last_cr_ outlives the call, so a carriage return ending one piece still pairs with a line
    // feed starting the next.
    if (c == '\n' && !last_cr_) cooked.push_back('\r');
    cooked.push_back(c);
    last_cr_ = c == '\r';
  }
  std::string utf8 = nvrt::cp437_to_utf8(cooked);
  vterm_input_write(vt_, utf8.data(), utf8.size());
}

std::string Screen::cell(int row, int col) const {
  VTermScreenCell c{};
  VTermPos pos{row - 1, col - 1};
  if (row < 1 || row > rows_ || col < 1 || col > cols_ || !vterm_screen_get_cell(screen_, pos, &c) ||
      c.chars[0] == 0)
    return " ";
  std::string out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i]; ++i) nvrt::utf8_append(c.chars[i], &out);
  return out;
}

std::string Screen::row(int n) const {
  std::string out;
  size_t keep = 0;
  for (int col = 1; col <= cols_; ++col) {
    std::string ch = cell(n, col);
    out += ch;
    // keep is a length in bytes, not columns, as one cell may take several bytes in UTF-8. A
    // no-break space differs from " " and so is not trimmed.
    if (ch != " ") keep = out.size();
  }
  out.resize(keep);
  return out;
}

std::string Screen::text() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) {
    if (r > 1) out += "\n";
    out += row(r);
  }
  return out;
}

int Screen::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int Screen::cursor_col() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

namespace {

bool get(VTermScreen* s, int row, int col, VTermScreenCell* c) {
  VTermPos pos{row - 1, col - 1};
  return vterm_screen_get_cell(s, pos, c) != 0;
}

// An RGB colour gives -1 too, as it has no palette index. The default is tested first because its
// flag is separate from the indexed or RGB type.
int colour_index(const VTermColor& col, bool fg) {
  if (fg ? VTERM_COLOR_IS_DEFAULT_FG(&col) : VTERM_COLOR_IS_DEFAULT_BG(&col)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&col)) return col.indexed.idx;
  return -1;
}

}  // namespace

bool Screen::bold(int row, int col) const {
  VTermScreenCell c{};
  return get(screen_, row, col, &c) && c.attrs.bold;
}

bool Screen::reverse(int row, int col) const {
  VTermScreenCell c{};
  return get(screen_, row, col, &c) && c.attrs.reverse;
}

int Screen::fg(int row, int col) const {
  VTermScreenCell c{};
  return get(screen_, row, col, &c) ? colour_index(c.fg, true) : -1;
}

int Screen::bg(int row, int col) const {
  VTermScreenCell c{};
  return get(screen_, row, col, &c) ? colour_index(c.bg, false) : -1;
}
