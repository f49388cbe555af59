// The question editor's add and edit forms.
#include "triviant/screens/question/nv_qform.h"

#include <cstring>

#include "triviant/screens/question/nv_qedit.h"
#include "host/host.h"
#include "triviant/core/nv_config.h"
#include "triviant/shell/nv_globals.h"
#include "triviant/shell/nv_menu.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

namespace {

constexpr int kFormScreen = 68;
constexpr int kFields = 9;
constexpr char kSpecHead[] = "QNUM(MIN=1 MAX=8)";
constexpr char kSpecTail[] =
    "POINTS(MIN=1 MAX=3) Q1(MIN=1) Q2(MIN=0) Q3(MIN=0) Q4(MIN=0) Q5(MIN=0) ANSWER(MIN=1)";
constexpr char kClearErrorLine[] = "\x1b[s\x1b[21;1H\x1b[0m\x1b[K\x1b[u";

enum Field { kQnum, kCategory, kPoints, kQ1, kQ2, kQ3, kQ4, kQ5, kAnswer };

// Back from the form to the browser, drawn afresh.
void back_to_browser(NV_QEdit& editor) {
  usrptr->state = nv_modnum;
  usrptr->substt = SUBST_QEDIT;
  btutrg(usrnum, 1);
  btuxnf(usrnum, 0, 19);
  editor.redraw();
  outprf(usrnum);
  clrprf();
}

bool all_digits(const char* text) {
  for (; *text; text++) {
    if (*text < '0' || *text > '9') return false;
  }
  return true;
}

// The decimal value of a text of digits, held at 1000 for longer ones.
int digits_value(const char* text) {
  int v = 0;
  for (; *text; text++) {
    v = v * 10 + (*text - '0');
    if (v > 1000) return 1000;
  }
  return v;
}

// Opens form 68 with the presets; false when it cannot be prepared.
bool open_question_form(NV_QEdit& editor, const char* const presets[][2],
                        void (*done)(short)) {
  if (!fsdroom(kFormScreen, editor.form_spec, 1)) {
    // The host has logged why; the sysop stays in the browser.
    clrprf();
    back_to_browser(editor);
    return false;
  }
  build_presets(vdatmp, static_cast<size_t>(vdasiz), presets, kFields);
  fsdapr(vdaptr, vdasiz, vdatmp);
  fsdbkg(getasc(fsdusr->ansimode));
  fsdscb->flddat->flags |= FSD_FLD_PROTECTED;  // QNUM is shown only
  fsdego(check_question_field, done);
  return true;
}

void clear_screen_for_form() {
  prf("\x1b[1;%dr\x13\x1b[2J\x1b[H", static_cast<int>(usaptr->scnlen));
  outprf(usrnum);
  btutrg(usrnum, 0);
}

// Both completion routines: checks every field again, then saves with
// save(text, answer, points). False when a field was refused and the form
// runs again.
template <class Save>
bool save_form(void (*done)(short), Save save) {
  for (int i = 0; i < kFields; i++) {
    if (check_question_field(i, fsdnan(i)) != FSD_ACCEPT) {
      fsdego(check_question_field, done);
      return false;
    }
  }
  const char* lines[kQuestionLines];
  for (int i = 0; i < kQuestionLines; i++) lines[i] = fsdnan(kQ1 + i);
  char text[kQuestionTextSize] = {};
  lines_to_text(lines, text);
  char answer[80] = {};
  stzcpy(answer, fsdnan(kAnswer), sizeof answer);
  trim_right(answer);
  strupr(answer);
  save(fsdnan(kCategory), text, answer, digits_value(fsdnan(kPoints)));
  return true;
}

}  // namespace

void build_presets(char* out, size_t size, const char* const entries[][2], int count) {
  if (out == nullptr || size < 1) return;
  size_t used = 0;
  for (int i = 0; i < count; i++) {
    const char* name = entries[i][0];
    const char* value = entries[i][1] != nullptr ? entries[i][1] : "";
    size_t name_len = strlen(name);
    // The entry, its "=" and its zero byte, and the list's last zero byte.
    if (used + name_len + 3 > size) break;
    memcpy(out + used, name, name_len);
    used += name_len;
    out[used++] = '=';
    size_t room = size - used - 2;
    size_t value_len = strlen(value);
    if (value_len > room) value_len = room;
    memcpy(out + used, value, value_len);
    used += value_len;
    out[used++] = '\0';
  }
  out[used] = '\0';
}

void add_category_choices(NV_QEdit& editor) {
  char* spec = editor.form_spec;
  size_t size = editor.form_spec_size;
  for (int i = 0; i < editor.cat_list.count(); i++) {
    const NV_CatEntry* entry = editor.cat_list.entry_at(i);
    stzcat(spec, "ALT=", size);
    stzcat(spec, entry != nullptr ? entry->name : "", size);
    stzcat(spec, " ", size);
  }
  stzcat(spec, " MULTICHOICE) ", size);
}

void build_question_spec(NV_QEdit& editor) {
  stzcpy(editor.form_spec, kSpecHead, editor.form_spec_size);
  stzcat(editor.form_spec, " CATEGORY(", editor.form_spec_size);
  add_category_choices(editor);
  stzcat(editor.form_spec, kSpecTail, editor.form_spec_size);
}

namespace {

bool white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Cuts text from pos into lines i to 4: at the last blank within reach
// when the rest still fits after it, else after 79 characters. False when
// the text does not fit into the lines that are left.
bool cut_lines(const char* text, size_t len, size_t pos, int i,
               char lines[kQuestionLines][kQuestionLineSize]) {
  constexpr size_t kWidth = kQuestionLineSize - 1;
  const size_t rest = len - pos;
  if (i == kQuestionLines) return rest == 0;
  if (rest <= kWidth) {
    memcpy(lines[i], text + pos, rest);
    lines[i][rest] = '\0';
    for (int j = i + 1; j < kQuestionLines; j++) lines[j][0] = '\0';
    return true;
  }
  // The blank the joining blank will stand for: the line before it must
  // not end in white space, which saving would cut off.
  for (size_t b = kWidth; b > 0; b--) {
    if (text[pos + b] == ' ' && !white(text[pos + b - 1])) {
      memcpy(lines[i], text + pos, b);
      lines[i][b] = '\0';
      if (cut_lines(text, len, pos + b + 1, i + 1, lines)) return true;
      break;
    }
  }
  memcpy(lines[i], text + pos, kWidth);
  lines[i][kWidth] = '\0';
  return cut_lines(text, len, pos + kWidth, i + 1, lines);
}

}  // namespace

void text_to_lines(const char* text, char lines[kQuestionLines][kQuestionLineSize]) {
  size_t len = strlen(text);
  if (cut_lines(text, len, 0, 0, lines)) return;
  for (int i = 0; i < kQuestionLines; i++) {
    size_t start = static_cast<size_t>(kQuestionLineSize) * i;
    stzcpy(lines[i], start < len ? text + start : "", kQuestionLineSize);
  }
}

void lines_to_text(const char* const lines[kQuestionLines], char* out) {
  memset(out, 0, kQuestionTextSize);
  for (int i = 0; i < kQuestionLines; i++) {
    if (lines[i][0] == '\0') continue;
    char line[kQuestionLineSize];
    stzcpy(line, lines[i], sizeof line);
    trim_right(line);
    stzcat(out, line, kQuestionTextSize);
    stzcat(out, " ", kQuestionTextSize);
  }
  trim_right(out);
}

void add_form(NV_QEdit& editor) {
  build_question_spec(editor);
  clear_screen_for_form();
  const char* presets[kFields][2] = {
      {"QNUM", l2as(static_cast<long>(editor.qdb.num_questions()) + 1)},
      {"CATEGORY", "GENERAL"},
      {"POINTS", "1"},
      {"Q1", ""},
      {"Q2", ""},
      {"Q3", ""},
      {"Q4", ""},
      {"Q5", ""},
      {"ANSWER", ""},
  };
  open_question_form(editor, presets, add_done);
}

void edit_form(NV_QEdit& editor) {
  if (editor.qdb.num_questions() == 0) return;
  build_question_spec(editor);
  clear_screen_for_form();
  const NV_QRec& row = editor.rows[editor.cursor];
  char lines[kQuestionLines][kQuestionLineSize];
  text_to_lines(row.text, lines);
  const NV_CatEntry* entry = editor.cat_list.entry_by_catno(row.catno);
  const char* presets[kFields][2] = {
      {"QNUM", l2as(static_cast<long>(row.qnum))},
      {"CATEGORY", entry != nullptr ? entry->name : ""},
      {"POINTS", l2as(static_cast<long>(row.points))},
      {"Q1", lines[0]},
      {"Q2", lines[1]},
      {"Q3", lines[2]},
      {"Q4", lines[3]},
      {"Q5", lines[4]},
      {"ANSWER", row.answer},
  };
  open_question_form(editor, presets, edit_done);
}

void show_form_error(int msgnum) {
  prf("\x1b[s\x1b[21;1H\x1b[0m\x1b[K");
  prfmsg(msgnum);
  prf("\x1b[u");
}

void clear_form_error() { prf("%s", kClearErrorLine); }

int check_question_field(int field, char* answer) {
  int result = FSD_ACCEPT;
  setmbk(nv_mcv);
  switch (field) {
    case kCategory:
      strupr(answer);
      if (nv_qedit->cat_list.find_catno(answer) != -1) {
        clear_form_error();
      } else {
        show_form_error(57);
        result = FSD_REFUSE;
      }
      break;
    case kPoints:
      if (!all_digits(answer)) {
        show_form_error(58);
        result = FSD_REFUSE;
      } else if (int v = digits_value(answer); v < 1 || v > 254) {
        show_form_error(59);
        result = FSD_REFUSE;
      } else {
        clear_form_error();
      }
      break;
    case kQ1:
      if (strlen(answer) < 5) {
        show_form_error(60);
        result = FSD_REFUSE;
      }
      break;
    case kAnswer:
      if (answer[0] == '\0') {
        show_form_error(61);
        result = FSD_REFUSE;
      }
      strupr(answer);
      break;
    default:
      break;
  }
  rstmbk();
  return result;
}

void edit_done(short flag) {
  NV_QEdit& editor = *nv_qedit;
  setmbk(nv_mcv);
  if (flag != 0) {
    bool saved = save_form(edit_done, [&](const char* category, const char* text,
                                          const char* answer, int points) {
      editor.qdb.update_question(editor.rows[editor.cursor].qnum, category, text, answer, points);
    });
    if (!saved) {
      rstmbk();
      return;
    }
  }
  editor.refill_from_top();
  if (editor.rows[editor.cursor].qnum == 0 && editor.cursor > 0) {
    editor.cursor--;
    editor.line = editor.cursor + 1;
  }
  back_to_browser(editor);
  rstmbk();
}

void add_done(short flag) {
  NV_QEdit& editor = *nv_qedit;
  setmbk(nv_mcv);
  if (flag != 0) {
    bool saved = save_form(add_done, [&](const char* category, const char* text,
                                         const char* answer, int points) {
      editor.qdb.add_question(category, text, answer, points);
    });
    if (!saved) {
      rstmbk();
      return;
    }
  }
  editor.go_end();
  back_to_browser(editor);
  rstmbk();
}
