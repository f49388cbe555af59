// Letter case as the host knows it: only the letters a to z and A to Z
// change case, whatever the C library's locale says, so that a byte of code
// page 437 (128 to 255) is never taken for a letter of another character
// set. This is the one letter-case rule of the system: the host, the
// modules, the server and the tools all fold with it.
//
// Defined here, inline, so that a module uses it without a call into its
// host.
#ifndef NV_HOST_ASCII_CASE_H_
#define NV_HOST_ASCII_CASE_H_

// c in upper case when it is one of a to z, else c as it is.
static inline char ascii_upper(char c) { return (c >= 'a' && c <= 'z') ? (char)(c - ('a' - 'A')) : c; }
// c in lower case when it is one of A to Z, else c as it is.
static inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + ('a' - 'A')) : c; }

#endif  // NV_HOST_ASCII_CASE_H_
