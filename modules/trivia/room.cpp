// The trivia room: the shared round, its clues, wins, skips and chat.
#include "modules/trivia/room.h"

#include <algorithm>

#include "host/text.h"

namespace trivia {

Room::Room(RoomHost* host, GameTexts* texts, const GameOptions& options)
    : host_(host), texts_(texts), options_(options) {}

void Room::broadcast(const std::string& text, int except) {
  for (const auto& [channel, seat] : seats_)
    if (channel != except) host_->send(channel, text);
}

bool Room::join(int channel, const std::string& name) {
  for (const auto& [ch, seat] : seats_) {
    if (ch != channel && sameas(seat.name.c_str(), name.c_str())) {
      host_->send(channel, texts_->text(kMsgAlreadyIn));
      return false;
    }
  }
  Seat seat;
  seat.name = name;
  broadcast(texts_->text(kMsgJoins, name));
  seats_[channel] = seat;
  std::string names;
  for (const auto& [ch, s] : seats_) names += (names.empty() ? "" : ", ") + s.name;
  host_->send(channel, texts_->text(kMsgWelcome) + texts_->text(kMsgInRoom, names));
  if (phase_ == Phase::kIdle) start_question();
  else if (phase_ == Phase::kAsking) show_question(channel);
  else if (waiting_) host_->send(channel, texts_->text(kMsgWaiting));
  return true;
}

void Room::leave(int channel) {
  auto it = seats_.find(channel);
  if (it == seats_.end()) return;
  std::string name = it->second.name;
  seats_.erase(it);
  skips_.erase(channel);
  broadcast(texts_->text(kMsgLeaves, name));
  if (seats_.empty()) {
    phase_ = Phase::kIdle;
    waiting_ = false;
    return;
  }
  if (phase_ == Phase::kAsking && !skips_.empty() && skips_.size() >= seats_.size())
    end_question(kMsgSkipped);
}

std::string Room::time_taken() const {
  const int64_t tenths = std::max<int64_t>(0, now_ - started_) / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " " + texts_->text(kMsgSeconds);
}

void Room::win(int channel, Seat& seat) {
  const int points = points_now();
  std::string broken;
  for (auto& [ch, s] : seats_) {
    if (ch == channel) continue;
    if (s.streak >= 2) broken += texts_->text(kMsgStreakBroken, seat.name, s.name, s.streak);
    s.streak = 0;
  }
  seat.streak++;
  seat.visit_points += points;
  host_->record_win(seat.name, question_.category, points, seat.streak);
  std::string won = texts_->counted(points, kMsgPoint, kMsgPoints);
  won.insert(won.begin(), '+');
  broadcast(texts_->text(kMsgWon, seat.name, shown_text(judge_.shown()), won, seat.streak, time_taken()) +
            broken);
  winner_ = seat.name;
  phase_ = Phase::kBetween;
  next_at_ = now_ + options_.pause_seconds * int64_t{1000};
}

void Room::say(int channel, const std::string& line) {
  auto it = seats_.find(channel);
  if (it == seats_.end()) return;
  Seat& seat = it->second;
  const QuestionJudge::Outcome outcome =
      phase_ == Phase::kAsking ? judge_.take(channel, line) : QuestionJudge::Outcome::kNoGuess;
  if (outcome == QuestionJudge::Outcome::kWrongGuess || outcome == QuestionJudge::Outcome::kSpent) {
    host_->send(channel, texts_->text(kMsgOneGuess));
    return;
  }
  if (outcome == QuestionJudge::Outcome::kWins) {
    win(channel, seat);
    return;
  }
  if (phase_ == Phase::kBetween && !winner_.empty() && judge_.wins(line)) {
    host_->send(channel, texts_->text(kMsgTaken, winner_));
    return;
  }
  bool blank = line.find_first_not_of(" \t") == std::string::npos;
  if (blank) {
    if (phase_ == Phase::kAsking) host_->send(channel, status_line());
    return;
  }
  if (seats_.size() == 1 && phase_ == Phase::kAsking) {
    host_->send(channel, texts_->text(kMsgNotIt));
    return;
  }
  broadcast(texts_->text(kMsgChat, seat.name, line), channel);
}

void Room::vote_skip(int channel) {
  auto it = seats_.find(channel);
  if (it == seats_.end() || phase_ != Phase::kAsking) return;
  skips_.insert(channel);
  if (skips_.size() >= seats_.size()) {
    end_question(kMsgSkipped);
    return;
  }
  broadcast(texts_->text(kMsgSkipVote, it->second.name, static_cast<int>(skips_.size()),
                         static_cast<int>(seats_.size())));
}

void Room::pick_category(int channel, const std::string& category) {
  auto it = seats_.find(channel);
  if (it == seats_.end()) return;
  category_ = category;
  picks_left_ = std::max(1, options_.pick_questions);
  broadcast(texts_->text(kMsgCategoryPicked, it->second.name, shown_name(category),
                         texts_->counted(picks_left_, kMsgQuestionWord, kMsgQuestionsWord)));
}

void Room::hint(int channel) {
  auto it = seats_.find(channel);
  if (it == seats_.end()) return;
  if (phase_ != Phase::kAsking) {
    host_->send(channel, texts_->text(kMsgNothingInPlay));
    return;
  }
  if (clues_ >= max_clues()) {
    host_->send(channel, texts_->text(kMsgNoMoreClues));
    return;
  }
  clues_++;
  broadcast(texts_->text(kMsgHintAsked, it->second.name));
  show_clue();
}

void Room::repeat(int channel) {
  if (seats_.count(channel) == 0) return;
  if (phase_ == Phase::kAsking) show_question(channel);
  else host_->send(channel, texts_->text(kMsgNothingInPlay));
}

int Room::max_clues() const {
  if (options_.clue_seconds <= 0) return 0;
  return std::max(0, (options_.round_seconds - 1) / options_.clue_seconds);
}

int Room::clues_due() const {
  if (options_.clue_seconds <= 0) return 0;
  int64_t due = (now_ - started_) / (options_.clue_seconds * int64_t{1000});
  return static_cast<int>(std::min<int64_t>(due, max_clues()));
}

int Room::points_now() const {
  const int base = std::max(1, options_.fixed_points > 0 ? options_.fixed_points : question_.points);
  return clue_points(base, options_.clue_percent, clues_);
}

std::string Room::status_line() const {
  int64_t left_ms = options_.round_seconds * int64_t{1000} - (now_ - started_);
  long left = static_cast<long>(std::max<int64_t>(0, (left_ms + 999) / 1000));
  return texts_->text(kMsgStatus, number_, texts_->counted(left, kMsgSecond, kMsgSeconds),
                      texts_->counted(points_now(), kMsgPoint, kMsgPoints));
}

void Room::show_question(int channel) {
  host_->send(channel, texts_->text(kMsgQuestion, number_, shown_name(question_.category)) +
                           shown_text(question_.text) + "\n" +
                           texts_->text(kMsgClue, shown_text(judge_.clue(clues_, max_clues()))) +
                           status_line());
}

void Room::show_clue() {
  broadcast(texts_->text(kMsgClue, shown_text(judge_.clue(clues_, max_clues()))) + status_line());
}

void Room::start_question() {
  if (seats_.empty()) {
    phase_ = Phase::kIdle;
    return;
  }
  if (category_ != "GENERAL" && picks_left_ <= 0) {
    broadcast(texts_->text(kMsgPickOver, shown_name(category_)));
    category_ = "GENERAL";
  }
  nv_trvnt_question q = host_->draw(category_);
  if (q.qnum == 0 && category_ != "GENERAL") {
    broadcast(texts_->text(kMsgNoQuestions, shown_name(category_)));
    category_ = "GENERAL";
    picks_left_ = 0;
    q = host_->draw(category_);
  }
  if (q.qnum == 0) {
    // Nothing to ask yet (an empty database, or one that is closed): said
    // once, and tried again after every pause.
    if (!waiting_)
      broadcast(texts_->text(kMsgNoQuestions, std::string("GENERAL")) + texts_->text(kMsgWaiting));
    waiting_ = true;
    phase_ = Phase::kBetween;
    winner_.clear();
    next_at_ = now_ + options_.pause_seconds * int64_t{1000};
    return;
  }
  waiting_ = false;
  if (category_ != "GENERAL") picks_left_--;
  question_ = q;
  judge_ = QuestionJudge(q.text, q.answer, aliases_, pool_);
  number_++;
  started_ = now_;
  clues_ = 0;
  skips_.clear();
  winner_.clear();
  phase_ = Phase::kAsking;
  for (const auto& [channel, seat] : seats_) show_question(channel);
}

void Room::end_question(int message) {
  broadcast(texts_->text(message, shown_text(judge_.shown())));
  winner_.clear();
  phase_ = Phase::kBetween;
  next_at_ = now_ + options_.pause_seconds * int64_t{1000};
}

void Room::tick(int64_t now_ms) {
  now_ = now_ms;
  if (phase_ == Phase::kAsking) {
    if (now_ - started_ >= options_.round_seconds * int64_t{1000}) {
      end_question(kMsgTimeUp);
    } else if (clues_due() > clues_) {
      clues_ = clues_due();
      show_clue();
    }
  } else if (phase_ == Phase::kBetween && now_ >= next_at_) {
    start_question();
  }
}

}  // namespace trivia
