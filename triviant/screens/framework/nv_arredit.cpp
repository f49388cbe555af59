// Window positioning over a counted list.
#include "triviant/screens/framework/nv_arredit.h"

namespace {
constexpr int32_t kLastWindowLine = 14;  // bottom - top of a full window
}  // namespace

NV_ArrEdit::NV_ArrEdit(NV_GenLst& shown, int32_t title)
    : NV_GenEdit(title), top(0), bottom(0), cur(0), list(shown) {}

NV_ArrEdit::~NV_ArrEdit() = default;

int32_t NV_ArrEdit::entries() const { return static_cast<int32_t>(list.count()); }

void NV_ArrEdit::start(int32_t substate) {
  cur = 0;
  top = 0;
  fit_bottom();
  NV_GenEdit::start(substate);
}

void NV_ArrEdit::fit_bottom() {
  // With top 0 and 40 entries bottom is 14; with 9 entries it is cut to 8. An empty list gives 0,
  // not -1.
  bottom = top + kLastWindowLine;
  const int32_t count = entries();
  if (count == 0) bottom = 0;
  else if (count - 1 < bottom) bottom = count - 1;
}

void NV_ArrEdit::sync_line() { line = cur - top + 1; }

void NV_ArrEdit::draw_page() {
  const int32_t remembered = cur;
  clear_rows();
  if (entries() > 0) {
    int32_t i = 1;
    for (cur = top; cur <= bottom; ++cur) draw_line(i++);
  }
  cur = remembered;
}

int32_t NV_ArrEdit::move_by(int32_t n) {
  const int32_t old = cur;
  cur += n;
  if (cur > bottom) {
    if (bottom != entries() - 1) top += n;
    bottom += n;
    if (entries() - 1 < bottom) bottom = entries() - 1;
    if (entries() - 1 < cur) cur = entries() - 1;
    if (entries() - 1 < top) top = entries() - 1;
  }
  if (cur < top) {
    top += n;
    if (top < 0) top = 0;
    bottom = top + kLastWindowLine;
    if (entries() - 1 < bottom) bottom = entries() - 1;
    if (cur < 0) cur = 0;
  }
  // Window lines count from 1, so 0 is free to mean that cur stayed put.
  return cur == old ? 0 : cur - top + 1;
}

bool NV_ArrEdit::go_home() {
  bool moved = false;
  if (top != 0) {
    top = 0;
    const int32_t count = entries();
    bottom = count < kLastWindowLine + 1 ? count - 1 : kLastWindowLine;
    moved = true;
  }
  cur = 0;
  return moved;
}

bool NV_ArrEdit::go_end() {
  const int32_t count = entries();
  if (count - 1 == cur) return false;
  if (count - 1 != bottom) {
    bottom = count - 1;
    top = count < kLastWindowLine + 1 ? 0 : bottom - kLastWindowLine;
  }
  cur = bottom;
  // key_end gets only a bool back and then highlights line, so it must be set here.
  sync_line();
  return true;
}
