// The lasting scores of the trivia room, kept in the game's file.
//
// Per player: all-time points and right answers, the same for each month
// ("YYYY-MM"), the best streak (questions won in a row), and right answers
// per category. Players of trusted boards are named "Name@TAG", and the
// boards are ranked by the sum of their players' points. A won question is one transaction: a killed host
// loses at most the question in play.
#ifndef NV_MODULES_TRIVIA_SCORE_BOOK_H_
#define NV_MODULES_TRIVIA_SCORE_BOOK_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "modules/trivia/game_file.h"

namespace trivia {

struct PlayerScore {
  int64_t points = 0;
  int64_t right = 0;
  int64_t best_streak = 0;
  int64_t month_points = 0;
  int64_t month_right = 0;
};

struct Ranked {
  std::string name;
  int64_t points = 0;
  int64_t right = 0;
};

class ScoreBook {
 public:
  explicit ScoreBook(GameFile* file) : file_(file) {}

  // Records a won question: points for player in category during month,
  // and streak (the player's questions won in a row, this one included)
  // as the best streak when it is higher. False when the file refused it;
  // nothing of it is kept then.
  bool record_win(const std::string& player, const std::string& category, const std::string& month,
                  int points, int streak);

  PlayerScore score(const std::string& player, const std::string& month);
  // The ten best by points (ties by right answers, then name): all-time
  // with month empty, else of that month.
  std::vector<Ranked> top_ten(const std::string& month);
  // The ten best boards: the points and right answers of each board's
  // players (the accounts "Name@TAG", ranked under TAG), most points first
  // (ties by right answers, then tag); all-time with month empty, else of
  // that month.
  std::vector<Ranked> top_boards(const std::string& month);
  // Right answers per category, most first.
  std::vector<std::pair<std::string, int64_t>> categories(const std::string& player);

 private:
  // The rows (name or tag, points, right answers) of a ranking's statement,
  // bound to month when it is not empty.
  std::vector<Ranked> ranked(sqlite3_stmt* s, const std::string& month);
  GameFile* file_;
};

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_SCORE_BOOK_H_
