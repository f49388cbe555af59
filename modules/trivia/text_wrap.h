// Texts fitted to a caller's screen: lines broken at blanks, never inside
// a word.
#ifndef NV_MODULES_TRIVIA_TEXT_WRAP_H_
#define NV_MODULES_TRIVIA_TEXT_WRAP_H_

#include <cstddef>
#include <string>

namespace trivia {

// The text with every line longer than width - 1 columns broken at blanks
// (the last column stays free, so that no terminal wraps by itself). Colour
// sequences (ESC [ ... letter) take no column; every other byte takes one
// (code page 437). The blanks at a break are dropped, and the continued
// line starts with the indent of the line it continues (none when that
// indent is half the width or more). A word longer than a line stays
// whole. Line ends ("\n") stay where they were.
std::string wrap_text(const std::string& text, size_t width);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_TEXT_WRAP_H_
