// The trivia room: one round shared by every caller in the game.
//
// A question runs for round_seconds. Every clue_seconds a clue reveals
// more letters of the answer and takes clue_percent of the question's
// points away (never more than three quarters together, never below 1
// point); a hint shows the next clue at once, for everyone, at the same
// price. question_judge.h says what a clue shows, what wins and when a
// player has one guess only. The first right answer wins the points and
// everyone sees who won and how long it took; a right answer typed after
// that, until the next question, is told it was taken. A win breaks the
// streaks of the other players (and says so for a streak of two or more);
// a skip or a time-up breaks none. When the time runs out the
// answer is shown. "skip" moves on once every player asked for it. Any
// other line is chat for the others; a player alone is told that it is not
// the answer. After a question the room pauses pause_seconds and asks the
// next one, in the category the players picked for the next pick_questions
// questions, then in GENERAL again. When there is nothing to ask, the
// room says so once and tries again every pause_seconds, so that it starts
// as soon as there are questions. A room without players asks nothing. An
// account sits in the room once: a second session of it is refused.
//
// The room keeps no clock of its own: tick(now_ms) gives it the host's
// time (milliseconds, any origin), and every join, line and tick acts on
// the latest time it was given.
#ifndef NV_MODULES_TRIVIA_ROOM_H_
#define NV_MODULES_TRIVIA_ROOM_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "include/nv_trvnt.h"
#include "modules/trivia/game_texts.h"
#include "modules/trivia/question_judge.h"

namespace trivia {

// What the room needs of the game around it.
class RoomHost {
 public:
  virtual ~RoomHost() = default;
  // Sends text to a player's channel.
  virtual void send(int channel, const std::string& text) = 0;
  // The next question of the scope (no repeats); qnum 0 when none.
  virtual nv_trvnt_question draw(const std::string& scope) = 0;
  // Keeps a won question in the scores; streak counts this one.
  virtual void record_win(const std::string& player, const std::string& category, int points, int streak) = 0;
};

class Room {
 public:
  struct Seat {
    std::string name;
    long visit_points = 0;
    int streak = 0;
  };
  enum class Phase { kIdle, kAsking, kBetween };

  Room(RoomHost* host, GameTexts* texts, const GameOptions& options);

  void set_options(const GameOptions& options) { options_ = options; }
  // The aliases and the other answers that judging uses (either may be
  // null); they must outlive the room.
  void set_judging(const AnswerAliases* aliases, const AnswerPool* pool) { aliases_ = aliases, pool_ = pool; }
  // A player enters: the others are told, the player sees the question in
  // play (or the first one starts). False, with a line to the channel,
  // when the name (any letter case) already sits in the room.
  bool join(int channel, const std::string& name);
  void leave(int channel);
  // A typed line that is no command: an answer or chat.
  void say(int channel, const std::string& line);
  void vote_skip(int channel);
  // The category of the next pick_questions questions (stored form;
  // "GENERAL" for all).
  void pick_category(int channel, const std::string& category);
  // The next clue now, for everyone; the points fall as with a timed clue.
  void hint(int channel);
  // The question in play again, to the channel.
  void repeat(int channel);
  void tick(int64_t now_ms);
  // True when the line would win the question in play.
  bool would_win(const std::string& line) const { return phase_ == Phase::kAsking && judge_.wins(line); }

  // The one-line status for a player: question number, time left, points.
  std::string status_line() const;
  Phase phase() const { return phase_; }
  const std::map<int, Seat>& seats() const { return seats_; }
  bool empty() const { return seats_.empty(); }
  const std::string& category() const { return category_; }
  int points_now() const;
  int question_number() const { return number_; }
  const nv_trvnt_question& question() const { return question_; }

 private:
  void start_question();
  void end_question(int message);
  void win(int channel, Seat& seat);
  // How long the question in play has run, as "12.3 seconds".
  std::string time_taken() const;
  void show_clue();
  void show_question(int channel);
  void broadcast(const std::string& text, int except = -1);
  int clues_due() const;
  int max_clues() const;

  RoomHost* host_;
  GameTexts* texts_;
  GameOptions options_;
  std::map<int, Seat> seats_;
  Phase phase_ = Phase::kIdle;
  int64_t now_ = 0;
  int64_t started_ = 0;  // when the question in play began
  int64_t next_at_ = 0;  // when the pause ends
  int number_ = 0;
  int clues_ = 0;
  std::string category_ = "GENERAL";
  int picks_left_ = 0;    // questions the pick of category_ still lasts
  bool waiting_ = false;  // nothing to ask: said once, tried again
  nv_trvnt_question question_{};
  const AnswerAliases* aliases_ = nullptr;
  const AnswerPool* pool_ = nullptr;
  QuestionJudge judge_;  // of the question in play, or of the one just ended
  std::set<int> skips_;
  std::string winner_;  // of the question just ended, for late answers
};

}  // namespace trivia

#endif  // NV_MODULES_TRIVIA_ROOM_H_
