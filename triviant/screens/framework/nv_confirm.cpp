// The module's single yes/no prompt.
#include "triviant/screens/framework/nv_confirm.h"

#include "host/ascii_case.h"
#include "host/channel.h"
#include "host/keys.h"
#include "host/messages.h"
#include "host/output.h"
#include "host/text.h"
#include "host/users.h"
#include "triviant/core/nv_msgnums.h"
#include "triviant/screens/framework/nv_genedit.h"

namespace {

constexpr size_t kEchoSize = 16;  // at most 15 characters and the terminator

// What a pending prompt does with its answer. Filled by ask_confirm
// before the substate that leads to confirm_input is set.
struct ConfirmState {
  int channel;  // -1: free
  char item_word[kEchoSize];
  char yes_echo[kEchoSize];
  char no_echo[kEchoSize];
  void (*yes_routine)();
  void (*no_routine)();
  int32_t saved_substate;
};

// The import picker may ask beside one of the two editors (which exclude
// each other), so two prompts can be pending at once, one per channel.
constexpr int kPrompts = 4;
ConfirmState prompts[kPrompts] = {{-1, {}, {}, {}, nullptr, nullptr, 0},
                                  {-1, {}, {}, {}, nullptr, nullptr, 0},
                                  {-1, {}, {}, {}, nullptr, nullptr, 0},
                                  {-1, {}, {}, {}, nullptr, nullptr, 0}};

// The item word of the box drawn last, for the prompt that ask_confirm arms.
char last_item_word[kEchoSize];

// The prompt that the channel waits in, or nullptr.
ConfirmState* pending(int channel) {
  for (ConfirmState& p : prompts)
    if (p.channel == channel) return &p;
  return nullptr;
}

// A place for the current channel's prompt: its own, a free one, or one
// whose channel has left the prompt without answering (it hung up).
ConfirmState& place() {
  if (ConfirmState* own = pending(usrnum)) return *own;
  for (ConfirmState& p : prompts)
    if (p.channel == -1 || usroff(p.channel)->substt != NV_CONFIRM_SUBSTATE) return p;
  return prompts[0];  // not reached: at most two channels hold a screen that asks
}

}  // namespace

void show_confirm_box(const char* item_word) {
  stzcpy(last_item_word, item_word, kEchoSize);
  static const int kFirstRow = 10;
  static const int kMessages[] = {MSG_CONFIRM_TOP,      MSG_CONFIRM_ITEM,    MSG_CONFIRM_BLANK,
                                  MSG_CONFIRM_QUESTION, MSG_CONFIRM_BLANK_2, MSG_CONFIRM_BOTTOM};
  for (int i = 0; i < 6; ++i) {
    prf("\x1b[%d;20H", kFirstRow + i);
    if (kMessages[i] == MSG_CONFIRM_ITEM) prfmsg(MSG_CONFIRM_ITEM, item_word);
    else prfmsg(kMessages[i]);
  }
  prf("\x1b[%d;46H", 13);
}

void ask_confirm(const char* yes_echo, const char* no_echo, void (*yes_routine)(), void (*no_routine)()) {
  ConfirmState& prompt = place();
  prompt.channel = usrnum;
  stzcpy(prompt.item_word, last_item_word, kEchoSize);
  stzcpy(prompt.yes_echo, yes_echo, kEchoSize);
  stzcpy(prompt.no_echo, no_echo, kEchoSize);
  prompt.yes_routine = yes_routine;
  prompt.no_routine = no_routine;
  prompt.saved_substate = usrptr->substt;
  usrptr->substt = NV_CONFIRM_SUBSTATE;
  // The editor under the prompt is in character mode already; make sure.
  btutrg(usrnum, 1);
  btuxnf(usrnum, 0, 19);
  usrptr->flags |= USR_FLAG_CHARMODE | USR_FLAG_FULLSCREEN;
}

bool confirm_redraw(RedrawUnder redraw_under) {
  ConfirmState* found = pending(usrnum);
  if (found == nullptr) return false;
  const ConfirmState prompt = *found;  // the screen's redraw may not touch it
  if (redraw_under != nullptr) redraw_under(prompt.saved_substate);
  if (NV_GenEdit::screen_fits()) show_confirm_box(prompt.item_word);
  return true;
}

void confirm_input(RedrawUnder redraw_under) {
  char buffer[BTUICT_MAX + 2] = {};
  btuict(usrnum, buffer);
  ConfirmState* found = pending(usrnum);
  if (found == nullptr) return;
  if (static_cast<unsigned char>(buffer[0]) == KEY_CTRL_L) {
    confirm_redraw(redraw_under);
    outprf(usrnum);
    clrprf();
    return;
  }
  ConfirmState prompt = *found;
  found->channel = -1;
  const char answer = ascii_upper(buffer[0]);
  if (answer == 'Y') {
    prf("%s", prompt.yes_echo);
    if (prompt.yes_routine != nullptr) prompt.yes_routine();
  } else {
    prf("%s", prompt.no_echo);
    if (prompt.no_routine != nullptr) prompt.no_routine();
  }
  usrptr->substt = prompt.saved_substate;
  outprf(usrnum);
  clrprf();
}
