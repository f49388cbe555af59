// The module's lifecycle: initialisation, the delayed open, reload,
// hang-up, clean-up and shutdown.
//
// The random source, the category list and the import picker live from
// initialisation to shutdown; the question database, the weighted picker
// and the two editors from each delayed open to the next close. The
// background import is one static object that this file only stops and
// lets recover.
#include "triviant/shell/nv_trvnt.h"

#include <cstring>

#include "host/host.h"
#include "triviant/core/nv_config.h"
#include "triviant/core/nv_files.h"
#include "triviant/core/nv_log.h"
#include "triviant/core/nv_msgnums.h"
#include "triviant/core/nv_selection.h"
#include "triviant/core/nv_version.h"
#include "triviant/import/nv_trimp.h"
#include "triviant/screens/category/nv_cated.h"
#include "triviant/screens/picker/nv_qdbpick.h"
#include "triviant/screens/question/nv_qedit.h"
#include "triviant/service/nv_randq.h"
#include "triviant/service/nv_rnd.h"
#include "triviant/shell/nv_globals.h"
#include "triviant/shell/nv_menu.h"
#include "triviant/shell/nv_routines.h"
#include "triviant/store/nv_qpath.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

namespace {

// Slots 1 and 5: nothing to do, and 0 as the host expects.
short nv_logon() { return 0; }
short nv_logoff() { return 0; }
// Slot 8: nothing to do.
void nv_delacct() {}

short nv_input_slot() { return NV_input(); }

// The one-second timer of the initialisation.
void nv_start_timer() { dynamic_reload(); }

// Takes a screen from the sysop who holds it, before the screen goes away:
// a holder inside a full-screen form is put back into this module first,
// then the screen leaves (the holder is back at the menu), and the holder
// is told (message 12) with the cursor in column 1 of the last row. The
// current user is the same afterwards as before.
template <class Screen>
void take_from_holder(Screen* screen) {
  if (screen == nullptr || !screen->in_use) return;
  int holder = screen->holder;
  int remembered = usrnum;
  curusr(holder);
  if (in_fsd_module(holder)) usrptr->state = nv_modnum;
  screen->leave();
  prfmsg(MSG_SCREEN_TAKEN);
  prf("\x1b[%d;1H", static_cast<int>(usaptr->scnlen));
  outprf(holder);
  clrprf();
  curusr(remembered);
}

// Releases a screen that the current channel holds (hang-up): nothing is
// sent, and what the screen's leave wrote for the departed holder is
// dropped, so that it cannot reach the next user served.
template <class Screen>
void release_if_holder(Screen* screen) {
  if (screen == nullptr || !screen->in_use || screen->holder != usrnum) return;
  screen->leave();
  clrprf();
}

// The question database cannot be used: the sysop is mailed (65) and the
// operators told; the module stays loaded without it.
void database_missing() {
  NV_msg_send_mailmsg("Sysop", kLogTitle, "Cannot find question database", MSG_MAIL_NO_DATABASE,
                      kQuestionDatabase, Cfg4.alternate[0] != '\0' ? Cfg4.alternate : "\\");
  shocst(kInitErrorTitle, "Cannot find question database! Read Sysop Email!");
}

}  // namespace

module_record nv_module_record = {
    "",        nv_logon,  nv_input_slot, NV_status,  nullptr,
    nv_logoff, NV_hangup, NV_cleanup,    nv_delacct, NV_shutdown,
};

extern "C" void init__nv_trvnt(void) {
  stzcpy(nv_module_record.descrp, gmdnam("NV_TRVNT.MDF"), sizeof(nv_module_record.descrp));
  nv_modnum = register_module(&nv_module_record);
  // opnmsg leaves the file it opened selected: the options are read from it.
  nv_mcv = opnmsg("NV_TRVNT.MCV");
  set_log_identity("NV_LOG.LOG", "Norvane BBS");
  read_entry_value();
  read_cfg4();
  usrnum = -1;
  if (Cfg4.notices) shocst(kNoticeTitle, "Initializing!");

  nv_rnd = new NV_Rnd();
  nv_catlist = new NV_TRCat_List("NV_TRCAT.DB");
  nv_picker = new NV_QDB_Pick(kPickerRoutines);

  dclvda(8192);  // the full-screen forms of the editors keep their answers here
  rtkick(1, nv_start_timer);
}

extern "C" void reload__NV_TRVNT(void) { dynamic_reload(); }

namespace {

// The message file read anew, so that edited texts show after a reload
// (options are read from the disk at every use anyway). When it cannot be
// read the texts in use stay; the host has logged why.
void reopen_messages() {
  setmbk(nullptr);
  HMCVFILE fresh = opnmsg("NV_TRVNT.MCV");  // selects it: put the selection back
  rstmbk();
  if (fresh == nullptr) return;
  if (nv_mcv != nullptr) clsmsg(nv_mcv);
  nv_mcv = fresh;
}

}  // namespace

void dynamic_reload() {
  reopen_messages();
  NV_MessageSelection messages(nv_mcv);
  dynamic_close();
  read_entry_value();
  read_cfg4();
  dynamic_init();
}

void dynamic_init() {
  active = 0;
  if (question_path(Cfg4.alternate, QPath, import_dir) == NV_QPathFrom::kNoDirectory) {
    // QPath keeps the bare directory: the search below fails on it too.
    NV_msg_send_mailmsg("Sysop", kLogTitle, "Cannot find question directory", MSG_MAIL_NO_DIRECTORY,
                        Cfg4.alternate);
  }

  if (!file_exists(QPath)) {
    write_log(kLogTitle, kLogVersion,
              "%s: dynamic_init(): line %d: Cannot find %s! Cfg4.alternate: %s QPath: %s", "nv_trvnt", 281,
              "NV_TRQDB.DAT", Cfg4.alternate, QPath);
    database_missing();
    return;
  }

  nv_qdb = new NV_TRQDB(nv_catlist, QPath);
  if (!nv_qdb->is_open()) {
    // A file of that name that is no question data file (or a damaged
    // one): nothing can be read from it or written to it, so it counts as
    // missing. The data-file layer has logged why.
    delete nv_qdb;
    nv_qdb = nullptr;
    write_log(kLogTitle, kLogVersion, "%s: dynamic_init(): line %d: %s is no question data file! QPath: %s",
              "nv_trvnt", 282, "NV_TRQDB.DAT", QPath);
    database_missing();
    return;
  }
  if (nv_trimp.recover(nv_qdb, import_dir))
    shocst(kImportResumedTitle, "Question Database Import continuing");
  nv_randq = new NV_RandQ(nv_catlist, nv_qdb);
  nv_randq->rebuild();
  nv_catedit = new NV_CatEdit(*nv_catlist, *nv_qdb, nv_trimp, nv_modnum, kCatEditRoutines);
  nv_qedit = new NV_QEdit(*nv_catlist, *nv_qdb, MSG_QEDIT_TITLE, nv_modnum, kQEditRoutines);

  active = 1;
}

void dynamic_close() {
  // A running import stops; its recovery file stays, so that the next
  // dynamic_init resumes it.
  if (nv_trimp.is_running()) nv_trimp.stop();

  // The question editor first, then the category editor: each is taken
  // from its holder and destroyed.
  take_from_holder(nv_qedit);
  delete nv_qedit;
  nv_qedit = nullptr;
  take_from_holder(nv_catedit);
  delete nv_catedit;
  nv_catedit = nullptr;

  delete nv_randq;
  nv_randq = nullptr;
  delete nv_qdb;
  nv_qdb = nullptr;

  // The import picker lives on until shutdown.
  active = 0;
}

int16_t in_fsd_module(int channel) {
  // The runtime names its form engine's module, whether or not
  // "BBSFSD.MDF" is there to describe it.
  const int engine = fsdmodnum();
  return engine >= 0 && usroff(channel)->state == engine ? 1 : 0;
}

void NV_hangup() {
  // The picker outlives every close of the database: a holder who hangs up
  // while the database is closed must not keep it locked.
  release_if_holder(nv_picker);
  if (active == 0) return;
  release_if_holder(nv_catedit);
  release_if_holder(nv_qedit);
}

void NV_cleanup() {
  if (Cfg4.notices) {
    usrnum = -2;
    shocst(kNoticeTitle, "Clean up!");
  }
}

void NV_shutdown() {
  if (Cfg4.notices) {
    usrnum = -1;
    shocst(kNoticeTitle, "Shutting down!");
  }

  // The working objects go first: the question database and the editors
  // refer to the category list until they are destroyed.
  {
    NV_MessageSelection messages(nv_mcv);
    dynamic_close();
  }

  delete nv_picker;
  nv_picker = nullptr;
  delete nv_catlist;
  nv_catlist = nullptr;
  delete nv_rnd;
  nv_rnd = nullptr;

  reset_log_identity();
  if (nv_mcv != nullptr) {
    clsmsg(nv_mcv);
    nv_mcv = nullptr;
  }
}
