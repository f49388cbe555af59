// Full-screen forms: the host's form engine (see docs/MESSAGES.md for the
// field markers of a form screen and the field list).
//
// A module prepares a form for the current user with fsdroom, presets its
// answers with fsdapr, shows the screen with fsdbkg(getasc(...)) and hands
// the user to the engine with fsdego. From then on the user is inside the
// host's full-screen entry module (the module named by "BBSFSD.MDF"): the
// engine takes the keys, calls the check routine when the user leaves a
// field, and calls the completion routine when the form ends, with the
// user's channel current and the user still in the engine's module state.
// The completion routine puts the user back into its own module (or calls
// fsdego again to keep the user in the same form).
#ifndef NV_HOST_FORMS_H_
#define NV_HOST_FORMS_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Results of a field check routine.
enum {
  FSD_ACCEPT = -2,  // the answer stands; the user moves on
  FSD_REFUSE = -3,  // the user stays in the field
};

// Field descriptor flag bits.
enum {
  FSD_FLD_PROTECTED = 0x80,  // shown only: the user cannot enter or change it
};

// One field of the prepared form.
struct fsdfld {
  char name[24];        // 0: field name from the field list
  uint8_t flags;        // 24: FSD_FLD_...
  uint8_t reserved[7];  // 25
  int32_t min;          // 32: MIN= (least length of an answer)
  int32_t max;          // 36: MAX= (greatest length; the field width when 0)
  int32_t row;          // 40: screen row of the field (1-based)
  int32_t col;          // 44: screen column of the field (1-based)
  int32_t width;        // 48: width on the screen
  int32_t nalts;        // 52: number of ALT= choices
};
static_assert(offsetof(struct fsdfld, flags) == 24, "field descriptor layout");

// The form control block of the current user's form.
struct fsdscb_block {
  struct fsdfld* flddat;  // the fields, in the order of the field list
  int32_t numflds;        // how many
  int32_t curfld;         // the field the user is in
};

// The form user block of the current user.
struct fsdusr_block {
  char reserved[200];
  int32_t ansimode;  // 200: the terminal's screen kind, for getasc
  char reserved2[52];
};
static_assert(offsetof(struct fsdusr_block, ansimode) == 200, "form user block layout");

// Set by the host for the current user (curusr and fsdroom).
extern struct fsdscb_block* fsdscb;
extern struct fsdusr_block* fsdusr;

// The current user's scratch area (vdaptr, vdasiz bytes, as dclvda asked)
// and a host scratch area of the same size for building presets (vdatmp).
extern char* vdaptr;
extern int vdasiz;
extern char* vdatmp;

// Prepares a form for the current user: the screen is message msgnum of the
// current message file, the fields are those of the field list (NAME(MIN=n
// MAX=n ALT=x ... MULTICHOICE) ...). Returns 1, or 0 when the screen or
// the field list is unusable (logged).
int fsdroom(int msgnum, const char* field_list, int flag);
// Presets answers: answers is a list of NAME=value entries, each ended by a
// zero byte, the list ended by a further zero byte. The answers are kept in
// the user's scratch area (area, size).
void fsdapr(char* area, int size, const char* answers);
// The prepared form's screen for a terminal kind, with the preset answers
// in their fields.
const char* getasc(int ansimode);
// Sends a screen text to the current user as the form's background.
void fsdbkg(const char* screen);
// Hands the current user to the form engine.
void fsdego(int (*check)(int field, char* answer), void (*done)(short saved));
// The current answer of field i of the current user's form ("" when none).
char* fsdnan(int i);
// The module number of the form engine, the module a user is in while a
// form runs (whether or not "BBSFSD.MDF" is there to name it); -1 before
// the host has started it.
int fsdmodnum(void);

#ifdef __cplusplus
}
#endif

#endif  // NV_HOST_FORMS_H_
