// The question editor's add and edit forms.
#include "triviant/screens/question/nv_qform.h"
#include "triviant/core/nv_clean.h"

#include <cstring>

#include "host/host.h"
#include "include/nv_trvnt.h"
#include "triviant/core/nv_config.h"
#include "triviant/core/nv_msgnums.h"
#include "triviant/core/nv_text.h"
#include "triviant/screens/framework/nv_presets.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

namespace {

constexpr int kFormScreen = MSG_QUESTION_FORM;
constexpr int kFields = 9;
constexpr char kSpecHead[] = "QNUM(MIN=1 MAX=8)";
constexpr char kSpecTail[] =
    "POINTS(MIN=1 MAX=3) Q1(MIN=1) Q2(MIN=0) Q3(MIN=0) Q4(MIN=0) Q5(MIN=0) ANSWER(MIN=1)";
constexpr char kClearErrorLine[] = "\x1b[s\x1b[21;1H\x1b[0m\x1b[K\x1b[u";
// Room for the category choices and the terminator: " CATEGORY(", a full
// list of 250 choices of "ALT=" and a 23-character name and a blank each,
// " MULTICHOICE) " and the terminator. (A room of 6256 bytes would cut a
// full list of long names, and the cut field list would keep the form
// from opening at all.)
constexpr uint32_t kChoiceRoom = 10 + NV_TRVNT_MAX_CATEGORIES * (4 + NV_TRVNT_CATEGORY_CHARS + 1) + 14 + 1;

enum Field { kQnum, kCategory, kPoints, kQ1, kQ2, kQ3, kQ4, kQ5, kAnswer };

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

// One message on the form's error line, and the clearing of that line.
void show_form_error(int msgnum) {
  prf("\x1b[s\x1b[21;1H\x1b[0m\x1b[K");
  prfmsg(msgnum);
  prf("\x1b[u");
}

void clear_form_error() { prf("%s", kClearErrorLine); }

void clear_screen_for_form() {
  prf("\x1b[1;%dr\x13\x1b[2J\x1b[H", static_cast<int>(usaptr->scnlen));
  outprf(usrnum);
  btutrg(usrnum, 0);
}

}  // namespace

NV_QForm::NV_QForm(NV_TRCat_List& cat_list, NV_TRQDB& qdb, const Routines& routines)
    : cat_list_(cat_list),
      qdb_(qdb),
      routines_(routines),
      spec_(nullptr),
      spec_size_(static_cast<uint32_t>(sizeof kSpecHead - 1 + sizeof kSpecTail - 1) + kChoiceRoom),
      editing_(0),
      opened_{} {
  spec_ = static_cast<char*>(alczer(spec_size_));
}

NV_QForm::~NV_QForm() { galfree(spec_); }

void NV_QForm::build_spec() {
  stzcpy(spec_, kSpecHead, spec_size_);
  stzcat(spec_, " CATEGORY(", spec_size_);
  for (int i = 0; i < cat_list_.count(); i++) {
    const NV_CatEntry* entry = cat_list_.entry_at(i);
    stzcat(spec_, "ALT=", spec_size_);
    stzcat(spec_, entry != nullptr ? entry->name : "", spec_size_);
    stzcat(spec_, " ", spec_size_);
  }
  stzcat(spec_, " MULTICHOICE) ", spec_size_);
  stzcat(spec_, kSpecTail, spec_size_);
}

bool NV_QForm::open(const char* const presets[][2], void (*done)(short)) {
  if (!fsdroom(kFormScreen, spec_, 1)) {
    // The host has logged why; the sysop stays in the browser.
    clrprf();
    return false;
  }
  build_presets(vdatmp, static_cast<size_t>(vdasiz), presets, kFields);
  fsdapr(vdaptr, vdasiz, vdatmp);
  fsdbkg(getasc(fsdusr->ansimode));
  fsdscb->flddat->flags |= FSD_FLD_PROTECTED;  // QNUM is shown only
  fsdego(routines_.check_field, done);
  return true;
}

template <class Save>
bool NV_QForm::save_form(void (*done)(short), Save save) {
  for (int i = 0; i < kFields; i++) {
    if (check_field(i, fsdnan(i)) != FSD_ACCEPT) {
      fsdego(routines_.check_field, done);
      return false;
    }
  }
  const char* lines[kQuestionLines];
  for (int i = 0; i < kQuestionLines; i++) lines[i] = fsdnan(kQ1 + i);
  char text[kQuestionTextSize] = {};
  lines_to_text(lines, text);
  char answer[NV_TRVNT_ANSWER_CHARS + 1] = {};
  stzcpy(answer, fsdnan(kAnswer), sizeof answer);
  trim_right(answer);
  strupr(answer);
  save(fsdnan(kCategory), text, answer, digits_value(fsdnan(kPoints)));
  return true;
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

bool NV_QForm::open_add() {
  build_spec();
  clear_screen_for_form();
  const char* presets[kFields][2] = {
      {"QNUM", l2as(static_cast<long>(qdb_.num_questions()) + 1)},
      {"CATEGORY", "GENERAL"},
      {"POINTS", "1"},
      {"Q1", ""},
      {"Q2", ""},
      {"Q3", ""},
      {"Q4", ""},
      {"Q5", ""},
      {"ANSWER", ""},
  };
  return open(presets, routines_.add_done);
}

bool NV_QForm::open_edit(const NV_QRec& row) {
  build_spec();
  clear_screen_for_form();
  editing_ = row.qnum;
  opened_ = row;
  char lines[kQuestionLines][kQuestionLineSize];
  text_to_lines(row.text, lines);
  // What the database holds reaches the screen without control bytes;
  // saving then stores the lines as shown.
  for (auto& line : lines) clean_text(line);
  const NV_CatEntry* entry = cat_list_.entry_by_catno(row.catno);
  const char* presets[kFields][2] = {
      {"QNUM", l2as(static_cast<long>(row.qnum))},
      {"CATEGORY", entry != nullptr ? entry->name : ""},
      {"POINTS", l2as(static_cast<long>(row.points))},
      {"Q1", lines[0]},
      {"Q2", lines[1]},
      {"Q3", lines[2]},
      {"Q4", lines[3]},
      {"Q5", lines[4]},
      {"ANSWER", clean(row.answer)},
  };
  return open(presets, routines_.edit_done);
}

int NV_QForm::check_field(int field, char* answer) {
  int result = FSD_ACCEPT;
  switch (field) {
    case kCategory:
      strupr(answer);
      if (cat_list_.find_catno(answer) != -1) {
        clear_form_error();
      } else {
        show_form_error(MSG_NO_SUCH_CATEGORY);
        result = FSD_REFUSE;
      }
      break;
    case kPoints:
      if (!all_digits(answer)) {
        show_form_error(MSG_POINTS_NOT_DIGITS);
        result = FSD_REFUSE;
      } else if (int v = digits_value(answer); v < 1 || v > 254) {
        show_form_error(MSG_POINTS_OUT_OF_RANGE);
        result = FSD_REFUSE;
      } else {
        clear_form_error();
      }
      break;
    case kQ1:
      if (strlen(answer) < 5) {
        show_form_error(MSG_QUESTION_TOO_SHORT);
        result = FSD_REFUSE;
      }
      break;
    case kAnswer:
      if (answer[0] == '\0') {
        show_form_error(MSG_ANSWER_EMPTY);
        result = FSD_REFUSE;
      }
      strupr(answer);
      break;
    default: break;
  }
  return result;
}

namespace {

// True when the form's five lines are those that the edit form was opened
// with: the stored text then stands, whatever cutting it into lines lost.
bool lines_unchanged(const NV_QRec& row) {
  char shown[kQuestionLines][kQuestionLineSize];
  text_to_lines(row.text, shown);
  for (int i = 0; i < kQuestionLines; i++) {
    if (strcmp(fsdnan(kQ1 + i), shown[i]) != 0) return false;
  }
  return true;
}

// True when the answer saved would be the stored one: the form trims it
// and turns it to capitals, so a stored answer is compared in that form.
bool answer_unchanged(const NV_QRec& row, const char* answer) {
  char stored[sizeof row.answer];
  stzcpy(stored, row.answer, sizeof stored);
  trim_right(stored);
  strupr(stored);
  return strcmp(stored, answer) == 0;
}

}  // namespace

bool NV_QForm::finish_edit(short flag) {
  if (flag == 0) return true;
  return save_form(routines_.edit_done,
                   [&](const char* category, const char* text, const char* answer, int points) {
                     // Every save marks the question edited; the text and the answer that
                     // the form gives back unchanged stay as they are stored.
                     const bool same_text = lines_unchanged(opened_);
                     const char* kept = answer_unchanged(opened_, answer) ? opened_.answer : answer;
                     qdb_.update_question(editing_, category, same_text ? opened_.text : text, kept, points);
                   });
}

bool NV_QForm::finish_add(short flag) {
  if (flag == 0) return true;
  return save_form(routines_.add_done,
                   [&](const char* category, const char* text, const char* answer, int points) {
                     qdb_.add_question(category, text, answer, points);
                   });
}
