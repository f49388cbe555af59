// The host's full-screen form engine as the rest of the runtime sees it.
// The engine itself is a module of the host: it registers under the name
// that "BBSFSD.MDF" gives ("FSD Entry" without the file) and owns the keys
// of a user who is inside a form.
//
// The fsd calls of host/forms.h work on the current user's form: fsdroom
// reads the screen (field markers: docs/MESSAGES.md, "Form screens") and
// the field list (runtime/forms_spec.h); its third argument is not
// used. The answers live in the user's scratch area. getasc serves every
// terminal kind alike (fsdusr->ansimode is 1, ANSI, for every user). fsdego
// puts the user into the engine's module state in character mode; keys then
// arrive as status events of the engine's module, which calls the check
// routine when the user leaves a field and the completion routine when the
// form ends (Ctrl-S: 1, ESC and yes: 0; ESC alone when no answer differs
// from what fsdego began with). A form needs a terminal of 80x24: on a
// smaller one the engine shows the size needed instead, takes no key but
// Ctrl-L, and draws the form when a resize (status event 5) makes room;
// Ctrl-L and every resize draw the form again. Unless that routine starts a form
// again or moves the user, the user goes back to the module state and the
// input mode of before fsdego. A hang-up drops the form without calling it.
#ifndef NV_RUNTIME_FORMS_ENGINE_H_
#define NV_RUNTIME_FORMS_ENGINE_H_

namespace nvrt {

// Registers the engine's module record; called once by start().
void forms_start();
// Forgets every form; called by shutdown().
void forms_stop();
// Points fsdscb and fsdusr at the channel's form blocks; called whenever
// the current user changes (curusr and every dispatch).
void forms_select_user(int channel);
// Drops the channel's form state; called when a channel hangs up.
void forms_hangup(int channel);
// The engine's module number (-1 before forms_start).
int forms_module_number();

}  // namespace nvrt

#endif  // NV_RUNTIME_FORMS_ENGINE_H_
