// Message files: numbered texts and typed options (see docs/MESSAGES.md for
// the file format).
#ifndef NV_HOST_MESSAGES_H_
#define NV_HOST_MESSAGES_H_

#include "host/nvformat.h"

#ifdef __cplusplus
extern "C" {
#endif

// An open message file. Null means none.
typedef struct msgfile* HMCVFILE;

// Opens a message file (a DOS-style name, found through the host's path
// mapping), selects it as the current message file and returns its handle.
// A file that is missing or malformed is refused: the host logs the file
// name, the line and the reason, and returns null; nothing is selected.
HMCVFILE opnmsg(const char* file);

// Selects a message file, remembering the one selected before (a stack).
void setmbk(HMCVFILE handle);
// Restores the selection that the last setmbk replaced.
void rstmbk(void);
// Closes a message file; selections of it are dropped.
void clsmsg(HMCVFILE handle);

// Options of the current message file, read from the file as it is on disk
// at the moment of the call, so that an edited value takes effect at once.
// numopt: the value of a number option, clamped into floor..ceiling; an
//   option that is missing or not a number gives floor (and is logged).
// ynopt: 1 for yes, 0 for no (or missing).
// stgopt: an allocated copy of a text option (empty when missing), to be
//   freed with galfree.
int numopt(int msgnum, int floor, int ceiling);
short ynopt(int msgnum);
char* stgopt(int msgnum);

// Appends message msgnum of the current message file to the output buffer,
// formatting it with the parameters (type-safe, see host/nvformat.h). A
// message that does not exist appends a visible marker and is logged.
void prfmsg_args(int msgnum, const struct nv_arg* args, int nargs);

// The raw text of message msgnum of the current file, or null.
const char* getmsg(int msgnum);

#ifdef __cplusplus
}

template <class... A>
inline void prfmsg(int msgnum, const A&... a) {
  nv_args<A...> p(a...);
  prfmsg_args(msgnum, p.v, p.count());
}
#endif

#endif  // NV_HOST_MESSAGES_H_
