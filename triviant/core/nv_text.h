// Small text helpers of the module: trimming and the time texts.
#ifndef TRIVIANT_CORE_NV_TEXT_H_
#define TRIVIANT_CORE_NV_TEXT_H_

#include <cstdint>

// Removes trailing white space (blank, tab, line feed, vertical tab, form
// feed, carriage return) in place; leading white space stays. Null is
// left alone.
void trim_right(char* text);

// A duration in hundredths of a second as "H:MM:SS.hh" (123456 gives
// "0:20:34.56"). The text lives in one static buffer that the next call
// overwrites.
const char* format_hundredths(uint32_t hundredths);

#endif  // TRIVIANT_CORE_NV_TEXT_H_
