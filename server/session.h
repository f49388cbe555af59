// What the host's channel side needs of a caller's terminal, whatever
// carries it (telnet, SSH, the web page): the output and the keyboard's
// modes. TelnetConn is one; TerminalStream serves SSH and the web.
#ifndef NV_SERVER_SESSION_H_
#define NV_SERVER_SESSION_H_

#include <string_view>

#include "server/accounts.h"

namespace nvhost {

class Session {
 public:
  virtual ~Session() = default;
  // Output of the host or a module (ANSI, code page 437, "\n" line ends).
  virtual void send(std::string_view bytes) = 0;
  // Line mode or character mode (btutrg).
  virtual void set_char_mode(bool on) = 0;
  // Secret typing: the line is not echoed.
  virtual void set_secret(bool on) = 0;
  // While paused every typed byte is dropped (the pause after a failed login).
  virtual void set_paused(bool on) = 0;
  // The account's choice of character set.
  virtual void set_term_setting(TermSetting setting) = 0;
  virtual bool utf8() const = 0;
};

}  // namespace nvhost

#endif  // NV_SERVER_SESSION_H_
