// A prepared form: fields, their places and their answers.
#include "runtime/forms_layout.h"

#include <algorithm>
#include <cstring>

#include "host/text.h"

namespace nvrt {

namespace {

constexpr const char* kFieldColour = "\x1b[0;1;37;44m";
constexpr const char* kProtectedColour = "\x1b[0;36;44m";

bool fail(FormLayout* layout, std::string reason, std::string* error) {
  *layout = FormLayout{};
  if (error) *error = std::move(reason);
  return false;
}

}  // namespace

bool build_form_layout(std::string_view screen_text, std::string_view field_list, FormLayout* layout,
                       std::string* error) {
  *layout = FormLayout{};
  std::string why;
  if (!parse_form_screen(screen_text, &layout->screen, &why)) return fail(layout, why, error);
  if (!parse_form_spec(field_list, &layout->spec, &why)) return fail(layout, "field list: " + why, error);
  if (layout->screen.fields.size() != layout->spec.size())
    return fail(layout,
                "the screen marks " + std::to_string(layout->screen.fields.size()) +
                    " fields, the field list has " + std::to_string(layout->spec.size()),
                error);
  for (const FormField& spec : layout->spec) {
    int marker = -1;
    for (size_t k = 0; k < layout->screen.fields.size(); k++) {
      if (layout->screen.fields[k].name == spec.name) marker = static_cast<int>(k);
    }
    if (marker < 0) return fail(layout, "no marker for field " + spec.name, error);
    const ScreenField& sf = layout->screen.fields[marker];
    fsdfld fld{};
    stzcpy(fld.name, spec.name.c_str(), sizeof fld.name);
    fld.min = spec.min;
    fld.max = spec.max > 0 ? spec.max : sf.width;
    fld.row = sf.row;
    fld.col = sf.col;
    fld.width = sf.width;
    fld.nalts = static_cast<int32_t>(spec.alts.size());
    int room = fld.max;
    for (const std::string& alt : spec.alts) room = std::max(room, static_cast<int>(alt.size()));
    layout->on_screen.push_back(marker);
    layout->offset.push_back(layout->size);
    layout->room.push_back(room);
    layout->flds.push_back(fld);
    layout->size += room + 1;
  }
  return true;
}

void apply_presets(const FormLayout& layout, char* area, const char* answers, size_t budget) {
  size_t used = 0;
  while (used < budget && answers[used]) {
    const char* entry = answers + used;
    size_t len = strnlen(entry, budget - used);
    used += len + 1;
    const char* eq = static_cast<const char*>(memchr(entry, '=', len));
    if (!eq) continue;
    std::string_view name(entry, static_cast<size_t>(eq - entry));
    for (size_t i = 0; i < layout.spec.size(); i++) {
      if (layout.spec[i].name != name) continue;
      size_t n = std::min(len - name.size() - 1, static_cast<size_t>(layout.room[i]));
      char* slot = area + layout.offset[i];
      memcpy(slot, eq + 1, n);
      slot[n] = '\0';
    }
  }
}

std::string field_image(const FormLayout& layout, const char* area, int i, int from) {
  const ScreenField& sf = layout.screen.fields[layout.on_screen[i]];
  std::string out = layout.flds[i].flags & FSD_FLD_PROTECTED ? kProtectedColour : kFieldColour;
  const char* answer = area + layout.offset[i];
  int len = static_cast<int>(strlen(answer));
  for (int k = 0; k < sf.width; k++) {
    int at = from + k;
    unsigned char c = at < len ? static_cast<unsigned char>(answer[at]) : ' ';
    // Answers come from outside (presets of stored texts): they never reach
    // the terminal as control bytes.
    out.push_back(c < 32 || c == 127 ? '?' : static_cast<char>(c));
  }
  out += "\x1b[0m";
  out += sf.attributes;
  return out;
}

std::string render_form(const FormLayout& layout, const char* area) {
  std::string out = layout.screen.pieces[0];
  for (size_t s = 0; s < layout.screen.fields.size(); s++) {
    for (size_t i = 0; i < layout.on_screen.size(); i++) {
      if (layout.on_screen[i] == static_cast<int>(s))
        out += field_image(layout, area, static_cast<int>(i), 0);
    }
    out += layout.screen.pieces[s + 1];
  }
  return out;
}

}  // namespace nvrt
