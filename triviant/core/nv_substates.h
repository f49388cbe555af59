// The module's substates (where a user stands inside the module) and the
// status event that it queues for itself; triviant/shell/nv_menu.h routes
// them to the screen that owns each substate.
#ifndef TRIVIANT_CORE_NV_SUBSTATES_H_
#define TRIVIANT_CORE_NV_SUBSTATES_H_

#include <cstdint>

// Substates of the module.
enum : int32_t {
  SUBST_ENTRY = 0,
  SUBST_MENU = 10,
  SUBST_PACK_INFO = 32,
  SUBST_CONFIRM = 25000,
  SUBST_PICKER = 30000,
  SUBST_PICKER_SCAN = 30010,
  SUBST_CATEDIT = 30500,
  SUBST_QEDIT = 31000,
};

// The status event that the import picker queues for itself (btuinj) to
// read the next pack; the host's own events are in host/input.h.
enum : int { STATUS_SCAN_STEP = 240 };

#endif  // TRIVIANT_CORE_NV_SUBSTATES_H_
