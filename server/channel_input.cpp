// ChannelInput: typed lines and keys to the runtime, each one activity.
#include "server/channel_input.h"

#include "runtime/nvrt.h"

namespace nvhost {

void ChannelInput::line(int channel, std::string_view text) {
  if (!nvrt::connected(channel)) return;
  timeouts_->activity(channel, nvrt::clock_ms());
  nvrt::line(channel, text);
}

void ChannelInput::key(int channel, unsigned char key) {
  if (!nvrt::connected(channel)) return;
  timeouts_->activity(channel, nvrt::clock_ms());
  nvrt::key(channel, key);
}

}  // namespace nvhost
