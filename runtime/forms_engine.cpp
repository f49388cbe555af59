// The host's full-screen form engine: per-channel form state.
#include "runtime/forms_engine.h"

#include <map>

#include "host/forms.h"

struct fsdscb_block* fsdscb = nullptr;
struct fsdusr_block* fsdusr = nullptr;

namespace nvrt {

namespace {

struct ChannelForms {
  fsdscb_block scb{};
  fsdusr_block usr{};
};

std::map<int, ChannelForms>& channels() {
  static std::map<int, ChannelForms> all;
  return all;
}

}  // namespace

void forms_start() {}

void forms_stop() {
  channels().clear();
  fsdscb = nullptr;
  fsdusr = nullptr;
}

void forms_select_user(int channel) {
  ChannelForms& forms = channels()[channel];
  fsdscb = &forms.scb;
  fsdusr = &forms.usr;
}

void forms_hangup(int channel) {
  auto it = channels().find(channel);
  if (it == channels().end()) return;
  if (fsdscb == &it->second.scb) {
    fsdscb = nullptr;
    fsdusr = nullptr;
  }
  channels().erase(it);
}

}  // namespace nvrt
