// Turning a terminal's bytes into lines and keys.
#include "server/input_editor.h"

namespace nvhost {

void InputEditor::set_char_mode(bool on) {
  // A line half typed when a screen takes the keys is stale by the time
  // line mode comes back.
  if (on != char_mode_) line_.clear();
  char_mode_ = on;
  keys_.reset();
}

void InputEditor::set_utf8(bool on) {
  utf8_ = on;
  decoder_.reset();
}

void InputEditor::clear() {
  line_.clear();
  keys_.reset();
  decoder_.reset();
}

void InputEditor::feed(std::string_view bytes) {
  for (char c : bytes) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (after_cr_) {
      after_cr_ = false;
      if (byte == '\n' || byte == 0) continue;
    }
    if (!char_mode_) {
      feed_line_mode(byte);
      continue;
    }
    if (byte == '\r') after_cr_ = true;
    if (utf8_ && byte >= 0x80) {
      std::string out;
      decoder_.feed(byte, &out);
      for (char k : out) sink_.key(static_cast<unsigned char>(k));
      continue;
    }
    decoder_.reset();
    sink_.key(byte);
  }
}

void InputEditor::feed_line_mode(unsigned char byte) {
  KeySequence::Step step = keys_.feed(byte);
  // A lone ESC: it is dropped, and the key after it counts as typed.
  if (step == KeySequence::kLoneEsc) step = keys_.feed(byte);
  if (step == KeySequence::kMore && byte == KEY_ESC) decoder_.reset();
  if (step != KeySequence::kNotSequence) return;  // a key has no place in a line
  switch (byte) {
    case '\r':
      after_cr_ = true;
      finish_line();
      return;
    case '\n': finish_line(); return;
    case 8:
    case 127:
      if (!line_.empty()) {
        line_.pop_back();
        if (!secret_) sink_.echo("\b \b");
      }
      return;
    case 21:  // Ctrl-U
      while (!line_.empty()) {
        line_.pop_back();
        if (!secret_) sink_.echo("\b \b");
      }
      return;
    default: break;
  }
  if (byte < 32) return;
  if (utf8_ && byte >= 0x80) {
    std::string out;
    decoder_.feed(byte, &out);
    for (char k : out) add_char(static_cast<unsigned char>(k));
    return;
  }
  decoder_.reset();
  add_char(byte);
}

void InputEditor::add_char(unsigned char byte) {
  if (byte < 32 || line_.size() >= kMaxLine) return;
  line_.push_back(static_cast<char>(byte));
  if (!secret_) sink_.echo(std::string_view(line_).substr(line_.size() - 1));
}

void InputEditor::finish_line() {
  std::string done;
  done.swap(line_);
  decoder_.reset();
  sink_.echo("\r\n");
  sink_.line(done);
}

}  // namespace nvhost
