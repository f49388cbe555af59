// What a caller types, on its way from a way in to the runtime.
//
// Every finished line and every key counts as the channel's activity for
// its idle timeout, at the time of the runtime's clock, whatever screen it
// is meant for: the menu, a module's prompt, a full-screen editor. A line
// handed over while the channel is in character mode becomes its keys and
// Enter (nvrt::line). Input for a channel that is not connected is dropped.
#ifndef NV_SERVER_CHANNEL_INPUT_H_
#define NV_SERVER_CHANNEL_INPUT_H_

#include <string_view>

#include "server/session_timeouts.h"

namespace nvhost {

class ChannelInput {
 public:
  explicit ChannelInput(SessionTimeouts* timeouts) : timeouts_(timeouts) {}

  void line(int channel, std::string_view text);
  void key(int channel, unsigned char key);

 private:
  SessionTimeouts* timeouts_;
};

}  // namespace nvhost

#endif  // NV_SERVER_CHANNEL_INPUT_H_
