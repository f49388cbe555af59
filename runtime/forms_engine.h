// The host's full-screen form engine as the rest of the runtime sees it.
// The engine itself is a module of the host: it registers under the name
// that "BBSFSD.MDF" gives and owns the keys of a user who is inside a form.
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
