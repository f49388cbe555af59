// The yes/no confirmation prompt that a list editor puts over its screen
// before it deletes an entry.
//
// Each channel has its own pending prompt: the two editors that ask exclude
// each other, but the import picker may ask beside one of them. Usage, from
// a screen's on_delete:
//
//   show_confirm_box("Category");
//   ask_confirm("Yes", "No", delete_it, redraw_list);
//
// The user's next keystroke (substate 25000, routed by NV_status) reaches
// confirm_input, which echoes the answer, runs the matching routine, puts
// the substate back and sends the output.
#ifndef TRIVIANT_SCREENS_FRAMEWORK_NV_CONFIRM_H_
#define TRIVIANT_SCREENS_FRAMEWORK_NV_CONFIRM_H_

#include <cstdint>

// The substate of a pending prompt.
constexpr int32_t NV_CONFIRM_SUBSTATE = 25000;

// Appends the box (messages 17 to 22 on rows 10 to 15 at column 20, the
// item word as the parameter of message 18) to the output buffer and leaves
// the cursor at row 13, column 46, where the answer is echoed. Sends nothing.
// The next ask_confirm keeps the item word, to draw the box again.
void show_confirm_box(const char* item_word);

// Arms the prompt for the current user: keeps the echo texts (each cut to 15
// characters) and the two routines, remembers the user's substate and sets
// it to 25000, and puts the channel into character mode as NV_GenEdit::start
// does. Draws and sends nothing.
void ask_confirm(const char* yes_echo, const char* no_echo, void (*yes_routine)(), void (*no_routine)());

// Draws the screen under a prompt again, for the substate it returns to.
using RedrawUnder = void (*)(int32_t substate);

// Takes the answer from the current channel: "y" or "Y" appends the yes echo
// and runs the yes routine; Ctrl-L draws the screen again (redraw_under,
// then the box) and the prompt goes on waiting; anything else (also no
// character at all) the no echo and the no routine. Then the remembered
// substate is restored, the output sent to the channel and the buffer
// emptied. The channel stays in character mode.
void confirm_input(RedrawUnder redraw_under);

// The current user's pending prompt drawn again (a new terminal size):
// the screen under it, then the box when the terminal holds it. Appends
// only; false when the user has no prompt pending.
bool confirm_redraw(RedrawUnder redraw_under);

#endif  // TRIVIANT_SCREENS_FRAMEWORK_NV_CONFIRM_H_
