// Channel control: line mode and character mode, typed characters, events.
#ifndef NV_HOST_CHANNEL_H_
#define NV_HOST_CHANNEL_H_

#ifdef __cplusplus
extern "C" {
#endif

// The most bytes that one btuict call delivers.
enum { BTUICT_MAX = 32 };

// mode 0: line mode (the host edits and echoes a line, then calls the
// module's input routine); mode 1: character mode (each typed byte is one
// status event 4 for the module's status routine, not echoed).
void btutrg(int channel, int mode);

// Takes the characters that arrived for the current event: copies at most
// BTUICT_MAX bytes into buffer (not terminated) and returns their number;
// 0 when none is pending. In character mode each event 4 carries exactly
// one byte.
int btuict(int channel, char* buffer);

// Queues event code for the channel: the host calls the status routine of
// the module the user is in with status = code, after the current call
// returns and before further input of that channel is handled.
void btuinj(int channel, int code);

// Sets the flow-control characters of a channel (xon, xoff); 0 disables.
// The host does not act on them over telnet; the call is accepted.
void btuxnf(int channel, int xon, int xoff);

#ifdef __cplusplus
}
#endif

#endif  // NV_HOST_CHANNEL_H_
