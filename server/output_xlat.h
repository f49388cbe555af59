// The screen side of a connection: what modules write (ANSI sequences and
// code page 437 bytes, lines ended by "\n") made fit for the terminal.
//
// A line feed that does not follow a carriage return becomes CR LF, as
// telnet terminals need. For a UTF-8 terminal the bytes 128 to 255 become
// their UTF-8 characters (byte 255, the no-break space, included); for a
// code page 437 terminal they pass as they are. Bytes below 128, escape
// sequences among them, always pass unchanged.
#ifndef NV_SERVER_OUTPUT_XLAT_H_
#define NV_SERVER_OUTPUT_XLAT_H_

#include <string>
#include <string_view>

namespace nvhost {

class OutputTranslator {
 public:
  void set_utf8(bool on) { utf8_ = on; }
  bool utf8() const { return utf8_; }

  // Translates one piece of output. A CR at the end of one piece and the
  // LF at the start of the next are seen as one pair.
  std::string translate(std::string_view bytes);

 private:
  bool utf8_ = true;
  bool last_cr_ = false;
};

}  // namespace nvhost

#endif  // NV_SERVER_OUTPUT_XLAT_H_
