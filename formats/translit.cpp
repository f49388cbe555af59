// iconv //TRANSLIT to ASCII, one character at a time.
#include "formats/translit.h"

#include <iconv.h>
#include <locale.h>

namespace nvqdb {

namespace {

// The transliteration tables come with the locale's character type; the
// C locale has almost none, C.UTF-8 the usual ones. The locale is set for
// this thread only, around the conversion.
class TranslitLocale {
 public:
  TranslitLocale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0))) {}
  ~TranslitLocale() {
    if (locale_ != static_cast<locale_t>(0)) freelocale(locale_);
  }
  locale_t get() const { return locale_; }

 private:
  locale_t locale_;
};

}  // namespace

std::string transliterate(std::string_view utf8_char) {
  static const TranslitLocale translit_locale;
  if (translit_locale.get() == static_cast<locale_t>(0)) return "";
  locale_t previous = uselocale(translit_locale.get());
  iconv_t cd = iconv_open("ASCII//TRANSLIT", "UTF-8");
  std::string result;
  if (cd != reinterpret_cast<iconv_t>(-1)) {
    std::string in(utf8_char);
    char out[32];
    char* in_p = in.data();
    size_t in_left = in.size();
    char* out_p = out;
    size_t out_left = sizeof out;
    if (iconv(cd, &in_p, &in_left, &out_p, &out_left) != static_cast<size_t>(-1) && in_left == 0) {
      result.assign(out, static_cast<size_t>(out_p - out));
    }
    iconv_close(cd);
  }
  uselocale(previous);
  // iconv writes "?" for what it cannot transliterate; anything but
  // printable ASCII is no transliteration either.
  if (result.find('?') != std::string::npos) return "";
  for (char c : result) {
    if (c < 32 || c > 126) return "";
  }
  return result;
}

}  // namespace nvqdb
