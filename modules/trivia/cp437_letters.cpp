// The code page 437 letter table.
#include "modules/trivia/cp437_letters.h"

#include "host/ascii_case.h"

namespace trivia {

namespace {

// Bytes from 128 up.
const char* const kHigh[128] = {
    "c",     "u",     "e",     "a",     "a",     "a",     "a",     "c",      // 80 Ç ü é â ä à å ç
    "e",     "e",     "e",     "i",     "i",     "i",     "a",     "a",      // 88 ê ë è ï î ì Ä Å
    "e",     "ae",    "ae",    "o",     "o",     "o",     "u",     "u",      // 90 É æ Æ ô ö ò û ù
    "y",     "o",     "u",     nullptr, nullptr, nullptr, nullptr, "f",      // 98 ÿ Ö Ü ¢ £ ¥ ₧ ƒ
    "a",     "i",     "o",     "u",     "n",     "n",     nullptr, nullptr,  // A0 á í ó ú ñ Ñ ª º
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // A8
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // B0 box drawing
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // C0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // D0
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "\xe0",  "ss",    "\xe2",  "\xe3",  "\xe4",  "\xe5",  "\xe6",  "\xe7",   // E0 α ß Γ π Σ σ µ τ
    "\xe8",  "\xe9",  "\xea",  "\xeb",  nullptr, "\xed",  "\xee",  nullptr,  // E8 Φ Θ Ω δ ∞ φ ε ∩
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // F0 symbols
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

struct Low {
  char folds[128][2];
  Low() {
    for (int c = 0; c < 128; ++c) {
      folds[c][0] = folds[c][1] = 0;
      const char low = ascii_lower(static_cast<char>(c));
      if (low >= 'a' && low <= 'z') folds[c][0] = low;
      if (c >= '0' && c <= '9') folds[c][0] = static_cast<char>(c);
    }
  }
};
const Low kLow;

}  // namespace

const char* cp437_fold(unsigned char c) {
  if (c >= 128) return kHigh[c - 128];
  return kLow.folds[c][0] != 0 ? kLow.folds[c] : nullptr;
}

}  // namespace trivia
