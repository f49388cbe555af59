// A terminal screen for tests: the bytes a module sends to a channel,
// rendered by libvterm the way an ANSI terminal shows them.
#ifndef NV_TESTS_HARNESS_SCREEN_H_
#define NV_TESTS_HARNESS_SCREEN_H_

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

class Screen {
 public:
  explicit Screen(int rows = 24, int cols = 80);
  ~Screen();
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // Feeds bytes as the module wrote them: code page 437 is translated to
  // UTF-8 first (byte 255 is a no-break space, U+00A0), and a line feed not
  // preceded by a carriage return moves to column 1 as well, as the telnet
  // host sends it. The cursor save and restore "\x1b[s" and "\x1b[u" work
  // as on an ANSI terminal.
  void feed(std::string_view bytes);

  // The terminal is now rows x cols (what stays on it stays).
  void resize(int rows, int cols);

  int rows() const { return rows_; }
  int cols() const { return cols_; }

  // Row n (1 to rows), as UTF-8, without trailing blanks.
  std::string row(int n) const;
  // All rows, each without trailing blanks, joined with "\n".
  std::string text() const;
  // The character at row, col (1-based), as UTF-8; " " for an empty cell.
  std::string cell(int row, int col) const;

  // Cursor position, 1-based.
  int cursor_row() const;
  int cursor_col() const;

  // Attributes of the cell at row, col (1-based).
  bool bold(int row, int col) const;
  bool reverse(int row, int col) const;
  // Palette index (0 to 255) of the foreground or background colour; -1
  // for the terminal's default colour.
  int fg(int row, int col) const;
  int bg(int row, int col) const;

 private:
  int rows_;
  int cols_;
  bool last_cr_ = false;
  std::string held_;  // the start of an escape sequence cut by the last feed
  VTerm* vt_;
  VTermScreen* screen_;
};

#endif  // NV_TESTS_HARNESS_SCREEN_H_
