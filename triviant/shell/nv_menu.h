// The two entry routines that every key reaches, and the version screen.
//
// NV_input gets typed lines. A user arrives in substate 0; the first
// character of the first line moves the user to the main menu (substate
// 10), where each character of a line is one command:
//   ?  help (15)              F  the configuration (13)
//   H  the menu prompt alone  V  the version screen
//   X  leave the module (14)
//   C  the category editor    I  the import (picker or progress)
//   Q  the question editor
// "C", "I" and "Q" need the question database: while active is 0 they
// answer message 16 with QPath. A screen that is in use, or a running
// import, refuses them with message 39 or 40. Any other key: message 11.
// Most answers end with the menu prompt, message 10.
//
// NV_status gets channel events and hands them by substate to the screen
// that owns the substate:
//   240 in 30010  the import picker reads the next pack
//   4 in 30000    the import picker      4 in 32     the pack information
//   4 in 30500    the category editor    4 in 25000  the yes/no prompt
//   4 in 31000    the question editor
// Every other event goes to the host (dfsthn).
//
// A substate outside the module's table is never acted on: NV_input logs
// it (lines 790, 814 or 964) and hands the user back to the host.
#ifndef TRIVIANT_SHELL_NV_MENU_H_
#define TRIVIANT_SHELL_NV_MENU_H_

#include <cstdint>

#include "triviant/core/nv_substates.h"

// Slot 2: 1 keeps the user in the module, 0 hands the user back.
int16_t NV_input();
// Slot 3: the event is in the host's status.
void NV_status();
// Appends the version screen, centred on the current user's screen width.
void show_version();

#endif  // TRIVIANT_SHELL_NV_MENU_H_
