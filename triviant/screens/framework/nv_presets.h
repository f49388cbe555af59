// The preset answers that a screen hands to the host's form engine.
#ifndef TRIVIANT_SCREENS_FRAMEWORK_NV_PRESETS_H_
#define TRIVIANT_SCREENS_FRAMEWORK_NV_PRESETS_H_

#include <cstddef>

// Writes the preset answers as NAME=value entries, each ended by a zero
// byte, the list ended by a further zero byte, into out (size bytes). A
// value that does not fit is cut; the list always stays well formed.
void build_presets(char* out, size_t size, const char* const entries[][2], int count);

#endif  // TRIVIANT_SCREENS_FRAMEWORK_NV_PRESETS_H_
