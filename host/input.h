// Input: the typed line being handled, and channel events.
#ifndef NV_HOST_INPUT_H_
#define NV_HOST_INPUT_H_

#ifdef __cplusplus
extern "C" {
#endif

// The line the host hands to an input routine, split into words.
// input: the whole line as typed (without its line end), at most 255 chars.
// margc: the number of words; 0 for an empty (or all-blank) line.
// margv: the words, each a zero-terminated text.
extern char input[256];
extern int margc;
extern char* margv[64];

// Walking the line one command character at a time:
// bgncnc: starts (or restarts) at the beginning of the line.
// cncchr: skips blanks and returns the next character upper-cased (a to z
//   only), and moves past it; 0 at the end of the line.
// morcnc: the next non-blank character, upper-cased, without moving past
//   it; 0 at the end.
// cncall: the rest of the line from the next non-blank character, as text;
//   the line is then used up.
// endcnc: 1 when only blanks (or nothing) are left, else 0.
void bgncnc(void);
char cncchr(void);
char morcnc(void);
char* cncall(void);
int endcnc(void);

// The event a status routine is called for:
//   3   a screen that was left asks for a fresh prompt (queued with btuinj)
//   4   a character arrived in character mode (take it with btuict)
//   5   the user's terminal changed its size: the account's scnwid and
//       scnlen hold the new one (sent to the module the user is in, once
//       per change; a module that draws full screens draws again)
//   240 and other values: events that a module queued for itself
extern int status;
enum {
  STATUS_REPROMPT = 3,  // a fresh prompt, as after an empty line
  STATUS_CHAR = 4,      // a character in character mode
  STATUS_RESIZED = 5,   // the terminal has a new size
};

// The host's default handling of the current event, for events a module
// does not handle itself. For status 3 it calls the module's input routine
// with an empty line, as a finished empty line would.
void dfsthn(void);

#ifdef __cplusplus
}
#endif

#endif  // NV_HOST_INPUT_H_
