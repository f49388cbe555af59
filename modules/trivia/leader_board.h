// The room's leaderboards as a file for the host's web listener:
// NV_TRTOP.JSN in the host directory, written whole after every won
// question and when the game starts.
//
//   {"month": "2027-01", "last_month": "2026-12",
//    "all_time": [{"name": "Ann", "points": 120, "right": 9}, ...],
//    "this_month": [...], "last_month_top": [...],
//    "boards_all_time": [{"tag": "ALPHA", "points": 300, "right": 20}, ...],
//    "boards_this_month": [...]}
//
// Each list is a top ten (ScoreBook). Names are as the scores keep them;
// the reader of the file filters and escapes them for its page.
#ifndef NV_MODULES_TRIVIA_LEADER_BOARD_H_
#define NV_MODULES_TRIVIA_LEADER_BOARD_H_

#include <string>

#include "modules/trivia/score_book.h"

namespace trivia {

constexpr char kLeaderFile[] = "NV_TRTOP.JSN";

// The month before month ("YYYY-MM").
std::string month_before(const std::string& month);

// The file's text for the scores of book in month.
std::string leaderboard_json(ScoreBook* book, const std::string& month);

// Writes the file through a temporary one at the host path path; false
// when it could not be written (the old file stays).
bool write_leaderboard(ScoreBook* book, const std::string& month, const std::string& path);

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_LEADER_BOARD_H_
