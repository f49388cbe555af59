// The question module on the scripted host with a category list and a
// question database made for the test, for the tests of the category
// editor and the question editor as a sysop uses them.
#ifndef NV_TESTS_TRIVIANT_SCREENS_TEST_QEDIT_HOST_H_
#define NV_TESTS_TRIVIANT_SCREENS_TEST_QEDIT_HOST_H_

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "include/nv_trvnt.h"
#include "tests/harness/scripted_host.h"
#include "triviant/store/nv_qdb.h"

namespace edtest {

// Keys as a sysop's terminal sends them to the editors and their forms.
constexpr char kUp[] = "\x1b[A";
constexpr char kDown[] = "\x1b[B";
constexpr char kHome[] = "\x1b[H";
constexpr char kEnd[] = "\x1b[K";
constexpr char kPageDown[] = "\x03";  // Ctrl-C
constexpr char kPageUp[] = "\x12";    // Ctrl-R
constexpr char kDel[] = "\x7f";
constexpr char kDeleteKey[] = "\x1b[3~";
constexpr char kCtrlA[] = "\x01";  // add
constexpr char kCtrlT[] = "\x14";  // next order
constexpr char kSave[] = "\x13";   // Ctrl-S saves a form

struct Question {
  std::string category;
  std::string text;
  std::string answer;
  int points;
};

// A pack in the question directory: its file name, its category and that
// many questions.
struct Pack {
  std::string file;
  std::string category;
  int questions;
};

struct Library {
  std::vector<std::string> categories;  // added after GENERAL, in this order
  std::vector<std::string> deleted;     // then deleted again (numbers differ from places)
  std::vector<std::string> excluded;    // not part of GENERAL
  std::vector<Question> questions;
  bool confirm_delete = false;  // option 7
  std::vector<Pack> packs;
};

// The numbered questions "Question number n?" with answers "ANSWER n" in
// GENERAL, n from 1 to count.
std::vector<Question> numbered(int count);

class EditorHost : public ::testing::Test {
 protected:
  // Makes the files on a bare host, then starts the module on them and
  // runs its delayed open.
  void start(const Library& library);
  void TearDown() override;

  // A sysop at the menu of the module.
  int sysop();
  // start(library), then a sysop who types menu_key ("C" or "Q").
  int open_editor(const Library& library, const char* menu_key);
  // The user is inside a form (in the form engine, not in the module).
  bool in_form(int channel);
  // The bytes sent to the channel since the last take; they are drawn on
  // the channel's screen.
  std::string take(int channel);
  // The screen of the channel after taking its output. It is drawn here
  // rather than by the harness because the harness's terminal does not
  // keep the cursor across "\x1b[s" and "\x1b[u", which the editors use
  // around every status text; they are drawn as ESC 7 and ESC 8.
  const Screen& screen(int channel);
  std::string row(int channel, int n);
  // A row with every no-break space (a stored blank) shown as a blank.
  std::string plain_row(int channel, int n);

  // Through the module's exports.
  nv_trvnt_question question(int qnum);
  bool category_exists(const char* name);
  // The category list file as the module saved it: (name as stored, with
  // each blank as the byte 255; catno; ingen).
  struct Entry {
    std::string name;
    int catno;
    int ingen;
  };
  std::vector<Entry> category_file();
  // The question as the database holds it (edited flag included), read
  // through a connection of the test's own.
  NV_QRec stored(int qnum);

  std::unique_ptr<ScriptedHost> host;
  std::map<int, std::unique_ptr<Screen>> screens;
};

}  // namespace edtest

#endif  // NV_TESTS_TRIVIANT_SCREENS_TEST_QEDIT_HOST_H_
