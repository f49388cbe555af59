// A bare host for the list framework: the runtime started on a temporary
// directory, one connected sysop channel that is the current user, a small
// message file, and a top-level module whose status routine hands every key
// of the channel to the screen under test (or to the yes/no prompt in
// substate 25000), as the module's own routing does.
//
// ListEditor draws entry i as "e<i>" (plain) or "E<i>" (highlighted), so
// that the bytes and the screen tell which entry went where.
#ifndef NV_TESTS_TRIVIANT_SCREENS_TEST_FRAMEWORK_FIXTURE_H_
#define NV_TESTS_TRIVIANT_SCREENS_TEST_FRAMEWORK_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/host.h"
#include "runtime/nvrt.h"
#include "triviant/screens/framework/nv_arredit.h"
#include "triviant/screens/framework/nv_confirm.h"

namespace fwtest {

class CountedList : public NV_GenLst {
 public:
  explicit CountedList(int n) : n_(n) {}
  int count() const override { return n_; }
  void set(int n) { n_ = n; }

 private:
  int n_;
};

class ListEditor : public NV_ArrEdit {
 public:
  ListEditor(CountedList& list) : NV_ArrEdit(list, 25) {}

  void draw_line(int32_t at) override { draw(at, "e%d"); }
  void draw_line_hilite(int32_t at) override { draw(at, "\x1b[7mE%d\x1b[0m"); }
  void draw_status() override {
    prf("\x1b[s\x1b[1;%dr\x1b[24;10H", static_cast<int>(usaptr->scnlen));
    prf("status %d", list.count());
    prf("\x1b[8;22r\x1b[u");
  }
  void on_enter() override { calls.push_back("enter"); }
  void on_delete() override {
    calls.push_back("delete");
    if (confirm_on_delete) {
      show_confirm_box("Entry");
      ask_confirm("Yes", "No", confirm_yes, confirm_no);
    }
  }
  void on_ctrl_s() override { calls.push_back("ctrl-s"); }
  void on_key(uint8_t ch) override {
    calls.push_back(std::string("key ") + static_cast<char>(ch));
    keys_state.push_back(esc_state);
  }
  void leave() override {
    NV_ArrEdit::leave();
    calls.push_back("leave");
  }

  static void confirm_yes();
  static void confirm_no();

  std::vector<std::string> calls;
  std::vector<int16_t> keys_state;  // esc_state seen by each on_key
  bool confirm_on_delete = false;

 private:
  void draw(int32_t at, const char* format) {
    if (list.count() == 0) return;
    prf("\x1b[%d;1H", at + 7);
    prf(format, cur);
    prf("\x1b[%d;1H", at + 7);
  }
};

// Collects what the runtime sends and the events the top level receives.
class Recorder : public nvrt::FrontEnd {
 public:
  void send(int, std::string_view bytes) override { sent.append(bytes); }
  std::string sent;
};

class Framework : public ::testing::Test {
 public:
  std::vector<int> events;  // statuses other than 4 that reached the top level

 protected:
  // The message file: the title and the six lines of the yes/no box.
  static constexpr const char* kMessages =
      "message 25 {\nTITLE\n}\n"
      "message 17 {\n<17>\n}\nmessage 18 {\n<18 %s>\n}\nmessage 19 {\n<19>\n}\n"
      "message 20 {\n<20>\n}\nmessage 21 {\n<21>\n}\nmessage 22 {\n<22>\n}\n";

  void SetUp() override;
  void TearDown() override;

  // Opens the editor over n entries for the channel (substate 500).
  void open(int n);
  // Keys typed on the channel, one event 4 each.
  void keys(std::string_view bytes);
  // The bytes sent since the last take.
  std::string take();
  // Sends what the screen appended outside an event.
  std::string flush();

  std::filesystem::path dir;
  Recorder front;
  int channel = -1;
  CountedList list{0};
  std::unique_ptr<ListEditor> editor;
};

// The editor under test, for the top level's status routine and the prompt
// routines.
extern Framework* current;
extern ListEditor* current_editor;
extern std::vector<std::string> prompt_calls;

}  // namespace fwtest

#endif  // NV_TESTS_TRIVIANT_SCREENS_TEST_FRAMEWORK_FIXTURE_H_
