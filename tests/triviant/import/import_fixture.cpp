// The host of the import's tests: scripted host, database, picker.
#include "tests/triviant/import/import_fixture.h"

#include <cstring>

#include "host/host.h"
#include "runtime/nvrt.h"
#include "triviant/core/nv_config.h"
#include "triviant/screens/framework/nv_confirm.h"
#include "triviant/shell/nv_globals.h"
#include "triviant/shell/nv_routines.h"
#include "triviant/store/nv_crqdb.h"
#include "triviant/store/nv_qdbfile.h"

namespace imptest {

// Each test gets a scripted host with a small module on it, plus a category list, main question
// database and picker that are handed to the code under test through the nv_ globals. A typed line
// enters at test_input, which opens the picker; later events enter at test_status, which picks the
// handler by the user's substate. SetUp builds from the host upwards and TearDown takes down in
// the opposite order. The message texts are mostly a number in angle brackets with parameters
// between bars, so a test can tell which message was sent and with what values.
const char* const kMessages =
    "message 10 {\n<10>\n}\n"
    "message 23 {\n<23>\n}\n"
    "message 25 {\nPICK TITLE\n}\n"
    "message 26 {\n %-15.15s %-19.19s %-15.15s %5.5s %-20.20s\n}\n"
    "message 27 {\n\\e[7m %-15.15s %-19.19s %-15.15s %5.5s %-20.20s\\e[0m\n}\n"
    "message 28 {\nPacks: %d\n}\n"
    "message 29 {\n<29>\n}\n"
    "message 30 {\n<30>\n}\n"
    "message 31 {\n<31 %s|%s|%s|%s|%s|%s|%s>\n}\n"
    "message 32 {\n<32>\n}\n"
    "message 34 {\n<34>\n}\n"
    "message 36 {\n<36 %d>\n}\n"
    "message 37 {\n<37>\n}\n"
    "message 18 {\n<18 %s>\n}\n"
    "message 69 {\n<69>\n}\n"
    "message 38 {\n<38 %s|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s>\n}\n";

namespace {

// The module's callbacks are plain functions without a context argument, so they find the running
// test through this pointer.
ImportTest* fixture = nullptr;

// The test module: a line opens the picker; events go where the module's
// own routing sends them.
short test_input() {
  fixture->picker->open_picker(import_dir);
  outprf(usrnum);
  clrprf();
  return 1;
}

void test_status() {
  NV_QDB_Pick* picker = fixture->picker.get();
  // A scan step returns here, before the outprf at the end that serves the key events.
  if (status == 240 && usrptr->substt == 30010) {
    picker->scan_step();
    return;
  }
  if (status != 4) return;
  // Substate 30000 is the list, 32 the information screen and 25000 the question before a
  // deletion.
  if (usrptr->substt == 30000) picker->on_input();
  else if (usrptr->substt == 32) picker->info_key();
  else if (usrptr->substt == 25000) confirm_input(nullptr);
  outprf(usrnum);
  clrprf();
}

module_record test_module = {"Import test", nullptr, test_input, test_status, nullptr,
                             nullptr,       nullptr, nullptr,    nullptr,     nullptr};

}  // namespace

void ImportTest::SetUp() {
  fixture = this;
  HostOptions options;
  options.load_module = false;
  options.message_file = kMessages;
  options.hold_background = hold_background;
  host = std::make_unique<ScriptedHost>(options);
  ASSERT_TRUE(host->start()) << host->error();
  channel = host->connect();
  const int number = register_module(&test_module);
  be_current();
  ASSERT_NE(opnmsg("NV_TRVNT.MCV"), nullptr);
  // Five seconds per question: 120 questions are estimated at 600 seconds, shown as 0:10:00.00.
  // Cfg4 and import_dir are globals that outlive a test, so each SetUp puts them back.
  Cfg4.import_interval = 5;
  Cfg4.confirm_delete = 0;
  memset(import_dir, 0, sizeof(import_dir));

  catlist = std::make_unique<NV_TRCat_List>("NV_TRCAT.DB");
  ASSERT_EQ(create_question_file("NV_TRQDB.DAT", "", "", "", "", "", ""), 1);
  db = std::make_unique<NV_TRQDB>(catlist.get(), "NV_TRQDB.DAT");
  picker = std::make_unique<NV_QDB_Pick>(kPickerRoutines);
  // The globals only borrow these objects; the fixture's unique_ptrs own them, and TearDown nulls
  // the globals before it frees anything.
  nv_catlist = catlist.get();
  nv_qdb = db.get();
  nv_picker = picker.get();
  // The user stands in the test module, at its menu.
  user* u = host->user_record(channel);
  // The state is the number that register_module returned, which brings the channel's events to
  // test_module. Substate 10 is where tests expect the user after the picker closes.
  u->state = number;
  u->substt = 10;
}

void ImportTest::TearDown() {
  // The job outlives the test: stop it and let the ticks it left run out.
  nv_trimp.stop();
  if (host) host->advance(21);
  if (host) host->run_background();
  nv_picker = nullptr;
  nv_qdb = nullptr;
  nv_catlist = nullptr;
  // The database was built with a pointer to the category list, so it goes before the list; the
  // host goes last.
  picker.reset();
  db.reset();
  catlist.reset();
  host.reset();
  fixture = nullptr;
}

void ImportTest::be_current() { curusr(channel); }

void ImportTest::make_pack(const std::string& dos_path, const PackSpec& spec) {
  // A failed ASSERT leaves only this helper, not the calling test, which runs on without the pack.
  ASSERT_EQ(create_question_file(dos_path.c_str(), spec.title.c_str(), spec.category.c_str(),
                                 spec.summary.c_str(), spec.details.c_str(), "x", "y"),
            1)
      << dos_path;
  NV_CrQDB pack(dos_path.c_str());
  for (int i = 1; i <= spec.questions; ++i) {
    const std::string text = "Question " + std::to_string(i) + " of " + spec.title;
    const std::string answer = "Answer " + std::to_string(i);
    ASSERT_EQ(pack.add_question(0, text.c_str(), answer.c_str(), i), static_cast<uint32_t>(i));
  }
}

void ImportTest::make_raw_pack(const std::string& dos_path, const char* header_text, int questions) {
  dfa_keydef keys[3];
  question_file_keys(keys);
  DFAFILE file = dfaCreate(dos_path.c_str(), NV_QREC_MAXLEN, keys, 3);
  ASSERT_NE(file, nullptr);
  dfaClose(file);
  NV_CrQDB pack(dos_path.c_str());
  if (header_text != nullptr) {
    NV_QRec rec{};
    // The record starts zeroed and the last byte is never written, so a text that is too long is
    // cut but still terminated.
    strncpy(rec.text, header_text, sizeof(rec.text) - 1);
    // The length covers the fixed part, the text and its terminator: "Only  " adds 7 bytes, an
    // empty text 1.
    ASSERT_EQ(pack.insert_var(&rec, NV_QREC_FIXED + static_cast<int>(strlen(rec.text)) + 1), 1);
  }
  for (int i = 1; i <= questions; ++i) {
    const std::string text = "Raw question " + std::to_string(i);
    ASSERT_NE(pack.add_question(0, text.c_str(), "A", 1), 0u);
  }
}

}  // namespace imptest
