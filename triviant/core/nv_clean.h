// The one rule for texts that come from a data file (question texts,
// answers, category names, the fields of a pack's header) on their way to
// a terminal: a control byte (0 to 31, and 127) never reaches one, since a
// terminal would take it as a command (clear the screen, set a title,
// move the cursor). Each such byte becomes a blank; every other byte,
// code page 437 letters and graphics included, stays as it is.
//
// The module's own screens and the message file's texts, whose escape
// sequences draw those screens, are not filtered.
#ifndef TRIVIANT_CORE_NV_CLEAN_H_
#define TRIVIANT_CORE_NV_CLEAN_H_

#include <cstddef>

// True for the bytes that the rule takes out.
bool is_control_byte(unsigned char c);

// Applies the rule in place to the zero-terminated text; true when it
// changed a byte.
bool clean_text(char* text);

// A copy of text under the rule, cut to size - 1 bytes, in one of a few
// rotating buffers of the module: it stays valid while the next few calls
// are made (enough for the parameters of one message). Null gives "".
const char* clean(const char* text);

#endif  // TRIVIANT_CORE_NV_CLEAN_H_
