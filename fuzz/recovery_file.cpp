// Fuzz target: the import's recovery file NV_TRQDB.IMP as the module reads
// it after a restart, then the progress display and one import step on
// what it resumed.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz/fuzz_host.h"
#include "host/host.h"
#include "triviant/core/nv_config.h"
#include "triviant/import/nv_trimp.h"
#include "triviant/shell/nv_globals.h"
#include "triviant/store/nv_crqdb.h"
#include "triviant/store/nv_qdbfile.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

namespace {

struct Module {
  std::unique_ptr<NV_TRCat_List> catlist;
  std::unique_ptr<NV_TRQDB> db;
  int generation = 0;
};

// Never destroyed at exit, as the host it stands on.
Module& m = *new Module;

void drop_module() {
  nv_trimp.stop();
  nv_qdb = nullptr;
  nv_catlist = nullptr;
  m.db.reset();
  m.catlist.reset();
  m.generation = 0;
}

// The module's objects on the fuzz host; made again whenever the host is.
Module& module_objects() {
  nvfuzz::before_reset(drop_module);
  ScriptedHost& host = nvfuzz::host();
  if (m.generation != nvfuzz::generation()) {
    m.generation = nvfuzz::generation();
    HMCVFILE mcv = opnmsg("NV_TRVNT.MCV");
    if (mcv == nullptr) abort();
    setmbk(mcv);
    Cfg4.import_interval = 1;
    m.catlist = std::make_unique<NV_TRCat_List>("NV_TRCAT.DB");
    if (!host.exists("NV_TRQDB.DAT") && create_question_file("NV_TRQDB.DAT", "", "", "", "", "", "") != 1)
      abort();
    m.db = std::make_unique<NV_TRQDB>(m.catlist.get(), "NV_TRQDB.DAT");
    nv_catlist = m.catlist.get();
    nv_qdb = m.db.get();
  }
  // The pack the seeds name; an input that finished it needs a new one.
  if (!host.exists("PACK.QDB")) {
    if (create_question_file("PACK.QDB", "Title", "SPORTS", "Sum", "Det", "x", "y") != 1) abort();
    NV_CrQDB pack("PACK.QDB");
    for (int i = 1; i <= 3; ++i) pack.add_question(0, "Question", "Answer", i);
  }
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  nvfuzz::next_input();
  Module& objects = module_objects();
  nvfuzz::put_file("NV_TRQDB.IMP", data, size);
  if (nv_trimp.recover(objects.db.get(), "")) {
    nv_trimp.show_progress();
    nv_trimp.import_step();
    clrprf();
  }
  nv_trimp.stop();
  nvfuzz::host().remove("NV_TRQDB.IMP");
  return 0;
}
