// The text encodings in which web services deliver question texts: HTML
// character references, base64 and URL (percent) encoding. Every decoder
// returns UTF-8 and refuses input that is not a valid encoding, with a
// short reason, instead of guessing.
#ifndef NV_FORMATS_ENCODINGS_H_
#define NV_FORMATS_ENCODINGS_H_

#include <string>
#include <string_view>

namespace nvqdb {

struct Decoded {
  bool ok = true;
  std::string text;   // UTF-8
  std::string error;  // when !ok
};

// Replaces HTML character references: named ones ("&amp;", "&eacute;",
// "&rsquo;", ...) and numeric ones ("&#039;", "&#x2019;"). An ampersand
// that does not start a known reference stays as it is. A numeric
// reference to 0, a surrogate or beyond U+10FFFF is refused.
Decoded decode_html(std::string_view text);

// Standard base64 (A-Z a-z 0-9 + /, "=" padding). The result must be
// valid UTF-8.
Decoded decode_base64(std::string_view text);

// Percent encoding, as RFC 3986 (%20) and the older form ("+" for a blank)
// write it; "+" is always a blank, since RFC 3986 encodes a real plus as
// %2B. The result must be valid UTF-8.
Decoded decode_url(std::string_view text);

}  // namespace nvqdb

#endif  // NV_FORMATS_ENCODINGS_H_
