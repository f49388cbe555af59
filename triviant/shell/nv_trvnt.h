// The module's life with its host: registration, the delayed open of the
// question database, reload, hang-up, clean-up and shutdown.
//
// init__nv_trvnt registers the module, opens "NV_TRVNT.MCV", reads the
// options, fixes the log's identity, builds the objects that need no
// database and arms a one-second timer. The timer, like the reload export,
// runs dynamic_reload: dynamic_close, the options again, dynamic_init.
// dynamic_init finds the question directory and the database and builds
// the working objects; only then is active 1. When the directory or the
// database is missing the sysop gets e-mail (messages 64 and 65), the log a
// line and the operator a notice, and the module stays loaded with active 0
// until a later reload finds the database.
#ifndef TRIVIANT_SHELL_NV_TRVNT_H_
#define TRIVIANT_SHELL_NV_TRVNT_H_

#include <cstdint>

#include "host/modules.h"

extern "C" {
// Called once by the host after it loaded the module.
__attribute__((visibility("default"))) void init__nv_trvnt(void);
// Closes the database side and opens it again (dynamic_reload).
__attribute__((visibility("default"))) void reload__NV_TRVNT(void);
}

// The record handed to register_module.
extern module_record nv_module_record;

// Selects the message file, closes, rereads the options, opens, restores.
void dynamic_reload();
// The delayed open: builds QPath and the import directory from option 6,
// looks for the database and builds the working objects.
void dynamic_init();
// Stops a running import, takes the editors from their holders (message
// 12) and destroys the working objects; active becomes 0.
void dynamic_close();
// 1 when the user of channel is inside the host's full-screen entry module
// (the form engine, found through the runtime: "BBSFSD.MDF" need not
// exist), else 0.
int16_t in_fsd_module(int channel);

// Slot 6: releases the screens that the current channel holds.
void NV_hangup();
// Slot 7: the clean-up notice.
void NV_cleanup();
// Slot 9: destroys everything and closes the message file.
void NV_shutdown();

#endif  // TRIVIANT_SHELL_NV_TRVNT_H_
