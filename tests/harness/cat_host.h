// A bare host for the category and question-store tests: the scripted host
// started without the module, on a fresh host directory with its clock at
// 2026-12-22 12:00:00 local time.
#ifndef NV_TESTS_HARNESS_CAT_HOST_H_
#define NV_TESTS_HARNESS_CAT_HOST_H_

#include <stdexcept>
#include <string>

#include "runtime/dfa_control.h"
#include "tests/harness/scripted_host.h"
#include "triviant/store/nv_qdbfile.h"

class CatHost : public ScriptedHost {
 public:
  CatHost() : ScriptedHost(bare()) {
    if (!start()) throw std::runtime_error(error());
  }
  // The diagnostic log as written so far ("" when there is none).
  std::string log() const { return read_file("NV_LOG.LOG"); }

  // Creates an empty question database (header record only), written
  // without waiting for the disk. True when it was made.
  static bool make_question_file(const char* path = "NV_TRQDB.DAT") {
    nvrt::dfa_set_durable(false);
    return create_question_file(path, "Main", "", "", "", "", "") == 1;
  }

 private:
  static HostOptions bare() {
    HostOptions options;
    options.load_module = false;
    return options;
  }
};

#endif  // NV_TESTS_HARNESS_CAT_HOST_H_
