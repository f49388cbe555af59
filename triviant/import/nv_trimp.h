// NV_TRImp: the background import of a pack into the question database,
// one question per host timer tick (option 5 seconds apart).
//
// As it starts and after every question the job writes the recovery file
// "NV_TRQDB.IMP" in the host's current directory, as a text file (lines end
// in CR LF, and so does every byte 10 of the raw block, as the old
// platform's text mode wrote it; it is read back in text mode):
//   "; File: NV_TRQDB.IMP"  "; Date: <date>"  ";"
//   "; Comments: Question Database Import recovery file. Please DO NOT delete."
//   ";"  "~"
// and directly behind the "~" line the 612-byte recovery block. The file
// is written whole beside the old one ("NV_TRQDB.TMP"), flushed to disk and
// renamed over it, so a crash during the write leaves the previous recovery
// point intact.
//
// The count that counts is the database's: each question goes into it in
// one transaction with the note "import" ("DONE PATH", host/dfa.h's
// notes), so the database always knows how many questions of the pack it
// holds, also when a stop came before the file was rewritten, or the
// file's last counts did not reach the disk. That transaction does not
// wait for the disk (dfaSetFlushed): a step holds the host's thread for a
// commit without a flush, and a flush of the database follows on a
// background job (dfaFlush). Only when the flush reports is the file's
// count brought up to the questions it covers: its bytes written over the
// old ones in place when they take the same room, else the file written
// whole the same way, neither flushed. So the file never counts a question
// that a power failure could still take from the database, which may only
// be ahead of it; a power failure loses at most the questions whose count
// the database lost with them, and those come again. When the module starts again,
// recover() resumes the job from the file, at the database's count when
// that is ahead, and from the database's count and the pack's own header
// when a power failure left the file cut. After the last question the
// pack is renamed to end in "$$", and only once its new name is on the
// disk are the file deleted and the count cleared: a stop at any moment of
// the end leaves either a recovery file, which the next start finishes
// from, or a retired pack, never a pack on offer whose questions are in.
//
// There is one job, nv_trimp, for the life of the module; one import runs
// at a time.
#ifndef TRIVIANT_IMPORT_NV_TRIMP_H_
#define TRIVIANT_IMPORT_NV_TRIMP_H_

#include <cstddef>
#include <cstdint>

#include <memory>
#include <string>

#include "triviant/import/nv_impl.h"
#include "triviant/store/nv_crqdb.h"

#include "triviant/store/nv_qdb.h"

class NV_TRQDB;
class NV_TRCat_List;

// The raw block of the recovery file.
struct NV_ImpBlock {
  uint32_t done;         // questions imported so far
  NV_PackHeader header;  // the pack's header block
  char path[260];        // the pack's full file name, zero-terminated
};
static_assert(sizeof(NV_ImpBlock) == 612, "recovery block size");
static_assert(offsetof(NV_ImpBlock, header) == 4, "recovery block layout");
static_assert(offsetof(NV_ImpBlock, path) == 352, "recovery block layout");

class NV_TRImp {
 public:
  NV_TRImp();
  ~NV_TRImp();

  NV_TRImp(const NV_TRImp&) = delete;
  NV_TRImp& operator=(const NV_TRImp&) = delete;

  // Starts importing the pack at path into db under the header's category,
  // creating the category (not in the GENERAL mix) when it does not exist.
  // Refuses with message 36 when it does not exist and the category list is
  // full, with message 69 when the header names no category (the file is
  // no pack, or a pack made without one: its questions would go under a
  // category without a name, which no list shows and no caller can pick),
  // and without a word when there is no database. The recovery file is
  // written at once (done 0), before the category is made; the first
  // question follows one interval later. A step that finds the category
  // gone stops the job with a notice and keeps the recovery file and the
  // pack's name. Control bytes of a question's text and answer become
  // blanks on the way (triviant/core/nv_clean.h), logged per question.
  void start_import(const char* path, const NV_PackHeader& header, NV_TRCat_List* catlist, NV_TRQDB* db);
  // Every tick the job armed: a step while the job runs, nothing for a
  // tick that a stop left behind.
  void on_tick();
  // One step: the next question, or, after the last, the end of the job.
  // A question number the pack lacks is passed over.
  void import_step();
  // Writes the recovery file whole with the count done and flushes it to
  // disk; logged when it cannot be written. (The job's start writes it so,
  // at 0; after a question the flush decides, see the top of this file.)
  void save();
  // Resumes an interrupted import from the recovery file into db; true
  // when it did. A file without a "~" line, with a cut block, or naming a
  // file that is no "*.QDB" of the question directory `directory` (empty:
  // the host directory) once both are mapped onto the host, is logged as
  // corrupt; the job that db's note counts is resumed from there when its
  // pack is such a file and holds more questions than that (the file was
  // cut), or as many and db ends with its last question (the next step
  // ends the job); else the file is deleted and nothing is renamed. One
  // that cannot be opened is logged and left. A job stopped before its first question
  // makes sure of its category. Questions that the database's note counts
  // beyond the file's count are in already and are not added again. A
  // database without a note for this pack (a job begun by an older
  // release): when its last question is the pack's question done + 1
  // (category, answer, points and text alike), it counts as done. A job
  // whose pack is retired already (a stop between the two steps of the
  // end) is not resumed (false): the file is removed, the count cleared
  // and the notice of completion posted.
  bool recover(NV_TRQDB* db, const char* directory);
  // Stops the job and closes the pack; the recovery file stays.
  void stop();
  // Appends message 38: the pack, its progress and the times. The average
  // counts the questions since the start or the recovery, as the times do.
  void show_progress();
  // True while an import is under way (from its start or recovery to its
  // end or stop).
  bool is_running() const { return running != 0; }

  uint32_t started_at;             // hrtval at the start or the recovery
  uint32_t stepped_at;             // hrtval after the last question
  uint32_t done;                   // questions 1 to done are in
  uint32_t flushed;                // of those, 1 to flushed are on the disk
  uint32_t last_qnum;              // qnum the database gave the last one
  NV_PackHeader header;            // the pack's header
  std::unique_ptr<NV_CrQDB> pack;  // the open pack while running
  NV_TRQDB* db;                    // the question database, not owned
  NV_TRCat_List* catlist;          // the category list, used at the start only
  char path[260];                  // the pack's full file name

 private:
  int16_t running;  // 1 while an import is under way

  // Closes the pack, if open.
  void close_pack();
  // Arms the next tick, import_interval seconds from now.
  void arm();
  // The pack's question number as the job copies it, its control bytes
  // made blanks (*cleaned tells whether any were); false when the pack
  // lacks that number.
  bool fetch(uint32_t number, NV_QRec* q, bool* cleaned);
  // After a recovery: takes the count of the job that the database keeps
  // when it is ahead of the file's; for a job the database keeps no count
  // of, skip_if_added.
  void catch_up();
  // Counts question done + 1 as done when the database already ends with
  // it.
  void skip_if_added();
  // True when the database's last question is the pack's question number
  // as the job copies it, under the pack's category.
  bool ends_with(uint32_t number);
  // The end of the job: the pack renamed to end in "$$" (its new name
  // flushed to disk), then the recovery file removed and the database's
  // count cleared; the notice of completion.
  void finish();
  // Removes the recovery file and clears the database's count of the job.
  void end_recovery();
  // Writes the job's count (done and the pack's path) into the database's
  // note; inside a transaction bracket it commits with the bracket.
  void note_progress();

  // The recovery file after a flush: the count flushed written in place,
  // or the file written whole without a flush (see the top of this file).
  void save_step();
  // Writes the recovery file with count beside the old one and renames it
  // over it; with flush, flushed to disk before and after the rename.
  void write_whole(uint32_t count, bool flush);
  // Starts the flush of the questions committed since the last one, unless
  // one is under way (its end starts the next).
  void flush_step();
  // The end of a flush (dfaFlush's done): what it covered counts as
  // flushed, and the recovery file follows.
  static void on_flushed(void* arg, int ok);
  // A new job, a stop or the end: a flush still under way counts for
  // nothing from now on.
  void new_epoch();
  // The text lines of the recovery file as stored.
  std::string recovery_head() const;
  // The recovery block of the job that the database's note counts, when
  // its pack is a pack of directory and holds at least that many questions.
  static bool from_count(NV_TRQDB* database, const char* directory, NV_ImpBlock* block);

  // The recovery file as last written whole: its text lines as stored and
  // the length of the stored count (see save).
  bool saved_ = false;
  std::string saved_head_;
  size_t saved_count_ = 0;

  uint32_t resumed_from;  // done at the start or the recovery

  // A flush is under way for this job; the job's number (see new_epoch).
  bool flushing_ = false;
  uint32_t epoch_ = 0;

  // Ticks armed and not yet run, and how many of them a stop left behind.
  // A stale tick does nothing, so that a job resumed right after a stop
  // (a reload) runs on its own ticks only, never on two chains at once.
  int32_t armed;
  int32_t stale;
};

// The host's timer routine: a step while the job runs (see on_tick).
void import_timer();

// The job.
extern NV_TRImp nv_trimp;

#endif  // TRIVIANT_IMPORT_NV_TRIMP_H_
