// The escape sequences that terminals send for their cursor and editing
// keys, and the key each one names: the one reading of them for the host's
// line editor, the form engine and a module's full-screen lists.
//
// A sequence starts with ESC (27). ESC "[" is followed by parameter bytes
// (0x20 to 0x3F: digits, ";" and the rest) and ends with a final byte
// (0x40 to 0x7E); ESC "O" (a terminal in application cursor mode) is
// followed by the final byte alone. A sequence whose parameters run longer
// than any key's (more than 8 bytes) names no key, nor does one that a
// control byte or a byte above 0x7E cuts short: that byte ends it and is
// taken with it. A first parameter that is not a number names no "~" key.
//
// Defined here, inline, so that a module reads keys without a call into
// its host.
#ifndef NV_HOST_KEY_SEQUENCE_H_
#define NV_HOST_KEY_SEQUENCE_H_

#ifdef __cplusplus

#include "host/keys.h"

// A key that a terminal sends as an escape sequence.
enum class SeqKey {
  kNone,
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kBackTab
};

// The key of ESC "[" ... final, where param is the sequence's first
// parameter (the number before any ";"; later ones, the modifiers, do not
// change the key). Letters: A up, B down, C right, D left, H home, F and K
// end, I page up, G page down, Z back tab. "~" goes by the parameter: 1 or
// 7 home, 2 Insert, 3 Delete, 4 or 8 end, 5 page up, 6 page down.
inline SeqKey csi_key(unsigned char final, int param) {
  switch (final) {
    case 'A': return SeqKey::kUp;
    case 'B': return SeqKey::kDown;
    case 'C': return SeqKey::kRight;
    case 'D': return SeqKey::kLeft;
    case 'F':
    case 'K': return SeqKey::kEnd;
    case 'G': return SeqKey::kPageDown;
    case 'H': return SeqKey::kHome;
    case 'I': return SeqKey::kPageUp;
    case 'Z': return SeqKey::kBackTab;
    case '~': break;
    default: return SeqKey::kNone;
  }
  switch (param) {
    case VT_KEY_HOME:
    case VT_KEY_HOME_ALT: return SeqKey::kHome;
    case VT_KEY_INSERT: return SeqKey::kInsert;
    case VT_KEY_DELETE: return SeqKey::kDelete;
    case VT_KEY_END:
    case VT_KEY_END_ALT: return SeqKey::kEnd;
    case VT_KEY_PAGE_UP: return SeqKey::kPageUp;
    case VT_KEY_PAGE_DOWN: return SeqKey::kPageDown;
    default: return SeqKey::kNone;
  }
}

// The key of ESC "O" final: A up, B down, C right, D left, H home, F end.
inline SeqKey ss3_key(unsigned char final) {
  switch (final) {
    case 'A': return SeqKey::kUp;
    case 'B': return SeqKey::kDown;
    case 'C': return SeqKey::kRight;
    case 'D': return SeqKey::kLeft;
    case 'H': return SeqKey::kHome;
    case 'F': return SeqKey::kEnd;
    default: return SeqKey::kNone;
  }
}

// Reads escape sequences from the keys of one user, a byte at a time.
class KeySequence {
 public:
  enum Step {
    kNotSequence,  // the byte is no part of a sequence: take it as a key
    kMore,         // the byte is taken; the sequence goes on
    kLoneEsc,      // the ESC before this byte starts no sequence; the byte
                   // is not taken (feed it again, or take it as a key)
    kDone,         // the byte ends a sequence: key() says which key it named
  };

  Step feed(unsigned char byte) {
    switch (state_) {
      case kIdle:
        if (byte != KEY_ESC) return kNotSequence;
        state_ = kEsc;
        return kMore;
      case kEsc:
        if (byte == '[' || byte == 'O') {
          state_ = byte == '[' ? kCsi : kSs3;
          param_ = 0;
          param_bytes_ = 0;
          first_done_ = false;
          spoiled_ = false;
          return kMore;
        }
        state_ = kIdle;
        return kLoneEsc;
      case kCsi:
        if (byte >= 0x20 && byte <= 0x3F) {
          if (++param_bytes_ > kMaxParamBytes) spoiled_ = true;
          else if (byte == ';') first_done_ = true;
          else if (!first_done_ && param_ >= 0)
            param_ = byte >= '0' && byte <= '9' ? param_ * 10 + (byte - '0') : -1;
          return kMore;
        }
        state_ = kIdle;
        key_ = byte >= 0x40 && byte <= 0x7E && !spoiled_ ? csi_key(byte, param_) : SeqKey::kNone;
        return kDone;
      case kSs3:
        state_ = kIdle;
        key_ = ss3_key(byte);
        return kDone;
    }
    return kNotSequence;
  }

  // The key of the sequence that the last kDone ended (kNone: a sequence
  // that names no key).
  SeqKey key() const { return key_; }
  // True when an ESC has come and nothing after it yet.
  bool after_esc() const { return state_ == kEsc; }
  // Forgets a sequence half read.
  void reset() { state_ = kIdle; }

 private:
  enum State { kIdle, kEsc, kCsi, kSs3 };
  static constexpr int kMaxParamBytes = 8;

  State state_ = kIdle;
  int param_ = 0;            // the first parameter so far; -1: not a number
  int param_bytes_ = 0;      // parameter bytes so far
  bool first_done_ = false;  // a ";" has ended the first parameter
  bool spoiled_ = false;     // the parameters ran too long
  SeqKey key_ = SeqKey::kNone;
};

#endif  // __cplusplus

#endif  // NV_HOST_KEY_SEQUENCE_H_
