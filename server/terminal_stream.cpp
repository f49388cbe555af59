// TerminalStream: InputEditor and OutputTranslator over a plain byte stream.
#include "server/terminal_stream.h"

#include <algorithm>

#include "runtime/rt_text.h"

namespace nvhost {

bool cp437_terminal_type(std::string_view type) {
  const std::string t = nvrt::ascii_upper(std::string(type));
  static const char* const kNames[] = {"ANSI", "ANSI-BBS", "PCANSI", "PC-ANSI", "SYNCTERM"};
  for (const char* name : kNames) {
    if (t == name) return true;
  }
  return t.find("437") != std::string::npos;
}

TerminalStream::TerminalStream(Sink sink, bool utf8_only)
    : sink_(std::move(sink)),
      editor_(InputEditor::Sink{
          [this](std::string_view text) { write_out(text); },
          [this](std::string_view line) { sink_.line(line); },
          [this](unsigned char key) { sink_.key(key); },
      }),
      utf8_only_(utf8_only) {
  update_charset();
}

// One byte at a time: a line may start the pause or the hold, and what
// follows it in the same piece is then dropped or kept.
void TerminalStream::receive(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size() && !paused_; i++) {
    if (held_) {
      kept_.append(bytes.substr(i));
      return;
    }
    editor_.feed(bytes.substr(i, 1));
  }
}

void TerminalStream::set_held(bool on) {
  held_ = on;
  if (on || kept_.empty()) return;
  std::string kept;
  // Emptied before the replay, because a replayed line may start the hold again and receive() then
  // puts the rest back into kept_.
  kept.swap(kept_);
  receive(kept);
}

void TerminalStream::set_terminal_type(std::string_view type) {
  // Only the first 40 bytes count, so a "437" after them goes unnoticed.
  ttype_.assign(type.substr(0, std::min<size_t>(type.size(), 40)));
  update_charset();
}

void TerminalStream::write_out(std::string_view bytes) {
  if (bytes.empty()) return;
  sink_.write(out_.translate(bytes));
}

void TerminalStream::send(std::string_view bytes) {
  const std::string& typed = editor_.partial();
  if (bytes.empty() || typed.empty() || editor_.char_mode() || editor_.secret()) {
    write_out(bytes);
    return;
  }
  // The host's output while the caller types a line: the line typed so far
  // leaves the screen (carriage return, erase to the end of the line), the
  // output takes its place, and the line is drawn again after it.
  std::string text = "\r\x1b[K";
  text.append(bytes);
  text.append(typed);
  write_out(text);
}

void TerminalStream::set_paused(bool on) {
  paused_ = on;
  if (on) {
    editor_.clear();
    kept_.clear();
  }
}

void TerminalStream::set_term_setting(TermSetting setting) {
  setting_ = setting;
  update_charset();
}

void TerminalStream::update_charset() {
  bool utf8 = true;
  // A setting that is neither kCp437 nor kAuto leaves utf8 true, whatever the terminal type says.
  if (utf8_only_) utf8 = true;
  else if (setting_ == TermSetting::kCp437) utf8 = false;
  else if (setting_ == TermSetting::kAuto) utf8 = !cp437_terminal_type(ttype_);
  out_.set_utf8(utf8);
  editor_.set_utf8(utf8);
}

}  // namespace nvhost
