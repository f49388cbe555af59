// The main menu, the routing of channel events, and the version screen.
#include "triviant/shell/nv_menu.h"

#include <cstring>

#include "host/host.h"
#include "triviant/core/nv_config.h"
#include "triviant/core/nv_log.h"
#include "triviant/core/nv_msgnums.h"
#include "triviant/core/nv_selection.h"
#include "triviant/core/nv_version.h"
#include "triviant/import/nv_trimp.h"
#include "triviant/screens/category/nv_cated.h"
#include "triviant/screens/framework/nv_confirm.h"
#include "triviant/screens/picker/nv_qdbpick.h"
#include "triviant/screens/question/nv_qedit.h"
#include "triviant/shell/nv_globals.h"

namespace {

// The screens and the import as the menu sees them. A screen is in use
// while a channel holds it (its in_use flag); an import runs while the
// background import's running flag is set. The keys that use them are
// refused while active is 0: the editors exist only while it is 1.

bool catedit_in_use() { return nv_catedit != nullptr && nv_catedit->in_use; }
bool qedit_in_use() { return nv_qedit != nullptr && nv_qedit->in_use; }
bool picker_in_use() { return nv_picker != nullptr && nv_picker->in_use; }
bool import_running() { return nv_trimp.is_running(); }

void start_catedit() { nv_catedit->start(SUBST_CATEDIT); }
void start_qedit() { nv_qedit->start(SUBST_QEDIT); }
// Either starts reading the packs (substate 30010) or shows messages 23
// and 10 itself.
void open_picker() {
  if (nv_picker != nullptr) nv_picker->open_picker(import_dir);
}
// Message 38.
void show_import_progress() { nv_trimp.show_progress(); }

bool is_screen_substate(int32_t substate) {
  switch (substate) {
    case SUBST_PACK_INFO:
    case SUBST_CONFIRM:
    case SUBST_PICKER:
    case SUBST_PICKER_SCAN:
    case SUBST_CATEDIT:
    case SUBST_QEDIT: return true;
    default: return false;
  }
}

// A substate outside the table: logged, nothing sent, the user handed back.
int16_t unexpected_substate(int line, int32_t substate) {
  write_log(kLogTitle, kLogVersion, "%s: NV_input(): line %d: usrptr->substt = %d", "nv_trvnt", line,
            substate);
  return 0;
}

void answer(int msgnum) {
  prfmsg(msgnum);
  prfmsg(MSG_MENU_PROMPT);
}

// A screen that another sysop holds: message 39 with the holder's name.
void in_use_by(int32_t holder) {
  prfmsg(MSG_SCREEN_IN_USE, usroff(holder)->userid);
  prfmsg(MSG_MENU_PROMPT);
}

// A database key while the question database is not open.
void not_open() {
  prfmsg(MSG_NO_DATABASE, QPath);
  prfmsg(MSG_MENU_PROMPT);
}

// One command of the main menu. Returns false when the user leaves.
bool menu_key(char key) {
  switch (key) {
    case '?': answer(MSG_HELP); break;
    case 'C':
      if (!active) not_open();
      else if (qedit_in_use()) in_use_by(nv_qedit->holder);
      else if (import_running()) answer(MSG_IMPORT_RUNNING);
      else if (catedit_in_use()) in_use_by(nv_catedit->holder);
      else start_catedit();
      break;
    case 'F':
      show_config();
      prfmsg(MSG_MENU_PROMPT);
      break;
    case 'H': prfmsg(MSG_MENU_PROMPT); break;
    case 'I':
      if (!active) not_open();
      else if (catedit_in_use()) in_use_by(nv_catedit->holder);
      else if (qedit_in_use()) in_use_by(nv_qedit->holder);
      else if (import_running()) {
        show_import_progress();
        prfmsg(MSG_MENU_PROMPT);
      } else if (picker_in_use()) in_use_by(nv_picker->holder);
      else open_picker();
      break;
    case 'Q':
      if (!active) not_open();
      else if (catedit_in_use()) in_use_by(nv_catedit->holder);
      else if (import_running()) answer(MSG_IMPORT_RUNNING);
      else if (qedit_in_use()) in_use_by(nv_qedit->holder);
      else start_qedit();
      break;
    case 'V':
      show_version();
      prfmsg(MSG_MENU_PROMPT);
      break;
    case 'X':
      prfmsg(MSG_LEAVING);
      outprf(usrnum);
      clrprf();
      return false;
    default: answer(MSG_NO_SUCH_COMMAND); break;
  }
  return true;
}

}  // namespace

int16_t NV_input() {
  setmbk(nv_mcv);  // left selected on return
  int32_t substate = usrptr->substt;
  if ((usrptr->flags & USR_FLAG_NOPARSE) != 0) {
    if (substate == SUBST_MENU) prfmsg(MSG_MENU_PROMPT);
    else if (!is_screen_substate(substate)) return unexpected_substate(790, substate);
  } else if (margc == 0) {
    if (substate == SUBST_MENU) answer(MSG_WELCOME);
    else if (!is_screen_substate(substate)) return unexpected_substate(814, substate);
  } else {
    bgncnc();
    do {
      substate = usrptr->substt;
      if (substate == SUBST_ENTRY) {
        cncchr();  // the character that brought the user here
        prfmsg(MSG_WELCOME);
        usrptr->substt = SUBST_MENU;
        prfmsg(MSG_MENU_PROMPT);
        if (entry_value != -1) usrptr->modval = static_cast<int16_t>(entry_value);
      } else if (substate == SUBST_MENU) {
        if (!menu_key(cncchr())) return 0;
      } else if (is_screen_substate(substate)) {
        break;  // a screen took over: the rest of the line is not for the menu
      } else {
        return unexpected_substate(964, substate);
      }
    } while (!endcnc());
  }
  outprf(usrnum);
  clrprf();
  return 1;
}

namespace {

// The screen of a substate drawn again: a new terminal size, or Ctrl-L on
// the prompt over it.
void redraw_screen(int32_t substate) {
  switch (substate) {
    case SUBST_PICKER:
      if (nv_picker != nullptr) nv_picker->redraw();
      break;
    case SUBST_PACK_INFO:
      if (nv_picker != nullptr) nv_picker->redraw_info();
      break;
    case SUBST_CATEDIT:
      if (nv_catedit != nullptr) nv_catedit->redraw();
      break;
    case SUBST_QEDIT:
      if (nv_qedit != nullptr) nv_qedit->redraw();
      break;
    default: break;
  }
}

}  // namespace

void NV_status() {
  NV_MessageSelection messages(nv_mcv);
  int32_t substate = usrptr->substt;
  if (status == STATUS_SCAN_STEP) {
    if (substate == SUBST_PICKER_SCAN) {
      // Sends its own output.
      if (nv_picker != nullptr) nv_picker->scan_step();
    } else {
      dfsthn();
    }
  } else if (status == STATUS_CHAR) {
    switch (substate) {
      case SUBST_PICKER:
        if (nv_picker != nullptr) nv_picker->on_input();
        outprf(usrnum);
        clrprf();
        break;
      case SUBST_CATEDIT:
        if (nv_catedit != nullptr) nv_catedit->on_input();
        outprf(usrnum);
        clrprf();
        break;
      case SUBST_QEDIT:
        if (nv_qedit != nullptr) nv_qedit->on_input();
        outprf(usrnum);
        clrprf();
        break;
      case SUBST_PACK_INFO:
        if (nv_picker != nullptr) nv_picker->info_key();
        outprf(usrnum);
        clrprf();
        break;
      case SUBST_CONFIRM:
        confirm_input(redraw_screen);  // sends its own output
        break;
      default: dfsthn(); break;
    }
  } else if (status == STATUS_RESIZED) {
    if (substate != SUBST_CONFIRM || !confirm_redraw(redraw_screen)) redraw_screen(substate);
    outprf(usrnum);
    clrprf();
  } else {
    dfsthn();
  }
}

void show_version() {
  static const char* const lines[] = {" ",        kLogTitle,       " ", kVersionLine, " ",
                                      kCopyright, kRightsReserved, " "};
  int width = usaptr->scnwid;
  for (const char* line : lines) {
    // A line wider than the screen goes out unpadded.
    int pad = (width - static_cast<int>(strlen(line))) / 2;
    if (pad < 0) pad = 0;
    const char* format = spr("\x1b[0;1;37m%c%2ds%cs\n", '%', pad, '%');
    prf(format, " ", line);
  }
}
