// A host for the import's own tests: the scripted host without the module,
// a small module of the test's own that routes the channel's events to the
// picker as the module's menu does, a message file whose texts show their
// parameters, the category list, the main question database and packs made
// with the store's file functions.
#ifndef NV_TESTS_TRIVIANT_IMPORT_IMPORT_FIXTURE_H_
#define NV_TESTS_TRIVIANT_IMPORT_IMPORT_FIXTURE_H_

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/harness/scripted_host.h"
#include "triviant/import/nv_trimp.h"
#include "triviant/screens/picker/nv_qdbpick.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

namespace imptest {

// The texts of the messages that the picker and the import show.
extern const char* const kMessages;

struct PackSpec {
  std::string title = "Title";
  std::string category = "Sports";
  std::string summary = "Short text";
  std::string details = "Long text";
  int questions = 3;
};

class ImportTest : public ::testing::Test {
 public:
  std::unique_ptr<NV_QDB_Pick> picker;  // for the test module's routines

 protected:
  void SetUp() override;
  void TearDown() override;

  // A pack at a DOS path (relative to the host directory) with questions
  // "Question <i> of <title>", answers "Answer <i>", points i.
  void make_pack(const std::string& dos_path, const PackSpec& spec = PackSpec());
  // A pack whose header record holds text as it stands (null: no header).
  void make_raw_pack(const std::string& dos_path, const char* header_text, int questions);

  // The output of the channel since the last call.
  std::string output() { return host->output(channel); }
  // Makes the channel the current user again.
  void be_current();

  // Set before SetUp: background jobs (the database's flushes) wait for
  // host->run_background().
  bool hold_background = false;
  std::unique_ptr<ScriptedHost> host;
  int channel = -1;
  std::unique_ptr<NV_TRCat_List> catlist;
  std::unique_ptr<NV_TRQDB> db;
};

}  // namespace imptest

#endif  // NV_TESTS_TRIVIANT_IMPORT_IMPORT_FIXTURE_H_
