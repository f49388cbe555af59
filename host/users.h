// Users and channels: the user record of each channel, the account record
// of the user logged on to it, and the host's current-user variables.
#ifndef NV_HOST_USERS_H_
#define NV_HOST_USERS_H_

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Flags word bits that the host itself uses.
enum {
  USR_FLAG_CHARMODE = 0x0001,    // set by full-screen tools while they own the keys
  USR_FLAG_NOPARSE = 0x0002,     // the next input routine call carries no parsed line
  USR_FLAG_FULLSCREEN = 0x2000,  // a full-screen tool owns the terminal
};

// The user record of one channel; lives while the channel is connected.
struct user {
  int32_t flags;         // 0: flags word (USR_FLAG_...)
  int32_t channel;       // 4: the channel number
  int32_t reserved1[4];  // 8
  int32_t state;         // 24: module state: the number of the module the user is in
  int32_t substt;        // 28: substate, owned by the module in state
  char userid[30];       // 32: the account name, empty before login
  char reserved2[14];    // 62
  int16_t modval;        // 76: a value that a module sets on entry (its own use)
  char reserved3[50];    // 78
};
static_assert(offsetof(struct user, flags) == 0, "user record layout");
static_assert(offsetof(struct user, state) == 24, "user record layout");
static_assert(offsetof(struct user, substt) == 28, "user record layout");
static_assert(offsetof(struct user, modval) == 76, "user record layout");
static_assert(sizeof(struct user) == 128, "user record layout");

// Terminal kinds of an account (the byte at 210).
enum {
  ACC_TERM_UTF8 = 0,   // ANSI terminal that wants UTF-8
  ACC_TERM_CP437 = 1,  // ANSI terminal that takes code page 437 bytes raw
};

// The account record of the user logged on to a channel.
struct account {
  char userid[30];      // 0: account name
  char reserved1[179];  // 30
  uint8_t scnwid;       // 209: screen width in columns
  uint8_t termkind;     // 210: ACC_TERM_...
  uint8_t scnlen;       // 211: screen height in rows
  uint8_t sysop;        // 212: 1 for a sysop account
  char reserved2[43];   // 213
};
static_assert(offsetof(struct account, scnwid) == 209, "account record layout");
static_assert(offsetof(struct account, scnlen) == 211, "account record layout");
static_assert(sizeof(struct account) == 256, "account record layout");

// The terminal sizes screens are laid out by. A full screen (a form, a
// module's list) needs at least SCREEN_MIN_COLS columns and SCREEN_MIN_ROWS
// rows; a terminal that has not told its size counts as SCREEN_DEFAULT_COLS
// by SCREEN_DEFAULT_ROWS. Whatever size a terminal reports, the account
// record holds it clamped to SCREEN_LEAST_COLS..SCREEN_MOST columns and
// SCREEN_LEAST_ROWS..SCREEN_MOST rows.
enum {
  SCREEN_MIN_COLS = 80,
  SCREEN_MIN_ROWS = 24,
  SCREEN_DEFAULT_COLS = 80,
  SCREEN_DEFAULT_ROWS = 24,
  SCREEN_LEAST_COLS = 20,
  SCREEN_LEAST_ROWS = 5,
  SCREEN_MOST = 255,
};

// The current user: set by the host before it calls a module, and by curusr.
// usrnum is -1 (or -2) while no user is current (start-up, notices).
extern int usrnum;
extern struct user* usrptr;
extern struct account* usaptr;

// Makes channel the current user (usrnum, usrptr, usaptr). For a channel
// that is not connected, usrptr and usaptr point at zeroed stand-in records.
void curusr(int channel);
// The user record and account record of a channel (stand-ins when the
// channel is not connected; never null).
struct user* usroff(int channel);
struct account* uacoff(int channel);

#ifdef __cplusplus
}
#endif

#endif  // NV_HOST_USERS_H_
