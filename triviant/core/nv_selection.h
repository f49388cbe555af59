// NV_MessageSelection: a message file selected for the life of one scope.
//
// The constructor selects the file (setmbk, host/messages.h); the
// destructor restores the selection it replaced (rstmbk), on every way out
// of the scope. The host keeps the selections as a stack, so guards nest.
#ifndef TRIVIANT_CORE_NV_SELECTION_H_
#define TRIVIANT_CORE_NV_SELECTION_H_

#include "host/messages.h"

class NV_MessageSelection {
 public:
  explicit NV_MessageSelection(HMCVFILE file) { setmbk(file); }
  ~NV_MessageSelection() { rstmbk(); }

  NV_MessageSelection(const NV_MessageSelection&) = delete;
  NV_MessageSelection& operator=(const NV_MessageSelection&) = delete;
};

#endif  // TRIVIANT_CORE_NV_SELECTION_H_
