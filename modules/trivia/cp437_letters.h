// The letters of code page 437, as the trivia room sees them.
//
// One table says which bytes are letters and what each folds to; the
// room's clue mask and the answer check both read it, so that a character
// the clue hides is a character the check compares. Letters are A to Z, a
// to z, the code page's accented letters (Ç ü é ... Ñ ñ, æ Æ, ß) and its
// Greek letters; digits are 0 to 9. Everything else (punctuation, blanks,
// the stored blank byte 255, box drawing, symbols) is no letter.
#ifndef NV_MODULES_TRIVIA_CP437_LETTERS_H_
#define NV_MODULES_TRIVIA_CP437_LETTERS_H_

namespace trivia {

// What a byte folds to: small ASCII letters for the Latin letters ("é" is
// "e", "æ" is "ae", "ß" is "ss"), the small Greek letter's own byte for a
// Greek one, the digit itself for a digit; null for a byte that is neither
// a letter nor a digit.
const char* cp437_fold(unsigned char c);

// True for a letter or a digit.
inline bool cp437_letter_or_digit(unsigned char c) { return cp437_fold(c) != nullptr; }

inline bool ascii_digit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_CP437_LETTERS_H_
