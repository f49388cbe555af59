// NV_QDB: the question file with dense numbering: reads, adds, moves, deletes.
#include "triviant/store/nv_qdb.h"

#include <cstring>

#include "host/text.h"
#include "triviant/core/nv_log.h"
#include "triviant/core/nv_version.h"

namespace {

constexpr uint32_t kAfterCategory = 0xFFFFFFFFu;  // catqnum past every question

uint64_t store_changes = 0;  // NV_QDB::changes()

// A transaction around one store operation. When the caller already holds
// a bracket on the file, the operation runs inside it and the caller
// decides.
class Bracket {
 public:
  explicit Bracket(NV_Btv* file) : file_(file), own_(file->begin() != 0) {}
  // Commits when ok (and reports whether the commit held), else undoes.
  bool finish(bool ok) {
    if (!own_) return ok;
    own_ = false;
    if (ok) return file_->commit() != 0;
    file_->abort();
    return false;
  }
  ~Bracket() {
    if (own_) file_->abort();
  }

 private:
  NV_Btv* file_;
  bool own_;
};

// Texts read from a file are terminated within their fields whatever the
// file holds.
void terminate(NV_QRec* rec) {
  rec->answer[sizeof rec->answer - 1] = '\0';
  rec->text[sizeof rec->text - 1] = '\0';
}

void set_texts(NV_QRec* rec, const char* text, const char* answer) {
  std::memset(rec->answer, 0, sizeof rec->answer);
  stzcpy(rec->answer, answer ? answer : "", sizeof rec->answer);
  stzcpy(rec->text, text ? text : "", sizeof rec->text);
}

}  // namespace

NV_QDB::NV_QDB(const char* p, bool read_only) : NV_Btv(p, NV_QREC_MAXLEN, read_only), scratch{}, current{} {}

NV_QDB::~NV_QDB() = default;

int NV_QDB::stored_length(const NV_QRec& rec) {
  return NV_QREC_FIXED + 1 + static_cast<int>(strnlen(rec.text, sizeof rec.text - 1));
}

uint32_t NV_QDB::num_questions() {
  scratch = NV_QRec{};
  if (!query_last(NV_QKEY_QNUM)) return 0;
  get_current(&scratch, NV_QKEY_QNUM);
  return scratch.qnum;
}

bool NV_QDB::last_of_category(int32_t catno) {
  scratch = NV_QRec{};
  NV_QKey1 key{kAfterCategory, catno};
  if (!query_less(&key, NV_QKEY_CAT)) return false;
  get_current(&scratch, NV_QKEY_CAT);
  terminate(&scratch);
  return scratch.catno == catno;
}

uint32_t NV_QDB::num_in_category(int32_t catno) { return last_of_category(catno) ? scratch.catqnum : 0; }

uint32_t NV_QDB::add_question(int32_t catno, const char* text, const char* answer, int32_t points) {
  ++store_changes;
  Bracket bracket(this);
  // Counted inside the bracket, so that no other writer slips in between.
  uint32_t catqnum = num_in_category(catno) + 1;
  uint32_t qnum = num_questions() + 1;
  current = NV_QRec{};
  current.qnum = qnum;
  current.catqnum = catqnum;
  current.catno = catno;
  current.points = points;
  current.edited = 0;
  set_texts(&current, text, answer);
  bool ok = insert_var(&current, stored_length(current)) != 0;
  return bracket.finish(ok) ? qnum : 0;
}

void NV_QDB::update_question(uint32_t qnum, int32_t catno, const char* text, const char* answer,
                             int32_t points) {
  if (qnum == 0) return;
  ++store_changes;
  Bracket bracket(this);
  uint32_t c = num_in_category(catno);
  if (!query_equal(&qnum, NV_QKEY_QNUM)) return;
  current = NV_QRec{};
  get_current(&current, NV_QKEY_QNUM);
  terminate(&current);
  const bool moved = current.catno != catno;
  const int32_t old_catno = current.catno;
  const uint32_t old_catqnum = current.catqnum;
  if (moved) {
    current.catno = catno;
    current.catqnum = c + 1;
  }
  current.points = points;
  current.edited = 1;
  set_texts(&current, text, answer);
  bool ok = update_var(&current, stored_length(current)) != 0;
  if (ok && moved) {
    // The last question left in the old category closes the gap.
    if (last_of_category(old_catno) && scratch.catqnum > old_catqnum) {
      scratch.catqnum = old_catqnum;
      ok = update_var(&scratch, stored_length(scratch)) != 0;
    }
  }
  bracket.finish(ok);
}

void NV_QDB::delete_question(uint32_t qnum) {
  if (qnum == 0) return;
  ++store_changes;
  Bracket bracket(this);
  if (!query_equal(&qnum, NV_QKEY_QNUM)) return;
  current = NV_QRec{};
  get_current(&current, NV_QKEY_QNUM);
  if (!delete_current()) return;
  const uint32_t q = current.qnum;
  const uint32_t c = current.catqnum;
  const int32_t k = current.catno;
  uint32_t a = q;
  bool ok = true;

  // The last question of the category moves into the gap.
  if (last_of_category(k) && scratch.catqnum > c) {
    a = scratch.qnum;
    scratch.catqnum = c;
    scratch.qnum = q;
    ok = update_var(&scratch, stored_length(scratch)) != 0;
  }
  // The last question of the file takes the global number now free.
  if (ok && query_last(NV_QKEY_QNUM)) {
    scratch = NV_QRec{};
    get_current(&scratch, NV_QKEY_QNUM);
    terminate(&scratch);
    if (a < scratch.qnum) {
      scratch.qnum = a;
      ok = update_var(&scratch, stored_length(scratch)) != 0;
    }
  } else if (ok) {
    write_log(kLogTitle, kLogVersion, "NV_QDB::delete_question(): Database is empty!");
  }
  bracket.finish(ok);
}

void NV_QDB::read_found(int key, NV_QRec* into) {
  get_current(into, key);
  // The bytes after the stored record are zero, as in an empty copy.
  const size_t n = last_length();
  if (n < NV_QREC_MAXLEN) std::memset(reinterpret_cast<char*>(into) + n, 0, NV_QREC_MAXLEN - n);
  terminate(into);
  into->abspos = abs_position();
  if (into->abspos == 0) *into = NV_QRec{};  // the file failed under the read
}

NV_QRec NV_QDB::get_question(uint32_t qnum) {
  if (query_equal(&qnum, NV_QKEY_QNUM)) read_found(NV_QKEY_QNUM, &current);
  else current = NV_QRec{};
  return current;
}

NV_QRec NV_QDB::get_in_category(int32_t catno, uint32_t n) {
  NV_QKey1 key{n, catno};
  if (query_equal(&key, NV_QKEY_CAT)) read_found(NV_QKEY_CAT, &current);
  else current = NV_QRec{};
  return current;
}

NV_QRec NV_QDB::reread_question(int key, const NV_QRec& copy) {
  const uint32_t pos = copy.abspos;  // copy may be current itself
  current = NV_QRec{};
  if (pos != 0 && acquire_abs(&current, pos, key)) {
    terminate(&current);
    current.abspos = abs_position();
  }
  return current;
}

NV_QRec NV_QDB::first_question(int key) {
  ReadBracket reads(this);
  current = NV_QRec{};
  if (query_first(key)) {
    get_current(nullptr, key);  // stand on the header record
    if (query_next()) read_found(key, &current);
  }
  return current;
}

NV_QRec NV_QDB::last_question(int key) {
  current = NV_QRec{};
  if (query_last(key)) read_found(key, &current);
  return current;
}

void NV_QDB::step_from(int key, const NV_QRec& copy, bool forward, NV_QRec* into) {
  const uint32_t pos = copy.abspos;
  // One host call positions on the record and steps from it; the copy
  // spares it reading the record first.
  const bool found = pos != 0 && (forward ? query_next_from(&copy, stored_length(copy), pos, key)
                                          : query_prev_from(&copy, stored_length(copy), pos, key));
  if (found) read_found(key, into);
  // Nothing, or before the first the header record, which is no question.
  if (!found || (!forward && into->qnum == 0)) *into = NV_QRec{};
}

NV_QRec NV_QDB::next_question(int key, const NV_QRec& copy) {
  NV_QRec next;
  step_from(key, copy, true, &next);
  return next;
}

NV_QRec NV_QDB::prev_question(int key, const NV_QRec& copy) {
  NV_QRec prev;
  step_from(key, copy, false, &prev);
  return prev;
}

uint64_t NV_QDB::changes() { return store_changes << 32 ^ data_version(); }

int NV_QDB::commit() {
  ++store_changes;
  return NV_Btv::commit();
}

void NV_QDB::abort() {
  ++store_changes;
  NV_Btv::abort();
}

int NV_QDB::write_header(const char* f1, const char* f2, const char* f3, const char* f4, const char* f5,
                         const char* f6) {
  current = NV_QRec{};
  const char* fields[6] = {f1, f2, f3, f4, f5, f6};
  for (int i = 0; i < 6; ++i) {
    stzcat(current.text, fields[i] ? fields[i] : "", sizeof current.text);
    if (i < 5) stzcat(current.text, " \xff", sizeof current.text);
  }
  return insert_var(&current, stored_length(current));
}
