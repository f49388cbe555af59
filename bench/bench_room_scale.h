// The trivia room at the size of a generated database: its no-repeat draws
// and its pool on the question module's own exports.
//
// On the site of one database (bench_site.h) the room's pool and the other
// answers are read slice by slice as the game reads them (read_slice, then
// the gap of QuestionPool::kSliceGapMs in which the host would serve its
// callers, waited here), each slice timed, and the time to the whole pool
// taken on the wall clock, with a plain slice of work as long as a slice may
// be after every tenth (the machine's own share of a worst case, timed in
// the same moments); the pool is saved in the game's file in batches as the
// game saves it, each save timed, and taken back as a start takes it (the
// file's log written back on a thread of its own, as the host's workers do
// for the game); then the room's draws
// are timed with the memory of asked questions filled to 0%, 50% and 79% of the pool (a random choice of the
// questions, each remembered in GENERAL and in its category, as a draw
// does), in the game's own file on the disk of the working directory,
// with its synchronous=FULL commits; and the file's growth is divided by
// the questions asked.
#ifndef NV_BENCH_BENCH_ROOM_SCALE_H_
#define NV_BENCH_BENCH_ROOM_SCALE_H_

#include <string>
#include <vector>

struct RoomScaleRow {
  std::string what, median, p99, max, goal, verdict;
};

// The rows of the database named (e.g. "Q1M"); one row saying why when
// the site cannot be opened.
std::vector<RoomScaleRow> room_scale_rows(const std::string& db_name);

#endif  // NV_BENCH_BENCH_ROOM_SCALE_H_
