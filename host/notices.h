// Operator notices and debugging output.
#ifndef NV_HOST_NOTICES_H_
#define NV_HOST_NOTICES_H_

#ifdef __cplusplus
extern "C" {
#endif

// Posts an operator notice: written to the host's log with a time stamp
// and kept in the host's list of notices for the operator.
void shocst(const char* title, const char* text);

// Debugging text (the stand-in for the platform's debugger output): goes to
// the host's log, marked as debug output.
void nv_debug_output(const char* text);

#ifdef __cplusplus
}
#endif

#endif  // NV_HOST_NOTICES_H_
