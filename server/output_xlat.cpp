// Translating module output for the terminal (code page 437 to UTF-8).
#include "server/output_xlat.h"

#include "runtime/cp437.h"

namespace nvhost {

std::string OutputTranslator::translate(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  size_t plain = 0;  // start of the run of bytes not yet copied
  auto flush = [&](size_t end) {
    if (end > plain) out.append(bytes.substr(plain, end - plain));
  };
  for (size_t i = 0; i < bytes.size(); i++) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == '\n' && !last_cr_) {
      flush(i);
      out += "\r\n";
      plain = i + 1;
    } else if (b >= 0x80 && utf8_) {
      flush(i);
      out += nvrt::cp437_to_utf8(bytes.substr(i, 1));
      plain = i + 1;
    }
    last_cr_ = (b == '\r');
  }
  flush(bytes.size());
  return out;
}

}  // namespace nvhost
