// The RLogin handshake and the window-size records, read byte by byte.
#include "server/rlogin_handshake.h"

#include <cstring>

namespace nvhost {

// Holds two parsers that keep their place between calls, so a read may be cut at any byte. The
// handshake splits at NUL bytes and finish_field() stores each field by its number; the stream
// filter holds back bytes that could begin a window-size record.
size_t RloginHandshake::feed(std::string_view bytes) {
  size_t used = 0;
  while (state_ == State::kReading && used < bytes.size()) {
    char c = bytes[used++];
    if (c == '\0') {
      finish_field();
      continue;
    }
    if (field_ == 0) {
      state_ = State::kFailed;
      error_ = "the handshake does not start with a NUL byte";
    } else if (current_.size() >= kMaxField) {
      // A field of 256 bytes still passes; a 257th byte fails it.
      state_ = State::kFailed;
      error_ = "a handshake field is longer than " + std::to_string(kMaxField) + " bytes";
    } else {
      current_.push_back(c);
    }
  }
  return used;
}

void RloginHandshake::finish_field() {
  switch (field_) {
    case 1: hello_.client_user = std::move(current_); break;
    case 2: hello_.server_user = std::move(current_); break;
    case 3: {
      size_t slash = current_.find('/');
      // "ansi-bbs/38400" gives "ansi-bbs" and "38400"; without a slash the whole field is the
      // type.
      hello_.terminal_type = current_.substr(0, slash);
      if (slash != std::string::npos) hello_.speed = current_.substr(slash + 1);
      state_ = State::kDone;
      break;
    }
    default: break;
  }
  current_.clear();
  ++field_;
}

namespace {

constexpr unsigned char kMagic[4] = {0xFF, 0xFF, 's', 's'};

int number_at(const std::string& s, size_t at) {
  // The casts stop bytes from 0x80 up turning negative: 0x01 0x40 gives 256 + 64 = 320.
  return (static_cast<unsigned char>(s[at]) << 8) | static_cast<unsigned char>(s[at + 1]);
}

}  // namespace

bool RloginStream::receive(std::string_view bytes, std::string* data, Size* size) {
  bool resized = false;
  for (char c : bytes) {
    pending_.push_back(c);
    // Drop leading bytes until pending_ could start a record.
    while (!pending_.empty()) {
      size_t n = pending_.size() < 4 ? pending_.size() : 4;
      // After FF FF FF the first byte is passed on as data, and the other two may still start a
      // record.
      if (std::memcmp(pending_.data(), kMagic, n) == 0) break;
      data->push_back(pending_[0]);
      pending_.erase(0, 1);
    }
    if (pending_.size() < sizeof(RloginWindowRecord)) continue;
    int rows = number_at(pending_, offsetof(RloginWindowRecord, rows));
    int columns = number_at(pending_, offsetof(RloginWindowRecord, columns));
    // A record with a zero size is taken out of the typing too, but changes nothing.
    if (rows > 0 && columns > 0) {
      size->rows = rows;
      size->columns = columns;
      resized = true;
    }
    pending_.clear();
  }
  return resized;
}

}  // namespace nvhost
