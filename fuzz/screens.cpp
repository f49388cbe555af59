// Fuzz target: the keys a sysop types into the module's full-screen
// screens: the lists' escape decoding (category list, question list) and the
// host's form engine (the category and question forms). The first byte picks
// the screen; every further byte is one key.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/host.h"
#include "runtime/dfa_control.h"
#include "tests/harness/scripted_host.h"
#include "triviant/store/nv_qdbfile.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

namespace {

struct Files {
  std::string categories, database;
};

// A small library: three categories, a dozen questions.
Files make_library() {
  HostOptions bare;
  bare.load_module = false;
  ScriptedHost maker(bare);
  if (!maker.start()) abort();
  nvrt::dfa_set_durable(false);
  if (create_question_file("NV_TRQDB.DAT", "Main", "", "", "", "", "") != 1) abort();
  {
    NV_TRCat_List list("NV_TRCAT.DB");
    list.add_category("SCIENCE", 1);
    list.add_category("SMILE :-)", 1);
    list.add_category("HISTORY", 0);
    NV_TRQDB db(&list, "NV_TRQDB.DAT");
    const char* cats[] = {"SCIENCE", "SMILE :-)", "HISTORY"};
    for (int i = 1; i <= 12; ++i) {
      const std::string text = "Question number " + std::to_string(i) + "?";
      const std::string answer = "ANSWER " + std::to_string(i);
      db.add_question(cats[i % 3], text.c_str(), answer.c_str(), i);
    }
  }
  return {maker.read_file("NV_TRCAT.DB"), maker.read_file("NV_TRQDB.DAT")};
}

// Never destroyed at exit: the runtime's own state may be gone by then.
ScriptedHost* host = nullptr;
int inputs = 0;

// The module on a host of its own, made afresh every 500 inputs so that
// what the keys saved and the output kept stay small.
ScriptedHost& module_host() {
  static const Files files = make_library();
  if (host != nullptr && ++inputs % 500 == 0) {
    delete host;
    host = nullptr;
  }
  if (host == nullptr) {
    host = new ScriptedHost();
    host->write_file("NV_TRCAT.DB", files.categories);
    host->write_file("NV_TRQDB.DAT", files.database);
    if (!host->start()) {
      fprintf(stderr, "fuzz host: %s\n", host->error().c_str());
      abort();
    }
    nvrt::dfa_set_durable(false);
    host->advance(1);
  }
  return *host;
}

// At exit only the host directory goes.
void remove_directory() {
  if (host != nullptr) std::filesystem::remove_all(host->dir());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  ScriptedHost& h = module_host();
  static const bool registered = (atexit(remove_directory), true);
  (void)registered;
  const int ch = h.connect();
  h.enter(ch, "H");
  static const char* const kOpen[] = {"C", "Q", "C\x01", "Q\x01", "Q\x14"};
  const char* open = kOpen[data[0] % 5];
  h.type(ch, std::string(1, open[0]));
  if (open[1] != '\0') h.keys(ch, open + 1);
  h.keys(ch, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  (void)h.output(ch);
  h.hangup(ch);
  return 0;
}
