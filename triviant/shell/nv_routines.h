// The plain routines that the host calls back for the screens (the form
// engine's checks and completions, the yes/no prompt, the note timer) and
// the picker's start of an import. Each reaches its single object through
// the module-wide pointers (nv_globals.h), which only the shell holds, and
// selects the module's message file where the screen's routine expects it.
#ifndef TRIVIANT_SHELL_NV_ROUTINES_H_
#define TRIVIANT_SHELL_NV_ROUTINES_H_

#include "triviant/screens/category/nv_cated.h"
#include "triviant/screens/picker/nv_qdbpick.h"
#include "triviant/screens/question/nv_qedit.h"

// The category editor's routines, for nv_catedit.
extern const NV_CatEdit::Routines kCatEditRoutines;
// The question editor's routines, for nv_qedit.
extern const NV_QEdit::Routines kQEditRoutines;
// The picker's routines, for nv_picker: its start of an import is the
// background import (nv_trimp) of the pack into nv_qdb, with nv_catlist.
extern const NV_QDB_Pick::Routines kPickerRoutines;

#endif  // TRIVIANT_SHELL_NV_ROUTINES_H_
