// The named HTML character references that question services use: the
// markup characters, the Latin-1 letters and signs, the typographic
// characters and the Greek letters.
#ifndef NV_FORMATS_HTML_ENTITIES_H_
#define NV_FORMATS_HTML_ENTITIES_H_

#include <string_view>

namespace nvqdb {

// The code point of a reference's name (without "&" and ";"; letter case
// counts, as in HTML: "&Eacute;" and "&eacute;" differ), or -1 when the
// name is not known.
int html_entity(std::string_view name);

}  // namespace nvqdb

#endif  // NV_FORMATS_HTML_ENTITIES_H_
