// Modules: the record a module registers, the module table, descriptors,
// timers armed by modules, and the per-user scratch area.
#ifndef NV_HOST_MODULES_H_
#define NV_HOST_MODULES_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The record a module hands to register_module. It lives as long as the
// module. The description comes first, at byte 0; the routine slots follow
// in the order the host calls them, as native pointers. A slot may be null;
// the host then does nothing at that event.
struct module_record {
  char descrp[25];         // the module's name, as gmdnam gives it
  short (*logon)(void);    // slot 1: a user logs on; returns 0
  short (*input)(void);    // slot 2: a line was typed; 0 hands the user back to the host
  void (*status)(void);    // slot 3: a channel event for the user (see status)
  void (*inject)(void);    // slot 4: unused by this host
  short (*logoff)(void);   // slot 5: the user logs off; returns 0
  void (*hangup)(void);    // slot 6: the user's channel dropped or logged off
  void (*cleanup)(void);   // slot 7: the host's periodic clean-up
  void (*delacct)(void);   // slot 8: an account is removed
  void (*shutdown)(void);  // slot 9: the host shuts down
};

static_assert(offsetof(struct module_record, descrp) == 0, "module record layout");
static_assert(offsetof(struct module_record, logon) == 32, "module record layout");
static_assert(offsetof(struct module_record, input) == 40, "module record layout");
static_assert(offsetof(struct module_record, shutdown) == 96, "module record layout");

// The module table: module[n] is the record registered as module number n,
// for n from 0 to nmods - 1. Number 0 is the host's own top level (login and
// menu); a user whose module state is n is inside module n.
extern struct module_record** module;
extern int nmods;

// Registers a module and returns its module number (1 or higher).
int register_module(struct module_record* record);

// Returns the module name that the descriptor file names (its "name" line),
// or an empty text when the file is missing or names none. The text stays
// valid until the host shuts down.
const char* gmdnam(const char* descriptor_file);

// Calls routine once, seconds from now, on the host's thread. A routine may
// arm itself again. seconds below 1 count as 1.
void rtkick(int seconds, void (*routine)(void));

// Calls routine once, milliseconds from now (below 1 count as 1), on the
// host's thread: for work cut into short slices that should go on soon
// without holding the host up. One armed from inside a timer routine never
// runs in the same round of timers as the routine that armed it, however far
// behind the host's clock was: the host handles what waits for it (typed
// keys, output) between two such slices. A routine may arm itself again.
void nv_rtkick_ms(int milliseconds, void (*routine)(void));

// The host's high-resolution timer: 1/65536 second per unit, 32 bits,
// wrapping. Runs on the same clock as rtkick and now().
uint32_t hrtval(void);

// Declares that every user gets a scratch area of at least bytes bytes
// (vdaptr, vdasiz). The largest request of all modules wins.
void dclvda(int bytes);

#ifdef __cplusplus
}
#endif

#endif  // NV_HOST_MODULES_H_
