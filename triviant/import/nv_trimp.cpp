// The background import and its recovery file.
#include "triviant/import/nv_trimp.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "host/clock.h"
#include "host/files.h"
#include "host/messages.h"
#include "host/modules.h"
#include "host/notices.h"
#include "host/output.h"
#include "host/text.h"
#include "triviant/core/nv_clean.h"
#include "triviant/core/nv_config.h"
#include "triviant/core/nv_files.h"
#include "triviant/core/nv_log.h"
#include "triviant/core/nv_msgnums.h"
#include "triviant/core/nv_text.h"
#include "triviant/core/nv_version.h"
#include "triviant/import/nv_fileutil.h"
#include "triviant/store/nv_crqdb.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

NV_TRImp nv_trimp;

namespace {

constexpr const char* kRecoveryFile = "NV_TRQDB.IMP";
// The next recovery file is written here first, then renamed over the old.
constexpr const char* kRecoveryTemp = "NV_TRQDB.TMP";
// hrtval units (1/65536 s) per hundredth of a second, rounded down.
constexpr uint32_t kTicksPerHundredth = 655;

// Terminates every text of a block read from outside.
void terminate_texts(NV_ImpBlock& block) {
  NV_PackHeader& h = block.header;
  h.title[sizeof(h.title) - 1] = '\0';
  h.category[sizeof(h.category) - 1] = '\0';
  h.summary[sizeof(h.summary) - 1] = '\0';
  h.details[sizeof(h.details) - 1] = '\0';
  h.extra1[sizeof(h.extra1) - 1] = '\0';
  h.extra2[sizeof(h.extra2) - 1] = '\0';
  block.path[sizeof(block.path) - 1] = '\0';
  for (char* field : {h.title, h.category, h.summary, h.details, h.extra1, h.extra2}) clean_text(field);
}

// Writes bytes as a text-mode stream would: every "\n" as CR LF.
bool put_text_mode(FILE* file, const void* bytes, size_t size) {
  const unsigned char* p = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < size; ++i) {
    if (p[i] == '\n' && fputc('\r', file) == EOF) return false;
    if (fputc(p[i], file) == EOF) return false;
  }
  return true;
}

uint32_t interval_seconds() { return static_cast<uint32_t>(Cfg4.import_interval); }

// The bytes a text-mode stream writes for size bytes.
std::string text_mode(const void* bytes, size_t size) {
  const char* p = static_cast<const char*>(bytes);
  std::string out;
  for (size_t i = 0; i < size; ++i) {
    if (p[i] == '\n') out += '\r';
    out += p[i];
  }
  return out;
}

// The progress of the job as the database keeps it, in its note "import":
// "DONE PATH", the questions of the pack at PATH that are in.
constexpr const char* kProgressNote = "import";

bool read_progress(NV_TRQDB* db, uint32_t* done, std::string* path) {
  char text[300];
  if (db->get_note(kProgressNote, text, sizeof(text)) < 0) return false;
  char* end = nullptr;
  const unsigned long n = strtoul(text, &end, 10);
  if (end == text || *end != ' ' || n > 0xFFFFFFFFul) return false;
  *done = static_cast<uint32_t>(n);
  *path = end + 1;
  return true;
}

// A flush of the job's questions 1 to count, and the job it belongs to.
struct FlushTicket {
  NV_TRImp* job;
  uint32_t epoch;
  uint32_t count;
};

}  // namespace

void import_timer() { nv_trimp.on_tick(); }

NV_TRImp::NV_TRImp()
    : started_at(0),
      stepped_at(0),
      done(0),
      flushed(0),
      last_qnum(0),
      header{},
      db(nullptr),
      catlist(nullptr),
      path{},
      running(0),
      resumed_from(0),
      armed(0),
      stale(0) {}

NV_TRImp::~NV_TRImp() { close_pack(); }

void NV_TRImp::arm() {
  ++armed;
  rtkick(Cfg4.import_interval, import_timer);
}

void NV_TRImp::on_tick() {
  if (armed > 0) --armed;
  if (stale > 0) {
    --stale;
    return;
  }
  if (running) import_step();
}

void NV_TRImp::close_pack() { pack.reset(); }

void NV_TRImp::start_import(const char* pack_path, const NV_PackHeader& pack_header,
                            NV_TRCat_List* categories, NV_TRQDB* database) {
  if (database == nullptr || categories == nullptr || running) return;
  if (pack_header.category[0] == '\0') {
    prfmsg(MSG_PACK_NO_CATEGORY);
    return;
  }
  const bool exists = categories->find_catno(pack_header.category) != -1;
  if (!exists && categories->count() >= NV_TRCat_List::kMaxEntries) {
    prfmsg(MSG_CATEGORIES_FULL, static_cast<int>(NV_TRCat_List::kMaxEntries));
    return;
  }
  stzcpy(path, pack_path, sizeof(path));
  header = pack_header;
  new_epoch();
  done = 0;
  flushed = 0;
  resumed_from = 0;
  db = database;
  catlist = categories;
  last_qnum = db->num_questions() + 1;
  close_pack();
  pack = std::make_unique<NV_CrQDB>(path, true);
  started_at = stepped_at = hrtval();
  running = 1;
  // The recovery point comes first: a stop from here on resumes the job
  // (and makes sure of its category again, see recover). The database's
  // count of this job begins at 0 before it.
  note_progress();
  save();
  if (!exists) catlist->add_category(header.category, 0);
  shocst(kImportNoticeTitle, "Question Database Import started.");
  arm();
}

bool NV_TRImp::fetch(uint32_t number, NV_QRec* q, bool* cleaned) {
  *q = *pack->get_question(number);
  *cleaned = false;
  if (q->abspos == 0) return false;
  q->text[sizeof(q->text) - 1] = '\0';
  q->answer[sizeof(q->answer) - 1] = '\0';
  const bool text_changed = clean_text(q->text);
  *cleaned = clean_text(q->answer) || text_changed;
  return true;
}

void NV_TRImp::import_step() {
  // The end waits until every question is on the disk: a retired pack is
  // never resumed, so none of its questions may be lost after it.
  if (done >= pack->num_questions() && flushed < done) {
    flush_step();
    arm();
    return;
  }
  ++done;
  const uint32_t n = pack->num_questions();
  if (n >= done) {
    if (db->categories()->find_catno(header.category) == -1) {
      // The category went away under the job: nothing is added, and the
      // recovery file and the pack stay as they are for a later resume.
      --done;
      running = 0;
      close_pack();
      write_log(kLogTitle, kLogVersion,
                "NV_TRImp::import_step(): category \"%s\" is gone, import of \"%s\" stopped", header.category,
                path);
      shocst(kImportNoticeTitle, "Question Database Import stopped: its category is gone!");
      return;
    }
    NV_QRec q;
    bool cleaned;
    // A number that a pack from elsewhere lacks adds nothing: an empty
    // question would reach every caller.
    const bool fetched = fetch(done, &q, &cleaned);
    // The question and the database's count of the job commit together,
    // without waiting for the disk: a stop before the recovery file is
    // rewritten loses nothing and adds nothing twice, and a power failure
    // before the flush takes both.
    db->set_flushed(0);
    const bool bracket = db->begin() != 0;
    uint32_t added = 0;
    if (fetched) added = db->add_question(header.category, q.text, q.answer, q.points);
    if (fetched && added == 0 && bracket) {
      db->abort();  // refused: the question is passed over, as before
      note_progress();
    } else {
      note_progress();
      if (bracket && db->commit() == 0) {
        // Nothing of the step reached the disk: the next tick tries again.
        db->set_flushed(1);
        --done;
        write_log(kLogTitle, kLogVersion,
                  "NV_TRImp::import_step(): question %ld of \"%s\" could not be stored",
                  static_cast<long>(done + 1), path);
        arm();
        return;
      }
    }
    db->set_flushed(1);
    if (fetched) {
      last_qnum = added;
      if (cleaned) {
        write_log(kLogTitle, kLogVersion,
                  "NV_TRImp::import_step(): question %ld of \"%s\" held control characters: "
                  "they became blanks",
                  static_cast<long>(done), path);
      }
    }
    flush_step();
    stepped_at = hrtval();
    arm();
    return;
  }
  finish();
}

void NV_TRImp::flush_step() {
  if (flushing_ || flushed >= done || db == nullptr) return;
  flushing_ = true;
  db->flush(on_flushed, new FlushTicket{this, epoch_, done});
}

void NV_TRImp::on_flushed(void* arg, int ok) {
  const FlushTicket ticket = *static_cast<FlushTicket*>(arg);
  delete static_cast<FlushTicket*>(arg);
  NV_TRImp* job = ticket.job;
  if (ticket.epoch != job->epoch_) return;  // of a job that is over
  job->flushing_ = false;
  if (ok && ticket.count > job->flushed) {
    job->flushed = ticket.count;
    job->save_step();
  }
  // Questions committed while it ran; a failed one waits for the next tick.
  if (ok && job->running && job->done > job->flushed) job->flush_step();
}

void NV_TRImp::new_epoch() {
  ++epoch_;
  flushing_ = false;
}

void NV_TRImp::finish() {
  // The pack's new name reaches the disk before the recovery file goes: a
  // stop in between leaves a recovery file of a retired pack, which the
  // next start removes (see recover), never a pack on offer again with all
  // its questions in.
  close_pack();
  new_epoch();
  retire_pack(path, NV_PACK_IMPORTED);
  end_recovery();
  shocst(kImportNoticeTitle, "Question Database Import completed.");
  running = 0;
}

void NV_TRImp::end_recovery() {
  nv_unlink(kRecoveryFile);
  saved_ = false;
  if (db != nullptr && db->set_note(kProgressNote, "") == 0) {
    write_log(kLogTitle, kLogVersion, "NV_TRImp: the database could not forget the progress of \"%s\"", path);
  }
}

void NV_TRImp::note_progress() {
  char text[300];
  snprintf(text, sizeof(text), "%lu %s", static_cast<unsigned long>(done), path);
  if (db->set_note(kProgressNote, text) == 0) {
    write_log(kLogTitle, kLogVersion, "NV_TRImp: the database could not keep the progress of \"%s\"", path);
  }
}

void NV_TRImp::save() { write_whole(done, true); }

void NV_TRImp::save_step() {
  // The database keeps the count that counts (see import_step), so the
  // file need not reach the disk at every question: when only the count
  // changes and its bytes take the room of the last ones, they are written
  // over those in place; else the file is written whole, unflushed. A file
  // that a power failure leaves short is made up for by the database's
  // count (see recover).
  if (saved_ && recovery_head() == saved_head_) {
    const std::string count = text_mode(&flushed, sizeof(flushed));
    if (count.size() == saved_count_) {
      FILE* file = nv_fopen(kRecoveryFile, "r+b");
      bool written = file != nullptr && fseek(file, static_cast<long>(saved_head_.size()), SEEK_SET) == 0 &&
                     fwrite(count.data(), count.size(), 1, file) == 1;
      if (file != nullptr && fclose(file) != 0) written = false;
      if (written) return;
    }
  }
  write_whole(flushed, false);
}

std::string NV_TRImp::recovery_head() const {
  char lines[320];
  snprintf(lines, sizeof(lines),
           "; File: %s\n; Date: %s\n;\n"
           "; Comments: Question Database Import recovery file. Please DO NOT delete.\n;\n~\n",
           kRecoveryFile, ncedat(today()));
  return text_mode(lines, strlen(lines));
}

void NV_TRImp::write_whole(uint32_t count, bool flush) {
  saved_ = false;
  // Binary, with the text mode's line ends written out here: the bytes are
  // those a text-mode stream writes, and the file can be synced to disk
  // before it replaces the last recovery point.
  FILE* file = nv_fopen(kRecoveryTemp, "wb");
  if (file == nullptr) {
    write_log(kLogTitle, kLogVersion, "NV_TRImp::save(): Could not open \"%s\" for writing!", kRecoveryFile);
    return;
  }
  NV_ImpBlock block{};
  block.done = count;
  block.header = header;
  stzcpy(block.path, path, sizeof(block.path));
  const std::string head = recovery_head();
  bool written = fwrite(head.data(), head.size(), 1, file) == 1 &&
                 put_text_mode(file, &block, sizeof(block)) && fflush(file) == 0;
  const int fd = fileno(file);
  if (flush && written && fd >= 0) written = fsync(fd) == 0;
  const bool closed = fclose(file) == 0;
  // Only a complete file replaces the last recovery point.
  const auto replace = flush ? nv_rename : nv_rename_unflushed;
  if (!written || !closed || replace(kRecoveryTemp, kRecoveryFile) != 0) {
    nv_unlink(kRecoveryTemp);
    write_log(kLogTitle, kLogVersion, "NV_TRImp::save(): Could not open \"%s\" for writing!", kRecoveryFile);
    return;
  }
  saved_ = true;
  saved_head_ = head;
  saved_count_ = text_mode(&count, sizeof(count)).size();
}

bool NV_TRImp::from_count(NV_TRQDB* database, const char* directory, NV_ImpBlock* block) {
  uint32_t counted = 0;
  std::string counted_path;
  if (!read_progress(database, &counted, &counted_path) || counted_path.size() >= sizeof(block->path) ||
      !pack_of_directory(counted_path.c_str(), directory) || !file_exists(counted_path.c_str())) {
    return false;
  }
  NV_CrQDB counted_pack(counted_path.c_str(), true);
  // A count that reached the pack's end is the job's only when the
  // database ends with the pack's last question (see recover).
  if (!counted_pack.is_open() || counted > counted_pack.num_questions()) return false;
  block->done = counted;
  block->header = read_pack_header(counted_pack);
  stzcpy(block->path, counted_path.c_str(), sizeof(block->path));
  terminate_texts(*block);
  return block->header.category[0] != '\0';
}

bool NV_TRImp::recover(NV_TRQDB* database, const char* directory) {
  if (!file_exists(kRecoveryFile)) return false;
  FILE* file = nv_fopen(kRecoveryFile, "r");
  if (file == nullptr) {
    write_log(kLogTitle, kLogVersion, "NV_TRImp::recover(): Could not open \"%s\" for reading!",
              kRecoveryFile);
    return false;
  }
  char buffer[128];
  bool marker = false;
  while (fgets(buffer, 127, file) != nullptr) {
    if (buffer[0] == '~') {
      marker = true;
      break;
    }
  }
  NV_ImpBlock block{};
  bool sound = marker && fread(&block, sizeof(block), 1, file) == 1;
  fclose(file);
  if (sound) {
    terminate_texts(block);
    // The job renames its pack at the end: a file that names anything but
    // a pack of the question directory is not one of ours.
    if (!pack_of_directory(block.path, directory)) {
      write_log(kLogTitle, kLogVersion, "NV_TRImp::recover(): \"%s\" is no pack of the question directory",
                block.path);
      sound = false;
    }
  }
  if (!sound) {
    // No "~" line, a block cut short, or a foreign path: nothing can be
    // resumed from it, unless the database counts a job that is not done
    // (a file whose last rewrite a power failure cut).
    write_log(kLogTitle, kLogVersion, "NV_TRImp::recover(): \"%s\" recovery file is corrupt!", kRecoveryFile);
    if (!from_count(database, directory, &block)) {
      nv_unlink(kRecoveryFile);
      return false;
    }
    write_log(kLogTitle, kLogVersion,
              "NV_TRImp::recover(): the import of \"%s\" resumes at the database's count", block.path);
  }
  new_epoch();
  done = block.done;
  // What the file counts reached the disk before it; a count taken from
  // the database alone may not have yet (a stop is no power failure).
  flushed = sound ? block.done : 0;
  header = block.header;
  stzcpy(path, block.path, sizeof(path));
  db = database;
  close_pack();
  if (pack_retired(path, NV_PACK_IMPORTED)) {
    // A stop between the pack's rename and the removal of this file: the
    // job had ended, and only its recovery file is left to go.
    write_log(kLogTitle, kLogVersion, "NV_TRImp::recover(): \"%s\" was imported already", path);
    end_recovery();
    shocst(kImportNoticeTitle, "Question Database Import completed.");
    return false;
  }
  pack = std::make_unique<NV_CrQDB>(path, true);
  catch_up();
  // A count from the database alone that reached the pack's end tells
  // nothing of a pack of the same name dropped in since, unless the
  // database ends with that pack's last question: then the next step
  // ends the job.
  if (!sound && done >= pack->num_questions() && (done == 0 || !ends_with(done))) {
    close_pack();
    nv_unlink(kRecoveryFile);
    return false;
  }
  // A job stopped before its first question may not have made its
  // category yet.
  NV_TRCat_List* categories = db->categories();
  if (done == 0 && categories->find_catno(header.category) == -1 &&
      categories->count() < NV_TRCat_List::kMaxEntries) {
    categories->add_category(header.category, 0);
  }
  saved_ = false;  // the file is rewritten whole at the next question
  resumed_from = done;
  started_at = stepped_at = hrtval();
  running = 1;
  arm();
  // The database's count may be ahead of the disk: it gets there first.
  flush_step();
  return true;
}

void NV_TRImp::catch_up() {
  uint32_t counted = 0;
  std::string counted_path;
  if (read_progress(db, &counted, &counted_path) && counted_path == path) {
    // The database counts the questions of this pack that are in; the
    // file may lag behind it by the question of a stop.
    if (counted > done && counted <= pack->num_questions()) {
      write_log(kLogTitle, kLogVersion, "NV_TRImp::recover(): questions %ld to %ld of \"%s\" were in already",
                static_cast<long>(done) + 1, static_cast<long>(counted), path);
      done = counted;
      last_qnum = db->num_questions();
    }
    return;
  }
  // A database that keeps no count of this job (the job began under an
  // older release): its last question tells.
  skip_if_added();
}

void NV_TRImp::skip_if_added() {
  if (pack->num_questions() <= done || !ends_with(done + 1)) return;
  // Added before the stop, but the recovery file was not rewritten.
  ++done;
  last_qnum = db->num_questions();
}

bool NV_TRImp::ends_with(uint32_t number) {
  const uint32_t last = db->num_questions();
  NV_QRec next;
  bool cleaned;
  if (last == 0 || !fetch(number, &next, &cleaned)) return false;
  const NV_QRec mine = *db->get_question(last);
  const int catno = db->categories()->find_catno(header.category);
  return mine.abspos != 0 && catno != -1 && mine.catno == catno && mine.points == next.points &&
         strcmp(mine.answer, next.answer) == 0 && strcmp(mine.text, next.text) == 0;
}

void NV_TRImp::stop() {
  new_epoch();
  running = 0;
  stale = armed;
  close_pack();
}

void NV_TRImp::show_progress() {
  const uint32_t n = pack != nullptr ? pack->num_questions() : 0;
  const uint32_t elapsed = stepped_at - started_at;

  // The time runs from the start or the recovery: so does the count.
  const uint32_t since = done - resumed_from;
  char average[40];
  if (since != 0) {
    const uint32_t h = elapsed / (since * kTicksPerHundredth);
    stzcpy(average, spr("%2ld", static_cast<long>(h / 100)), sizeof(average));
    stzcat(average, "\x1b[0;37m.\x1b[1;37m", sizeof(average));
    stzcat(average, spr("%2.2ld", static_cast<long>(h % 100)), sizeof(average));
  } else {
    stzcpy(average, "\x1b[0;37mN/A\x1b[1;37m", sizeof(average));
  }

  // A pack without questions has nothing left to import.
  const uint32_t percent = n != 0 ? done * 100 / n : 100;
  char percentage[16];
  stzcpy(percentage, spr("%ld", static_cast<long>(percent)), sizeof(percentage));
  char left[16];
  stzcpy(left, format_hundredths((n - done) * interval_seconds() * 100), sizeof(left));
  char spent[16];
  stzcpy(spent, format_hundredths(elapsed / kTicksPerHundredth), sizeof(spent));

  char questions[16];
  char done_text[16];
  char qnum_text[16];
  stzcpy(questions, spr("%ld", static_cast<long>(n)), sizeof(questions));
  stzcpy(done_text, spr("%ld", static_cast<long>(done)), sizeof(done_text));
  stzcpy(qnum_text, spr("%ld", static_cast<long>(last_qnum)), sizeof(qnum_text));
  prfmsg(MSG_IMPORT_PROGRESS, clean(path), header.title, header.category, questions, header.summary,
         done_text, qnum_text, average, percentage, left, spent);
}
