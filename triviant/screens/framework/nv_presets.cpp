// Writing the preset answers of a form.
#include "triviant/screens/framework/nv_presets.h"

#include <cstring>

void build_presets(char* out, size_t size, const char* const entries[][2], int count) {
  if (out == nullptr || size < 1) return;
  size_t used = 0;
  for (int i = 0; i < count; i++) {
    const char* name = entries[i][0];
    const char* value = entries[i][1] != nullptr ? entries[i][1] : "";
    size_t name_len = strlen(name);
    // The entry, its "=" and its zero byte, and the list's last zero byte.
    if (used + name_len + 3 > size) break;
    memcpy(out + used, name, name_len);
    used += name_len;
    out[used++] = '=';
    size_t room = size - used - 2;
    size_t value_len = strlen(value);
    if (value_len > room) value_len = room;
    memcpy(out + used, value, value_len);
    used += value_len;
    out[used++] = '\0';
  }
  out[used] = '\0';
}
