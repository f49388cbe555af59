// NV_ArrEdit: positioning of an NV_GenEdit over a counted list.
//
// Keeps which entries fill the 15-line window (top to bottom) and which one
// is current (cur), and implements paging, home, end and single steps for
// any NV_GenLst. The list's count() is asked afresh at every use, so the
// list may grow or shrink between keys.
//
// Invariant while the list is not empty: 0 <= top <= cur <= bottom <=
// count - 1, bottom - top <= 14 and line = cur - top + 1. With an empty list
// the indexes may stand at 0 or -1; concrete screens check for an empty list
// before they use the current entry. draw_line always draws the entry at
// cur; draw_page walks cur over the window and puts it back.
#ifndef TRIVIANT_SCREENS_FRAMEWORK_NV_ARREDIT_H_
#define TRIVIANT_SCREENS_FRAMEWORK_NV_ARREDIT_H_

#include <cstdint>

#include "triviant/screens/framework/nv_genedit.h"
#include "triviant/store/nv_genlst.h"

class NV_ArrEdit : public NV_GenEdit {
 public:
  // The list is not owned. top, bottom and cur start at 0.
  NV_ArrEdit(NV_GenLst& list, int32_t title_msg);
  ~NV_ArrEdit() override;

  // Clears the window and draws the entries top to bottom.
  void draw_page() override;
  // cur = 0; the window returns to the first page when it is elsewhere
  // (result true).
  bool go_home() override;
  // The last entry becomes current and `line` follows; false only when the
  // last entry already is current.
  bool go_end() override;
  // Moves cur by n, shifting the window when cur leaves it and clamping at
  // both ends; a page move keeps the highlight on the same window line when
  // the list allows. Returns the new window line, or 0 when cur is unchanged.
  int32_t move_by(int32_t n) override;

  // Enters the screen at the first entry: cur = top = 0, fit_bottom(),
  // then NV_GenEdit::start(substate).
  void start(int32_t substate);
  // bottom = top + 14, cut to the last entry; 0 for an empty list.
  void fit_bottom();
  // line = cur - top + 1.
  void sync_line();

  int32_t top;     // index of the entry on window line 1
  int32_t bottom;  // index of the entry on the last filled window line
  int32_t cur;     // index of the current (highlighted) entry
  NV_GenLst& list;

 protected:
  // The list's number of entries, asked afresh.
  int32_t entries() const;
};

#endif  // TRIVIANT_SCREENS_FRAMEWORK_NV_ARREDIT_H_
