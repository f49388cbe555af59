// Breaking texts at blanks to fit a screen's width.
#include "modules/trivia/text_wrap.h"

namespace trivia {

namespace {

// The length of a colour sequence at text[i] (0 when there is none).
size_t sequence_at(const std::string& text, size_t i) {
  if (text[i] != '\x1b' || i + 1 >= text.size() || text[i + 1] != '[') return 0;
  size_t j = i + 2;
  while (j < text.size() && !(text[j] >= '@' && text[j] <= '~')) ++j;
  // Counts the final letter too: ESC[1;31m gives 7. A sequence with no final letter takes the rest
  // of the text.
  return j < text.size() ? j + 1 - i : text.size() - i;
}

size_t columns(const std::string& text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size();) {
    size_t seq = sequence_at(text, i);
    if (seq > 0) {
      i += seq;
    } else {
      ++n;
      ++i;
    }
  }
  return n;
}

std::string wrap_line(const std::string& line, size_t most) {
  if (columns(line) <= most) return line;
  size_t indent = line.find_first_not_of(' ');
  if (indent == std::string::npos) return line;
  // With most 79, an indent of 39 is repeated on continued lines (78 < 79) and one of 40 is not.
  const std::string lead = indent * 2 >= most ? std::string() : std::string(indent, ' ');
  std::string out = line.substr(0, indent);
  size_t used = indent;
  size_t i = indent;
  bool first = true;
  while (i < line.size()) {
    size_t blank_end = line.find_first_not_of(' ', i);
    if (blank_end == std::string::npos) break;  // trailing blanks are dropped
    size_t word_end = line.find(' ', blank_end);
    if (word_end == std::string::npos) word_end = line.size();
    const std::string blanks = line.substr(i, blank_end - i);
    const std::string word = line.substr(blank_end, word_end - blank_end);
    const size_t width = columns(word);
    // The first word is never moved down, as that would leave a line of blanks only. With most 10,
    // "  aaa bbb ccc" reaches column 9 after bbb; ccc would make 13, so it starts a new line
    // behind two blanks.
    if (!first && used + blanks.size() + width > most) {
      out += "\n" + lead + word;
      used = lead.size() + width;
    } else {
      out += blanks + word;
      used += blanks.size() + width;
    }
    first = false;
    i = word_end;
  }
  return out;
}

}  // namespace

std::string wrap_text(const std::string& text, size_t width) {
  // Widths of 0 and 1 give 1, which also keeps the unsigned subtraction from wrapping round.
  const size_t most = width > 1 ? width - 1 : 1;
  std::string out;
  size_t pos = 0;
  // pos may equal the size, after a final "\n" or for empty text; the last piece is then empty and
  // ends the loop.
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) {
      out += wrap_line(text.substr(pos), most);
      break;
    }
    out += wrap_line(text.substr(pos, end - pos), most) + "\n";
    pos = end + 1;
  }
  return out;
}

}  // namespace trivia
