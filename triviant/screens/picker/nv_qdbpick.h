// NV_QDB_Pick: the import picker, the sysop's full-screen list of the
// packs ("*.QDB") in the import directory.
//
// One picker lives from the module's initialisation to its shutdown and
// serves one sysop at a time (in_use, holder). Its substates:
//   30010  reading the packs, one per event 240 (scan_step)
//   30000  the list on screen (on_input of the framework)
//   32     a pack's information, waiting for "Y" or "N" (info_key)
// Keys in the list: the framework's movement, Enter shows the pack's
// information and estimated import time, DEL (the Delete key, ESC "[3~")
// takes the pack off the list for good (renamed to end in "--"; an
// imported pack ends in "$$"), after the confirmation prompt when option 7
// is on; the byte 127, which most terminals send for Backspace, does
// nothing here. Ctrl-X leaves. "Y" on the information screen starts the
// background import and returns to the menu.
#ifndef TRIVIANT_SCREENS_PICKER_NV_QDBPICK_H_
#define TRIVIANT_SCREENS_PICKER_NV_QDBPICK_H_

#include <cstdint>

#include "triviant/import/nv_impl.h"
#include "triviant/screens/framework/nv_arredit.h"

class NV_QDB_Pick : public NV_ArrEdit {
 public:
  enum { kMaxNames = 100, kNameSize = 16, kPathSize = 260 };

  // Starts the background import of the pack at path with its header, into
  // the question database; true when it then runs. Whoever owns the picker
  // provides it (the picker knows neither the import job nor the database).
  using StartImport = bool (*)(const char* path, const NV_PackHeader& header);
  // What the picker's owner provides: the start of an import, and the
  // confirmation prompt's yes and no, plain routines that reach this one
  // picker's drop_now and redraw_list.
  struct Routines {
    StartImport start_import;
    void (*drop_now)();
    void (*redraw_list)();
  };

  // Free, with an empty list; title message 25.
  explicit NV_QDB_Pick(const Routines& routines);
  ~NV_QDB_Pick() override;

  // From the main menu, in line mode, for the current user: lists the
  // directory (empty or ending in a backslash). With packs: message 29, the
  // scan begins (substate 30010, event 240 queued) and the picker is held
  // by the current channel. Without: messages 23 and 10, substate 10, the
  // picker stays free. The caller sends the output.
  void open_picker(const char* directory);
  // Event 240 in substate 30010: reads one pack into the list; message 30
  // (sent at once) and the next event while more follow, else the list.
  void scan_step();
  // Event 4 in substate 32: "Y" starts the import and leaves the picker
  // (message 37), "N" brings the list back (message 34), Ctrl-L draws the
  // information again, other keys wait.
  void info_key();
  // The pack information drawn again (a new terminal size, Ctrl-L); the
  // size message on a terminal too small for it.
  void redraw_info();

  void draw_line(int32_t line) override;
  void draw_line_hilite(int32_t line) override;
  void draw_status() override;
  void on_enter() override;
  void on_delete() override;
  // Nothing: only DEL proper takes a pack off the list.
  void on_rubout() override;
  void on_ctrl_s() override;
  void on_key(uint8_t ch) override;
  // The framework's leave, then back to the menu (substate 10); the list is
  // emptied and the picker freed.
  void leave() override;

  // The prompt's yes: the highlighted pack is renamed and leaves the list.
  void drop_now();
  // The prompt's no: the window, the highlight and the status line again.
  void redraw_list();

  NV_PackHeader header;              // the header of the pack last read
  char path[kPathSize];              // the pack last worked on (directory and name)
  char names[kMaxNames][kNameSize];  // the names found, in search order
  int32_t found;                     // entries of names
  char dir[kPathSize];               // the directory shown
  NV_QDB_ImpList packs;              // the list on screen
  int32_t scan_pos;                  // the next name to read
  int16_t in_use;                    // 1 from the scan's start until left
  int32_t holder;                    // the holding channel, -1 when free

 private:
  // One list line, message 26 (plain) or 27 (highlighted).
  void draw_entry(int32_t line, int msgnum);
  // path = dir followed by name.
  void set_path(const char* name);

  Routines routines_;
};

#endif  // TRIVIANT_SCREENS_PICKER_NV_QDBPICK_H_
